// orba: primary radiation damage by Monte Carlo in the binary-collision
// approximation. Argument 1 names the input file (default "input").
#include <iostream>

#include "common/console.h"
#include "driver/run_driver.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  orba::Console console(std::cout, std::cin);
  return orba::run_program(argc > 1 ? argv[1] : "", console);
}

// orba: primary radiation damage by Monte Carlo in the binary-collision
// approximation. Usage: orba [-j N] [--seed S] [input-file] (orba --help).
#include <iostream>
#include <string>
#include <vector>

#include "driver/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return orba::orba_main(args, std::cout, std::cerr, std::cin);
}

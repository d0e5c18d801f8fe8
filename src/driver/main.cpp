// orba: primary radiation damage by Monte Carlo in the binary-collision
// approximation. Usage: orba [-j N] [--seed S] [input-file] (orba --help).
#include <iostream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#if ORBA_MPI
#include "driver/mpi_job.h"
#endif

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#if ORBA_MPI
  return orba::mpi_main(argc, argv, args, std::cout, std::cerr, std::cin);
#else
  return orba::orba_main(args, std::cout, std::cerr, std::cin);
#endif
}

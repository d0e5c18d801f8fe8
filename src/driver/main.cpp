// orba: primary radiation damage by Monte Carlo in the binary-collision
// approximation. Usage: orba [-C DIR] [-j N] [--seed S] [input-file] (orba --help).
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/command_line.h"
#if ORBA_MPI
#include "driver/mpi_job.h"
#endif

namespace {

// Standard input, output and error are open when the program starts: one
// that was closed gets /dev/null, so that the first file the run opens does
// not take its descriptor (the console text would land in inform.txt).
void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  open_standard_descriptors();
  // A console that goes away (a pipe whose reader ended) stops the console
  // text only: its writes fail, the run finishes its files, and the exit
  // status says that the console failed.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#if ORBA_MPI
  return orba::mpi_main(argc, argv, args, std::cout, std::cerr, std::cin);
#else
  return orba::orba_main(args, std::cout, std::cerr, std::cin);
#endif
}

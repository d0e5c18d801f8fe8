#pragma once
// The program as one rank of an MPI job (the build option ORBA_MPI).
//
// Started by mpirun with R > 1 ranks, the parallel mode runs the histories of
// every energy over the ranks, N threads each (-j N): rank 0 reads the input,
// builds or reuses the tables and gives every other rank the records that
// the histories read, by message; the histories of an energy are dealt out
// in chunks, chunk after chunk to rank 0, 1, ..., R-1, 0, ... (counted on
// over the energies), each on the stream of (seed, energy, history); every
// rank sends its finished histories to rank 0, which merges them in history
// order as the parallel mode merges them on one process. So the files are
// the same as those of orba -j N on one process. Only rank 0 reads or
// writes files and the console.
//
// A stop on any rank reaches rank 0 in the place of its history (or of the
// rank's next message), is written there as on one process, and ends the
// job: rank 0 closes its files and aborts the other ranks, status 1.
// The classic mode has one stream for all histories and is refused on more
// than one rank (status 2). Started without mpirun, or on one rank, the
// program runs as on one process.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace orba {

// How the histories of one energy are dealt out to `ranks` ranks, the
// chunks counted on from `first_chunk` (the chunks of the energies before).
struct HistoryDeal {
  HistoryDeal(int NHH, int ranks, std::int64_t first_chunk);
  int chunk = 1;            // histories per chunk
  std::int64_t chunks = 0;  // chunks of this energy
  int owner(int IH) const;  // the rank of history IH
  // The histories of rank r from `first` on, in order.
  std::vector<int> histories_of(int r, int first = 1) const;

 private:
  int NHH_, ranks_;
  std::int64_t first_chunk_;
};

// The program's entry under MPI: reads the command line (argc and argv go to
// MPI_Init when the program was started by mpirun), runs, and returns the
// exit status as orba_main does.
int mpi_main(int& argc, char**& argv, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             std::istream& in);

}  // namespace orba

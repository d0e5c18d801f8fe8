#pragma once
// Slices of a run of the parallel mode and their merge. A slice runs the
// histories A..B of the energy entries I..J of an input and writes what they
// add, by histories and blocks of histories, into one part file; the merge
// adds them to the sums in history order, as the threads of one run do, and
// writes the files of that one run.
//
// The part file orba-I-J-A-B.part (binary, the numbers as their bytes in
// memory, as the MPI ranks exchange them):
//   "ORBA-PART\n"                    10 bytes
//   u32  layout version (5)
//   u64  seed of the streams
//   u32  checksum of the input file's bytes, u64 their count
//   u32  checksum of the packed stopping and scattering tables, u64 their count
//   i32  NE, the entries of the energy list
//   i32  the new tallies on (1) or off (0), i32 --bins, f64 --bin-nm,
//        f64 --depth-nm: the bins of the fine profiles
//   i32  I, J, A, B                  the slice as asked
//   then for each entry IE = I..J:
//     i32 IE, i32 NHIST(IE), i32 first, i32 last  (first > last: none)
//     i32 form: 0, or 1 (first = 1): histories 1..S added up in blocks and
//       groups of histories (engine/block_sums.h), S the end of the last
//       group that ends in the slice (last itself when last is NHIST), in
//       i32 S, u64 n + the sums as pack_sums writes them
//       (driver/sums_state.h), u64 n + the events records of the histories
//       with their "end of history" records, u64 n + their console notes;
//     then the histories after them (form 0: first..last; form 1:
//     S + 1..last) in pieces, in order: i32 the count of pieces, and for
//     each i32 kind, u64 n, then n bytes: kind 1, one history as
//     pack_history writes it (its tallies, depth profiles and sums, its
//     events records and console notes, its failure); kind 2, as
//     pack_block_of_histories writes them (their sums over the bins they
//     touched, records and notes), either the histories of one block from
//     its start, or the whole blocks of one group from its start added up
//     in block order. The slice's first history, when it starts inside a
//     block, goes as histories up to its block's end, the blocks after it
//     one by one up to the end of its group, and each group after them
//     from its start (up to the slice's last block that ends a block) as
//     one piece; a last block the slice ends inside goes alone.
//   u32  checksum of every byte before it
// A slice writes its entries that start at history 1 in form 1: a few
// hundred kB whatever their histories; a block of eight histories takes
// tens of kB, a group about as much, one history alone 15 to 180 kB (iron
// at 10 keV to 1 MeV).
// Parts of the layouts before 5, whose sums were added up in another order,
// are refused.
// The checksums are those of common/checksum.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/history_tally.h"
#include "common/workspace.h"

namespace orba {

class CancelToken;
class Console;
class MessageReader;
class MessageWriter;
struct RunMode;
struct Setup;

// A slice: entries I..J (0: 1..NE), histories A..B of each (0: all).
struct SliceRange {
  int I = 0, J = 0;
  int A = 0, B = 0;
};

// The bins of the fine profiles as the command line gives them ("--bins 100",
// "--bin-nm 2 --depth-nm 500", "the new tallies off"), and whether two runs
// bin them alike.
std::string tally_options_text(const TallyOptions& t);
bool same_tally_options(const TallyOptions& a, const TallyOptions& b);

// The name of the part file of a slice as asked: "orba-I-J-A-B.part".
std::string part_file_name(int I, int J, int A, int B);

// One entry of a part: its histories first..last, in pieces of packed
// bytes, after (`summed`, first = 1) the first ones added up.
struct PartEntry {
  int IE = 0;
  int NHIST = 0;
  int first = 1;
  int last = 0;
  // The histories first..last (summed: summed_last + 1..last) in order, in
  // pieces: a history as pack_history packs it, or the histories of a block
  // as pack_block_of_histories packs them.
  // Its bytes, or (read without them) where they lie in the part file.
  struct Piece {
    bool block = false;
    std::string bytes;
    std::uint64_t at = 0, size = 0;
  };
  std::vector<Piece> pieces;
  bool summed = false;
  int summed_last = 0;   // summed: the histories 1..summed_last are added up, in blocks
  std::string sums;      // pack_sums of the sums of histories 1..summed_last
  std::string records;   // their events records, with their "end of history" records
  std::uint64_t records_at = 0, records_size = 0;   // read without the bytes: where the records lie
  std::string notes;     // their console notes
};

// The run a part file (or a checkpoint) comes from: what the numbers of its
// histories depend on beside their own (seed, entry, history).
struct RunIdentity {
  std::uint64_t seed = 0;
  std::uint32_t input_sum = 0;   // checksum of the input file's bytes
  std::uint64_t input_size = 0;
  std::uint32_t tables_sum = 0;  // checksum of pack_tables of the set-up
  std::uint64_t tables_size = 0;
  int NE = 0;
  TallyOptions tallies;   // the bins of the fine profiles
};
// The identity of a run of `setup` from the input bytes `raw`.
RunIdentity run_identity(const Setup& setup, const std::string& raw);
// Packed as the layouts above say (the tallies' options after NE).
void pack_identity(const RunIdentity& id, MessageWriter& w);
void unpack_identity(MessageReader& r, RunIdentity& id, bool with_tallies = true);
// The body of a file of a marked layout: `bytes` open with `mark` and end with
// the checksum of what goes before; false with `not_mark` or `bad_sum` (or
// "it is cut short") in `why` otherwise.
bool checked_body(std::string_view bytes, std::string_view mark, std::string_view& body, std::string& why,
                  const char* not_mark, const char* bad_sum);

// What a part file holds.
struct PartFile : RunIdentity {
  SliceRange asked;
  std::vector<PartEntry> entries;
};

// The bytes of a part file, final checksum included.
std::string pack_part(const PartFile& part);
// A part file's bytes read back; false, with the reason in `why`, when they
// are not a whole part file of this layout (cut short, edited, another file).
// Without `keep_bytes` the pieces' bytes and the summed records are not
// kept, only where they lie in the file, to be read when they are merged.
bool unpack_part(std::string_view bytes, PartFile& part, std::string& why, bool keep_bytes = true);

// The slice `range` of the input file named by `argument` in the folder of
// `ws`, in the parallel mode `mode`: the set-up as a run makes it (the tables
// built or reused), the histories, and the part file in the run folder,
// written under a temporary name and renamed. Writes no report and no log.
// Returns the exit status as run_program does.
int run_slice(const std::string& argument, const RunMode& mode, const TallyOptions& tallies, const SliceRange& range,
              Console& console, const Workspace& ws, const CancelToken* cancel, bool wait);

// The merge of the part files `parts` (a folder stands for every *.part
// file in it) of the input file `argument` in the folder of `ws`: the parts
// are checked (one input, one table set, one seed, every history of every
// entry exactly once, the same bins of the fine profiles) before any table
// is built or read and before anything is written, and then the run's files
// are written as one parallel run of the whole input, with those bins,
// writes them. Returns
// the exit status as run_program does.
int run_merge(const std::string& argument, const std::vector<std::string>& parts, Console& console,
              const Workspace& ws, const CancelToken* cancel, bool wait);

}  // namespace orba

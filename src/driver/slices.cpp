/*
 * Runs a range of a run's histories and saves it in a checksummed part file, and joins such part
 * files into the result files of one whole run. run_slice prepares the engine, adds up or packs
 * the histories of its energy entries and writes them with pack_part. run_merge reads the parts
 * with unpack_part, compares them with the first part, the input and the tables, and checks that
 * they cover the histories without gap or overlap. It then gives RUN a PartsRunner, which takes
 * the histories from the parts instead of computing them. Both hold the run folder's lock while
 * they work.
 */
#include "driver/slices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "common/cancel.h"
#include "common/checksum.h"
#include "common/console.h"
#include "common/cores.h"
#include "common/fatal.h"
#include "common/folder_lock.h"
#include "common/input_text_file.h"
#include "common/mapped_file.h"
#include "common/run.h"
#include "common/text_file.h"
#include "driver/mpi_messages.h"
#include "driver/run_driver.h"
#include "driver/sums_state.h"
#include "engine/block_sums.h"
#include "engine/engine.h"
#include "engine/history_loop.h"
#include "engine/history_runner.h"
#include "engine/parallel_histories.h"
#include "input/case_schema.h"
#include "input/case_toml.h"
#include "input/read_inp.h"

namespace orba {
namespace {

constexpr char k_part_mark[] = "ORBA-PART\n";
// sizeof counts the closing NUL of the literal, which is not written: the mark takes 10 bytes in
// the file.
constexpr std::size_t k_part_mark_size = sizeof k_part_mark - 1;
// Written right after the mark and read before anything else of the body, so a change in what
// pack_part writes needs a new number here.
constexpr std::uint32_t k_part_layout = 5;
// Parts of the layouts before added up their histories otherwise (one
// after another, or blocks without groups): the merge refuses them.
constexpr std::uint32_t k_oldest_part_layout = 5;
// How far the threads of a slice run ahead of the packing, per thread: in
// histories, and in blocks of histories.
constexpr int k_slots_per_thread = 16;
// With 8 threads the producer of blocks gets a window of 4 * 8 = 32 blocks, and the one of single
// histories 16 * 8 = 128 histories.
constexpr int k_blocks_per_thread = 4;

// The one checksum used for the input's bytes, the packed tables and the part files, so values
// from a slice and from a merge can be compared directly.
std::uint32_t cksum_of(std::string_view bytes) {
  Cksum c;
  c.add(bytes);
  return c.value();
}

// The run folder of `ws`, locked as a run locks it.
std::unique_ptr<FolderLock> lock_folder(const Workspace& ws, Console& console, const CancelToken* cancel, bool wait) {
  // An empty folder name means the current directory. The path is made absolute and normalised, so
  // that "runs/./a" and "runs/a" name the same folder to the lock.
  const std::filesystem::path folder =
      std::filesystem::absolute(ws.folder().empty() ? "." : ws.folder()).lexically_normal();
  // The lock lasts as long as the returned pointer: the callers keep it in a local of their
  // guarded work, so it is also let go when that work throws.
  return std::make_unique<FolderLock>(
      folder, "the run folder", [&console](const std::string& line) { console.note(line); }, cancel,
      wait ? "" : " Each run needs a folder of its own: give --wait to wait for that run to end.");
}

}  // namespace

std::string tally_options_text(const TallyOptions& t) {
  if (!t.on) return "the new tallies off";
  char text[96];
  if (t.fine.bin_nm > 0.0) {
    std::snprintf(text, sizeof text, "--bin-nm %.10g", t.fine.bin_nm);
  } else {
    std::snprintf(text, sizeof text, "--bins %d", t.fine.bins);
  }
  std::string s = text;
  if (t.fine.depth_nm > 0.0) {
    std::snprintf(text, sizeof text, " --depth-nm %.10g", t.fine.depth_nm);
    s += text;
  }
  return s;
}

// Exact comparison of the doubles is right here: a part stores their bytes as they are, so equal
// options stay equal through a file.
bool same_tally_options(const TallyOptions& a, const TallyOptions& b) {
  return a.on == b.on && a.fine.bins == b.fine.bins && a.fine.bin_nm == b.fine.bin_nm &&
         a.fine.depth_nm == b.fine.depth_nm;
}

std::string part_file_name(int I, int J, int A, int B) {
  return "orba-" + std::to_string(I) + "-" + std::to_string(J) + "-" + std::to_string(A) + "-" + std::to_string(B) +
         ".part";
}

// What parts must share to be merged. It needs the setup after prepare, because the tables are
// packed from it. Of the run mode only the seed is taken: slices run with different numbers of
// threads still belong together.
RunIdentity run_identity(const Setup& setup, const std::string& raw) {
  RunIdentity id;
  id.seed = setup.mode.seed;
  id.input_sum = cksum_of(raw);
  id.input_size = raw.size();
  const std::string tables = pack_tables(setup);
  id.tables_sum = cksum_of(tables);
  id.tables_size = tables.size();
  id.NE = setup.en.NE;
  id.tallies = setup.tallies;
  return id;
}

// The order and the width of these fields are the file format. unpack_identity reads them one for
// one, so a change here needs the same change there.
void pack_identity(const RunIdentity& id, MessageWriter& w) {
  w.put(id.seed);
  w.put(id.input_sum);
  w.put(id.input_size);
  w.put(id.tables_sum);
  w.put(id.tables_size);
  w.put(static_cast<std::int32_t>(id.NE));
  w.put(static_cast<std::int32_t>(id.tallies.on ? 1 : 0));
  w.put(static_cast<std::int32_t>(id.tallies.fine.bins));
  w.put(id.tallies.fine.bin_nm);
  w.put(id.tallies.fine.depth_nm);
}

// Without `with_tallies` the reader stops after NE and the tallies keep their defaults, so nothing
// is left over from an earlier use of `id`.
void unpack_identity(MessageReader& r, RunIdentity& id, bool with_tallies) {
  id.seed = r.get<std::uint64_t>();
  id.input_sum = r.get<std::uint32_t>();
  id.input_size = r.get<std::uint64_t>();
  id.tables_sum = r.get<std::uint32_t>();
  id.tables_size = r.get<std::uint64_t>();
  id.NE = r.get<std::int32_t>();
  id.tallies = TallyOptions{};
  if (!with_tallies) return;
  id.tallies.on = r.get<std::int32_t>() != 0;
  id.tallies.fine.bins = r.get<std::int32_t>();
  id.tallies.fine.bin_nm = r.get<double>();
  id.tallies.fine.depth_nm = r.get<double>();
}

// Checks the frame of a file: the mark in front, a 32-bit checksum at the end, the body between
// them. On success `body` is a view into `bytes`, which the caller has to keep alive; on failure
// `why` holds the reason and `body` is left as it was.
bool checked_body(std::string_view bytes, std::string_view mark, std::string_view& body, std::string& why,
                  const char* not_mark, const char* bad_sum) {
  if (bytes.size() < mark.size() || bytes.substr(0, mark.size()) != mark) {
    why = not_mark;
    return false;
  }
  // Room for a layout number and the checksum is the least a file can have. For a part that is 10
  // + 4 + 4 = 18 bytes; the test also keeps the subtraction below from wrapping around.
  if (bytes.size() < mark.size() + sizeof(std::uint32_t) * 2) {
    why = "it is cut short";
    return false;
  }
  const std::size_t end = bytes.size() - sizeof(std::uint32_t);
  std::uint32_t stored = 0;
  // Copied out, since the last four bytes may lie at an address that is not aligned for a 32-bit
  // number.
  std::memcpy(&stored, bytes.data() + end, sizeof stored);
  // The sum covers the mark as well as the body, everything but itself.
  if (cksum_of(bytes.substr(0, end)) != stored) {
    why = bad_sum;
    return false;
  }
  body = bytes.substr(mark.size(), end - mark.size());
  return true;
}

// Turns a part into the bytes of its file. The number of entries is not written: unpack_part
// expects one entry for each number from asked.I to asked.J, in that order, so `entries` must hold
// just those, the empty ones too.
std::string pack_part(const PartFile& part) {
  std::string bytes;
  MessageWriter w(bytes);
  w.put_bytes(k_part_mark, k_part_mark_size);
  w.put(k_part_layout);
  pack_identity(part, w);
  for (int v : {part.asked.I, part.asked.J, part.asked.A, part.asked.B}) w.put(static_cast<std::int32_t>(v));
  for (const PartEntry& e : part.entries) {
    // The fifth number tells the reader whether the sums, records and notes of the histories from
    // 1 to summed_last follow.
    for (int v : {e.IE, e.NHIST, e.first, e.last, e.summed ? 1 : 0}) w.put(static_cast<std::int32_t>(v));
    if (e.summed) {
      w.put(static_cast<std::int32_t>(e.summed_last));
      for (const std::string* t : {&e.sums, &e.records, &e.notes}) w.put_string(*t);
    }
    w.put(static_cast<std::int32_t>(e.pieces.size()));
    for (const PartEntry::Piece& p : e.pieces) {
      // The kind, 1 for a single history and 2 for a block, and the size go before the bytes, so
      // that a reader can step over a piece without unpacking it.
      w.put(static_cast<std::int32_t>(p.block ? 2 : 1));
      w.put(static_cast<std::uint64_t>(p.bytes.size()));
      w.put_bytes(p.bytes.data(), p.bytes.size());
    }
  }
  // Has to come last: the argument is worked out before the put, so the sum is that of the bytes
  // written so far.
  w.put(cksum_of(bytes));
  return bytes;
}

// Reads the bytes of a part file back, or returns false with the reason in `why`, when `part` may
// be partly filled. With `keep_bytes` off, the records and the pieces are left in the file and
// only their offsets and sizes are noted, so the merge can check large parts without holding them
// in memory; PartReader fetches them later.
bool unpack_part(std::string_view bytes, PartFile& part, std::string& why, bool keep_bytes) {
  part = PartFile{};
  std::string_view body;
  if (!checked_body(bytes, std::string_view(k_part_mark, k_part_mark_size), body, why,
                    "it is not a part file of this program",
                    "its bytes do not match its checksum: it is cut short or was changed after it was written")) {
    return false;
  }
  try {
    MessageReader r(body);
    const auto layout = r.get<std::uint32_t>();
    // A layout number outside the known range and one that is merely too old are told apart,
    // because the second has a remedy the user can be given.
    if (layout < 1 || layout > k_part_layout) {
      why = "it has a layout this program does not read";
      return false;
    }
    if (layout < k_oldest_part_layout) {
      why = "it was written by an earlier version of this program, which added up the histories in another "
            "order: run its slice again";
      return false;
    }
    unpack_identity(r, part, layout >= 2);
    part.asked.I = r.get<std::int32_t>();
    part.asked.J = r.get<std::int32_t>();
    part.asked.A = r.get<std::int32_t>();
    part.asked.B = r.get<std::int32_t>();
    if (part.asked.I < 1 || part.asked.J < part.asked.I || part.asked.J > part.NE) {
      why = "its entries do not fit its energy list";
      return false;
    }
    for (int IE = part.asked.I; IE <= part.asked.J; ++IE) {
      PartEntry e;
      e.IE = r.get<std::int32_t>();
      e.NHIST = r.get<std::int32_t>();
      e.first = r.get<std::int32_t>();
      e.last = r.get<std::int32_t>();
      const int form = layout >= 3 ? r.get<std::int32_t>() : 0;
      // An empty entry has last = first - 1, and only such an entry may lie beyond NHIST. Sums are
      // accepted only for an entry that starts at history 1, since they stand for the run's state
      // after its first histories.
      if (e.IE != IE || e.first < 1 || e.last < e.first - 1 || (e.first <= e.last && e.last > e.NHIST) ||
          form < 0 || form > 1 || (form == 1 && (e.first != 1 || e.last < 1))) {
        why = "its entry " + std::to_string(IE) + " is not laid out as a part's entry is";
        return false;
      }
      if (form == 1) {
        e.summed = true;
        e.summed_last = r.get<std::int32_t>();
        // Sums may stop only where a group is complete or at the end of the energy. Stopped inside
        // a group they would already hold part of it, and the merge could not add the rest in the
        // order a run does.
        if (e.summed_last < 1 || e.summed_last > e.last ||
            (e.summed_last != e.NHIST && e.summed_last % k_group_histories != 0)) {
          why = "its entry " + std::to_string(IE) + " is not laid out as a part's entry is";
          return false;
        }
        e.sums = r.get_string();
        if (keep_bytes) {
          e.records = r.get_string();
        } else {
          // Reads by hand the length that put_string wrote in front of the records, then steps
          // over them.
          e.records_size = r.get<std::uint64_t>();
          // The reader counts from the start of the body, which begins after the mark. Adding the
          // mark's size gives the offset in the file, as PartReader seeks it.
          e.records_at = k_part_mark_size + r.position();
          // The text may be empty: the catch below replaces it with its own reason.
          if (!r.skip(e.records_size)) throw std::runtime_error("");
        }
        e.notes = r.get_string();
      }
      const int pieces = r.get<std::int32_t>();
      // The pieces begin after the summed histories. Each holds at least one history, so their
      // number is bounded by what is left: with summed_last 60 and last 100 there can be at most
      // 40.
      const int from = e.summed ? e.summed_last + 1 : e.first;
      if (pieces < 0 || pieces > std::max(e.last - from + 1, 0)) {
        why = "its entry " + std::to_string(IE) + " is not laid out as a part's entry is";
        return false;
      }
      for (int k = 0; k < pieces; ++k) {
        const int kind = r.get<std::int32_t>();
        const auto n = r.get<std::uint64_t>();
        // The size is compared with the body before the string is made, so a senseless length is
        // refused instead of asking for that much memory.
        if ((kind != 1 && kind != 2) || n > body.size()) {
          why = "its entry " + std::to_string(IE) + " is not laid out as a part's entry is";
          return false;
        }
        PartEntry::Piece p;
        p.block = kind == 2;
        p.size = n;
        p.at = k_part_mark_size + r.position();
        if (keep_bytes) {
          p.bytes.assign(n, '\0');
          r.get_bytes(p.bytes.data(), n);
        } else if (!r.skip(n)) {
          throw std::runtime_error("");
        }
        e.pieces.push_back(std::move(p));
      }
      part.entries.push_back(std::move(e));
    }
    // Bytes after the last piece mean that the contents and the layout disagree, even though the
    // checksum matched.
    if (!r.at_end()) {
      why = "it goes on after its last entry";
      return false;
    }
  } catch (const std::exception&) {
    why = "it ends before its last entry";
    return false;
  }
  return true;
}

// Returns the exit status of run_guarded. A range value of 0 or less leaves that end open: the
// first or last entry, history 1, or the last history of each entry.
int run_slice(const std::string& argument, const RunMode& mode, const TallyOptions& tallies, const SliceRange& range,
              Console& console, const Workspace& ws, const CancelToken* cancel, bool wait) {
  return run_guarded(
      console,
      [&] {
        const auto lock = lock_folder(ws, console, cancel, wait);
        const std::string input_name = input_file_name(argument);
        auto setup = std::make_unique<Setup>();
        setup->mode = mode;
        setup->ws = ws;
        setup->tallies = tallies;
        std::string raw;
        read_input_records(ws, input_name, *setup, raw);
        QuietSinks quiet;
        // Has to come before run_identity, which packs the tables made here.
        prepare(*setup, quiet, console, cancel);

        const int NE = setup->en.NE;
        const int I = range.I > 0 ? range.I : 1;
        const int J = range.J > 0 ? range.J : NE;
        if (J > NE) {
          fatal_stop_at_once({" --entries " + std::to_string(I) + ":" + std::to_string(J) + ": the input file \"" +
                              input_name + "\" has " + std::to_string(NE) +
                              " energy entries (those below Ed cut); nothing is written."});
        }
        PartFile part;
        static_cast<RunIdentity&>(part) = run_identity(*setup, raw);

        auto res = std::make_unique<RESULTS>();
        // Kept outside the loop, so that the producers of the different entries and stages share
        // the same stores.
        std::vector<RECSTORE> stores;
        // The largest history count among the entries, which stands in for an open end of the
        // range in the file's name.
        int most = 0, count_all = 0;
        for (int IE = I; IE <= J; ++IE) {
          const EnergyRequest r = resolved(EnergyRequest{IE}, *setup);
          most = std::max(most, r.total);
          PartEntry e;
          e.IE = IE;
          e.NHIST = r.total;
          e.first = range.A > 0 ? range.A : 1;
          e.last = std::min(range.B > 0 ? range.B : r.total, r.total);
          // An entry with fewer histories than the slice starts at becomes empty: for A = 1001 and
          // 800 histories, last is first 800 and then 1000. The entry is still stored, as the
          // reader expects one for each number.
          if (e.first > e.last) e.last = e.first - 1;
          const int count = e.last - e.first + 1;
          if (count > 0) {
            // Comes before the block sums are started from `res`, as they take their bins from it.
            start_energy_sums(*setup, r, *res);
            check_step_points(*setup);
            const int threads = threads_for(mode.threads, count);
            // Set by the callbacks, which then return false to end their producer. Later stages
            // are skipped while it is set, and it is thrown again once the producers are gone.
            std::exception_ptr failure;
            // From history 1 the histories are added up here in blocks and
            // groups, as the merge of a run adds them, up to the last group
            // that ends in the slice; after it, kept in pieces.
            e.summed_last = e.first == 1 ? (e.last == r.total ? e.last : e.last - e.last % k_group_histories) : 0;
            e.summed = e.summed_last > 0;
            int added = 0;
            if (e.summed) {
              HistoryProducer producer(*setup, *res, stores, IE, primary_start(r, *setup), {}, 1, e.summed_last,
                                       threads, k_blocks_per_thread * threads, cancel, r.total);
              // The blocks are added to a group, and the group to the totals only when it is
              // complete. Rounding makes floating-point sums depend on their order, so adding the
              // blocks straight to `res` could change the last digits.
              BlockSums group;
              group.start(*res);
              producer.run_blocks([&](FinishedBlock& b) {
                if (b.stopped) {
                  failure = b.stopped->failure;
                  return false;
                }
                added += b.added;
                group.add(b.sums);
                // The total is passed along because the last group of an energy may be shorter
                // than the others and still has to be added.
                if (ends_group(b.first + b.added - 1, r.total)) {
                  group.add_to(*res);
                  group.clear();
                }
                e.records += b.records;
                for (const auto& n : b.notes) e.notes += n.second;
                return true;
              });
              if (!failure) {
                // Packed after the last group, when `res` holds the sums of histories 1 to
                // summed_last and nothing later.
                MessageWriter w(e.sums);
                pack_sums(*res, w);
              }
            }
            // After them: the histories up to the end of the first one's
            // block one by one, then block by block up to the end of its
            // group, then the blocks of each group from its start added up.
            const int from = e.summed ? e.summed_last + 1 : e.first;
            // The end of the block that `from` lies in, or from - 1 when `from` starts a block and
            // no head is needed. Were a block 10 histories, from = 23 would give (22 / 10 + 1) *
            // 10 = 30, so 23 to 30 go one by one, or fewer if the slice ends sooner.
            const int head_end =
                starts_block(from) ? from - 1
                                   : std::min(e.last, ((from - 1) / k_block_histories + 1) * k_block_histories);
            // The start of this block belongs to another slice. Its histories stay single so that
            // the merge can add them one after another to what that slice has of the block; a sum
            // of the rest alone would be rounded differently.
            if (!failure && from <= head_end) {
              HistoryProducer producer(*setup, *res, stores, IE, primary_start(r, *setup), {}, from,
                                       head_end - from + 1, threads, k_slots_per_thread * threads, cancel);
              producer.run([&](int IH, FinishedHistory& f) {
                if (f.failure) {
                  failure = f.failure;
                  return false;
                }
                ++added;
                PartEntry::Piece p;
                MessageWriter w(p.bytes);
                pack_history(IH, f, w);
                e.pieces.push_back(std::move(p));
                return true;
              });
            }
            // The first block that starts inside the slice. After a head up to 30 it is 31; when
            // the head took the whole slice it lies past e.last and this stage is skipped.
            const int blocks_from = std::max(from, head_end + 1);
            if (!failure && blocks_from <= e.last) {
              HistoryProducer producer(*setup, *res, stores, IE, primary_start(r, *setup), {}, blocks_from,
                                       e.last - blocks_from + 1, threads, k_blocks_per_thread * threads, cancel,
                                       r.total);
              // The group being added up, from its start in the slice.
              FinishedBlock group;
              // Gives the sums the bins of this energy before the first block is added.
              group.sums.start(*res);
              const auto put = [&](const FinishedBlock& b) {
                PartEntry::Piece p;
                p.block = true;
                MessageWriter w(p.bytes);
                pack_block_of_histories(b, w);
                e.pieces.push_back(std::move(p));
              };
              const auto put_group = [&] {
                // Does nothing without an open group, so it can be called wherever a group might
                // have to be closed.
                if (group.added == 0) return;
                put(group);
                group.added = 0;
                group.sums.clear();
                group.records.clear();
                group.notes.clear();
              };
              // Were blocks 10 and groups 100 histories, a slice of 123 to 257 would leave 131 to
              // 257 to this stage. The blocks from 131 to 200 become seven pieces, since their
              // group began earlier; 201 to 250 become one piece added up; 251 to 257, a block cut
              // by the slice's end, becomes the last.
              producer.run_blocks([&](FinishedBlock& b) {
                if (b.stopped) {
                  failure = b.stopped->failure;
                  return false;
                }
                added += b.added;
                const int b_last = b.first + b.added - 1;
                if (starts_group(b.first)) put_group();
                // A block joins the open group only if it follows it directly; with no group open
                // it must start one. Block 131 of the example does neither and is stored alone.
                const bool in_group = group.added > 0 ? group.first + group.added == b.first : starts_group(b.first);
                // Only whole blocks are added up. A cut block must stay apart, because the next
                // slice goes on inside it with single histories.
                if (in_group && ends_block(b_last, r.total)) {
                  if (group.added == 0) group.first = b.first;
                  group.added += b.added;
                  group.sums.add(b.sums);
                  group.records += b.records;
                  group.notes.insert(group.notes.end(), b.notes.begin(), b.notes.end());
                  if (ends_group(b_last, r.total)) put_group();
                } else {
                  // A block of a group begun before the slice, or one the
                  // slice ends inside.
                  put_group();
                  put(b);
                }
                return true;
              });
              // A slice may end at the end of a block but inside a group; the blocks gathered by
              // then are stored here.
              put_group();
            }
            if (failure) std::rethrow_exception(failure);
            // Before the count is tested: a cancel also ends the producers early and would
            // otherwise be reported as missing histories.
            check_cancel(cancel);
            // Guards against a producer that ended early without a failure, which would otherwise
            // give a part that claims histories it does not hold.
            if (added != count) {
              throw std::runtime_error("the slice's threads ended before its histories of entry " +
                                       std::to_string(IE) + " were all run");
            }
            count_all += count;
          }
          part.entries.push_back(std::move(e));
        }
        // Open ends are replaced by numbers for the file's name. With entries of 500 and 2000
        // histories and B left open, it shows 2000, although the first entry ends at 500.
        part.asked = SliceRange{I, J, range.A > 0 ? range.A : 1, range.B > 0 ? range.B : most};
        const std::string name = part_file_name(part.asked.I, part.asked.J, part.asked.A, part.asked.B);
        OutputTextFile out;
        // Opened only after the last entry is done, so a failure or a cancel among the histories
        // comes before this part is begun.
        if (!out.open_staged(ws.path(name), name)) unwritable_file(name, out.open_error());
        out.write(pack_part(part));
        out.close();
        console.line(" The slice is in " + name + ": entries " + std::to_string(I) + " to " + std::to_string(J) +
                     ", histories " + std::to_string(part.asked.A) + " to " + std::to_string(part.asked.B) + ", " +
                     std::to_string(count_all) + " histories in all");
      },
      [] {});
}

namespace {

// One part file as the merge read it: its entries, without their pieces'
// bytes, and the file as it was then.
struct PartSource {
  std::string path;
  PartFile part;
  // Size and time of the last write, taken before the contents were checked; PartReader compares
  // both when it opens the file again.
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;
};

// The bytes of a part file's pieces, read when they are merged, from the
// file as it was when it was checked.
class PartReader {
 public:
  // Opens the part again and refuses it if its size or time has changed, because the offsets noted
  // by unpack_part hold only for the bytes that were checked. It keeps a reference, so the source
  // must outlive the reader.
  explicit PartReader(const PartSource& source) : source_(source) {
    std::error_code ec, et;
    const auto size = std::filesystem::file_size(source.path, ec);
    const auto time = std::filesystem::last_write_time(source.path, et);
    if (ec || et || size != source.size || time != source.time) fail("it was changed after the merge checked it");
    in_.open(source.path, std::ios::binary);
    if (!in_) fail("it cannot be read again");
  }
  // `at` counts from the start of the file. The view returned points into the reader's one buffer
  // and is overwritten by the next read, so a piece has to be used up before the next is fetched.
  std::string_view read(std::uint64_t at, std::uint64_t size) {
    buffer_.resize(size);
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(buffer_.data(), static_cast<std::streamsize>(size));
    // A read that comes up short sets the stream's fail state too, so a file that has shrunk is
    // noticed here.
    if (!in_) fail("it cannot be read again");
    return buffer_;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error("the part " + std::filesystem::path(source_.path).filename().string() + " " + why);
  }
  const PartSource& source_;
  std::ifstream in_;
  std::string buffer_;
};

// The histories of the parts, entry by entry, added to the sums in history
// order through the merge the threads of a run use; the bytes of each
// entry's pieces are read as they are merged.
class PartsRunner final : public HistoryRunner {
 public:
  using Entry = std::pair<const PartEntry*, const PartSource*>;
  // The lists must be sorted by first history and cover each energy without gaps, as run_merge
  // sees to. They hold pointers into its part sources, which must stay alive while the runner is
  // used.
  explicit PartsRunner(std::map<int, std::vector<Entry>> entries) : entries_(std::move(entries)) {}

  // Stands in for the computing of one energy: the pieces are unpacked and passed to the merger in
  // history order. A false from the merger ends both loops.
  void run(const Setup&, const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
           const CancelToken* cancel) override {
    if (request.first != 1 || request.last != request.total) {
      throw std::logic_error("the merge of parts runs whole energies");
    }
    block_.reset();   // the blocks of this energy have its bins
    HistoryMerger merger(request, res, out, cancel);
    FinishedHistory f;
    bool going = true;
    for (const auto& [e, source] : entries_[request.IE]) {
      if (!going) break;
      // One reader per entry, so a single part file is open at a time.
      PartReader file(*source);
      if (e->summed && e->summed_last >= request.first) {
        // Histories 1..summed_last: the first of the entry's parts (the
        // coverage is checked), whose sums are those of the run after them.
        try {
          MessageReader r(e->sums);
          // Puts the packed sums into `res` before any piece of this energy is merged, as the
          // pieces continue from them.
          unpack_sums(r, res);
          if (!r.at_end()) throw std::runtime_error("");
        } catch (const std::exception&) {
          throw std::runtime_error("the sums of entry " + std::to_string(request.IE) +
                                   " of a part are not laid out as sums are");
        }
        // The merger has not seen these histories, so it is told their range and given their
        // records and notes; the pieces then go on at summed_last + 1.
        merger.merged_elsewhere(1, e->summed_last, file.read(e->records_at, e->records_size), e->notes);
      }
      for (const PartEntry::Piece& p : e->pieces) {
        if (!going) break;
        check_cancel(cancel);
        MessageReader r(file.read(p.at, p.size));
        if (p.block) {
          // Made at the first block of the energy and used again for the later ones, so that the
          // sums are not allocated anew for each piece.
          if (!block_) {
            block_ = std::make_unique<FinishedBlock>();
            block_->sums.start(res);
          }
          // Zero marks a block that could not be unpacked. A reader's exception, a bad number and
          // bytes left over thus lead to the same message, which names the entry.
          int first = 0;
          try {
            first = unpack_block_of_histories(r, *block_);
          } catch (const std::exception&) {
            first = 0;
          }
          if (first < 1 || !r.at_end()) {
            throw std::runtime_error("a block of histories of entry " + std::to_string(request.IE) +
                                     " of a part is not laid out as a block is");
          }
          going = merger.merge(*block_);
          continue;
        }
        const int IH = unpack_history(r, f);
        if (IH < 1 || !r.at_end()) {
          throw std::runtime_error("history " + std::to_string(IH) + " of entry " + std::to_string(request.IE) +
                                   " of a part is not laid out as a history is");
        }
        going = merger.merge(IH, f);
      }
    }
    merger.finish();
    // After finish, so that a merge ended early by a cancel leaves as Cancelled and not as a
    // normal end.
    check_cancel(cancel);
  }

 private:
  std::map<int, std::vector<Entry>> entries_;
  std::unique_ptr<FinishedBlock> block_;
};

std::string shown(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Stops the merge with the name of the part and the reason. It is used only by checks that come
// before the Run is made, which is why the message can say that nothing is written.
[[noreturn]] void refuse_part(const std::string& path, const std::string& why) {
  fatal_stop_at_once({" Part " + shown(path) + ": " + why + "; nothing is written."});
}

// The part files named: a folder stands for its *.part files, by name.
std::vector<std::string> part_paths(const Workspace& ws, const std::vector<std::string>& named) {
  std::vector<std::string> paths;
  for (const std::string& n : named) {
    // A relative name is taken from the run folder of `ws`, not from the current directory.
    const std::filesystem::path p = std::filesystem::path(n).is_absolute() ? std::filesystem::path(n)
                                                                           : std::filesystem::path(ws.path(n));
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      std::vector<std::string> in;
      for (const auto& d : std::filesystem::directory_iterator(p, ec)) {
        if (d.path().extension() == ".part" && d.is_regular_file()) in.push_back(d.path().string());
      }
      if (in.empty()) fatal_stop_at_once({" The folder " + n + " holds no part file (*.part); nothing is written."});
      // The order in which a directory is listed is unspecified. Sorting makes the first part,
      // against which the others are compared, the same each time.
      std::sort(in.begin(), in.end());
      paths.insert(paths.end(), in.begin(), in.end());
    } else {
      paths.push_back(p.string());
    }
  }
  return paths;
}

}  // namespace

int run_merge(const std::string& argument, const std::vector<std::string>& parts_named, Console& console,
              const Workspace& ws, const CancelToken* cancel, bool wait) {
  // Declared outside the guarded work so that the release step can still reach it and close the
  // run's files after a failure.
  std::unique_ptr<Run> run;
  return run_guarded(
      console,
      [&] {
        const auto lock = lock_folder(ws, console, cancel, wait);
        const std::string input_name = input_file_name(argument);
        const std::vector<std::string> paths = part_paths(ws, parts_named);
        if (paths.empty()) fatal_stop_at_once({" No part file is named; nothing is written."});

        // 1. Each part whole, and of one run with the first. One part at a
        // time is in memory, and then only what the checks and the merge's
        // order need: the pieces are read again as they are merged.
        std::vector<PartSource> sources(paths.size());
        // The vector has its full size from the start and does not grow. The references and
        // pointers to its parts and entries, used up to the end of RUN, therefore stay valid.
        for (std::size_t k = 0; k < paths.size(); ++k) {
          PartSource& source = sources[k];
          source.path = paths[k];
          std::error_code ec, es, et;
          if (!std::filesystem::exists(paths[k], ec)) refuse_part(paths[k], "there is no such file");
          // Taken before the file is mapped, so that a change made during or after the check shows
          // up when PartReader compares them.
          source.size = std::filesystem::file_size(paths[k], es);
          source.time = std::filesystem::last_write_time(paths[k], et);
          MappedFile file;
          std::string why;
          if (!file.open(paths[k], why)) refuse_part(paths[k], "it cannot be read: " + why);
          if (es || et || file.bytes().size() != source.size) refuse_part(paths[k], "it cannot be read");
          if (!unpack_part(file.bytes(), source.part, why, false)) refuse_part(paths[k], why);
          // The first part is compared with itself and passes; each later one is held against it.
          // The inputs are compared first, as a different input would make the other differences
          // beside the point.
          const PartFile& a = sources[0].part;
          const PartFile& b = source.part;
          if (b.input_sum != a.input_sum || b.input_size != a.input_size || b.NE != a.NE) {
            refuse_part(paths[k], "it was made from another input than " + shown(paths[0]));
          }
          if (b.seed != a.seed) {
            refuse_part(paths[k], "it was made with the seed " + std::to_string(b.seed) + ", " + shown(paths[0]) +
                                      " with the seed " + std::to_string(a.seed));
          }
          if (b.tables_sum != a.tables_sum || b.tables_size != a.tables_size) {
            refuse_part(paths[k], "it was made with other tables than " + shown(paths[0]));
          }
          if (!same_tally_options(b.tallies, a.tallies)) {
            refuse_part(paths[k], "it was made with " + tally_options_text(b.tallies) + ", " + shown(paths[0]) +
                                      " with " + tally_options_text(a.tallies));
          }
        }

        // 2. The input of this folder is that of the parts, and they cover
        // it: checked before any table is built or read.
        const PartFile& first = sources[0].part;
        RunMode mode;
        mode.parallel = true;
        mode.seed = first.seed;
        // The cores of this machine: the number of threads is no part of a run's identity.
        mode.threads = usable_cores();
        {
          // A setup for the checks alone, in a scope of its own, so that its tables are freed
          // before RUN builds those of the real run.
          auto setup = std::make_unique<Setup>();
          setup->mode = mode;
          setup->ws = ws;
          setup->tallies = first.tallies;
          std::string raw;
          read_input_records(ws, input_name, *setup, raw);
          if (cksum_of(raw) != first.input_sum || raw.size() != first.input_size) {
            refuse_part(paths[0], "it was made from another input than \"" + input_name + "\"");
          }
          if (setup->en.NE != first.NE) refuse_part(paths[0], "it was made from another energy list");

          // 3. Every history of every entry in exactly one part.
          for (int IE = 1; IE <= first.NE; ++IE) {
            const int NHIST = resolved(EnergyRequest{IE}, *setup).total;
            std::vector<std::pair<const PartEntry*, std::size_t>> got;
            for (std::size_t k = 0; k < sources.size(); ++k) {
              for (const PartEntry& e : sources[k].part.entries) {
                if (e.IE != IE) continue;
                if (e.NHIST != NHIST) refuse_part(paths[k], "its entry " + std::to_string(IE) + " has another count of histories");
                // Empty entries are left out: they cover nothing, and their first history may lie
                // past the end of the energy.
                if (e.first <= e.last) got.emplace_back(&e, k);
              }
            }
            std::sort(got.begin(), got.end(), [](const auto& x, const auto& y) { return x.first->first < y.first->first; });
            // The first history not yet covered. After the loop it must be NHIST + 1.
            int next = 1;
            // The part that was counted last, kept to name the other side of an overlap.
            std::size_t before = 0;
            for (const auto& [e, k] : got) {
              // With parts of 1 to 400 and 501 to 1000, `next` is 401 when the second comes up,
              // and 401 to 500 are reported as the gap.
              if (e->first > next) {
                fatal_stop_at_once({" Entry " + std::to_string(IE) + ": histories " + std::to_string(next) + " to " +
                                    std::to_string(e->first - 1) + " are in no part (a gap); nothing is written."});
              }
              // With 1 to 400 and 301 to 1000, `next` is again 401, and the overlap runs from 301
              // to min(1000, 400) = 400.
              if (e->first < next) {
                fatal_stop_at_once({" Entry " + std::to_string(IE) + ": histories " + std::to_string(e->first) +
                                    " to " + std::to_string(std::min(e->last, next - 1)) + " are in both " +
                                    shown(paths[before]) + " and " + shown(paths[k]) +
                                    " (an overlap); nothing is written."});
              }
              next = e->last + 1;
              before = k;
            }
            // Catches a missing end, and also an entry that is in no part: `next` is then still 1
            // and the whole range is reported.
            if (next <= NHIST) {
              fatal_stop_at_once({" Entry " + std::to_string(IE) + ": histories " + std::to_string(next) + " to " +
                                  std::to_string(NHIST) + " are in no part (a gap); nothing is written."});
            }
          }

          // 4. The tables of this folder, built or read, are those of the parts.
          std::ostringstream quiet_text;
          std::istringstream no_answer;
          // Its output goes into a string and its input is empty, so the set-up made for this
          // check prints nothing to the user's console; RUN makes its own afterwards.
          Console quiet_console(quiet_text, no_answer);
          QuietSinks quiet;
          prepare(*setup, quiet, quiet_console, cancel);
          const std::string tables = pack_tables(*setup);
          if (cksum_of(tables) != first.tables_sum || tables.size() != first.tables_size) {
            refuse_part(paths[0], "it was made with other tables than those of this folder");
          }
        }

        // 5. The run's files, from the parts' histories in history order.
        std::map<int, std::vector<PartsRunner::Entry>> entries;
        for (const PartSource& p : sources) {
          for (const PartEntry& e : p.part.entries) {
            if (e.first <= e.last) entries[e.IE].emplace_back(&e, &p);
          }
        }
        for (auto& [IE, list] : entries) {
          // The part with the sums from history 1 must come first: PartsRunner loads them into the
          // results before it adds anything else.
          std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first->first < y.first->first; });
        }
        PartsRunner runner(std::move(entries));
        // Made only now, after the last check, so that a refused part stops the merge before there
        // is a run.
        run = std::make_unique<Run>(console, mode);
        run->ws = ws;
        // The tallies come from the parts, as the seed does: the stored sums have the bins they
        // were made with.
        run->tallies = first.tallies;
        RUN(input_name, *run, &runner, cancel);
      },
      [&] { run.reset(); });
}

}  // namespace orba

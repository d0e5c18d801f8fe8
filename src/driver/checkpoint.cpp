#include "driver/checkpoint.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "common/checksum.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/input_text_file.h"
#include "common/report_file.h"
#include "common/run.h"
#include "driver/mpi_messages.h"
#include "driver/run_driver.h"
#include "driver/slices.h"
#include "driver/sums_state.h"
#include "engine/block_sums.h"
#include "engine/file_sinks.h"

namespace orba {
namespace {

constexpr char k_mark[] = "ORBA-CHECKPOINT\n";
constexpr std::size_t k_mark_size = sizeof k_mark - 1;
constexpr std::uint32_t k_layout = 2;

std::uint32_t cksum_of(std::string_view bytes) {
  Cksum c;
  c.add(bytes);
  return c.value();
}

void put_mark(MessageWriter& w, const FileMark& m) {
  w.put_string(m.name);
  w.put(m.length);
  w.put(m.sum);
}

FileMark get_mark(MessageReader& r) {
  FileMark m;
  m.name = r.get_string();
  m.length = r.get<std::uint64_t>();
  m.sum = r.get<std::uint32_t>();
  return m;
}

// Why the checkpoint `c` is not one of a run of this input (bytes `raw`),
// seed and options; "" when it is.
std::string mismatch(const CheckpointFile& c, const std::string& input_name, const std::string& raw,
                     const RunMode& mode, const TallyOptions& tallies) {
  if (c.input_sum != cksum_of(raw) || c.input_size != raw.size()) {
    return "it was written by a run of another input than \"" + input_name + "\" (or the input was changed since)";
  }
  if (c.seed != mode.seed) {
    return "it was written by a run with the seed " + std::to_string(c.seed) + ", not " + std::to_string(mode.seed) +
           " (give --seed " + std::to_string(c.seed) + ")";
  }
  if (!same_tally_options(c.tallies, tallies)) {
    return "it was written by a run with " + tally_options_text(c.tallies) + ", not " + tally_options_text(tallies);
  }
  return "";
}

// The checkpoint of the run folder read: false, with the reason, when it is
// missing (`absent`), unreadable or damaged.
bool read_checkpoint(const Workspace& ws, CheckpointFile& c, std::string& why, bool& absent) {
  std::string bytes, error;
  absent = false;
  if (!read_file_bytes(ws.path(k_checkpoint_file), bytes, error, absent)) {
    why = absent ? "there is none" : "it cannot be read: " + error;
    return false;
  }
  return unpack_checkpoint(bytes, c, why);
}

[[noreturn]] void refuse_resume(const std::string& why) {
  fatal_stop_at_once({" Checkpoint " + std::string(k_checkpoint_file) + ": " + why +
                      "; the run cannot go on from it (run without --resume to start from the beginning)."});
}

// Removes the temporaries of checkpoints and of results.json that a killed
// run left in the run folder (the folder is this run's: no other run writes
// one there now) and, with `all`, the checkpoint too.
void remove_checkpoint_files(const Workspace& ws, bool all) {
  if (all) std::remove(ws.path(k_checkpoint_file).c_str());
  std::error_code ec;
  const std::filesystem::path folder = ws.folder().empty() ? std::filesystem::path(".") : ws.folder();
  const std::string temporaries[] = {std::string(k_checkpoint_file) + ".part.", std::string(k_results_file) + ".part."};
  std::vector<std::filesystem::path> old;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    for (const std::string& t : temporaries) {
      if (n.rfind(t, 0) == 0) old.push_back(e.path());
    }
  }
  for (const auto& p : old) std::filesystem::remove(p, ec);
}

// The sinks of a set-up made again: the run's own files, none of them open,
// so that the set-up's notes go nowhere (the tables are still built when
// missing, renorm.sto written again as it was).
class SetUpAgain final : public RunSinks {
 public:
  explicit SetUpAgain(RunFiles& files) : files_(files) {}
  RunFiles& files() override { return files_; }

 private:
  RunFiles& files_;
};

}  // namespace

std::string pack_checkpoint(const CheckpointFile& c) {
  std::string bytes;
  MessageWriter w(bytes);
  w.put_bytes(k_mark, k_mark_size);
  w.put(k_layout);
  pack_identity(c, w);
  for (int v : {c.IE, c.merged, static_cast<int>(c.files.size())}) w.put(static_cast<std::int32_t>(v));
  for (const FileMark& m : c.files) put_mark(w, m);
  w.put_string(c.sums);
  w.put_string(c.group);
  w.put(cksum_of(bytes));
  return bytes;
}

bool unpack_checkpoint(const std::string& bytes, CheckpointFile& c, std::string& why) {
  c = CheckpointFile{};
  std::string_view body;
  if (!checked_body(bytes, std::string_view(k_mark, k_mark_size), body, why, "it is not a checkpoint of this program",
                    "its bytes do not match its checksum: it is damaged")) {
    return false;
  }
  try {
    MessageReader r(body);
    const std::uint32_t layout = r.get<std::uint32_t>();
    if (layout != k_layout) {
      why = layout < k_layout ? "it was written by an earlier version of this program, which added up the "
                                "histories in another order"
                              : "it has a layout this program does not read";
      return false;
    }
    unpack_identity(r, c);
    c.IE = r.get<std::int32_t>();
    c.merged = r.get<std::int32_t>();
    const int files = r.get<std::int32_t>();
    if (c.IE < 1 || c.IE > c.NE || c.merged < 1 || files != FileSinks::roles) {
      why = "it is not laid out as a checkpoint is";
      return false;
    }
    for (int k = 0; k < files; ++k) c.files.push_back(get_mark(r));
    c.sums = r.get_string();
    c.group = r.get_string();
    if (!r.at_end()) {
      why = "it goes on after its sums";
      return false;
    }
  } catch (const std::exception&) {
    why = "it ends before its sums";
    return false;
  }
  return true;
}

Checkpointer::Checkpointer(const Workspace& ws, std::function<RunIdentity()> identity, double every_s,
                           FileSinks& sinks)
    : ws_(ws), identity_(std::move(identity)), every_(every_s), sinks_(sinks),
      last_(std::chrono::steady_clock::now()) {}

void Checkpointer::merged(const EnergyRequest& request, int IH, const RESULTS& sums, const BlockSums& group) {
  last_IE_ = request.IE;
  last_IH_ = IH;
  written_ = false;
  end_kept_ = false;
  head_.IE = request.IE;
  head_.merged = IH;
  head_.files = sinks_.marks(false);
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ >= every_) {
    write(sums, &group);
    written_ = true;
    last_ = now;
    return;
  }
  if (IH == request.total) {
    // The end of an energy (its group joined the sums), kept in memory: a
    // cancel before any history of the next one is merged writes it.
    end_.IE = request.IE;
    end_.merged = IH;
    end_.files = head_.files;
    pack(sums, nullptr, end_);
    end_kept_ = true;
  }
}

void Checkpointer::cancelled(const EnergyRequest& request, const RESULTS& sums, const BlockSums& group) {
  // Inside the energy: the sums and group are those of its last block
  // merged, and the files stand at its marks.
  if (written_ || last_IE_ != request.IE || last_IH_ < 1) return;
  try {
    write(sums, &group);
    written_ = true;
  } catch (const FatalStop&) {
    // The cancel is the stop to report; the checkpoint before stays.
  }
}

void Checkpointer::cancelled() {
  // A cancel after the last history of an energy was merged (its report
  // written or not, the next energy started or not), before any of the
  // next: the checkpoint of its end, kept in memory, goes to the disk. A
  // cancel inside the merge of an energy wrote its own; else the checkpoint
  // before stays.
  if (last_IH_ < 1 || written_) return;
  if (!end_kept_ || end_.IE != last_IE_ || end_.merged != last_IH_) return;
  write_file(end_);
  written_ = true;
}

const RunIdentity& Checkpointer::identity() {
  if (!identity_value_) {
    // Taken at the first checkpoint: a run that ends before it never packs
    // its tables for their checksum.
    identity_value_ = identity_();
  }
  return *identity_value_;
}

void Checkpointer::pack(const RESULTS& sums, const BlockSums* group, CheckpointFile& c) {
  c.sums.clear();
  MessageWriter w(c.sums);
  pack_sums(sums, w);
  c.group.clear();
  if (group != nullptr && group->histories() > 0) {
    MessageWriter g(c.group);
    pack_block(*group, g);
  }
}

void Checkpointer::write(const RESULTS& sums, const BlockSums* group) {
  pack(sums, group, head_);
  write_file(head_);
}

void Checkpointer::write_file(CheckpointFile& c) {
  static_cast<RunIdentity&>(c) = identity();
  // The files on the disk hold at least what the marks of c name.
  sinks_.marks();
  OutputTextFile out;
  if (!out.open_staged(ws_.path(k_checkpoint_file), k_checkpoint_file)) {
    unwritable_file(k_checkpoint_file, out.open_error());
  }
  out.write(pack_checkpoint(c));
  out.close();
  // From now on a stop leaves the journal of results.json, which the checkpoint names.
  sinks_.keep_journal_on_stop();
}

void Checkpointer::remove() { remove_checkpoint_files(ws_, true); }

void forget_checkpoint(const Workspace& ws, const std::string& input_name, const RunMode& mode,
                       const TallyOptions& tallies, Console& console) {
  std::error_code ec;
  if (!std::filesystem::exists(ws.path(k_checkpoint_file), ec)) return;
  CheckpointFile c;
  std::string why, raw, error;
  bool absent = false;
  if (read_checkpoint(ws, c, why, absent) && read_file_bytes(ws.path(input_name), raw, error, absent)) {
    why = mismatch(c, input_name, raw, mode, tallies);
  }
  if (why.empty()) {
    console.note(" The checkpoint " + std::string(k_checkpoint_file) + " of a run of this input stopped at entry " +
                 std::to_string(c.IE) + ", history " + std::to_string(c.merged) +
                 ", is removed: this run starts from the beginning (--resume goes on from a checkpoint)");
  } else {
    console.note(" The checkpoint " + std::string(k_checkpoint_file) + " is removed (" + why +
                 "): this run starts from the beginning");
  }
  remove_checkpoint_files(ws, true);
}

RunPoint resume_start_up(const std::string& input_name, Run& run, FileSinks& sinks, const CheckpointOptions& options,
                         std::unique_ptr<Checkpointer>& checkpointer, const CancelToken* cancel) {
  CheckpointFile c;
  std::string why, raw;
  bool absent = false;
  remove_checkpoint_files(run.ws, false);
  if (!read_checkpoint(run.ws, c, why, absent)) {
    if (absent) {
      fatal_stop_at_once({" --resume: there is no checkpoint " + std::string(k_checkpoint_file) +
                          " in the run folder to go on from (run without --resume to start from the beginning)."});
    }
    refuse_resume(why);
  }
  read_input_records(run.ws, input_name, run, raw);
  if (const std::string m = mismatch(c, input_name, raw, run.mode, run.tallies); !m.empty()) refuse_resume(m);
  if (c.NE != run.en.NE) refuse_resume("its energy list has " + std::to_string(c.NE) + " entries, the input's " +
                                       std::to_string(run.en.NE));

  // The set-up as the run made it, into no file: what it wrote is in them.
  SetUpAgain again(run.files);
  prepare(run, again, run.console, cancel);
  const RunIdentity identity = run_identity(run, raw);
  if (identity.tables_sum != c.tables_sum || identity.tables_size != c.tables_size) {
    refuse_resume("it was written by a run with other tables than those of this folder");
  }
  const int total = resolved(EnergyRequest{c.IE}, run).total;
  if (c.merged > total) {
    refuse_resume("it holds " + std::to_string(c.merged) + " histories of entry " + std::to_string(c.IE) +
                  ", which has fewer");
  }
  if (!ends_block(c.merged, total)) {
    // A run adds up its histories in blocks, and stands between two blocks
    // at every checkpoint.
    refuse_resume("it stops after history " + std::to_string(c.merged) + " of entry " + std::to_string(c.IE) +
                  ", inside a block of " + std::to_string(k_block_histories) + " histories");
  }
  if (!sinks.resume(run, c.files, why)) refuse_resume(why);
  if (sinks.energies() != c.IE - 1) {
    refuse_resume("results.json.journal holds " + std::to_string(sinks.energies()) + " energies, not the " +
                  std::to_string(c.IE - 1) + " before entry " + std::to_string(c.IE));
  }
  sinks.keep_journal_on_stop();
  // The sums of the entry's histories 1..n.
  start_energy_sums(run, resolved(EnergyRequest{c.IE}, run), run.res);
  std::shared_ptr<BlockSums> group;
  try {
    MessageReader r(c.sums);
    unpack_sums(r, run.res);
    if (!r.at_end()) throw std::runtime_error("");
    // The group that history n is inside, up to it.
    const int in_group = ends_group(c.merged, total) ? 0 : (c.merged - 1) % k_group_histories + 1;
    if (in_group > 0) {
      group = std::make_shared<BlockSums>();
      group->start(run.res);
      MessageReader g(c.group);
      unpack_block(g, *group);
      if (!g.at_end() || group->histories() != in_group) throw std::runtime_error("");
    } else if (!c.group.empty()) {
      throw std::runtime_error("");
    }
  } catch (const std::exception&) {
    refuse_resume("its sums are not laid out as the sums of an energy are");
  }
  checkpointer = std::make_unique<Checkpointer>(run.ws, [identity] { return identity; }, options.every_s, sinks);
  run.console.line(" The run goes on from the checkpoint " + std::string(k_checkpoint_file) + ": entry " +
                   std::to_string(c.IE) + " after its history " + std::to_string(c.merged));
  return RunPoint{c.IE, c.merged + 1, std::move(group)};
}

}  // namespace orba

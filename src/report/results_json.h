#pragma once
// results.json: the run's results as data, beside the text reports. The
// file is written anew (under a temporary name, then renamed, so that a
// reader never sees half a file) when the run starts and after each energy,
// so that a long run has its finished energies on disk; "complete" turns
// true when the last energy is in. Values are the full doubles the reports
// are printed from. docs/user-guide.md describes every field.
#include <memory>
#include <string>
#include <vector>

#include "common/records.h"

namespace orba {

struct EnergyResult;
struct FileMark;
struct RunMode;
class Workspace;

inline constexpr int k_results_schema_version = 2;

class ResultsFile {
 public:
  // The file of a run that has started: the program, the run's mode and the
  // name of its input, no energies, not complete. It is results.json of the
  // run folder of `ws`.
  ResultsFile(const std::string& version, const RunMode& mode, const std::string& input_name, const Workspace& ws);
  // The same with the input as read and completed by the run header.
  ResultsFile(const std::string& version, const RunMode& mode, const std::string& input_name,
              const RUNOPT& opt, const MATERIAL& mat, const Workspace& ws);
  // The input as read and completed, once it is.
  void set_input(const std::string& input_name, const RUNOPT& opt, const MATERIAL& mat);
  ~ResultsFile();
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  void add(const EnergyResult& r, const RUNOPT& opt);
  void set_complete();
  // A run that stopped: its exit status, the lines of its message, and the
  // signal that cancelled it ("SIGINT", say), if one did. The file says so,
  // as "stopped", and stays incomplete.
  void set_stopped(int status, const std::vector<std::string>& message, const std::string& signal = "");
  // Writes the file as it stands; a file that cannot be written stops the run.
  void write();
  // The same, unless the file was written less than two seconds ago: so that
  // the cost of an energy does not grow with the energies before it. The
  // energies not yet in the file are in the journal.
  void write_when_due();
  // The journal results.json.journal beside the file: each energy, on a line
  // of its own, written (and flushed) as it is added, so that the finished
  // energies are on disk whenever the file itself was last written.
  // close_journal removes it: the file is then written whole.
  void open_journal();
  void close_journal();
  // A run that goes on from a checkpoint: the journal an earlier run wrote
  // as far as `mark` (a FileMark of common/text_file.h) is kept to there and
  // written on, and its energies are this file's energies. false, with the
  // reason in `why`, when the journal is not as the mark says.
  bool continue_journal(const FileMark& mark, std::string& why);
  // The journal handed to the disk (unless `to_disk` is false), and where it
  // stands.
  FileMark journal_mark(bool to_disk = true);
  // The energies in the file.
  int energies() const;

  std::string text() const;

 private:
  struct Doc;
  std::unique_ptr<Doc> doc_;
};

}  // namespace orba

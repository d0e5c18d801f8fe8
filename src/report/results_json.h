#pragma once
// results.json: the run's results as data, beside the text reports. The
// file is written anew (under a temporary name, then renamed, so that a
// reader never sees half a file) when the run starts and after each energy,
// so that a long run has its finished energies on disk; "complete" turns
// true when the last energy is in. Values are the full doubles the reports
// are printed from. docs/user-guide.md describes every field.
#include <memory>
#include <string>

#include "common/records.h"

namespace orba {

struct EnergyResult;
struct RunMode;
class Workspace;

inline constexpr int k_results_schema_version = 1;

class ResultsFile {
 public:
  // The head of the file: the program, the run's mode and the input as read
  // and completed by the run header.
  // The file is results.json of the run folder of `ws`.
  ResultsFile(const std::string& version, const RunMode& mode, const std::string& input_name,
              const RUNOPT& opt, const MATERIAL& mat, const Workspace& ws);
  ~ResultsFile();
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  void add(const EnergyResult& r, const RUNOPT& opt);
  void set_complete();
  // A run cancelled (by the signal named, "SIGINT" say): the file says so,
  // and stays incomplete.
  void set_cancelled(const std::string& signal);
  // Writes the file as it stands; a file that cannot be written stops the run.
  void write() const;

  std::string text() const;

 private:
  struct Doc;
  std::unique_ptr<Doc> doc_;
};

}  // namespace orba

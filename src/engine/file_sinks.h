#pragma once
// The sinks of the console program: the text reports (the main report with
// its header, one block per energy and the closing line; one row of each
// table file per energy), the events file, the notes of inform.txt and
// results.json, all in the run folder.
#include <memory>
#include <string>

#include "engine/engine.h"
#include "report/energy_report.h"

namespace orba {

class ResultsFile;

class FileSinks final : public RunSinks {
 public:
  // `files` are the run's streams: inform.txt and the two table files are
  // open already (READ_INP opened them).
  FileSinks(RunFiles& files, std::string version, std::string input_name);
  ~FileSinks() override;

  RunFiles& files() override { return files_; }
  void header(const Setup& setup) override;
  void energy_start(const Setup& setup, const EnergyRequest& request) override;
  void energy(const Setup& setup, const EnergyResult& q) override;
  // The closing line, every file closed with its check (the reports, the
  // records, the rescaled stopping tables, last the log), results.json
  // complete.
  void end(const Setup& setup) override;
  // results.json says so, still incomplete, with the finished energies.
  void cancelled(const Setup& setup, const Cancelled& c) override;

 private:
  RunFiles& files_;
  std::string version_, input_name_;
  std::unique_ptr<ResultsFile> results_;
  EnergyReportWriter report_;
};

// The name of a signal that cancels a run: "SIGINT", "SIGTERM", "signal N";
// "a request" for none.
std::string cancel_reason(int signal);

}  // namespace orba

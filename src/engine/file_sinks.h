#pragma once
// The sinks of the console program: the text reports (the main report with
// its header, one block per energy and the closing line; one row of each
// table file per energy), the events file, the notes of inform.txt and
// results.json, all in the run folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "report/energy_report.h"

namespace orba {

class ResultsFile;

class FileSinks final : public RunSinks {
 public:
  // `files` are the run's streams: inform.txt and the two table files are
  // opened by READ_INP, after started().
  FileSinks(RunFiles& files, std::string version, std::string input_name);
  ~FileSinks() override;

  // Told of every merged history: the entry, the histories of the energy
  // merged so far and its count.
  using HistoryObserver = std::function<void(int IE, int done, int total)>;
  void observe_histories(HistoryObserver observer) { observer_ = std::move(observer); }

  RunFiles& files() override { return files_; }
  // results.json says that the run has started and is not complete, so that
  // the file of an earlier run in the folder is not taken for this one's.
  // A run that stops before it has started writes it then (stopped).
  void started(const Setup& setup) override;
  void header(const Setup& setup) override;
  void energy_start(const Setup& setup, const EnergyRequest& request) override;
  void history(const Setup&, const EnergyRequest& request, int IH) override {
    if (observer_) observer_(request.IE, IH, request.total);
  }
  void energy(const Setup& setup, const EnergyResult& q) override;
  // The closing line, every file closed with its check (the reports, the
  // records, the rescaled stopping tables, last the log), results.json
  // complete.
  void end(const Setup& setup) override;
  // results.json says how, still incomplete, with the finished energies.
  void stopped(const Setup& setup, const RunStop& stop) override;

  // Checkpoints of a run of the parallel mode. The files written so far,
  // handed to the disk (unless `to_disk` is false): where each stands, in
  // the order of FileRole (a file that is not open, or a scratch file, has
  // an empty name).
  enum FileRole { inform, main_out, table2, table3, events, journal, roles };
  std::vector<FileMark> marks(bool to_disk = true);
  // A run that goes on from a checkpoint whose files stood at `marks`, once
  // its set-up is made again (written to no file): each file is kept as far
  // as its mark and written on, results.json takes the energies of its
  // journal, and is written. false, with the file's name and the reason in
  // `why`, when a file is not as its mark says.
  bool resume(const Setup& setup, const std::vector<FileMark>& marks, std::string& why);
  // The energies reported so far.
  int energies() const;
  // A run with a checkpoint on disk keeps the journal of results.json when
  // it stops, for the run that goes on from its checkpoint.
  void keep_journal_on_stop() { keep_journal_ = true; }
  // results.json is this run's: the run has started, or resumed.
  bool has_results() const { return results_ != nullptr; }

 private:
  RunFiles& files_;
  std::string version_, input_name_;
  std::unique_ptr<ResultsFile> results_;
  EnergyReportWriter report_;
  HistoryObserver observer_;
  bool keep_journal_ = false;
};

// The name of a signal that cancels a run: "SIGINT", "SIGTERM", "signal N";
// "a request" for none.
std::string cancel_reason(int signal);

}  // namespace orba

#include "engine/file_sinks.h"

#include <csignal>

#include "common/cancel.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/report_file.h"
#include "engine/history_loop.h"
#include "input/read_inp.h"
#include "report/results_json.h"
#include "report/run_header.h"

namespace orba {

FileSinks::FileSinks(RunFiles& files, std::string version, std::string input_name)
    : files_(files), version_(std::move(version)), input_name_(std::move(input_name)) {}

FileSinks::~FileSinks() = default;

void FileSinks::header(const Setup& setup) {
  write_run_header(setup.ws, setup.opt, setup.mat, files_);
  // The effective medium of the scattering tables.
  static const FortranFormat fmt("(' Z(eff) =',F6.2,'    A(eff)=',F7.2)");
  files_.inform.write(fmt({setup.mat.Zeff, setup.mat.Aeff}));
  // In the parallel mode, the log and the head of the main report say where
  // the random numbers came from. The thread count is left out: nothing
  // written depends on it.
  if (setup.mode.parallel) {
    const std::string note =
        " Random numbers: one Philox4x32-10 stream per history, seed = " + std::to_string(setup.mode.seed) + "\n";
    files_.inform.write(note);
    files_.main_out.write(note);
  }
  // Written at once, with the input as read, before the tables are built.
  if (!results_) started(setup);
  results_->set_input(input_name_, setup.opt, setup.mat);
  results_->write();
}

void FileSinks::started(const Setup& setup) {
  results_ = std::make_unique<ResultsFile>(version_, setup.mode, input_name_, setup.ws);
  results_->write();
  results_->open_journal();
}

void FileSinks::energy_start(const Setup& setup, const EnergyRequest& request) {
  if (setup.opt.ieveprint != 0) write_events_header(request, setup, files_.events);
}

void FileSinks::energy(const Setup& setup, const EnergyResult& q) {
  check_finite(q);
  report_.write(q, setup.opt, files_);
  results_->add(q, setup.opt);
  results_->write_when_due();
}

void FileSinks::end(const Setup&) {
  static const FortranFormat fmt_end("(33('*'),'e*n*d',35('*'))");
  files_.main_out.write(fmt_end());
  // Each file is closed with its check, so that a record still buffered that
  // cannot be written stops the run too.
  RunFiles& f = files_;
  for (OutputTextFile* file : {&f.main_out, &f.table2, &f.table3, &f.events, &f.renorm, &f.inform}) file->close();
  results_->set_complete();
  results_->write();
  results_->close_journal();
}

void FileSinks::stopped(const Setup& setup, const RunStop& stop) {
  if (!results_) {
    // Stopped before it started: still, no results.json of an earlier run
    // is left to be taken for this one's; but a SRIM file of that name
    // (refused) stays as it is.
    if (names_stopping_file(setup.opt, setup.ws, k_results_file)) return;
    try {
      started(setup);
    } catch (const FatalStop&) {
      return;
    }
  }
  results_->set_stopped(stop.status, stop.message, stop.signal);
  // A file that cannot be written now (the disk that stopped the run is
  // full, say) stays as it was: the stop the run met is the one to report.
  try {
    results_->write();
    if (!keep_journal_) results_->close_journal();
  } catch (const FatalStop&) {
  }
}

namespace {

OutputTextFile* role_file(RunFiles& f, int role) {
  switch (role) {
    case FileSinks::inform: return &f.inform;
    case FileSinks::main_out: return &f.main_out;
    case FileSinks::table2: return &f.table2;
    case FileSinks::table3: return &f.table3;
    case FileSinks::events: return &f.events;
    default: return nullptr;
  }
}

}  // namespace

std::vector<FileMark> FileSinks::marks(bool to_disk) {
  std::vector<FileMark> m(roles);
  for (int role = 0; role < roles; ++role) {
    OutputTextFile* file = role_file(files_, role);
    if (file == nullptr) {
      if (results_) m[static_cast<std::size_t>(role)] = results_->journal_mark(to_disk);
    } else if (file->is_open() && !file->name().empty()) {
      if (to_disk) file->sync();
      m[static_cast<std::size_t>(role)] = file->mark();
    }
  }
  return m;
}

bool FileSinks::resume(const Setup& setup, const std::vector<FileMark>& marks, std::string& why) {
  for (int role = 0; role < roles && role < static_cast<int>(marks.size()); ++role) {
    const FileMark& mark = marks[static_cast<std::size_t>(role)];
    OutputTextFile* file = role_file(files_, role);
    if (file == nullptr || mark.name.empty()) continue;
    if (!file->open_continued(setup.ws.path(mark.name), mark)) {
      why = "the file " + mark.name + " is not as it was left: " + file->open_error();
      return false;
    }
  }
  // The records of a run without an events file go to a scratch file.
  if (!files_.events.is_open() && !files_.events.open_scratch("the scratch file of the event records")) {
    fatal_stop({" A scratch file for the event records cannot be created !"});
  }
  // results.json is this run's once its journal is taken whole.
  auto results = std::make_unique<ResultsFile>(version_, setup.mode, input_name_, setup.opt, setup.mat, setup.ws);
  const FileMark journal_at = marks.size() > journal ? marks[journal] : FileMark{};
  if (journal_at.name.empty()) {
    results->open_journal();
  } else if (!results->continue_journal(journal_at, why)) {
    why = "the file " + journal_at.name + " is not as it was left: " + why;
    return false;
  }
  results_ = std::move(results);
  report_.continued(results_->energies());
  results_->write();
  return true;
}

int FileSinks::energies() const { return results_ ? results_->energies() : 0; }

std::string cancel_reason(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  if (signal == 0) return "a request";
  return "signal " + std::to_string(signal);
}

}  // namespace orba

#include "driver/run_driver.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/cancel.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/folder_lock.h"
#include "common/line_utils.h"
#include "common/run.h"
#include "engine/engine.h"
#include "engine/file_sinks.h"
#include "engine/history_runner.h"
#include "common/input_text_file.h"
#include "input/case_schema.h"
#include "input/case_toml.h"
#include "input/read_inp.h"

namespace orba {

std::string input_file_name(std::string_view argument) {
  std::string name(trimmed(argument));
  if (name.size() > static_cast<std::size_t>(LINE_LEN)) {
    // Cut, it could name another file.
    fatal_stop({" The name of the input file has " + std::to_string(name.size()) + " characters; at most " +
                std::to_string(LINE_LEN) + " are allowed."});
  }
  return name.empty() ? std::string("input") : name;
}

void read_input_records(const Workspace& ws, const std::string& name, Setup& setup, std::string& raw) {
  std::string error;
  bool absent = false;
  if (!read_file_bytes(ws.path(name), raw, error, absent)) {
    fatal_stop_at_once({" The input file \"" + name + "\" cannot be read: " + (absent ? "it does not exist" : error) +
                        "."});
  }
  std::string text;
  try {
    text = classic_input_text(raw, name);
  } catch (const CaseError& e) {
    fatal_stop_at_once(case_error_lines(name, e));
  }
  RunInput in = parse_input(text, InputSource{name, ws.folder()});
  setup.opt = in.opt;
  setup.mat = in.mat;
  setup.en = in.en;
}

namespace {

// Runs `read`; a fatal stop in it leaves as InputStop.
template <class F>
void reading_input(F&& read) {
  try {
    read();
  } catch (const InputStop&) {
    throw;
  } catch (const FatalStop& stop) {
    throw InputStop{stop};
  }
}

}  // namespace

void START_UP(const std::string& input_name, Run& run, RunSinks& sinks, const CancelToken* cancel) {
  reading_input([&] { READ_INP(run.ws, input_name, run.opt, run.mat, run.en, run.files, run.console); });
  sinks.started(run);
  prepare(run, sinks, run.console, cancel);
}

void START_UP(const std::string& input_name, Run& run) {
  FileSinks sinks(run.files, ORBA_VERSION_TEXT, input_name);
  START_UP(input_name, run, sinks);
}

namespace {

// The exit status and the console line of a cancelled run.
int cancel_status(const Cancelled& c) { return 128 + (c.signal > 0 ? c.signal : 2); }
std::string cancel_line(const Cancelled& c) {
  return " The run was cancelled by " + cancel_reason(c.signal) +
         ": the energies finished are in the reports and in results.json";
}
std::string unexpected_line(const char* what) { return std::string(" The run stops on an unexpected error: ") + what; }

}  // namespace

void RUN(const std::string& input_name, Run& run, HistoryRunner* runner, const CancelToken* cancel,
         const std::function<void(int IE, int done, int total)>& observer, const CheckpointOptions& checkpoints) {
  FileSinks sinks(run.files, ORBA_VERSION_TEXT, input_name);
  sinks.observe_histories(observer);
  // Before anything is written: an input named like a file the run writes
  // first would be lost.
  reading_input([&] { check_input_name(run.ws, input_name); });
  // Checkpoints are kept by the parallel mode, on the threads of this
  // process or on the MPI ranks that this process merges.
  std::unique_ptr<HistoryRunner> own;
  if (runner == nullptr) {
    if (run.mode.parallel) {
      own = std::make_unique<ThreadRunner>(run.mode.threads, run.worker_stores);
    } else {
      own = std::make_unique<ClassicRunner>(run.rand, run.store);
    }
    runner = own.get();
  }
  const bool threads = run.mode.parallel && runner->watch(nullptr);
  const bool keeps = threads && (checkpoints.on || checkpoints.resume);
  // A resumed run that stops before it has taken its files leaves them, and
  // results.json, as the run before it left them.
  const bool resuming = keeps && checkpoints.resume;
  const auto told = [&] { return !resuming || sinks.has_results(); };
  std::unique_ptr<Checkpointer> checkpointer;
  try {
    RunPoint from;
    if (resuming) {
      from = resume_start_up(input_name, run, sinks, checkpoints, checkpointer, cancel);
    } else {
      // The files a checkpoint left there are about to be written anew.
      if (threads) forget_checkpoint(run.ws, input_name, run.mode, run.tallies, run.console);
      START_UP(input_name, run, sinks, cancel);
      if (keeps) {
        std::string raw, error;
        bool absent = false;
        if (!read_file_bytes(run.ws.path(input_name), raw, error, absent)) {
          fatal_stop_at_once({" The input file \"" + input_name + "\" cannot be read again: " +
                              (absent ? "it does not exist" : error) + "."});
        }
        checkpointer = std::make_unique<Checkpointer>(
            run.ws, [&run, raw] { return run_identity(run, raw); }, checkpoints.every_s, sinks);
      }
    }
    if (checkpoints.on) runner->watch(checkpointer.get());
    simulate_run(run, run.res, *runner, sinks, run.console, cancel, from);
    if (checkpointer) checkpointer->remove();
  } catch (const Cancelled& c) {
    // A cancel between two histories: the run can go on from the last.
    if (checkpointer && checkpoints.on) {
      try {
        checkpointer->cancelled();
      } catch (const FatalStop&) {
        // The cancel is the stop to report; the checkpoint before stays.
      }
    }
    if (told()) sinks.stopped(run, RunStop{cancel_status(c), {cancel_line(c)}, cancel_reason(c.signal)});
    throw;
  } catch (const FatalStop& stop) {
    if (told()) sinks.stopped(run, RunStop{1, stop.lines, ""});
    throw;
  } catch (const std::exception& e) {
    if (told()) sinks.stopped(run, RunStop{1, {unexpected_line(e.what())}, ""});
    throw;
  }
}

int run_guarded(Console& console, const std::function<void()>& work, const std::function<void()>& release) {
  try {
    work();
  } catch (const FatalStop& stop) {
    release();  // files written so far are flushed and closed
    report_fatal(console, stop);
    return 1;
  } catch (const Cancelled& c) {
    // Asked to stop: the energies finished are in the reports and in
    // results.json, which says that the run was cancelled.
    release();
    console.line("");
    console.line(cancel_line(c));
    return cancel_status(c);
  } catch (const std::exception& e) {
    // Not a stop of the program's own (memory exhausted, a failure of the
    // system's threads): the run ends at once with the reason.
    release();
    console.line("");
    console.line(unexpected_line(e.what()));
    return 1;
  } catch (...) {
    release();
    console.line("");
    console.line(" The run stops on an unexpected error of unknown kind");
    return 1;
  }
  return 0;
}

void run_in_folder(std::string_view argument, const RunMode& mode, Console& console, const RunContext& context,
                   std::unique_ptr<Run>& run) {
  // Its files are this run's alone while it writes them; the lock goes
  // before a stop's prompt waits for Enter.
  const std::filesystem::path folder =
      std::filesystem::absolute(context.ws.folder().empty() ? "." : context.ws.folder()).lexically_normal();
  const FolderLock lock(
      folder, "the run folder", [&console](const std::string& line) { console.note(line); }, context.cancel,
      context.wait ? "" : " Each run needs a folder of its own: give --wait to wait for that run to end.");
  run = std::make_unique<Run>(console, mode);
  run->ws = context.ws;
  run->tallies = context.tallies;
  std::string input_name;
  reading_input([&] { input_name = input_file_name(argument); });
  RUN(input_name, *run, context.runner, context.cancel, context.on_history, context.checkpoints);
}

int run_program(std::string_view argument, const RunMode& mode, Console& console, const RunContext& context) {
  std::unique_ptr<Run> run;
  return run_guarded(
      console, [&] { run_in_folder(argument, mode, console, context, run); }, [&] { run.reset(); });
}

}  // namespace orba

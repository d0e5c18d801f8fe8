// The compiled part of the Python module orba (orba._core): the input
// reader on a text, and a run in a folder on a thread of its own while the
// calling thread, the interpreter released, waits for its news and calls
// the Python callbacks. The pure-Python package (python/orba) builds the
// requests and reads the results.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/cores.h"
#include "common/fatal.h"
#include "input/case_schema.h"
#include "input/case_toml.h"
#include "input/read_inp.h"
#include "driver/fold_command.h"
#include "python/background_run.h"

namespace py = pybind11;

namespace orba {
namespace {

// How often the calling thread looks at the run, at Python's signals and at
// the callbacks' news.
constexpr std::chrono::milliseconds k_poll{50};

// The lines of a fatal stop of the input reader on `text`, or None when the
// text reads.
py::object read_input(const std::string& text, const std::string& name) {
  try {
    (void)parse_input(text, InputSource{name, {}});
  } catch (const FatalStop& stop) {
    return py::cast(stop.lines);
  }
  return py::none();
}

// A classic input text, or the refusal of the named input it was to come
// from: {"text": TEXT} or {"lines": message lines, "path": key path,
// "problem": what is wrong}.
template <class Compile>
py::dict classic_or_refusal(const std::string& name, Compile&& compile) {
  py::dict d;
  try {
    d["text"] = compile();
  } catch (const CaseError& e) {
    d["lines"] = case_error_lines(name, e);
    d["path"] = e.path;
    d["problem"] = e.problem;
  }
  return d;
}

// The classic text of a case document given as JSON text (the module's
// json.dumps of a dict, whose integers, reals, booleans and texts JSON keeps
// apart), compiled by the schema.
py::dict compile_case_json(const std::string& json_text, const std::string& name) {
  nlohmann::json doc;
  {
    py::gil_scoped_release released;
    doc = nlohmann::json::parse(json_text);
  }
  return classic_or_refusal(name, [&] { return compile_case(doc); });
}

// The classic text of the bytes of an input file named `name`: as they are,
// or compiled from TOML for a name that ends in ".toml".
py::dict input_file_text(const py::bytes& bytes, const std::string& name) {
  const std::string data = bytes;
  return classic_or_refusal(name, [&] { return classic_input_text(data, name); });
}

// orba fold or orba damage-function with these arguments (the command's
// name first), the interpreter released while it runs: its exit status and
// its console text and error text.
py::dict fold_command(const std::vector<std::string>& args) {
  int status = 0;
  std::ostringstream out, err;
  {
    py::gil_scoped_release released;
    std::istringstream keyboard;
    status = run_fold_command(args, out, err, keyboard);
  }
  py::dict d;
  d["status"] = status;
  d["out"] = out.str();
  d["err"] = err.str();
  return d;
}

const char* kind_name(BackgroundOutcome::Kind kind) {
  switch (kind) {
    case BackgroundOutcome::Kind::completed: return "completed";
    case BackgroundOutcome::Kind::input_stop: return "input";
    case BackgroundOutcome::Kind::fatal_stop: return "fatal";
    case BackgroundOutcome::Kind::cancelled: return "cancelled";
    case BackgroundOutcome::Kind::error: return "error";
  }
  return "error";
}

// Runs the input file `input` of `folder` and returns how the run ended
// (a dict: kind, lines, prompt, signal). The callbacks are called here, on
// the calling thread; an exception of a callback, or one that a signal
// handler of Python raises (KeyboardInterrupt), cancels the run, which is
// waited for, and leaves from here.
py::dict run_folder(const std::string& folder, const std::string& tables, bool parallel, unsigned threads,
                    std::uint64_t seed, const std::string& input, py::object progress, py::object console) {
  BackgroundRequest request;
  request.folder = folder;
  request.tables = tables;
  request.mode.parallel = parallel;
  request.mode.threads = parallel ? (threads == 0 ? usable_cores() : threads) : 1;
  request.mode.seed = seed;
  request.input = input;

  auto run = std::make_unique<BackgroundRun>(std::move(request));
  std::optional<py::error_already_set> raised;  // the exception that stops the run
  for (bool ended = false; !ended;) {
    BackgroundRun::News news;
    {
      py::gil_scoped_release released;
      news = run->wait(k_poll);
    }
    ended = news.ended;
    if (!raised) {
      try {
        if (!console.is_none()) {
          for (const std::string& line : news.lines) console(line);
        }
        if (!progress.is_none()) {
          for (const HistoryCount& h : news.histories) progress(h.done, h.total, h.IE - 1);
        }
      } catch (py::error_already_set& e) {
        // Ctrl-C met while a callback ran is a SIGINT as well.
        run->cancel(e.matches(PyExc_KeyboardInterrupt) ? SIGINT : 0);
        raised.emplace(std::move(e));
      }
    }
    if (!raised && PyErr_CheckSignals() != 0) {
      raised.emplace();
      run->cancel(SIGINT);
    }
  }
  BackgroundOutcome outcome;
  {
    py::gil_scoped_release released;
    outcome = run->finish();
    run.reset();
  }
  if (raised) throw std::move(*raised);

  py::dict d;
  d["kind"] = kind_name(outcome.kind);
  d["lines"] = outcome.lines;
  d["prompt"] = outcome.prompt;
  d["signal"] = outcome.signal;
  return d;
}

}  // namespace
}  // namespace orba

PYBIND11_MODULE(_core, m) {
  m.doc() = "The engine of orba under Python: the input reader and a run in a folder.";
  m.attr("version") = ORBA_VERSION_TEXT;
  m.def("usable_cores", &orba::usable_cores, "The cores this process may use.");
  m.def("read_input", &orba::read_input, py::arg("text"), py::arg("name") = "input",
        "Reads an input text with the input file reader, opening no file: None, or the message lines of its "
        "refusal.");
  m.def("compile_case", &orba::compile_case_json, py::arg("json_text"), py::arg("name") = "input",
        "The classic text of a case document (JSON text): {'text': ...}, or its refusal {'lines', 'path', "
        "'problem'}.");
  m.def("input_file_text", &orba::input_file_text, py::arg("data"), py::arg("name"),
        "The classic text of an input file's bytes (TOML compiled when the name ends in .toml): {'text': ...}, "
        "or its refusal {'lines', 'path', 'problem'}.");
  m.def("fold_command", &orba::fold_command, py::arg("args"),
        "Runs orba fold or orba damage-function with these arguments: {'status', 'out', 'err'}.");
  m.def("run_folder", &orba::run_folder, py::arg("folder"), py::arg("tables"), py::arg("parallel"),
        py::arg("threads"), py::arg("seed"), py::arg("input"), py::arg("progress"), py::arg("console"),
        "Runs the input file of a run folder on a thread of its own; how the run ended.");
}

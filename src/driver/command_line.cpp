#include "driver/command_line.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <string_view>

#include "common/console.h"
#include "common/cores.h"
#include "driver/run_driver.h"

namespace orba {

const char* const ORBA_VERSION = ORBA_VERSION_TEXT;

namespace {

// More threads than this are taken for a typing error.
constexpr unsigned k_max_threads = 1024;

// An unsigned decimal integer, the whole text; false when it is anything else.
bool read_unsigned(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

CommandLine refuse(std::string reason) {
  CommandLine c;
  c.action = CommandLine::Action::refuse;
  c.reason = std::move(reason);
  return c;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine c;
  bool threads_given = false, seed_given = false, input_given = false, options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_end || a.size() < 2 || a[0] != '-') {
      if (input_given) return refuse("only one input file may be named, not both '" + c.input + "' and '" + a + "'");
      c.input = a;
      input_given = true;
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    if (a == "-h" || a == "--help") {
      c.action = CommandLine::Action::help;
      return c;
    }
    if (a == "--version") {
      c.action = CommandLine::Action::version;
      return c;
    }
    // Options with a value: "-j N", "-jN", "--threads N", "--threads=N",
    // "--seed S", "--seed=S".
    std::string name, value;
    bool has_value = false;
    if (a.size() > 2 && a.compare(0, 2, "-j") == 0) {
      name = "-j";
      value = a.substr(2);
      has_value = true;
    } else if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      has_value = true;
    } else {
      name = a;
    }
    if (name != "-j" && name != "--threads" && name != "--seed") return refuse("unknown option '" + a + "'");
    if (!has_value) {
      if (i + 1 >= args.size()) return refuse("option " + name + " needs a value");
      value = args[++i];
    }
    std::uint64_t v = 0;
    if (name == "--seed") {
      if (!read_unsigned(value, v)) {
        return refuse("--seed '" + value + "': the seed must be an unsigned integer from 0 to 18446744073709551615");
      }
      c.mode.seed = v;
      seed_given = true;
    } else {
      if (!read_unsigned(value, v) || v > k_max_threads) {
        return refuse(name + " '" + value + "': the number of threads must be an integer from 0 to " +
                      std::to_string(k_max_threads) + " (0: every core this process may use)");
      }
      c.mode.parallel = true;
      c.mode.threads = v == 0 ? usable_cores() : static_cast<unsigned>(v);
      threads_given = true;
    }
  }
  if (seed_given && !threads_given) {
    return refuse("--seed chooses the streams of the parallel mode: give -j N too (-j 1 for one thread)");
  }
  return c;
}

std::string usage_text() {
  return "usage: orba [-j N] [--seed S] [input-file]\n"
         "       orba --help | --version\n"
         "Runs the input file (default \"input\") in the current directory.\n"
         "  -j N, --threads N  parallel mode: each history has its own random stream, and\n"
         "                     the histories of each energy run on N threads (0: every\n"
         "                     core this process may use); the results do not depend on N\n"
         "  --seed S           seed of the parallel mode's streams, 0 to 2^64-1 (default 1)\n"
         "  -h, --help         this text\n"
         "  --version          the version\n"
         "Without -j the classic mode runs: one random stream, one history after another.\n";
}

namespace {

// The status of the program once its console text is out: standard output
// that cannot be written (closed, a full disk) loses the console text, so
// the program says so on standard error and ends with status 1. A refused
// command line wrote nothing there and keeps its status 2.
int with_output_checked(int status, std::ostream& out, std::ostream& err) {
  if (status == 2) return status;
  out.flush();
  if (out) return status;
  err << "orba: standard output cannot be written: the console text of the program is lost or incomplete\n";
  err.flush();
  return 1;
}

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in,
                     RankGroup* ranks) {
  const CommandLine c = parse_command_line(args);
  switch (c.action) {
    case CommandLine::Action::help:
      out << usage_text();
      return 0;
    case CommandLine::Action::version:
      out << "orba " << ORBA_VERSION << '\n';
      return 0;
    case CommandLine::Action::refuse:
      err << "orba: " << c.reason << '\n' << usage_text();
      return 2;
    case CommandLine::Action::run:
      break;
  }
  Console console(out, in);
  return run_program(c.input, c.mode, console, ranks);
}

}  // namespace

int orba_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in,
              RankGroup* ranks) {
  return with_output_checked(run_command_line(args, out, err, in, ranks), out, err);
}

}  // namespace orba

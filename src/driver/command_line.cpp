/*
 * Turns the argument list of the program into one decision and carries it out: print a text,
 * refuse with status 2, or start a run, a slice or a merge. Parsing touches no files and never
 * throws an error at the caller; a bad argument comes back as a CommandLine whose action is
 * refuse, with the reason in it. Options that depend on one another are compared after the last
 * argument, so their order does not matter. Execution then checks the run folder, settles the
 * table folder, ties SIGINT and SIGTERM to a cancel token for as long as the run lasts, and passes
 * the status back through a last check of standard output.
 */
#include "driver/command_line.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <istream>
#include <ostream>
#include <string_view>

#include <unistd.h>

#include "common/console.h"
#include "common/cancel.h"
#include "common/cores.h"
#include "common/workspace.h"
#include "driver/fold_command.h"
#include "driver/input_forms.h"
#include "driver/run_driver.h"
#include "driver/slices.h"

namespace orba {

// The text is the macro ORBA_VERSION_TEXT, which must be defined as a string wherever this is
// compiled.
const char* const ORBA_VERSION = ORBA_VERSION_TEXT;

namespace {

// More threads than this are taken for a typing error.
constexpr unsigned k_max_threads = 1024;

// An unsigned decimal integer, the whole text; false when it is anything else.
bool read_unsigned(std::string_view text, std::uint64_t& value) {
  // The empty text is turned away here because the digit loop would let it pass.
  if (text.empty()) return false;
  for (char c : text) {
    // Signs, blanks and points end the reading here, so "+5", " 5" and "5.0" are all refused.
    if (c < '0' || c > '9') return false;
  }
  // Digits alone can still be too large: 18446744073709551616 is one above the 64-bit range,
  // from_chars reports it as out of range and leaves value as it was.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A positive finite decimal number, the whole text; false otherwise.
bool read_positive(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses a tail as in "60s". from_chars also reads "inf" and "nan", which isfinite
  // turns away, and "0" falls to the last test. On a refusal value may already have been
  // overwritten, so callers must look at the result first.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) && value > 0.0;
}

// Starts from a fresh CommandLine, so nothing of the options read so far reaches the caller along
// with the reason.
CommandLine refuse(std::string reason) {
  CommandLine c;
  c.action = CommandLine::Action::refuse;
  c.reason = std::move(reason);
  return c;
}

// "I:J" with 1 <= I <= J, both at most 2^31 - 1.
bool read_range(std::string_view text, int& first, int& last) {
  // Only the first colon splits the text. In "1:2:3" the second half is "2:3", which read_unsigned
  // refuses, and "5:" fails on its empty half.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::uint64_t a = 0, b = 0;
  if (!read_unsigned(text.substr(0, colon), a) || !read_unsigned(text.substr(colon + 1), b)) return false;
  // The upper bound is tested on b alone, since a <= b holds by then; it makes both casts to int
  // below exact. Of "3:7" come first = 3 and last = 7, while "0:7" and "7:3" are refused.
  if (a < 1 || b < a || b > 2147483647U) return false;
  // first and last are written only once the whole range has passed, so a refused text leaves the
  // caller's defaults alone.
  first = static_cast<int>(a);
  last = static_cast<int>(b);
  return true;
}

// orba merge [-C DIR] [--tables DIR] [--wait] INPUT PARTS...
CommandLine parse_merge(const std::vector<std::string>& args) {
  CommandLine c;
  c.action = CommandLine::Action::merge;
  bool input_given = false, options_end = false;
  // Starts at 1 because args[0] is the word "merge" itself.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as names, not options, and after "--" so does
    // everything else.
    if (options_end || a.size() < 2 || a[0] != '-') {
      // The first name is the input and the later ones are parts. The flag decides, not c.input,
      // which would still be empty after an empty first name.
      if (!input_given) {
        c.input = a;
        input_given = true;
      } else {
        c.parts.push_back(a);
      }
      continue;
    }
    if (a == "--") {
      options_end = true;
    } else if (a == "--wait") {
      c.wait = true;
    } else if (a == "-C" || a == "--tables") {
      if (i + 1 >= args.size()) return refuse("option " + a + " needs a value");
      // The next argument is taken as the value whatever it looks like, even with a leading "-",
      // and the increment keeps the loop from reading it again.
      const std::string& v = args[++i];
      if (v.empty()) return refuse("option " + a + " needs a folder, not an empty text");
      (a == "-C" ? c.folder : c.tables) = v;
    } else if (a.size() > 2 && a.compare(0, 2, "-C") == 0) {
      c.folder = a.substr(2);
    } else if (a.rfind("--tables=", 0) == 0 && a.size() > 9) {
      // 9 is the length of "--tables=". With nothing after the sign the test above fails and the
      // argument ends as an unknown option.
      c.tables = a.substr(9);
    } else {
      return refuse("merge: unknown option '" + a + "'");
    }
  }
  if (!input_given) return refuse("merge needs the input file and the part files (or a folder of them)");
  if (c.parts.empty()) return refuse("merge needs the part files (or a folder of them) after the input file");
  return c;
}

}  // namespace

// Reads the arguments from left to right into one CommandLine, then tests the combinations. --help
// and --version return at once, so what follows them is not looked at, but a mistake before them
// is still refused. The flags threads_given, seed_given and bins_given remember that an option was
// written, which the tests after the loop need whatever value it had.
CommandLine parse_command_line(const std::vector<std::string>& args) {
  // "merge" is a command only as the very first argument; "orba -- merge" runs an input file of
  // that name.
  if (!args.empty() && args[0] == "merge") return parse_merge(args);
  CommandLine c;
  bool threads_given = false, seed_given = false, input_given = false, options_end = false, bins_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_end || a.size() < 2 || a[0] != '-') {
      // A second name is refused rather than replacing the first, so no input is dropped unseen.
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
    if (a == "--wait") {
      c.wait = true;
      continue;
    }
    if (a == "--no-checkpoint" || a == "--resume") {
      (a == "--resume" ? c.resume : c.no_checkpoint) = true;
      continue;
    }
    if (a == "--print-input" || a == "--to-toml") {
      const auto form = a == "--print-input" ? CommandLine::Action::print_input : CommandLine::Action::to_toml;
      // Repeating the same option is accepted; only the other one of the pair is a conflict.
      if (c.action != CommandLine::Action::run && c.action != form) {
        return refuse("--print-input and --to-toml are two ways to print an input: give one of them");
      }
      c.action = form;
      continue;
    }
    // Options with a value: "-j N", "-jN", "--threads N", "--threads=N",
    // "--seed S", "--seed=S", "-C DIR", "-CDIR", "--tables DIR",
    // "--tables=DIR", "--progress every|second", "--progress=...", "--bins N",
    // "--bin-nm W", "--depth-nm D" (and each with "=").
    std::string name, value;
    bool has_value = false;
    // The short options take their value without a sign: "-j4" gives the name "-j" and the value
    // "4". "-j=4" gives the value "=4", which is later refused as a number.
    if (a.size() > 2 && (a.compare(0, 2, "-j") == 0 || a.compare(0, 2, "-C") == 0)) {
      name = a.substr(0, 2);
      value = a.substr(2);
      has_value = true;
    } else if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      // Cut at the first "=", so a folder name may hold further ones. "--seed=" has a value, the
      // empty text, and so does not swallow the next argument.
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      has_value = true;
    } else {
      name = a;
    }
    // The name is checked before a value is fetched, so a mistyped last option is called unknown
    // and not said to lack a value. An option added to the branches below must be added to this
    // list too.
    if (name != "-j" && name != "--threads" && name != "--seed" && name != "-C" && name != "--tables" &&
        name != "--progress" && name != "--bins" && name != "--bin-nm" && name != "--depth-nm" &&
        name != "--entries" && name != "--histories" && name != "--checkpoint") {
      return refuse("unknown option '" + a + "'");
    }
    if (!has_value) {
      if (i + 1 >= args.size()) return refuse("option " + name + " needs a value");
      // Taken as it stands, even with a leading "-": "--seed -5" is refused for its number, not as
      // two options.
      value = args[++i];
    }
    std::uint64_t v = 0;
    if (name == "--checkpoint") {
      if (!read_positive(value, c.checkpoint_s)) {
        return refuse("--checkpoint '" + value + "': the time between two checkpoints must be a number of seconds "
                      "above 0 and finite (60 when not given)");
      }
      c.checkpoint_given = true;
      continue;
    }
    if (name == "--entries" || name == "--histories") {
      const bool entries = name == "--entries";
      // The same reader fills either pair of fields; a range given twice keeps the later one.
      if (!read_range(value, entries ? c.entries_first : c.histories_first,
                      entries ? c.entries_last : c.histories_last)) {
        return refuse(name + " '" + value + "': give the first and last " + (entries ? "energy entry" : "history") +
                      " as I:J, with 1 <= I <= J");
      }
      continue;
    }
    if (name == "--bins" || name == "--bin-nm" || name == "--depth-nm") {
      // The bins of the fine profiles in results.json.
      FineBinning& fine = c.tallies.fine;
      double x = 0.0;
      if (name == "--bins") {
        // The range is tested while v is still 64 bits wide, so the cast to int below cannot cut a
        // large number down to an acceptable one.
        if (!read_unsigned(value, v) || v < 1 || v > static_cast<std::uint64_t>(k_max_fine_bins)) {
          return refuse("--bins '" + value + "': the number of bins of the fine profiles must be an integer from 1 to " +
                        std::to_string(k_max_fine_bins));
        }
        fine.bins = static_cast<int>(v);
        // Noted here and tested after the loop, since --bin-nm may come before or after --bins.
        bins_given = true;
      } else if (!read_positive(value, x)) {
        return refuse(name + " '" + value + "': the " + (name == "--bin-nm" ? "bin width" : "depth") +
                      " of the fine profiles must be a positive finite number of nm");
      } else {
        (name == "--bin-nm" ? fine.bin_nm : fine.depth_nm) = x;
      }
      continue;
    }
    if (name == "--progress") {
      if (value != "every" && value != "second") {
        return refuse("--progress '" + value + "': say every (the line of every history) or second (one a second)");
      }
      c.progress = value == "every" ? CommandLine::Progress::every : CommandLine::Progress::each_second;
    } else if (name == "-C" || name == "--tables") {
      if (value.empty()) return refuse("option " + name + " needs a folder, not an empty text");
      (name == "-C" ? c.folder : c.tables) = value;
    } else if (name == "--seed") {
      if (!read_unsigned(value, v)) {
        return refuse("--seed '" + value + "': the seed must be an unsigned integer from 0 to 18446744073709551615");
      }
      c.mode.seed = v;
      seed_given = true;
    } else {
      // The last branch takes -j and --threads, the only names of the list left by now.
      if (!read_unsigned(value, v) || v > k_max_threads) {
        return refuse(name + " '" + value + "': the number of threads must be an integer from 0 to " +
                      std::to_string(k_max_threads) + " (0: every core this process may use)");
      }
      // The option itself chooses the parallel mode, so -j 1 is the parallel mode on one thread
      // and not the classic mode.
      c.mode.parallel = true;
      // 0 is replaced here by the number of cores, so the request "every core" is already settled
      // when the mode is handed on.
      c.mode.threads = v == 0 ? usable_cores() : static_cast<unsigned>(v);
      threads_given = true;
    }
  }
  // From here on the options are compared with one another. The first conflict found is the one
  // reported, so the order of the tests decides which reason the user reads.
  const FineBinning& fine = c.tallies.fine;
  // A width above 0 means that --bin-nm was given, since read_positive lets no other value
  // through.
  if (bins_given && fine.bin_nm > 0.0) {
    return refuse("--bins and --bin-nm both choose the bins of the fine profiles: give one of them");
  }
  // Both values must have been given. 3000 nm over 0.001 nm would be 3000000 bins and is refused;
  // 100 nm over 0.5 nm is 200 and passes. The quotient of a huge depth and a tiny width can
  // overflow to infinity, which the comparison refuses as well.
  if (fine.bin_nm > 0.0 && fine.depth_nm > 0.0 && !(fine.depth_nm / fine.bin_nm <= k_max_fine_bins)) {
    char d[32], w[32];
    // Ten significant digits keep a small width readable: std::to_string would show 1e-7 as
    // 0.000000.
    std::snprintf(d, sizeof d, "%.10g", fine.depth_nm);
    std::snprintf(w, sizeof w, "%.10g", fine.bin_nm);
    return refuse(std::string("--depth-nm ") + d + " over --bin-nm " + w + " makes more than " +
                  std::to_string(k_max_fine_bins) + " bins: the depth may hold at most that many bins of that width");
  }
  if (c.slice() && !threads_given) {
    return refuse("--entries and --histories cut a run of the parallel mode into slices: the classic mode's one "
                  "stream cannot be cut, so give -j N too (-j 1 for one thread)");
  }
  if (c.slice() && c.action != CommandLine::Action::run) {
    return refuse("--entries and --histories run a slice: they print no input");
  }
  if (c.checkpoint_given && c.no_checkpoint) {
    return refuse("--checkpoint S and --no-checkpoint: give one of them");
  }
  // --no-checkpoint is left out of this test: without -j no checkpoints are switched on anyway, so
  // it changes nothing there. When both options were given, --resume is the one named.
  if ((c.checkpoint_given || c.resume) && !threads_given) {
    return refuse(std::string(c.resume ? "--resume" : "--checkpoint") +
                  " is for a run of the parallel mode: the classic mode's one stream cannot be taken up again "
                  "from a checkpoint, so it writes none; give -j N too (with the seed and options of the run)");
  }
  // Reached only with -j given, as a slice without it was refused above.
  if (c.slice() && (c.checkpoint_given || c.resume)) {
    return refuse("--checkpoint and --resume cannot be given to a slice: a slice writes its part at its end; a "
                  "slice that was stopped is run again");
  }
  if (c.resume && c.action != CommandLine::Action::run) {
    return refuse("--resume goes on with a run: it prints no input");
  }
  if (seed_given && !threads_given) {
    return refuse("--seed chooses the streams of the parallel mode: give -j N too (-j 1 for one thread)");
  }
  return c;
}

// Goes to standard output for --help and to standard error after the reason of a refusal. The
// defaults and limits in it are plain text, so a change of k_max_fine_bins, or of a default, has
// to be repeated here by hand.
std::string usage_text() {
  return "usage: orba [-C DIR] [-j N] [--seed S] [--tables DIR] [--wait] [--progress every|second]\n"
         "            [--bins N | --bin-nm W] [--depth-nm D] [input-file]\n"
         "       orba [-C DIR] -j N [--checkpoint S | --no-checkpoint] [--resume] [input-file]\n"
         "       orba [-C DIR] -j N [--seed S] [--bins N | --bin-nm W] [--depth-nm D]\n"
         "            [--entries I:J] [--histories A:B] [input-file]\n"
         "       orba merge [-C DIR] [--tables DIR] [--wait] input-file PARTS...\n"
         "       orba [-C DIR] --print-input | --to-toml [input-file]\n"
         "       orba --help | --version\n"
         "Runs the input file (default \"input\") in the current directory, or in DIR.\n"
         "A file whose name ends in .toml is a named input, read as the classic text it\n"
         "compiles to.\n"
         "  -C DIR             run in the folder DIR, as if started there: the input, the\n"
         "                     reports and the tables are found and written there\n"
         "  -j N, --threads N  parallel mode: each history has its own random stream, and\n"
         "                     the histories of each energy run on N threads (0: every\n"
         "                     core this process may use); the results do not depend on N\n"
         "  --seed S           seed of the parallel mode's streams, 0 to 2^64-1 (default 1)\n"
         "  --tables DIR       keep the stopping and cross-section tables in DIR, a cache\n"
         "                     that runs share (default: $ORBA_TABLES, else the run folder)\n"
         "  --wait             wait for another run in the run folder to end (without it,\n"
         "                     a run is refused there while another one runs)\n"
         "  --progress every   write the progress line of every history (the default on\n"
         "                     a terminal)\n"
         "  --progress second  write it once a second and at each energy's end (the\n"
         "                     default when the console is a file or a pipe)\n"
         "  --bins N           the fine profiles of results.json: N equal bins over the\n"
         "                     points reached (default 100; 1 to 1000000)\n"
         "  --bin-nm W         instead, bins W nm wide over the points reached\n"
         "  --depth-nm D       the fine profiles over the depths 0 to D nm only\n"
         "  --checkpoint S     the parallel mode keeps a checkpoint of the run in\n"
         "                     orba.checkpoint every S seconds (default 60), removed\n"
         "                     at the run's normal end\n"
         "  --no-checkpoint    keep none\n"
         "  --resume           go on from the checkpoint of the run folder after a kill,\n"
         "                     with the input, seed and options of that run: the files\n"
         "                     are those of a run that was never stopped\n"
         "  --entries I:J      a slice: only the entries I to J of the energy list (from 1,\n"
         "                     after the entries below Ed are cut), in the parallel mode;\n"
         "                     the slice writes orba-I-J-A-B.part in the run folder and\n"
         "                     no report\n"
         "  --histories A:B    a slice: only the histories A to B of each entry\n"
         "  merge              checks that the part files (or the *.part files of a\n"
         "                     folder) hold every history of the input once, with one\n"
         "                     seed and one table set, and writes the files of one\n"
         "                     parallel run of the whole input\n"
         "  --print-input      print the classic text that the input file is read as\n"
         "                     (a TOML input compiled), and run nothing\n"
         "  --to-toml          print the input file in the named form (TOML), and run\n"
         "                     nothing\n"
         "  -h, --help         this text\n"
         "  --version          the version\n"
         "Without -j the classic mode runs: one random stream, one history after another.\n"
         "SIGINT (Ctrl-C) and SIGTERM cancel a run: the energies finished stay, status 130\n"
         "and 143.\n";
}

namespace {

// The status of the program once its console text is out: standard output
// that cannot be written (closed, a full disk) loses the console text, so
// the program says so on standard error and ends with status 1. A refused
// command line wrote nothing there and keeps its status 2.
int with_output_checked(int status, std::ostream& out, std::ostream& err) {
  // Status 2 is passed through before the flush, so the state of standard output cannot change it.
  if (status == 2) return status;
  // Buffered text may fail only when it is pushed out, so the stream is judged after the flush. A
  // failure replaces whatever status the run had, a cancel's 130 included.
  out.flush();
  if (out) return status;
  err << "orba: standard output cannot be written: the console text of the program is lost or incomplete\n";
  err.flush();
  return 1;
}

// SIGINT and SIGTERM ask the run's cancel token to stop the run. A signal
// handler can reach the token only through a static: it is set for the
// duration of one run of the console program, and the handlers that were
// there before come back after it.
std::atomic<CancelToken*> g_signal_token{nullptr};

// Loads the pointer once, so the token tested is the token used. With no token set the signal is
// ignored. The signal's number goes along, so the token can tell SIGINT from SIGTERM.
extern "C" void cancel_on_signal(int signal) {
  if (CancelToken* token = g_signal_token.load()) token->cancel(signal);
}

// Holds the two handlers for the length of a scope. There is one static token, so two of these
// must not be alive at once: the second would take over the first one's token and clear it at its
// end. The token given must outlive the object.
class SignalsCancel {
 public:
  explicit SignalsCancel(CancelToken& token) {
    // The token is in place before the first handler is, so no signal finds the handler without
    // it.
    g_signal_token.store(&token);
    // The braces zero every field, sa_flags too. Without SA_RESTART a blocked system call can
    // return with EINTR when a signal comes, instead of being started again.
    struct sigaction action {};
    action.sa_handler = cancel_on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
  }
  ~SignalsCancel() {
    // The reverse of the constructor: the old handlers return first and the token is cleared last.
    // The other way round, a signal between the two steps would reach cancel_on_signal with no
    // token and be lost.
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    g_signal_token.store(nullptr);
  }
  // A copy would restore the handlers and clear the token a second time, while the first object
  // still counted on them.
  SignalsCancel(const SignalsCancel&) = delete;
  SignalsCancel& operator=(const SignalsCancel&) = delete;

 private:
  struct sigaction old_int_ {}, old_term_ {};
};

// The folder of a relative path given on the command line: the run folder,
// as if the program had been started there.
std::filesystem::path in_run_folder(const std::string& folder, const std::string& path) {
  if (folder.empty()) return path;
  // The path operator joins only a relative path: "runs/a" and "cache" give "runs/a/cache", while
  // an absolute path replaces the folder and stays as it is.
  return std::filesystem::path(folder) / path;
}

// Takes a parsed command line through to its status. Help, version and refusals are answered
// before any folder is looked at; the two print forms need the folder but no signals or console;
// merge, slice and run share the set-up after them and part at the end. The runner is handed only
// to a whole run, not to a slice or a merge.
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in,
                     HistoryRunner* runner) {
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
    case CommandLine::Action::print_input:
    case CommandLine::Action::to_toml:
    case CommandLine::Action::merge:
      // These four work in the run folder and go on to its check below.
      break;
  }
  if (!c.folder.empty()) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(c.folder, ec);
    // Tests the type and not ec, so a plain file is refused too, although asking for its status
    // succeeds.
    if (st.type() != std::filesystem::file_type::directory) {
      // The missing folder is asked for first, because ec may be set in that case as well and
      // would give a less direct message.
      const std::string why = st.type() == std::filesystem::file_type::not_found ? "there is no such folder"
                              : ec                                               ? ec.message()
                                                                                 : "it is not a folder";
      err << "orba: -C '" << c.folder << "': " << why << '\n' << usage_text();
      return 2;
    }
  }
  // The text goes straight to out, without a Console, so that it can be redirected into a file as
  // an input.
  if (c.action == CommandLine::Action::print_input || c.action == CommandLine::Action::to_toml) {
    const Workspace ws(c.folder);
    const std::string name = c.input.empty() ? std::string("input") : c.input;
    return c.action == CommandLine::Action::print_input ? print_input_text(ws, name, out, err)
                                                        : print_input_toml(ws, name, out, err);
  }
  // --tables goes before ORBA_TABLES. An empty variable leaves the text empty and so counts as not
  // set.
  std::string tables = c.tables;
  if (tables.empty()) {
    if (const char* env = std::getenv("ORBA_TABLES"); env != nullptr) tables = env;
  }
  RunContext context;
  // A relative table folder is taken from the run folder, whether it came from the option or from
  // the variable. With neither, the workspace gets an empty path.
  context.ws = Workspace(c.folder, tables.empty() ? std::filesystem::path() : in_run_folder(c.folder, tables));
  context.runner = runner;
  context.wait = c.wait;
  context.tallies = c.tallies;
  // Checkpoints are on by default in the parallel mode and never in the classic one.
  context.checkpoints.on = c.mode.parallel && !c.no_checkpoint;
  context.checkpoints.every_s = c.checkpoint_s;
  context.checkpoints.resume = c.resume;
  CancelToken cancel;
  context.cancel = &cancel;
  // Declared after cancel and so destroyed before it: the handlers are gone and the static pointer
  // is cleared while the token still exists. Swapping the two would leave a moment in which a
  // signal reaches a dead token.
  const SignalsCancel signals(cancel);
  Console console(out, in);
  // isatty speaks only for the descriptor of standard output, so it is asked only when out really
  // is std::cout. Any other stream counts as no terminal.
  const bool terminal = &out == &std::cout && isatty(STDOUT_FILENO) == 1;
  // An explicit --progress wins; the terminal decides only when none was given.
  const bool every = c.progress == CommandLine::Progress::every ||
                     (c.progress == CommandLine::Progress::automatic && terminal);
  console.set_history_lines(every ? Console::HistoryLines::every : Console::HistoryLines::each_second);
  if (c.action == CommandLine::Action::merge) {
    // parse_merge accepts no seed, thread or bin options, so none are handed on here.
    return run_merge(c.input, c.parts, console, context.ws, context.cancel, c.wait);
  }
  if (c.slice()) {
    const SliceRange range{c.entries_first, c.entries_last, c.histories_first, c.histories_last};
    // No checkpoint settings are passed: the parser has refused --checkpoint and --resume for a
    // slice, and the default ones set in the context are not used.
    return run_slice(c.input, c.mode, c.tallies, range, console, context.ws, context.cancel, c.wait);
  }
  return run_program(c.input, c.mode, console, context);
}

}  // namespace

// The entry for a whole program call, with the streams given from outside. A fold command is
// recognised first, so its arguments never reach parse_command_line; both ways end in the same
// check of standard output.
int orba_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in,
              HistoryRunner* runner) {
  if (is_fold_command(args)) return with_output_checked(run_fold_command(args, out, err, in), out, err);
  return with_output_checked(run_command_line(args, out, err, in, runner), out, err);
}

}  // namespace orba

// How a run ends when its files or its console cannot take what it writes,
// or when something the program does not stop for itself goes wrong: never
// with exit status 0 and lost output.
#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <algorithm>
#include <filesystem>
#include <new>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <system_error>

#include "common/console.h"
#include "common/fatal.h"
#include "common/run.h"
#include "driver/command_line.h"
#include "support/temp_run.h"

namespace orba {
namespace {

using testing::TempFolder;

// Iron ions at 10 keV in iron, SPAR stopping; the cross-section table of the
// source tree is put in place, so that none is built.
const char* const k_iron = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 20\n";
// The same with the events file (ieveprint 1) and more histories.
const char* const k_iron_events = "0 0.1 0.05 1\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 60\n";

void put_table(const TempFolder& dir) {
  std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0",
                             dir / "2655_2655.0");
}

// The program on `input` in `dir`.
testing::ProgramResult run_program_on(const TempFolder& dir, const char* input, const RunMode& mode = {}) {
  dir.write("input", input);
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  const int status = run_program("input", mode, console, RunContext{dir.ws()});
  return {status, out.str()};
}

const std::string k_full = ": No space left on device\n";

// Every file of a run, on a full disk (a link to /dev/full), stops it with
// exit status 1 and a message that names it, whether the failure comes in a
// write or only when the file is closed at the end of the run.
TEST(RunEnd, AFileThatCannotBeWrittenStopsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* file;
    const char* input;
  };
  const Case cases[] = {
      {"output.001", k_iron},  {"output.002", k_iron},  {"output.003", k_iron},
      {"inform.txt", k_iron},  {"26055.sto", k_iron},   {"events", k_iron_events},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    put_table(dir);
    std::filesystem::create_symlink("/dev/full", dir / c.file);
    const testing::ProgramResult r = run_program_on(dir, c.input);
    EXPECT_EQ(r.status, 1) << c.file;
    const std::string message = std::string(" File ") + c.file + " cannot be written" + k_full;
    EXPECT_NE(r.console.find(message + std::string(PROMPT_ANY_KEY) + "\n"), std::string::npos)
        << c.file << ":\n" << r.console;
  }
}

// results.json takes its name only when it is written whole: a name it
// cannot take (a folder is there) stops the run, with no temporary left.
TEST(RunEnd, AResultsFileThatCannotTakeItsNameStopsTheRun) {
  TempFolder dir;
  put_table(dir);
  std::filesystem::create_directories(dir / "results.json" / "inside");
  const testing::ProgramResult r = run_program_on(dir, k_iron);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" File results.json cannot be renamed into place from its temporary "), std::string::npos)
      << r.console;
  for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(f.path().filename().string().find(".part"), std::string::npos) << f.path();
  }
}

// In the parallel mode the events records are written when the histories are
// merged, on whichever thread merges them; a failure there stops the run as
// in the classic mode, before the energy's report.
TEST(RunEnd, AFailedWriteInTheMergeOfTheParallelModeStopsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempFolder dir;
  put_table(dir);
  std::filesystem::create_symlink("/dev/full", dir / "events");
  const testing::ProgramResult r = run_program_on(dir, k_iron_events, RunMode{true, 2, 1});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" File events cannot be written" + k_full), std::string::npos) << r.console;
  // The stop came while the histories were merged, before the report of the
  // energy and the closing line: the head of the events file (under 3 kB)
  // fits in the file's buffer, the records of the histories (about 10 kB
  // each) do not.
  const std::string report = dir.read("output.001");
  EXPECT_EQ(report.find("Primary energy"), std::string::npos);
  EXPECT_EQ(report.find("e*n*d"), std::string::npos);
}

// Whatever is thrown, the program ends with status 1 and says why; its own
// stops keep their lines, prompt and wait. The files are released first.
TEST(RunEnd, AnUnexpectedErrorEndsWithStatusOneAndAMessage) {
  struct Case {
    const char* what;
    std::function<void()> work;
    std::string console;
  };
  const Case cases[] = {
      {"memory", [] { throw std::bad_alloc(); }, "\n The run stops on an unexpected error: std::bad_alloc\n"},
      {"system",
       [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread"); },
       "\n The run stops on an unexpected error: thread: Resource temporarily unavailable\n"},
      {"logic", [] { throw std::out_of_range("vector"); }, "\n The run stops on an unexpected error: vector\n"},
      {"not an exception", [] { throw 42; }, "\n The run stops on an unexpected error of unknown kind\n"},
      {"a stop", [] { fatal_stop({" A stop"}); }, " A stop\n" + std::string(PROMPT_ANY_KEY) + "\n"},
      {"none", [] {}, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    bool released = false;
    const int status = run_guarded(console, c.work, [&] { released = true; });
    EXPECT_EQ(status, c.console.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(out.str(), c.console) << c.what;
    EXPECT_EQ(released, !c.console.empty()) << c.what;
  }
}

// A stream that takes `room` bytes and then fails, as a full disk or a
// closed pipe does.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t room) : room_(room) {}
  const std::string& text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (text_.size() >= room_) return traits_type::eof();
    text_.push_back(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t take = std::min(static_cast<std::size_t>(n), room_ - text_.size());
    text_.append(s, take);
    return static_cast<std::streamsize>(take);
  }

 private:
  std::size_t room_;
  std::string text_;
};

// Standard output that cannot take the console text: the program says so on
// standard error and ends with status 1, after a help text as after a run
// (orba -C FOLDER ...).
TEST(RunEnd, StandardOutputThatFailsEndsWithStatusOne) {
  const std::string message =
      "orba: standard output cannot be written: the console text of the program is lost or incomplete\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::size_t room;   // bytes standard output takes; npos: all
    int status;
  };
  const std::size_t all = std::string::npos;
  const Case cases[] = {
      {"version, full at once", {"--version"}, 0, 1},
      {"help, full midway", {"--help"}, 40, 1},
      {"help", {"--help"}, all, 0},
      {"a run, full at once", {"input"}, 0, 1},
      {"a run, full midway", {"input"}, 60, 1},
      {"a run", {"input"}, all, 0},
      {"a stop, full at once", {"no-such-input"}, 0, 1},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    put_table(dir);
    dir.write("input", k_iron);
    std::vector<std::string> args = {"-C", dir.path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    FullAfter buffer(c.room);
    std::ostream out(&buffer);
    std::ostringstream err;
    std::istringstream in;
    EXPECT_EQ(orba_main(args, out, err, in), c.status) << c.what;
    EXPECT_EQ(err.str(), c.room == all ? "" : message) << c.what;
    if (c.room != all) {
      EXPECT_EQ(buffer.text().size(), c.room) << c.what;
    }
  }
  // A stream already bad when the program starts.
  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  std::ostringstream err;
  std::istringstream in;
  EXPECT_EQ(orba_main({"--version"}, bad, err, in), 1);
  EXPECT_EQ(err.str(), message);
}

// The progress line on a console that is not a terminal: one a second and
// the last of each energy, unless every history's is asked for; the lines
// written are the same bytes either way, and in either mode.
TEST(RunEnd, AConsoleThatIsNotATerminalGetsOneProgressLineASecond) {
  const char* const input = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 30\n-0.012 30\n";
  const auto lines_of = [](const std::string& console) {
    std::vector<std::string> lines;
    for (std::size_t p = console.find('\r'); p != std::string::npos; p = console.find('\r', p + 1)) {
      lines.push_back(console.substr(p, console.find_first_of("\r\n", p + 1) - p));
    }
    return lines;
  };
  const std::string last_01 = "\r  Energy  1.00000E-02 MeV      events      30";
  const std::string last_012 = "\r  Energy  1.20000E-02 MeV      events      30";
  for (const std::vector<std::string>& mode : {std::vector<std::string>{}, std::vector<std::string>{"-j", "3"}}) {
    for (const bool every : {false, true}) {
      TempFolder dir;
      put_table(dir);
      dir.write("input", input);
      std::vector<std::string> args = {"-C", dir.path().string()};
      args.insert(args.end(), mode.begin(), mode.end());
      if (every) args.insert(args.end(), {"--progress", "every"});
      std::ostringstream out, err;
      std::istringstream in;
      const auto t0 = std::chrono::steady_clock::now();
      ASSERT_EQ(orba_main(args, out, err, in), 0) << err.str();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const std::vector<std::string> lines = lines_of(out.str());
      const std::string what = (mode.empty() ? "classic" : "-j 3") + std::string(every ? ", every" : ", second");
      if (every) {
        ASSERT_EQ(lines.size(), 60U) << what;
        EXPECT_EQ(lines[0], "\r  Energy  1.00000E-02 MeV      events       1") << what;
        EXPECT_EQ(lines[29], last_01) << what;
        EXPECT_EQ(lines[59], last_012) << what;
      } else {
        // The first line, the last of each energy, and one for each second.
        EXPECT_GE(lines.size(), 2U) << what;
        EXPECT_LE(lines.size(), 3U + static_cast<std::size_t>(seconds)) << what;
        EXPECT_NE(std::find(lines.begin(), lines.end(), last_01), lines.end()) << what;
        EXPECT_EQ(lines.back(), last_012) << what;
      }
    }
  }
}

}  // namespace
}  // namespace orba

#pragma once
// A run of the console program's kind on a thread of its own, for a front
// end whose calling thread must stay free (the Python module: it releases
// the interpreter while the engine runs and calls Python back only from the
// thread that called in). The engine's threads only record what comes out,
// the console's lines and the merged histories, and the calling thread takes
// it with wait().
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "common/cancel.h"
#include "common/console.h"
#include "common/run.h"

namespace orba {

// A stream buffer that keeps the console text of a run as whole lines. The
// progress line of the histories (it starts with a carriage return and has
// no line feed) is left out, with the line feed that ends it; text that a
// carriage return cuts short (the energies of a table build, which a
// terminal's progress line overwrites) is a line of its own.
class LineQueue final : public std::streambuf {
 public:
  // The lines finished since the last call.
  std::vector<std::string> take();
  // Ends the line under way, if any (the run is over).
  void finish();
  bool has_lines();

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void put(char c);   // with mutex_ held
  void end_line();    // with mutex_ held

  std::mutex mutex_;
  std::string pending_;      // the line under way; a progress line starts with '\r'
  std::vector<std::string> lines_;
};

// What a run asks for: its folder (which holds the input file), the table
// cache ("" for none), the mode, the name of the input file in the folder.
struct BackgroundRequest {
  std::filesystem::path folder;
  std::filesystem::path tables;
  RunMode mode;
  std::string input = "input";
};

// Where the histories of an energy are: the entry of the energy list, the
// histories merged, the energy's count.
struct HistoryCount {
  int IE = 0;
  int done = 0;
  int total = 0;
  bool operator==(const HistoryCount&) const = default;
};

// How a run ended.
struct BackgroundOutcome {
  enum class Kind { completed, input_stop, fatal_stop, cancelled, error };
  Kind kind = Kind::completed;
  std::vector<std::string> lines;   // the message of a stop, as the console program prints it
  std::string prompt;               // the prompt of a fatal stop ("" for none)
  int signal = 0;                   // the signal given to cancel()
};

class BackgroundRun {
 public:
  // Starts the run on its thread.
  explicit BackgroundRun(BackgroundRequest request);
  // A run still going is cancelled and waited for.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // What came out since the last call: the console lines, the counts of
  // the histories in order (the last history of every energy is among them;
  // between two, the latest), and whether the run is over.
  struct News {
    std::vector<std::string> lines;
    std::vector<HistoryCount> histories;
    bool ended = false;
  };
  // Waits until the run is over or at most `timeout`, then tells the news.
  News wait(std::chrono::milliseconds timeout);

  // Asks the run to stop (it stops between two histories or two rows of a
  // table); `signal` is the one that results.json names (0: "a request").
  void cancel(int signal) { cancel_.cancel(signal); }

  // Waits for the run's thread to end; how the run ended.
  BackgroundOutcome finish();

 private:
  void body();
  void merged(int IE, int done, int total);   // on the thread that merges

  BackgroundRequest request_;
  LineQueue lines_;
  std::ostream out_{&lines_};
  std::istringstream in_;   // empty: a stop's wait for Enter ends at once
  Console console_{out_, in_};
  CancelToken cancel_;

  // The latest merged history, written by the merging thread only: a
  // sequence count, odd while the three values are written.
  std::atomic<std::uint64_t> seq_{0};
  std::atomic<int> IE_{0}, done_{0}, total_{0};
  std::uint64_t seen_ = 0;   // the sequence count the calling thread has told

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<HistoryCount> finished_;   // energies whose last history is merged
  bool ended_ = false;
  BackgroundOutcome outcome_;
  std::thread thread_;
};

}  // namespace orba

// The C++ side of the Python module: the console's lines as the module hands
// them on, and a run on a thread of its own, its news and its cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "python/background_run.h"

#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

struct LinesCase {
  const char* name;
  std::vector<std::string> writes;   // the console's writes, one after another
  std::vector<std::string> lines;    // the lines handed on
};

class LineQueueLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineQueueLines, KeepWholeLinesAndDropTheProgressLine) {
  LineQueue queue;
  std::ostream out(&queue);
  for (const std::string& w : GetParam().writes) out << w << std::flush;
  queue.finish();
  EXPECT_EQ(queue.take(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Console, LineQueueLines,
    ::testing::Values(
        // Lines split over writes, and blank lines.
        LinesCase{"split", {" Wait a", " bit...\n", "\n", "two\nthree\n"}, {" Wait a bit...", "", "two", "three"}},
        // The progress line of the histories and the line feed that ends it
        // are left out; the blank line after it stays.
        LinesCase{"progress", {"\r  Energy 1 events 1", "\r  Energy 1 events 2", "\n", "\n", " next\n"}, {"", " next"}},
        // Text cut short by a carriage return (a table build's energies,
        // which a terminal's progress line overwrites) is a line.
        LinesCase{"cut_short", {"....\n", "  0.11   0.12", "\r  Energy 1 events 1\n"}, {"....", "  0.11   0.12"}},
        // A line without its line feed at the end of the run.
        LinesCase{"unended", {"last"}, {"last"}}, LinesCase{"unended_progress", {"\r  Energy 1 events 9"}, {}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

const char* const k_iron = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 40\n-0.02 30\n";

void put_iron(const TempFolder& dir, const char* input) {
  dir.write("input", input);
  std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0",
                             dir / "2655_2655.0");
}

// Every piece of news until the run ends.
BackgroundRun::News all_news(BackgroundRun& run) {
  BackgroundRun::News all;
  while (!all.ended) {
    BackgroundRun::News n = run.wait(std::chrono::milliseconds(5));
    all.lines.insert(all.lines.end(), n.lines.begin(), n.lines.end());
    all.histories.insert(all.histories.end(), n.histories.begin(), n.histories.end());
    all.ended = n.ended;
  }
  return all;
}

TEST(BackgroundRun, TellsTheLinesAndTheHistoriesInOrderWithEachEnergysLast) {
  for (const bool parallel : {false, true}) {
    const TempFolder dir;
    put_iron(dir, k_iron);
    BackgroundRequest request{dir.path(), {}, RunMode{parallel, 2, 1}, "input"};
    BackgroundRun run(request);
    const BackgroundRun::News news = all_news(run);
    const BackgroundOutcome outcome = run.finish();
    EXPECT_EQ(outcome.kind, BackgroundOutcome::Kind::completed) << (outcome.lines.empty() ? "" : outcome.lines[0]);
    EXPECT_EQ(news.lines, std::vector<std::string>{" Wait a bit..."});
    ASSERT_FALSE(news.histories.empty());
    for (std::size_t i = 1; i < news.histories.size(); ++i) {
      const HistoryCount &a = news.histories[i - 1], &b = news.histories[i];
      EXPECT_TRUE(b.IE > a.IE || (b.IE == a.IE && b.done > a.done)) << i;
    }
    std::vector<HistoryCount> last;
    for (const HistoryCount& h : news.histories) {
      if (h.done == h.total) last.push_back(h);
    }
    EXPECT_EQ(last, (std::vector<HistoryCount>{{1, 40, 40}, {2, 30, 30}})) << "parallel " << parallel;
  }
}

TEST(BackgroundRun, CancelledRunEndsWithTheSignalAndResultsSayingSo) {
  const TempFolder dir;
  put_iron(dir, "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n-1 100000\n");
  BackgroundRun run(BackgroundRequest{dir.path(), {}, RunMode{}, "input"});
  // Until its histories have started.
  while (run.wait(std::chrono::milliseconds(5)).histories.empty()) {
  }
  run.cancel(SIGINT);
  const BackgroundOutcome outcome = run.finish();
  EXPECT_EQ(outcome.kind, BackgroundOutcome::Kind::cancelled);
  EXPECT_EQ(outcome.signal, SIGINT);
  const std::string results = testing::read_file(dir / "results.json");
  EXPECT_NE(results.find("\"complete\": false"), std::string::npos);
  EXPECT_NE(results.find("\"signal\": \"SIGINT\""), std::string::npos);
}

TEST(BackgroundRun, StopOfTheInputIsToldApartFromALaterStop) {
  const TempFolder bad_input;
  bad_input.write("input", "0\n26\n7.874 1\n26 55.845 1 40\n\n-0.01 5\n");
  BackgroundRun refused(BackgroundRequest{bad_input.path(), {}, RunMode{}, "input"});
  const BackgroundOutcome input = refused.finish();
  EXPECT_EQ(input.kind, BackgroundOutcome::Kind::input_stop);
  ASSERT_GE(input.lines.size(), 2U);
  EXPECT_EQ(input.lines[0], "         ???   badr");

  // The SRIM stopping files that the input names are missing: a stop of
  // the set-up, after the input is read.
  const TempFolder no_srim_files;
  std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / "examples/srim/input", no_srim_files / "input");
  BackgroundRun stopped(BackgroundRequest{no_srim_files.path(), {}, RunMode{}, "input"});
  const BackgroundOutcome later = stopped.finish();
  EXPECT_EQ(later.kind, BackgroundOutcome::Kind::fatal_stop);
  ASSERT_FALSE(later.lines.empty());
  EXPECT_NE(later.lines[0].find("\"He4_in_Fe.txt\""), std::string::npos) << later.lines[0];
}

}  // namespace
}  // namespace orba

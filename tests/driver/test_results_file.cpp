// results.json as a run leaves it: written at the start and after each
// energy, complete only when the run is, never half a file, and never a file
// of an earlier run taken for this one's.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/console.h"
#include "common/run.h"
#include "driver/run_driver.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;
using Json = nlohmann::json;

// Iron ions in iron at 10 and 20 keV; the table of the source tree is put in
// place, so that none is built.
const char* const k_two_energies = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 20\n0.02 10\n";
// The second energy stops the run when its histories are to start.
const char* const k_stop_at_second = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 20\n5000.0001 5\n";

int run_in_folder(const TempFolder& dir, const char* input, const RunMode& mode = {}) {
  std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0",
                             dir / "2655_2655.0");
  dir.write("input", input);
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  return run_program("input", mode, console, RunContext{dir.ws()});
}

Json results(const TempFolder& dir) { return Json::parse(dir.read("results.json")); }

TEST(ResultsFile, AFinishedRunIsCompleteWithEveryEnergyAndItsMode) {
  struct Case {
    RunMode mode;
    const char* name;
  };
  for (const Case& c : {Case{RunMode{}, "classic"}, Case{RunMode{true, 2, 7}, "parallel"}}) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    ASSERT_EQ(run_in_folder(dir, k_two_energies, c.mode), 0);
    const Json doc = results(dir);
    EXPECT_EQ(doc["schema_version"], 2);
    EXPECT_TRUE(doc["complete"].get<bool>());
    EXPECT_EQ(doc["mode"]["name"], c.name);
    if (c.mode.parallel) {
      EXPECT_EQ(doc["mode"]["seed"], 7);
    }
    ASSERT_EQ(doc["energies"].size(), 2u);
    EXPECT_EQ(doc["energies"][0]["E0_MeV"], 0.01);
    EXPECT_EQ(doc["energies"][1]["histories"], 10);
    EXPECT_EQ(doc["input"]["target"]["components"][0]["Z"], 26.0);
    EXPECT_FALSE(dir.exists("results.json.part"));
    // Each energy is put into the file as it was made once: the file is the
    // text the JSON library gives for it whole.
    EXPECT_EQ(dir.read("results.json"), nlohmann::ordered_json::parse(dir.read("results.json")).dump(1) + "\n");
    // The journal goes with the complete file.
    EXPECT_FALSE(dir.exists("results.json.journal"));
  }
}

TEST(ResultsFile, ARunThatStopsLeavesItsFinishedEnergiesMarkedIncomplete) {
  TempFolder dir;
  ASSERT_EQ(run_in_folder(dir, k_stop_at_second), 1);
  const Json doc = results(dir);
  EXPECT_FALSE(doc["complete"].get<bool>());
  ASSERT_EQ(doc["energies"].size(), 1u);
  EXPECT_EQ(doc["energies"][0]["histories"], 20);
  EXPECT_FALSE(dir.exists("results.json.part"));
}

// How the run stopped is in the file: its status and its message.
TEST(ResultsFile, ARunThatStopsSaysHowInTheFile) {
  TempFolder dir;
  ASSERT_EQ(run_in_folder(dir, k_stop_at_second), 1);
  const Json doc = results(dir);
  EXPECT_EQ(doc["stopped"]["status"], 1);
  const Json& message = doc["stopped"]["message"];
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message[0], " T0 exceeds the allowable maximum. Change the code");
  EXPECT_FALSE(doc.contains("cancelled"));
}

// A rerun that fails, however early, leaves no file of the run before it:
// an input that is missing, or a SRIM file that cannot be read.
TEST(ResultsFile, ARerunThatFailsLeavesNoCompleteFileOfTheRunBefore) {
  struct Case {
    const char* what;
    const char* input;   // null: no input file
    const char* message;
  };
  const Case cases[] = {
      {"no input", nullptr, " The following input file is ABSENT:"},
      {"an unreadable SRIM file", "0\n26 55.845 gone.txt\n7.874 1\n26 55.845 1 40 gone.txt\n\n0.01 2\n",
       " E R R O R  in INPUT file: the SRIM stopping file \"gone.txt\" named on line 2 (projectile) cannot be read: "
       "No such file or directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    ASSERT_EQ(run_in_folder(dir, k_two_energies), 0);
    ASSERT_TRUE(results(dir)["complete"].get<bool>());
    const std::string log = dir.read("inform.txt");
    std::filesystem::remove(dir / "input");
    if (c.input != nullptr) dir.write("input", c.input);
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    EXPECT_EQ(run_program("input", RunMode{}, console, RunContext{dir.ws()}), 1);
    const Json doc = results(dir);
    EXPECT_FALSE(doc["complete"].get<bool>());
    EXPECT_TRUE(doc["energies"].empty());
    EXPECT_EQ(doc["stopped"]["status"], 1);
    std::string message;
    for (const Json& line : doc["stopped"]["message"]) message += line.get<std::string>() + "\n";
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // A missing input leaves the log of the run before as it was.
    if (c.input == nullptr) {
      EXPECT_EQ(dir.read("inform.txt"), log);
    }
  }
}

TEST(ResultsFile, AFileOfAnEarlierRunIsReplacedAtTheStart) {
  TempFolder dir;
  dir.write("results.json", "{\"schema\": \"orba-results\", \"complete\": true, \"energies\": [1, 2, 3]}");
  // The first energy stops the run: only the head of this run is on disk.
  ASSERT_EQ(run_in_folder(dir, "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n5000.0001 5\n"), 1);
  const Json doc = results(dir);
  EXPECT_FALSE(doc["complete"].get<bool>());
  EXPECT_TRUE(doc["energies"].empty());
  EXPECT_EQ(doc["input"]["projectile"]["Z"], 26.0);
}

}  // namespace
}  // namespace orba

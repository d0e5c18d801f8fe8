// The two forms of an input read into the same records: the TOML form of
// every example against its classic input, the TOML written for a classic
// input (the examples and awkward values), and READ_INP on a TOML file, its
// refusals included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/fatal.h"
#include "common/run.h"
#include "input/case_schema.h"
#include "input/case_toml.h"
#include "input/read_inp.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"
#include "input/record_dump.h"

namespace orba {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::data_lines;
using testing::record_lines;
using testing::stop_of;
using testing::TempFolder;

const fs::path k_examples = fs::path(ORBA_SOURCE_DIR) / "examples";

// The records of an input text, read in `folder` (the output names must not
// clash with its files).
std::unique_ptr<RunInput> read_records(const std::string& text, const std::string& name, const fs::path& folder) {
  auto in = std::make_unique<RunInput>();
  in->name = name;
  std::ostringstream out;
  std::istringstream keyboard;
  Console quiet(out, keyboard);
  std::string log;
  parse_input(text, InputSource{name, folder}, quiet, log, in->opt, in->mat, in->en);
  return in;
}

// Field by field: each differing field is one failure that names it.
void expect_same_records(const RunInput& expected, const RunInput& actual, const std::string& what) {
  const std::vector<std::string> a = record_lines(expected), b = record_lines(actual);
  ASSERT_EQ(a.size(), b.size()) << what << ": the records differ in their number of fields";
  int differing = 0;
  for (std::size_t i = 0; i < a.size() && differing < 10; ++i) {
    if (a[i] != b[i]) ++differing;
    EXPECT_EQ(a[i], b[i]) << what;
  }
}

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(k_examples)) {
    if (fs::exists(e.path() / "input")) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every example has a TOML form that reads into the records of its classic
// input; where the classic file writes its numbers as the compiler does
// (all but energy-all, whose density is "2.0"), the data lines are the same
// too.
TEST(CaseForms, EveryExampleHasATomlFormReadIntoTheSameRecords) {
  const std::vector<std::string> names = example_names();
  ASSERT_EQ(names.size(), 7u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path folder = k_examples / name;
    ASSERT_TRUE(fs::exists(folder / "input.toml")) << "examples/" << name << " has no input.toml";
    const std::string classic = read_file(folder / "input");
    const std::string compiled = compile_case(toml_to_case(read_file(folder / "input.toml"), "input.toml"));
    expect_same_records(*read_records(classic, "input", folder), *read_records(compiled, "input.toml", folder),
                        "examples/" + name + "/input.toml");
    if (name != "energy-all") {
      EXPECT_EQ(data_lines(classic), data_lines(compiled));
    }
  }
}

// classic -> TOML -> classic reads the same records: every example, and
// inputs whose values the TOML must carry exactly (a mass of 0, a Z just
// below an integer, Ed of 0 and of 39.9 stored times 1e-6, PartMD clamped
// and in between, keytpka -2 and ieveprint 3, the quote mark, a report name
// that starts with c, a range with a multiplier and "x 0", eight-value
// entries, Burenkov and LNS-13).
TEST(CaseForms, TomlOfAClassicInputReadsIntoTheSameRecords) {
  struct Case {
    std::string name, text;
  };
  std::vector<Case> cases;
  for (const std::string& name : example_names()) cases.push_back({name, read_file(k_examples / name / "input")});
  cases.push_back({"odd values",
                   "13 0.2 0 3 -2 \"\n"
                   "25.9995 0\n"
                   "0 1\n"
                   "25.9995 -1 1 39.9\n"
                   " calc.out\n"
                   "1 .. 10 x 1.5\n"
                   "0.5 x 0\n"
                   "0.02 .. 0.05\n"
                   "0.3 7 1e-3 -2 0.5 0.6 0 0.8\n"
                   "-2.5 x 2\n"});
  cases.push_back({"compound with names",
                   "1 0 0.07\n"
                   "8 15.9949\n"
                   "3.5 3\n"
                   "14 28.085 2 0\n"
                   "8 0 3.5 60.25\n"
                   "79 197 0.5 25\n"
                   "res tab\n"
                   "all x 0.5\n"});
  for (const char* part : {"250", "-5", "7", "3"}) {
    cases.push_back({std::string("md, PartMD ") + part,
                     "0\n26 55.845\n7.874 1 Stoller 0 " + std::string(part) + "\n26 55.845 1 0\n\n0.1 5\n"});
  }
  cases.push_back({"arc with Ecrit", "10 0 0 1\n74 0\n0 1 arc 12.5\n74 0 1 33\nw.out w.2\n..0.01 3\n"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const auto classic = read_records(c.text, "input", dir.path());
    const std::string toml = classic_to_toml(*classic);
    const std::string compiled = compile_case(toml_to_case(toml, "input.toml"));
    SCOPED_TRACE("TOML:\n" + toml + "\ncompiled:\n" + compiled);
    expect_same_records(*classic, *read_records(compiled, "input.toml", dir.path()), c.name);
  }
}

TEST(CaseForms, AnEntryOfNoEnergyHasNoTomlForm) {
  TempFolder dir;
  const auto classic = read_records("0\n26 0\n7.874 1\n26 0 1 40\n\n0 7 0 0 0 0 0 1\n0.1 5\n", "input", dir.path());
  try {
    classic_to_toml(*classic);
    ADD_FAILURE() << "an entry of 0 MeV was written";
  } catch (const CaseError& e) {
    EXPECT_EQ(e.path, "energies.T0[0]");
  }
}

// READ_INP on a TOML file: the echo of the classic reader, the classic
// reader's refusal with its own message, and the schema's refusal naming
// the file and the key.
class ReadTomlInput : public ::testing::Test {
 protected:
  FatalStop refusal(const std::string& name, const std::string& text) {
    dir_.write(name, text);
    auto run = std::make_unique<orba::Run>(console_);
    return stop_of([&] { READ_INP(dir_.ws(), name, run->opt, run->mat, run->en, run->files, console_); });
  }

  TempFolder dir_;
  std::ostringstream out_;
  std::istringstream in_;
  Console console_{out_, in_};
};

TEST_F(ReadTomlInput, ReadsTheCompiledTextAndEchoesIt) {
  dir_.write("case.toml", read_file(k_examples / "md-iron" / "input.toml"));
  dir_.write("input", read_file(k_examples / "md-iron" / "input"));
  std::string inform[2];
  const char* const names[2] = {"input", "case.toml"};
  for (int k = 0; k < 2; ++k) {
    auto run = std::make_unique<orba::Run>(console_);
    READ_INP(dir_.ws(), names[k], run->opt, run->mat, run->en, run->files, console_);
    run->files.inform.close();
    inform[k] = dir_.read("inform.txt");
  }
  EXPECT_EQ(inform[1].substr(0, inform[1].find('\n')), "  input file = \"case.toml\"");
  EXPECT_EQ(inform[0].substr(inform[0].find('\n')), inform[1].substr(inform[1].find('\n')));
}

TEST_F(ReadTomlInput, AClassicRefusalIsTheClassicReadersOwn) {
  // 22 components: the classic reader's limit of 21.
  std::string toml = "projectile = \"Fe\"\nenergies = 0.1\n[target]\ndensity = 7.8\ncomponents = [";
  std::string classic = "0\n26 55.845\n7.8 22\n";
  for (int i = 0; i < 22; ++i) {
    toml += "\"Fe\", ";
    classic += "26 55.845 1 0\n";
  }
  toml += "]\n";
  classic += "\n-0.1\n";
  const FatalStop from_toml = refusal("many.toml", toml);
  const FatalStop from_classic = refusal("many", classic);
  ASSERT_FALSE(from_classic.lines.empty());
  EXPECT_EQ(from_classic.lines.front().find("Number of components > "), 1u) << from_classic.lines.front();
  EXPECT_EQ(from_toml.lines, from_classic.lines);
  EXPECT_EQ(from_toml.prompt, from_classic.prompt);

  // An energy above Tlim: the same check, the same message.
  const FatalStop high = refusal("high.toml", "projectile = \"Fe\"\ntarget = {components = [\"Fe\"]}\nenergies = 6000\n");
  const FatalStop high_classic = refusal("high", "0\n26 55.845\n0 1\n26 55.845 1 0\n\n-6000\n");
  EXPECT_EQ(high.lines, high_classic.lines);
}

TEST_F(ReadTomlInput, ASchemaRefusalNamesTheFileAndTheKey) {
  const FatalStop stop = refusal("case.toml",
                                 "projectile = \"Fe\"\nenergies = 0.1\n"
                                 "[target]\ncomponents = [{element = \"Fe\"}, {element = \"Cr\", Ed = \"forty\"}]\n");
  EXPECT_EQ(stop.lines, (std::vector<std::string>{" E R R O R  in INPUT file \"case.toml\": "
                                                  "target.components[1].Ed: expected a number in eV, got \"forty\""}));
  EXPECT_FALSE(dir_.exists("inform.txt"));

  const FatalStop syntax = refusal("bad.toml", "projectile = \"Fe\"\ntarget = {components = [\"Fe\"]\n");
  ASSERT_GE(syntax.lines.size(), 2u);
  EXPECT_EQ(syntax.lines[0].rfind(" E R R O R  in INPUT file \"bad.toml\": not valid TOML: bad.toml, line 2: ", 0), 0u)
      << syntax.lines[0];
  EXPECT_NE(syntax.lines[1].find("bad.toml"), std::string::npos) << syntax.lines[1];
}

// A classic input whose name happens to hold ".toml" elsewhere is classic.
TEST(CaseForms, OnlyANameEndingInTomlIsTheNamedForm) {
  EXPECT_TRUE(is_toml_input("case.toml"));
  EXPECT_TRUE(is_toml_input("runs/fe.toml"));
  EXPECT_FALSE(is_toml_input("case.toml.bak"));
  EXPECT_FALSE(is_toml_input(".toml"));
  EXPECT_FALSE(is_toml_input("input"));
  EXPECT_EQ(classic_input_text("0\n26 1\n", "input"), "0\n26 1\n");
}

}  // namespace
}  // namespace orba

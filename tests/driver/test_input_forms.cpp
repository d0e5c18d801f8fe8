// The input forms on the command line: --print-input prints the classic
// text that an input file is read as, --to-toml the TOML of an input; both
// write nothing into the run folder, and a refused input ends with status 1
// and a line on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "driver/command_line.h"
#include "input/case_schema.h"
#include "input/case_toml.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::read_file;
using testing::TempFolder;

const std::filesystem::path k_example = std::filesystem::path(ORBA_SOURCE_DIR) / "examples" / "md-iron";

std::size_t files_in(const TempFolder& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path())) ++n;
  return n;
}

struct Printed {
  int status;
  std::string out, err;
};

Printed run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::istringstream in;
  const int status = orba_main(args, out, err, in);
  return {status, out.str(), err.str()};
}

TEST(InputForms, PrintInputAndToTomlPrintOnlyThatForm) {
  TempFolder dir;
  dir.write("case.toml", read_file(k_example / "input.toml"));
  dir.write("input", read_file(k_example / "input"));
  const std::string folder = dir.path().string();

  const Printed text = run({"-C", folder, "--print-input", "case.toml"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, compile_case(toml_to_case(read_file(k_example / "input.toml"), "case.toml")));
  EXPECT_EQ(text.err, "");

  // A classic input is its own classic text.
  const Printed same = run({"-C", folder, "--print-input"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, read_file(k_example / "input"));

  const Printed toml = run({"--to-toml", "-C", folder, "input"});
  EXPECT_EQ(toml.status, 0) << toml.err;
  // The TOML that compiles to the example's data lines once more.
  const std::string again = compile_case(toml_to_case(toml.out, "again.toml"));
  EXPECT_NE(again.find("\n7.874 1 Stoller\n"), std::string::npos) << toml.out;
  EXPECT_NE(toml.out.find("mode = \"md:Stoller\""), std::string::npos) << toml.out;

  EXPECT_EQ(files_in(dir), 2U);  // nothing written: no inform.txt, no table file
}

TEST(InputForms, ARefusedInputEndsWithStatus1AndALineOnStandardError) {
  TempFolder dir;
  dir.write("bad.toml", "projectile = \"Fe\"\ntarget = {components = [\"Fe\"]}\nenergies = [1, \"ten\"]\n");
  dir.write("bad", "0\n26 55.845\n7.874 22\n");
  const std::string folder = dir.path().string();

  const Printed schema = run({"-C", folder, "--print-input", "bad.toml"});
  EXPECT_EQ(schema.status, 1);
  EXPECT_EQ(schema.out, "");
  EXPECT_EQ(schema.err,
            "orba: bad.toml: energies[1]: expected an energy in MeV, \"all\", a range {from = MeV, to = MeV} or an "
            "entry {T0 = MeV, histories = N}, got \"ten\"\n");

  const Printed classic = run({"-C", folder, "--to-toml", "bad"});
  EXPECT_EQ(classic.status, 1);
  EXPECT_EQ(classic.out, "");
  EXPECT_EQ(classic.err.rfind("orba: the input file 'bad' is refused:\n Number of components > ", 0), 0U)
      << classic.err;

  const Printed absent = run({"-C", folder, "--print-input", "none.toml"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.err, "orba: the input file 'none.toml' does not exist\n");

  const Printed both = run({"--print-input", "--to-toml", "bad"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err.rfind("orba: --print-input and --to-toml are two ways to print an input: give one of them\n", 0),
            0U);
  EXPECT_EQ(files_in(dir), 2U);
}

}  // namespace
}  // namespace orba

// The schema of the named input: the classic lines that its keys become,
// and its refusals, each with the path of the key and what is allowed.
#include "input/case_schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/case_toml.h"
#include "input/record_dump.h"

namespace orba {
namespace {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;
using testing::data_lines;

// Takes TOML text through both steps, toml_to_case and then compile_case, and cuts the result with
// data_lines. That drops comment lines, trailing comments, trailing blanks and the blank lines at
// the end, but keeps a blank line in the middle, so the empty output line shows up as "" in the
// expected lists. A CaseError is not caught here, so a refused row ends the calling test as a
// failure.
Lines compiled_lines(const std::string& toml) { return data_lines(compile_case(toml_to_case(toml, "case.toml"))); }

// The smallest case, which the cases below add to: iron in iron at 0.1 MeV.
const std::string k_iron = "projectile = \"Fe\"\ntarget = {components = [\"Fe\"]}\n";

TEST(CaseSchema, KeysBecomeTheClassicLines) {
  struct Case {
    // Printed when the row fails; it has no part in the comparison.
    const char* what;
    std::string toml;
    Lines lines;
  };
  const Case cases[] = {
      {"the smallest case: masses from the element table, density and Ed 0 (the defaults)", k_iron + "energies = 0.1",
       {"0", "26 55.845", "0 1", "26 55.845 1 0", "", "-0.1"}},
      {"an isotope by Z and A, a compound with shares",
       "projectile = {Z = 25.9995, A = 55.93}\nenergies = 1\n"
       "target = {density = 3.21, components = [\"Si\", {element = \"C\", A = 13.003, share = 0.5, Ed = 20}]}",
       {"0", "25.9995 55.93", "3.21 2", "14 28.085 1 0", "6 13.003 0.5 20", "", "-1"}},
      {"line 1: the options up to the last one given",
       k_iron + "energies = 1\nscattering = {function = \"Burenkov\", transfer_sampling = \"linear\"}",
       {"1 0 0 0 -1", "26 55.845", "0 1", "26 55.845 1 0", "", "-1"}},
      {"line 1: an LNS set, a step share, the events and the quote mark",
       k_iron +
           "energies = 1\nscattering.function = \"LNS-13\"\nsteps.energy_loss_fraction = 0.07\n"
           "output = {events = true, header_mark = '\"'}",
       {"13 0 0.07 1 \"", "26 55.845", "0 1", "26 55.845 1 0", "", "-1"}},
      {"SRIM files and a joint mode with PartMD but no Ecrit",
       k_iron + "energies = 1\nstopping = {source = \"SRIM\", projectile = \"a.txt\", components = [\"b.txt\"]}\n"
                "joint = {mode = \"md:Stoller\", PartMD = 5}",
       {"0", "26 55.845 a.txt", "0 1 Stoller 0 5", "26 55.845 1 0 b.txt", "", "-1"}},
      {"arc-dpa with Ecrit; a report whose name starts as a comment line does",
       k_iron + "energies = 1\njoint = {mode = \"arc-dpa\", Ecrit = 30}\noutput.report = \"calc.out\"",
       {"0", "26 55.845", "0 1 arc-dpa 30", "26 55.845 1 0", " calc.out", "-1"}},
      {"line 5: a table named without the report keeps its default name, the other is the report's",
       k_iron + "energies = 1\noutput = {table2 = \"t2\"}",
       {"0", "26 55.845", "0 1", "26 55.845 1 0", "output.001 t2 output.003", "-1"}},
      {"line 5: as few names as say the three",
       k_iron + "energies = 1\noutput = {report = \"r\", table2 = \"r.2\", table3 = \"t3\"}",
       {"0", "26 55.845", "0 1", "26 55.845 1 0", "r r.2 t3", "-1"}},
  };
  for (const Case& c : cases) {
    // Compares the whole list, so an extra or a lacking line fails as well as a changed one. The
    // check is not fatal, and the remaining rows still run.
    EXPECT_EQ(compiled_lines(c.toml), c.lines) << c.what;
  }
}

// The energy forms: the last single energy is written negative (it ends the
// list); a count, a factor of the default count, a range, "all" and an
// entry with its start.
TEST(CaseSchema, EnergiesBecomeTheClassicEnergyLines) {
  // One form of the energies value and the lines it becomes.
  struct Case {
    // Only the right side of "energies = "; the loop puts k_iron and the key in front.
    std::string energies;
    Lines lines;
  };
  // A setting beside T0 is the default for its entries, and an entry's own setting wins:
  // history_factor = 0.5 outside and 3 on the entry of 2 MeV give "1 x 0.5" and "-2 x 3". Only a
  // single energy in last place gets the minus sign; a closing range stays "1 .. 2 3". An entry
  // with a start or a direction is written with eight values, the one left out being filled in:
  // start 0 0 0, or direction 0 0 1.
  const Case cases[] = {
      {"[1, 2.5e3, 1e-5]", {"1", "2500", "-1e-05"}},
      {"{T0 = [1, 2], histories = 5}", {"1 5", "-2 5"}},
      {"{T0 = [1, {T0 = 2, history_factor = 3}], history_factor = 0.5}", {"1 x 0.5", "-2 x 3"}},
      {"{T0 = [{T0 = 2, histories = 7}, 3], histories = 5}", {"2 7", "-3 5"}},
      {"{from = 1, to = 10, histories = 4}", {"1 .. 10 4"}},
      {"[{to = 0.01}, 0.5]", {".. 0.01", "-0.5"}},
      {"\"all\"", {"all"}},
      {"{T0 = \"all\", history_factor = 2}", {"all x 2"}},
      {"{T0 = [0.5, {from = 1, to = 2}], histories = 3}", {"0.5 3", "1 .. 2 3"}},
      // Zero histories: "E 0" would be the default count.
      {"{T0 = [0.5], histories = 0}", {"-0.5 x 0"}},
      {"[{T0 = 0.3, histories = 7, start = [0.001, 0, 0]}, 1]", {"0.3 7 0.001 0 0 0 0 1", "-1"}},
      {"{T0 = [{T0 = 0.3, direction = [0.6, 0, 0.8]}], histories = 2}", {"-0.3 2 0 0 0 0.6 0 0.8"}},
      {"{T0 = 0.02, histories = 2, start = [0, 0, 0], direction = [0.5, 0, 0.8660254]}",
       {"-0.02 2 0 0 0 0.5 0 0.8660254"}},
  };
  for (const Case& c : cases) {
    const Lines all = compiled_lines(k_iron + "energies = " + c.energies);
    // The iterator begin() + 5 below is valid only with at least five lines. If no energy line
    // came out, data_lines would also drop the blank output line and leave four, so this stops the
    // test before the range is formed.
    ASSERT_GE(all.size(), 5u) << c.energies;
    // Skips the five lines that k_iron gives here: "0", "26 55.845", "0 1", "26 55.845 1 0" and
    // the blank line for the output names.
    EXPECT_EQ(Lines(all.begin() + 5, all.end()), c.lines) << c.energies;
  }
}

TEST(CaseSchema, RefusalsNameTheKeyAndWhatIsAllowed) {
  // An input that must be refused, with the full text of the refusal, so a change of wording in
  // the schema has to be repeated here.
  struct Case {
    std::string toml;
    std::string message;
  };
  // Supplies valid energies to rows about other keys. Rows about energies leave it out, because
  // TOML refuses a key defined twice. It sets a top-level key, so it has to come before any
  // [table] header in a row.
  const std::string e = "energies = 0.1\n";
  // The first row also lacks target and energies, yet the unknown key is what gets reported, so
  // key names are checked before missing keys. A suggestion comes only for a near name: "densty"
  // gets "density", "colour" gets none. Indices count from 0, so a second stopping file for one
  // component is stopping.components[1], while too few files are reported on the list itself. Zero
  // histories are refused here because the list holds a range; with single energies alone they
  // become "x 0", as the test above shows.
  const Case cases[] = {
      {"projectil = \"Fe\"\n",
       "projectil: unknown key; did you mean \"projectile\"? The keys of the document are description, projectile, "
       "target, stopping, scattering, steps, joint, energies, output."},
      {"projectile = \"Fe\"\n" + e + "target = {components = [\"Fe\"], densty = 7.8}",
       "target.densty: unknown key; did you mean \"density\"? The keys of target are density, components."},
      {k_iron + e + "output = {colour = \"red\"}",
       "output.colour: unknown key. The keys of output are report, table2, table3, events, header_mark."},
      {k_iron + "energies.histroies = 3",
       "energies.histroies: unknown key; did you mean \"histories\"? The keys of energies are T0, histories, "
       "history_factor."},
      {"projectile = \"Fe\"\n" + e + "target = {components = [\"Fe\", {element = \"Cr\", Ed = \"forty\"}]}",
       "target.components[1].Ed: expected a number in eV, got \"forty\""},
      {"projectile = \"Fe\"\n" + e + "target = {density = \"7.8\", components = [\"Fe\"]}",
       "target.density: expected a density in g/cm3, got \"7.8\""},
      {"projectile = \"Fe\"\n" + e + "target = {density = inf, components = [\"Fe\"]}",
       "target.density: expected a density in g/cm3, got inf"},
      {"projectile = \"Fx\"\n" + e + "target = {components = [\"Fe\"]}",
       "projectile: unknown element symbol \"Fx\"; expected one of the symbols H to U (Z = 1 to 92), written as "
       "\"Fe\", or Z and A for another atom"},
      {"projectile = \"Fe\"\n" + e + "target = {components = [\"FE\"]}",
       "target.components[0]: unknown element symbol \"FE\"; did you mean \"Fe\"? Symbols are written with a capital "
       "first letter only"},
      {"projectile = {element = \"Fe\", Z = 26}\n" + e + "target = {components = [\"Fe\"]}",
       "projectile: give the element or Z, not both"},
      {"projectile = {A = 56}\n" + e + "target = {components = [\"Fe\"]}",
       "projectile: expected the atom: element = \"Fe\" (a symbol) or Z = 26 (a charge number)"},
      {"projectile = {element = \"Fe\", mass = 56}\n" + e + "target = {components = [\"Fe\"]}",
       "projectile.mass: unknown key. The keys of projectile are element, Z, A."},
      {"projectile = \"Fe\"\n" + e, "target: missing; a case needs projectile, target and energies"},
      {k_iron + e + "stopping = {source = \"SRIM\", projectile = \"a\", components = [\"b\", \"c\"]}",
       "stopping.components[1]: there is no target component 1: target.components has 1 (indexed from 0), one "
       "stopping file each"},
      {"projectile = \"Fe\"\n" + e +
           "target = {components = [\"Fe\", \"Cr\"]}\nstopping = {source = \"SRIM\", projectile = \"a\", "
           "components = [\"b\"]}",
       "stopping.components: 1 file(s) for 2 target components; give one stopping file per component, in the order "
       "of target.components"},
      {k_iron + e + "stopping = {source = \"SRIM\", projectile = \"He in Fe.txt\", components = [\"b\"]}",
       "stopping.projectile: expected a file name without blanks, tabs or \"!\", got \"He in Fe.txt\""},
      {k_iron + e + "stopping = {source = \"SPAR\", projectile = \"a\"}",
       "stopping.projectile: the SPAR option reads no files; SRIM files only with source = \"SRIM\""},
      {k_iron + e + "stopping = \"SRIM\"",
       "stopping: expected \"SPAR\", or a table {source = \"SRIM\", projectile = \"file\", components = "
       "[\"file\", ...]}, got \"SRIM\" (the SRIM option needs the names of its files)"},
      {k_iron + e + "joint = \"Stoller\"",
       "joint: expected \"none\", \"md:<name of an MD result set>\" (such as \"md:Stoller\") or \"arc-dpa\", got "
       "\"Stoller\"; did you mean \"md:Stoller\"?"},
      {k_iron + e + "joint = \"md:arc\"",
       "joint: \"arc\" chooses the arc-dpa mode, not an MD result set: write \"arc-dpa\""},
      {k_iron + e + "joint = {mode = \"none\", Ecrit = 30}",
       "joint.Ecrit: only in a joint mode (mode \"md:<name>\" or \"arc-dpa\")"},
      {k_iron + e + "scattering.function = \"lns\"",
       "scattering.function: expected one of \"LNS\", \"LNS-10\", \"LNS-11\", \"LNS-12\", \"LNS-13\", \"LNS-14\", "
       "\"LNS-15\", \"Burenkov\", got \"lns\"; did you mean \"LNS\"?"},
      {k_iron + e + "scattering.function = 13",
       "scattering.function: expected one of \"LNS\", \"LNS-10\", \"LNS-11\", \"LNS-12\", \"LNS-13\", \"LNS-14\", "
       "\"LNS-15\", \"Burenkov\", got 13"},
      {k_iron + e + "scattering.transfer_sampling = \"uniform\"",
       "scattering.transfer_sampling: expected \"log\" (uniform in log T), \"linear\" (uniform in T) or an integer "
       "keytpka, got \"uniform\""},
      {k_iron + e + "output.events = \"yes\"",
       "output.events: expected true, false or an integer ieveprint (not 0: write the events file), got \"yes\""},
      {k_iron + e + "output.header_mark = \"'\"",
       "output.header_mark: expected \"#\" or \"\\\"\" (a double quote), got \"'\""},
      {k_iron + "energies = {T0 = [1], histories = 2.0}",
       "energies.histories: expected a whole number of histories, got 2.0"},
      {k_iron + "energies = {T0 = [1], histories = 2, history_factor = 2}",
       "energies: give histories or history_factor, not both"},
      {k_iron + "energies = {T0 = [1, {from = 1, to = 2}], histories = 0}",
       "energies.histories: a range or \"all\" takes 1 or more histories per energy, got 0 (leave histories out for "
       "the default counts)"},
      {k_iron + "energies = [1, -1]", "energies[1]: expected an energy above 0 MeV, got -1"},
      {k_iron + "energies = [{from = 1}]",
       "energies[0]: a range needs its upper end, to = MeV (from may be left out: the smallest Ed)"},
      {k_iron + "energies = [{T0 = 1, start = [0, 0, 1e-3]}]",
       "energies[0]: an entry with start or direction needs histories = N (it has no default count)"},
      {k_iron + "energies = [{T0 = 1, histories = 3, start = [0, 0]}]",
       "energies[0].start: expected a list of three numbers, the start point in cm, got a list"},
      {k_iron + "energies = [[1, 2]]",
       "energies[0]: expected an energy, \"all\", a range or an entry, not a list in a list, got a list"},
      {k_iron + "energies = [{E = 1}]",
       "energies[0].E: unknown key. The keys of energies[0] are T0, histories, history_factor, start, direction."},
      {k_iron + "energies = [{T0 = 1, histries = 3}]",
       "energies[0].histries: unknown key; did you mean \"histories\"? The keys of energies[0] are T0, histories, "
       "history_factor, start, direction."},
      {k_iron + e + "description = 1979-05-27",
       "description: a date or a time is no value of a case; expected a number, a text, true or false, a list or a "
       "table"},
  };
  for (const Case& c : cases) {
    // Both steps are inside the try, so a refusal may come from the reading of the TOML or from
    // the schema. An exception of another type is not caught and ends the test as failed, with the
    // later rows not run.
    try {
      compile_case(toml_to_case(c.toml, "case.toml"));
      // Without this a row that is wrongly accepted would pass unnoticed, since the checks stand
      // in the catch block.
      ADD_FAILURE() << "not refused:\n" << c.toml;
    } catch (const CaseError& err) {
      // The expected side is a std::string, so the texts are compared and not the pointers.
      EXPECT_EQ(err.what(), c.message) << c.toml;
      // With start position 0, rfind can match only at the very beginning, which makes this a
      // prefix test: path "target.density" must open "target.density: expected a density ...".
      EXPECT_EQ(std::string(err.what()).rfind(err.path, 0), 0u) << "the message starts with the path";
    }
  }
}

// What a Python dict can hold and TOML cannot: null, and a document that
// is no table.
TEST(CaseSchema, RefusalsOfJsonValues) {
  // These documents are built as JSON and go straight to compile_case, without toml_to_case.
  struct Case {
    Json doc;
    // The path is given separately because the message alone does not mark where it ends; it is
    // empty when the document itself is refused, and the message then has no "key: " in front.
    std::string path, message;
  };
  // The joint row gives a value that is neither a text nor a table, so its message also offers the
  // table form; the wrong text "Stoller" in the test above is answered with the allowed texts
  // only.
  const Case cases[] = {
      {Json::parse(R"({"projectile": null, "target": {"components": ["Fe"]}, "energies": 1})"), "projectile",
       "projectile: expected an element symbol such as \"Fe\", or a table {element = \"Fe\"} or {Z = 26, A = 55.93}, "
       "got nothing (null)"},
      {Json::parse("[1, 2]"), "",
       "expected a table of the keys of a case (projectile, target, energies, ...), got a list"},
      {Json::parse(R"({"projectile": "Fe", "target": {"components": ["Fe"]}, "energies": 1, "joint": true})"),
       "joint",
       "joint: expected \"none\", \"md:<name of an MD result set>\" (such as \"md:Stoller\") or \"arc-dpa\", or a "
       "table {mode = ..., Ecrit = keV, PartMD = per cent}, got true"},
  };
  for (const Case& c : cases) {
    try {
      compile_case(c.doc);
      ADD_FAILURE() << "not refused: " << c.doc.dump();
    } catch (const CaseError& err) {
      // Exact equality, where the TOML rows only test for a prefix: an empty path would pass a
      // prefix test against any message.
      EXPECT_EQ(err.path, c.path);
      EXPECT_EQ(err.what(), c.message);
    }
  }
}

// Integers stay integers and reals reals: an integer field refuses a real
// (as the classic reader would), a real field takes an integer.
TEST(CaseSchema, TomlKeepsTheTypesOfItsValues) {
  // The [f] header stands last because the keys after it belong to f. The document is const, and
  // operator[] on a const Json does not add a missing key, so the keys read below must be present
  // in this text.
  const Json doc = toml_to_case("a = 1\nb = 1.0\nc = \"1\"\nd = true\ne = [1, 2.5]\n[f]\ng = -3\n", "t.toml");
  EXPECT_TRUE(doc["a"].is_number_integer());
  // The value is whole but must stay a float; were it turned into an integer, histories = 2.0
  // could no longer be told from 2 and refused.
  EXPECT_TRUE(doc["b"].is_number_float());
  EXPECT_TRUE(doc["c"].is_string());
  EXPECT_TRUE(doc["d"].is_boolean());
  // The types are kept per element, so an integer beside a real in one list is not widened.
  EXPECT_TRUE(doc["e"][0].is_number_integer());
  EXPECT_TRUE(doc["e"][1].is_number_float());
  // Checks the value and the nesting under f, not the type: the JSON library compares numbers by
  // value, so -3.0 would be equal too.
  EXPECT_EQ(doc["f"]["g"], -3);
}

}  // namespace
}  // namespace orba

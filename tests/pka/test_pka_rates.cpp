// The three readers of PKA spectra on small files in each layout, and their
// refusals: each names the file, the line or block, the value and what is
// allowed.
#include <gtest/gtest.h>

#include <string>

#include "pka/pka_rates.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

using testing::stop_of;

// Joins the lines of a refusal, each ended by a line feed, so that one search finds the place or
// the reason whichever line of the stop holds it.
std::string joined(const FatalStop& s) {
  std::string t;
  for (const auto& l : s.lines) t += l + "\n";
  return t;
}

// A results file in the SPECTRA-PKA layout: a flux block (skipped), two
// recoil blocks (a lattice nuclide and He4), an empty recoil block.
constexpr const char* k_spectra_pka = R"(# made by hand in the documented layout
### index 1  # neutron flux
# energy bins of the flux
 1.0E-06  1.0E-01  3.0E+14
 1.0E-01  1.0E+00  2.0E+14
### index 2  # recoil matrix of Fe56
# elastic + nonelastic
# T_lo(MeV) T_hi(MeV) PKAs/s/atom
 1.0E-06  1.0E-03  2.0E-09  1.0
 1.0E-03  1.0E-02  5.0E-09  1.0
 1.0E-02  1.0E-01  1.0E-09  1.0
### index 3
# recoil matrix of He4
 1.0E-01  1.0E+00  3.0D-12
 1.0E+00  5.0E+00  1.0E-12
### index 4  # recoil matrix of Cr52
# no rows
)";

// Four blocks go in and two species come out: the flux block adds no species, and the Cr52 block
// without rows leaves only a note.
TEST(SpectraPkaReader, ReadsTheRecoilBlocksByTheirTitles) {
  const PkaSpectrum s = read_pka_spectrum_text(k_spectra_pka, "fe.out");
  EXPECT_EQ(s.units, SpectrumUnits::per_atom_per_s);
  ASSERT_EQ(s.species.size(), 2U);
  const SpectrumSpecies& fe = s.species[0];
  EXPECT_EQ(fe.name, "Fe56");
  EXPECT_EQ(fe.Z, 26);
  // The title gives only the mass number, so the mass must be exactly 56 and not a measured atomic
  // mass.
  EXPECT_DOUBLE_EQ(fe.A_amu, 56.0);
  // No line of the block states a role. Fe56 has to come out as lattice and He4, below, as
  // emitted.
  EXPECT_EQ(fe.role, SpeciesRole::lattice);
  ASSERT_EQ(fe.T_lo.size(), 3U);
  EXPECT_DOUBLE_EQ(fe.T_lo[1], 1.0e-3);
  EXPECT_DOUBLE_EQ(fe.T_hi[2], 1.0e-1);
  // The rate is the third column. The fourth column of the Fe56 rows is 1.0 throughout, so a
  // reader that took it by mistake would fail here.
  EXPECT_DOUBLE_EQ(fe.rate[1], 5.0e-9);
  const SpectrumSpecies& he = s.species[1];
  EXPECT_EQ(he.name, "He4");
  EXPECT_EQ(he.role, SpeciesRole::emitted);
  EXPECT_DOUBLE_EQ(he.rate[0], 3.0e-12);   // a D exponent
  // The empty block is skipped with a note naming it.
  ASSERT_EQ(s.notes.size(), 1U);
  EXPECT_NE(s.notes[0].find("index 4"), std::string::npos) << s.notes[0];
  EXPECT_NE(s.notes[0].find("Cr52"), std::string::npos);
}

TEST(NeutralTableReader, ReadsSpeciesRolesUnitsAndErrors) {
  // Three blocks, each opened by a different form of species line: Z= and A= after the word
  // species, an element symbol, and Z= and A= alone. The units and the source rate stand once, in
  // the first block, and hold for the whole spectrum.
  const std::string text =
      "# species Z=26 A=55.93\n# role lattice\n# units per-source\n# source-rate 1e12\n"
      "0 1e-3 0.5 0.05\n1e-3 2e-3 0.25\n"
      "# species Fe\n# role ion\n0.9 1.1 1.0 0.0\n"
      "# Z=2 A=4.0026\n# role emitted\n0.1 1 1e-3\n";
  const PkaSpectrum s = read_pka_spectrum_text(text, "beam.txt");
  EXPECT_EQ(s.units, SpectrumUnits::per_source);
  EXPECT_DOUBLE_EQ(s.source_rate, 1e12);
  ASSERT_EQ(s.species.size(), 3U);
  EXPECT_EQ(s.species[0].Z, 26);
  EXPECT_DOUBLE_EQ(s.species[0].A_amu, 55.93);
  EXPECT_EQ(s.species[2].Z, 2);
  EXPECT_DOUBLE_EQ(s.species[2].A_amu, 4.0026);
  EXPECT_EQ(s.species[2].role, SpeciesRole::emitted);
  EXPECT_DOUBLE_EQ(s.species[0].error[0], 0.05);
  // The second row stops after its rate. It still gets an entry, 0, so that error keeps the same
  // indices as T_lo and rate.
  EXPECT_DOUBLE_EQ(s.species[0].error[1], 0.0);
  EXPECT_EQ(s.species[1].role, SpeciesRole::ion);
  EXPECT_NEAR(s.species[1].A_amu, 55.845, 0.01);   // an element: its mean mass
}

// Fe56 comes back after the He4 row. Its second row has to join the species already begun, which
// gives two species and not three, with two bins in the first.
TEST(TallyCsvReader, ReadsRowsOfSeveralSpeciesPerSource) {
  const std::string text =
      "# recoil tallies per source neutron\n"
      "species,T_lo,T_hi,mean,sd\n"
      "Fe56,0,1e-3,2e-2,1e-3\n"
      "He4,0.1,1,1e-5,2e-6\n"
      "Fe56,1e-3,1e-2,1e-2,5e-4\n";
  const PkaSpectrum s = read_pka_spectrum_text(text, "tally.csv");
  // There is no "# units" line as in the neutral table, yet the spectrum has to come out per
  // source.
  EXPECT_EQ(s.units, SpectrumUnits::per_source);
  ASSERT_EQ(s.species.size(), 2U);
  EXPECT_EQ(s.species[0].name, "Fe56");
  ASSERT_EQ(s.species[0].T_lo.size(), 2U);
  // The sd column must follow its own row: 5e-4 belongs to the second Fe56 row, although the He4
  // row lies between the two.
  EXPECT_DOUBLE_EQ(s.species[0].error[1], 5e-4);
  EXPECT_EQ(s.species[1].role, SpeciesRole::emitted);
}

TEST(SpeciesNames, NuclidesElementsAndExplicitMasses) {
  // Z and A are what an accepted name must give; refused names carry zeros as filler. Fe5 is
  // refused although Fe is an element: a nuclide with 26 protons cannot have mass number 5.
  struct Case {
    const char* text;
    bool ok;
    int Z;
    double A;
  } cases[] = {{"Fe56", true, 26, 56.0}, {"He-4", true, 2, 4.0},  {"H1", true, 1, 1.0},
               {"W", true, 74, 183.84},  {"Z=6 A=12", true, 6, 12.0}, {"Xx12", false, 0, 0},
               {"Fe5", false, 0, 0},     {"Z=0 A=1", false, 0, 0},  {"Fe56x", false, 0, 0}};
  for (const Case& c : cases) {
    int Z = 0;
    double A = 0;
    EXPECT_EQ(parse_species_name(c.text, Z, A), c.ok) << c.text;
    // Z and A are compared for accepted names only, so the test asks nothing of what a refused
    // name leaves in them.
    if (c.ok) {
      EXPECT_EQ(Z, c.Z) << c.text;
      EXPECT_NEAR(A, c.A, 0.01) << c.text;
    }
  }
}

// Each bad input, the place the refusal must name and a word of its reason.
TEST(SpectrumRefusals, NameTheFileTheLineAndTheReason) {
  const std::string head = "# species Fe56\n# units per-atom-per-s\n";
  struct Case {
    const char* what;
    std::string file, text, place, reason;
  } cases[] = {
      {"overlap", "a.txt", head + "0 2e-3 1\n1e-3 3e-3 1\n", "a.txt, line 4", "overlaps"},
      {"not increasing", "a.txt", head + "1e-2 2e-2 1\n1e-3 2e-3 1\n", "a.txt, line 4", "increasing"},
      {"lower above upper", "a.txt", head + "2e-3 1e-3 1\n", "a.txt, line 3", "lower edge"},
      {"negative rate", "a.txt", head + "0 1e-3 -1\n", "a.txt, line 3", "rate -1"},
      {"non-finite rate", "a.txt", head + "0 1e-3 nan\n", "a.txt, line 3", "finite"},
      {"negative error", "a.txt", head + "0 1e-3 1 -0.5\n", "a.txt, line 3", "error -0.5"},
      {"no units", "b.txt", "# species Fe56\n0 1 1\n", "b.txt", "no units"},
      {"unknown units", "b.txt", "# species Fe56\n# units barn\n", "b.txt, line 2", "per-source"},
      {"unknown species", "c.txt", "# species Qq7\n# units per-source\n", "c.txt, line 1", "not known"},
      {"unknown role", "c.txt", "# species Fe\n# role target\n", "c.txt, line 2", "lattice, emitted and ion"},
      {"species in a block", "d.out", "### index 1\n# recoil matrix of Zz9\n0 1 1\n", "d.out, line 2",
       "Zz9"},
      {"rate in a block", "d.out", "### index 1\n# recoil matrix of Fe56\n0 1 inf\n", "d.out, line 3",
       "finite"},
      {"csv without sd", "e.csv", "species,T_lo,T_hi,mean\nFe,0,1,1\n", "e.csv, line 1", "sd"},
      {"csv overlap", "e.csv", "species,T_lo,T_hi,mean,sd\nFe,0,1,1,0\nFe,0.5,2,1,0\n", "e.csv, line 3",
       "overlaps"},
  };
  for (const Case& c : cases) {
    // The spectrum returned is dropped, since only the stop matters; the label tells which case
    // was running.
    const FatalStop stop = stop_of([&] { read_pka_spectrum_text(c.text, c.file); }, c.what);
    const std::string t = joined(stop);
    // Place and reason are searched for separately, so the wording around them may change without
    // breaking the test.
    EXPECT_NE(t.find(c.place), std::string::npos) << c.what << ":\n" << t;
    EXPECT_NE(t.find(c.reason), std::string::npos) << c.what << ":\n" << t;
  }
}

TEST(SpectrumMerge, RefusesFilesOfDifferentUnits) {
  // Each text is valid by itself, so both are read without a stop and the conflict first shows in
  // the merge. The names given to merge_spectra match the parts by position, and the refusal has
  // to name b, whose units differ from those of a.
  std::vector<PkaSpectrum> parts{read_neutral_table("# species Fe\n# units per-source\n0 1 1\n", "a"),
                                 read_neutral_table("# species Fe\n# units per-atom-per-s\n0 1 1\n", "b")};
  const FatalStop stop = stop_of([&] { merge_spectra(parts, {"a", "b"}); });
  EXPECT_NE(joined(stop).find("File b"), std::string::npos) << joined(stop);
}

}  // namespace
}  // namespace orba

#include "common/element_tables.h"

namespace orba {
namespace {

struct Element {
  double mass;      // amu
  double density;   // g/cm3
  double ionisation;  // eV
};

// Masses: IUPAC (CIAAW) standard atomic weights 2021, abridged to five
// significant figures; the conventional values where the standard weight is
// an interval (H, Li, B, C, N, O, Mg, Si, S, Cl, Br, Tl), and for elements
// without stable isotopes the mass number of the longest-lived isotope
// (Tc 98, Pm 145, Po 209, At 210, Rn 222, Fr 223, Ra 226, Ac 227).
// Densities: the elements near room temperature as tabulated in the CRC
// Handbook of Chemistry and Physics (gases at 0 C and 101.325 kPa; liquids
// Br and Hg at 20-25 C; carbon as graphite, phosphorus white, tin white).
// At and Fr have no measured density (0).
// Mean ionisation energies: the SPAR stopping's own table.
constexpr Element ELEMENTS[ELEMENT_COUNT + 1] = {
    {0.0, 0.0, 0.0},
    {1.008, 8.988e-5, 19.6},      // 1 H
    {4.0026, 1.785e-4, 39.0},     // 2 He
    {6.94, 0.534, 42.2},          // 3 Li
    {9.0122, 1.85, 63.7},         // 4 Be
    {10.81, 2.34, 76.0},          // 5 B
    {12.011, 2.267, 79.1},        // 6 C
    {14.007, 1.2506e-3, 84.2},    // 7 N
    {15.999, 1.429e-3, 96.0},     // 8 O
    {18.998, 1.696e-3, 107.0},    // 9 F
    {20.180, 9.002e-4, 133.0},    // 10 Ne
    {22.990, 0.971, 149.0},       // 11 Na
    {24.305, 1.738, 156.0},       // 12 Mg
    {26.982, 2.70, 170.0},        // 13 Al
    {28.085, 2.3296, 171.0},      // 14 Si
    {30.974, 1.823, 173.0},       // 15 P
    {32.06, 2.07, 184.0},         // 16 S
    {35.45, 3.214e-3, 178.0},     // 17 Cl
    {39.95, 1.784e-3, 190.0},     // 18 Ar
    {39.098, 0.862, 190.0},       // 19 K
    {40.078, 1.55, 198.0},        // 20 Ca
    {44.956, 2.985, 225.0},       // 21 Sc
    {47.867, 4.506, 231.0},       // 22 Ti
    {50.942, 6.0, 249.0},         // 23 V
    {51.996, 7.19, 265.0},        // 24 Cr
    {54.938, 7.3, 275.0},         // 25 Mn
    {55.845, 7.874, 286.0},       // 26 Fe
    {58.933, 8.86, 306.0},        // 27 Co
    {58.693, 8.90, 321.0},        // 28 Ni
    {63.546, 8.96, 332.0},        // 29 Cu
    {65.38, 7.134, 330.0},        // 30 Zn
    {69.723, 5.91, 334.0},        // 31 Ga
    {72.630, 5.323, 335.0},       // 32 Ge
    {74.922, 5.727, 353.0},       // 33 As
    {78.971, 4.81, 351.0},        // 34 Se
    {79.904, 3.1028, 317.0},      // 35 Br
    {83.798, 3.749e-3, 348.0},    // 36 Kr
    {85.468, 1.532, 364.0},       // 37 Rb
    {87.62, 2.64, 366.0},         // 38 Sr
    {88.906, 4.472, 375.0},       // 39 Y
    {91.224, 6.52, 389.0},        // 40 Zr
    {92.906, 8.57, 417.0},        // 41 Nb
    {95.95, 10.28, 423.0},        // 42 Mo
    {98.0, 11.0, 428.0},          // 43 Tc
    {101.07, 12.45, 441.0},       // 44 Ru
    {102.91, 12.41, 468.0},       // 45 Rh
    {106.42, 12.023, 476.0},      // 46 Pd
    {107.87, 10.49, 488.0},       // 47 Ag
    {112.41, 8.65, 441.0},        // 48 Cd
    {114.82, 7.31, 481.0},        // 49 In
    {118.71, 7.287, 478.0},       // 50 Sn
    {121.76, 6.68, 472.0},        // 51 Sb
    {127.60, 6.232, 485.0},       // 52 Te
    {126.90, 4.933, 455.0},       // 53 I
    {131.29, 5.894e-3, 440.0},    // 54 Xe
    {132.91, 1.93, 488.0},        // 55 Cs
    {137.33, 3.62, 491.0},        // 56 Ba
    {138.91, 6.145, 472.0},       // 57 La
    {140.12, 6.77, 501.0},        // 58 Ce
    {140.91, 6.77, 513.0},        // 59 Pr
    {144.24, 7.01, 546.0},        // 60 Nd
    {145.0, 7.26, 560.0},         // 61 Pm
    {150.36, 7.52, 566.0},        // 62 Sm
    {151.96, 5.24, 580.0},        // 63 Eu
    {157.25, 7.90, 586.0},        // 64 Gd
    {158.93, 8.23, 614.0},        // 65 Tb
    {162.50, 8.55, 603.0},        // 66 Dy
    {164.93, 8.80, 641.0},        // 67 Ho
    {167.26, 9.07, 661.0},        // 68 Er
    {168.93, 9.32, 683.0},        // 69 Tm
    {173.05, 6.90, 684.0},        // 70 Yb
    {174.97, 9.84, 694.0},        // 71 Lu
    {178.49, 13.3, 675.0},        // 72 Hf
    {180.95, 16.4, 729.0},        // 73 Ta
    {183.84, 19.3, 735.0},        // 74 W
    {186.21, 20.8, 749.0},        // 75 Re
    {190.23, 22.59, 746.0},       // 76 Os
    {192.22, 22.56, 757.0},       // 77 Ir
    {195.08, 21.45, 792.0},       // 78 Pt
    {196.97, 19.3, 789.0},        // 79 Au
    {200.59, 13.534, 800.0},      // 80 Hg
    {204.38, 11.8, 810.0},        // 81 Tl
    {207.2, 11.3, 787.0},         // 82 Pb
    {208.98, 9.79, 819.0},        // 83 Bi
    {209.0, 9.20, 830.0},         // 84 Po
    {210.0, 0.0, 756.95},         // 85 At
    {222.0, 9.73e-3, 736.54},     // 86 Rn
    {223.0, 0.0, 827.0},          // 87 Fr
    {226.0, 5.0, 826.0},          // 88 Ra
    {227.0, 10.0, 841.0},         // 89 Ac
    {232.04, 11.7, 847.0},        // 90 Th
    {231.04, 15.4, 878.0},        // 91 Pa
    {238.03, 19.1, 842.0},        // 92 U
};

const Element* find(int Z) { return Z >= 1 && Z <= ELEMENT_COUNT ? &ELEMENTS[Z] : nullptr; }

}  // namespace

double element_mass(int Z) { return find(Z) ? find(Z)->mass : 0.0; }
double element_density(int Z) { return find(Z) ? find(Z)->density : 0.0; }
double element_mean_ionisation(int Z) { return find(Z) ? find(Z)->ionisation : 0.0; }

const char* element_symbol(int Z) {
  static const char* const symbols[ELEMENT_COUNT] = {
      "H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P",
      "S", "Cl", "Ar", "K", "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
      "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
      "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
      "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W", "Re",
      "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
      "Pa", "U",
  };
  return Z >= 1 && Z <= ELEMENT_COUNT ? symbols[Z - 1] : "";
}

}  // namespace orba

#pragma once
// Fixed capacities of the run's tables. Exceeding one stops the run with a
// message that names the limit.

namespace orba {

inline constexpr int LINE_LEN = 500;      // width of an input line image
inline constexpr int MAXCOMP = 21;        // target components
inline constexpr int MAXSPEC = 22;        // moving species: the ion and one per component
inline constexpr int MAXE = 50001;        // initial-energy entries
inline constexpr int NMAX = 10002;        // points of the logarithmic energy grid
inline constexpr int NATOM_MAX = 50003;   // waiting recoils in the store
inline constexpr int NSRIM_MAX = 1501;    // entries of a SRIM stopping table
inline constexpr int NXS_MAX = 1701;      // entries of a cross-section table

}  // namespace orba

#pragma once
// Shell correction C of the Bethe stopping number for a proton of energy
// e_prot in an element Z2: the sum of the corrections of the K, L, M, N, O
// and P shells, each from the method its selector names.
//
//   K  1: Walske's total-shell method: hydrogenic K electrons (Walske 1952);
//         his own table covers eta_K = 1.5..10 only, so the stopping numbers
//         are those of Khandelwal 1968, which extend his calculation to
//         eta_K = 0.005..10 and theta_K = 0.64..0.95
//   L  1: Bichsel's subshell method, an L_I (2s) and an L_II (2p) member.
//         Bichsel's L-subshell tables (report USC-136-120, 1967) are not
//         available in the open literature; the members use the published
//         L_I and L_II stopping numbers of Khandelwal 1968 (Tables 4, 5)
//   M  1: Bichsel's subshell method: the 3s, 3p and 3d members of Bichsel,
//         Phys. Rev. A 28 (1983) 1147
//   N, O, P  1: the scaled subshell method: the M-subshell members taken at a
//         scaled reduced energy and weighted, by the published scaling rule
//         and fitted parameters of Bichsel, Phys. Rev. A 46 (1992) 5761
//
// Only these members are carried; the other methods that a selector can
// name (Janni's, Khandelwal's, Walske's 1956 and Bichsel's total-shell L
// method) are not, and a selector other than 1 stops the run.
//
// The stopping number is L = ln(2mc^2 b^2 g^2 / I) - b^2 - C/Z - delta/2; a
// member returns the C of its shell or subshell for all its electrons.
#include <array>
#include <string>
#include <string_view>

#include "common/text_file.h"

namespace orba {

// The channel on which the shell-correction family reports table errors and
// writes the method texts. It keeps everything written; with a file name it
// also writes to that file, which it creates on the first message.
class DiagnosticsChannel {
 public:
  DiagnosticsChannel() = default;
  // The file `file_name`, found at `path` (in the run folder).
  DiagnosticsChannel(std::string file_name, std::string path)
      : file_name_(std::move(file_name)), path_(std::move(path)) {}
  DiagnosticsChannel(const DiagnosticsChannel&) = delete;
  DiagnosticsChannel& operator=(const DiagnosticsChannel&) = delete;

  void write(std::string_view records);   // whole records, line feeds included
  void close() { file_.close(); }         // the file, if written, with its check
  const std::string& text() const { return text_; }

 private:
  std::string file_name_;
  std::string path_;
  std::string text_;
  OutputTextFile file_;
};

// Table lookup: search the interval, or take the one of the previous lookup
// made with the same cursor ("old").
enum class Lookup { search, old };
struct Interval {
  int i = 1;   // lower point of the interval, 1-based
};
struct Interval2 {
  int i = 1, j = 1;
};

// Linear interpolation, and extrapolation from the end intervals, in the
// table X(1..n), Y(1..n) (X[0] is X(1)); X ascending or descending, the
// interval found by bisection. Errors (n < 2, X(i) = X(i+1) at the interval
// found) are written to diag and give 0.
double alin(double x, int n, const double* X, const double* Y, Lookup lookup, Interval& at,
            DiagnosticsChannel& diag);

// Bilinear interpolation in V(1..nx, 1..ny) over X (ascending) and Y
// (ascending), V(i, j) = V[(j-1)*nx + (i-1)]. Each interval is found by a
// forward search from the second point and clamped to the end intervals, so
// values outside extrapolate. Errors are written to diag and give 0.
double alin3d(double x, double y, int nx, int ny, const double* X, const double* Y, const double* V,
              Lookup lookup, Interval2& at, DiagnosticsChannel& diag);

// Reduced energy of a shell, eta = (m v^2/2)/(R (Z2 - s)^2) with (beta gamma)^2
// for beta^2 and R = 13.59811 eV; s is the screening constant of the shell.
// eta <= 0 stops the run.
double eta(double beta2, double Z2, double s);

// ---- Members of selector 1 (their tables: shell_tables.h) ----

// Both K electrons. theta_K is held to 0.64..0.95; eta_K below 0.005 gives 0;
// above 10 Walske's asymptotic form U/eta + V/eta^2 - 45/eta^3.
double shell_K_walske(double theta_K, double eta_K, DiagnosticsChannel& diag);

// The two L_I (2s) electrons and the six L_II,III (2p) electrons of a full L
// shell. theta_L is held to 0.24..0.66; eta_L below 0.005 gives 0. The whole
// shell's logarithmic terms S_L ln eta + T_L are shared between the members
// in the proportion of their stopping numbers at eta_L = 5, the last row
// used; above it C_L = U_L/eta + V_L/eta^2 with V_L continuous at eta_L = 5,
// shared in the same proportion.
double shell_LI_bichsel(double theta_L, double eta_L, DiagnosticsChannel& diag);
double shell_LII_bichsel(double theta_L, double eta_L, DiagnosticsChannel& diag);

// A full 3s, 3p or 3d subshell at W = theta/9 (held to the table's range) and
// its own eta. eta below 0.01 gives 0; above the table C = U(W)/eta + V/eta^2.
enum class MSubshell { s3, p3, d3 };
double shell_M_bichsel(MSubshell l, double W, double eta_l, DiagnosticsChannel& diag);

// ---- The element's parameters ----

// Ground-state electrons per subshell (NIST ground configurations).
enum Orbital { o1s, o2s, o2p, o3s, o3p, o3d, o4s, o4p, o4d, o4f, o5s, o5p, o5d, o5f, o6s, o6p, o6d, o7s, ORBITALS };
std::array<int, ORBITALS> ground_configuration(int Z);

// What the members need of an element Z = 1..92.
struct ShellElement {
  int Z = 0;
  std::array<int, ORBITALS> n{};   // electrons per subshell
  double s_K = 0.0, theta_K = 0.0;  // screening constant and theta of the K shell
  double s_L = 0.0, theta_L = 0.0;
  double d_3s = 0.0, d_3p = 0.0, d_3d = 0.0;   // Z - d = 3 zeta of the M subshells
  std::array<double, 5> W_M{};      // W = J/eps of the levels M_I..M_V
  // Outer groups, C = V * C_mu(W_mu, H * eta_mu): N_I-III and the outermost
  // group on the 3d member at M_V, N_IV,V on the 3p member at M_III.
  double H1 = 0.0, V1 = 0.0, H2 = 0.0, V2 = 0.0, H3 = 0.0, V3 = 0.0;
  // Shares of the outermost group (4f and all shells beyond N_V) in N, O, P.
  double share3_N = 0.0, share3_O = 0.0, share3_P = 0.0;
};
ShellElement shell_element(int Z);

// ---- The total ----

struct ShellTerms {
  double K = 0.0, L = 0.0, M = 0.0, N = 0.0, O = 0.0, P = 0.0;
};
// The selector-1 correction of each shell of element Z2 at e_prot (MeV).
ShellTerms shell_terms(int Z2, double e_prot, DiagnosticsChannel& diag);

// Method selectors of the K, L, M, N, O and P shells.
using ShellSelectors = std::array<int, 6>;
inline constexpr ShellSelectors SHELL_SELECT_DEFAULT = {1, 1, 1, 1, 1, 1};

// Total shell correction C of element Z2 (1..92) for a proton of energy
// e_prot (MeV). A selector other than 1 stops the run with the selector
// message of its shell ("shellj - select type of k-shell correction", ...).
// With print set, the method texts are written to diag.
double shellj(int Z2, double e_prot, const ShellSelectors& select, int print, DiagnosticsChannel& diag);

}  // namespace orba

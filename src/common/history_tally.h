#pragma once
// The tallies beside the classic ones: Frenkel pairs per struck component
// and per moving species, the stopping points of the ion, fine profiles
// along the entry direction, the partition of the energy and the spectrum of
// the ion's recoils. They only observe: MODEL adds to a HistoryTally of the
// history (a record of values and points, its buffers reused from history to
// history), and the history loop adds each finished history to the
// TallySums of the energy, in history order, so that sums and squares are
// exact per-history values in both modes and for any number of threads.
#include <array>
#include <cstddef>
#include <vector>

#include "common/capacities.h"
#include "common/vec3.h"

namespace orba {

struct MATERIAL;

// How the fine profiles are binned (the command line's --bins, --bin-nm and
// --depth-nm). Without a depth the bins cover every point reached: `bins`
// equal bins, or bins of width bin_nm; with a depth they cover 0..depth_nm
// and the points outside are counted apart.
struct FineBinning {
  int bins = 100;
  double bin_nm = 0.0;     // > 0: the width of a bin, nm (instead of a count)
  double depth_nm = 0.0;   // > 0: the end of the binned range, nm
};
inline constexpr int k_max_fine_bins = 1000000;

// Whether the new tallies run, and how their profiles are binned.
struct TallyOptions {
  bool on = true;
  FineBinning fine;
};

// The three profiles along the entry direction.
enum class ProfileKind : int { vacancies = 0, interstitials = 1, implanted = 2 };
inline constexpr int k_profile_kinds = 3;

// A point of a profile: its coordinate along the entry direction from the
// start point (cm), its profile and its count.
struct ProfilePoint {
  double u = 0.0;
  int kind = 0;
  long long n = 0;
};

// What one history adds to the new tallies.
struct HistoryTally {
  Vec3 r0;                 // start point of the ion, cm
  Vec3 dir{0.0, 0.0, 1.0}; // its entry direction, a unit vector

  double electronic = 0.0;     // energy lost to electrons by every moving atom, MeV
  double lost = 0.0;           // by every branch from its start to its end, MeV
  double subthreshold = 0.0;   // lost in nuclear collisions below Ed along the steps (made by finish), MeV
  double residual = 0.0;       // left to atoms when they stop or are handed over, MeV
  double to_displaced = 0.0;   // given to displaced atoms, MeV

  bool ion_stopped = false;
  Vec3 ion_stop;               // where the ion stopped, cm

  // Displacing collisions by struck component (made by finish), and by
  // moving species and struck component (by[s][k]); the Frenkel pairs of the
  // corrected count per component (in the joint modes counted, else fp).
  std::array<long long, MAXCOMP + 1> fp{};
  std::array<double, MAXCOMP + 1> fp_corrected{};
  std::array<std::array<long long, MAXCOMP + 1>, MAXSPEC + 1> by{};
  int ncomp = MAXCOMP;   // the components in use: clear zeroes no more

  // The ion's own displacing collisions: transfer T (MeV), the damage energy
  // of the recoil (keV) and the struck component.
  struct Pka {
    double T = 0.0, tdam = 0.0;
    int k = 0;
  };
  std::vector<Pka> pkas;
  std::vector<ProfilePoint> points;

  HistoryTally();
  // For the next history: the values zeroed, the buffers kept.
  void clear();
  // At the end of the history: fp from by, outside the joint modes
  // fp_corrected from fp, and the loss below Ed.
  void finish(bool joint);

  double along(const Vec3& r) const {
    return (r.x - r0.x) * dir.x + (r.y - r0.y) * dir.y + (r.z - r0.z) * dir.z;
  }
  void point(const Vec3& r, ProfileKind kind, long long n) {
    points.push_back({along(r), static_cast<int>(kind), n});
  }
};

// The sums of the three fine profiles of an energy, on bins that are known
// only when the energy ends. Each history's points are added to every
// binning that may still be the one reported, so that each bin's sum and
// square are those of the per-history counts:
//  - `bins` equal bins over the points reached: a ladder of lattices of
//    widths 2^k cm anchored at 0 (up to 64 rungs from a width far below the
//    ion's path over the count); a rung is dropped once the points reached
//    span more than `bins` of its cells, and the energy reports the finest
//    rung left: `bins` bins from the first cell reached, covering every
//    point. For N = bins >= 2 the rung of width w >= span/(N - 1) is never
//    dropped, so the bins span at most 2N/(N - 1) times the points' span;
//    one bin is exactly the points' span, from the first to the last.
//    With a bound R on the distance of any point from the start (see
//    cascade/reach.h) and N >= 3, the rung of width w >= 2R/(N - 2) holds
//    every point in N cells, so no coarser rung is ever reported: the ladder
//    ends there;
//  - bins of width bin_nm: one lattice anchored at 0, from the first to the
//    last cell reached (at most k_max_fine_bins, else a fatal stop);
//  - a depth: one lattice over 0..depth_nm, the points below 0 and beyond
//    the last edge counted apart.
// Memory: per rung up to `bins` cells of six doubles, grown as the points
// spread and then reused by the later energies; nothing per history.
class FineProfiles {
 public:
  // For an energy: `path_cm` sets the finest rung of the ladder, `reach_cm`
  // (a bound on |u| of every point, or infinity) the coarsest.
  void start(const FineBinning& b, double path_cm, double reach_cm);
  // One history's points.
  void add(const std::vector<ProfilePoint>& points);
  // The sums of other histories, kept by a copy of these profiles made
  // after start() and zeroed, by zero() or, within the energy, zero_sums()
  // (every sum is one of whole counts or their squares, so the order of the
  // additions changes no bit).
  void add(const FineProfiles& other);
  // No history: the binning as start() left it.
  void zero();
  // No history, but on the ladder what earlier histories of the same energy
  // taught it kept: the rungs they dropped stay dropped, and the cells they
  // reached stay in each rung's window (with zero sums). Those histories'
  // points are among the energy's, so each such rung is dropped from the
  // energy's sums whatever else is added to them, and each window stays
  // within the cells the energy's points reach: sums added up from here
  // give the energy the same rungs, cells and sums as sums from zero(), and
  // a block of histories does not find again, rung by rung, what the blocks
  // before it found. Outside the ladder, zero().
  void zero_sums();

  struct Binned {
    std::vector<double> edges;   // cm, bins + 1 of them
    std::array<std::vector<double>, k_profile_kinds> sum, sq;   // per bin, summed over histories
    std::array<double, k_profile_kinds> below{}, below_sq{}, beyond{}, beyond_sq{};   // with a depth
  };
  Binned binned() const;

 private:
  // The checkpoint of a run packs and unpacks the sums (driver/sums_state.cpp).
  friend struct SumsPacking;
  // A cell's sums over the histories, per profile: of the counts, and of
  // their squares.
  struct Bin {
    std::array<double, k_profile_kinds> sum{}, sq{};
  };
  struct Lattice {
    double width = 0.0;     // cm
    double inverse = 0.0;   // the ladder: 1 / width, a power of 2
    long long base = 0;     // the cell of bins[0]
    bool alive = true;
    std::vector<Bin> bins;  // the cells base .. base + bins.size() - 1
  };
  // One history's counts in one cell of a lattice.
  struct Cell {
    long long cell = 0;
    std::array<long long, k_profile_kinds> n{};
  };
  enum class Mode { one, ladder, width, depth };
  // The history's cells (sorted by cell, each once) into l, whose window may
  // grow to `cap` cells; false when it would grow beyond (the ladder drops
  // such a rung).
  bool add_cells(Lattice& l, long long cap);
  // cells_ from the cells of the points (in point_cells_), sorted, each
  // reached once; lo and hi the least and the greatest of them.
  void gather(const std::vector<ProfilePoint>& points);
  void gather(const std::vector<ProfilePoint>& points, long long lo, long long hi);
  long long cell_of(double u, const Lattice& l) const;
  // Rung i of the ladder as it stands: above top_, made from rung top_.
  const Lattice& rung(std::size_t i, Lattice& made) const;
  // The cells of `from` added into `to`, whose window may grow to `cap`
  // cells; false when it would grow beyond.
  static bool add_lattice(Lattice& to, const Lattice& from, long long cap);
  // The rung l is dropped: it spreads over more than `bins` cells.
  static void drop(Lattice& l);
  [[noreturn]] void cannot_cover() const;

  Mode mode_ = Mode::ladder;
  int bins_ = 100;
  std::vector<Lattice> lattices_;
  std::array<double, k_profile_kinds> below_{}, below_sq_{}, beyond_{}, beyond_sq_{};
  std::size_t top_ = 0;          // the ladder: the rungs above this one are not kept (see add)
  std::size_t first_ = 0;        // the ladder: no rung below this one is alive
  double lo_ = 0.0, hi_ = 0.0;   // one bin: the points' span so far
  bool reached_ = false;
  // Scratch of one history, reused: the cell of each point, and the
  // history's cells.
  std::vector<long long> point_cells_;
  std::vector<ProfilePoint> inside_;   // with a depth: the points inside it
  std::vector<Cell> cells_;
};

// The sums of the new tallies over the histories of an energy.
struct TallySums {
  bool on = false;
  bool depth = false;   // the profiles cover 0..depth_nm
  int NCOMP = 0;
  double E0 = 0.0;
  // Per history: the value and its square.
  std::array<double, MAXCOMP + 1> fp{}, fp_sq{}, fpc{}, fpc_sq{};
  std::array<std::array<double, MAXCOMP + 1>, MAXSPEC + 1> by{};
  double electronic = 0.0, electronic_sq = 0.0;
  double damage = 0.0, damage_sq = 0.0;      // E0 minus the electronic losses
  double displaced = 0.0, displaced_sq = 0.0;
  double atomic = 0.0;                       // subthreshold + residual: the damage energy once more
  double worst_balance = 0.0;                // largest |E0 - electronic - atomic| of a history, MeV
  // The ion's stopping points: u along the entry direction, rho across it.
  double stops = 0.0, behind = 0.0;
  double u1 = 0.0, u2 = 0.0, u3 = 0.0, u4 = 0.0, rho1 = 0.0, rho2 = 0.0, rho4 = 0.0;
  // The ion's recoils: bin edges (MeV), counts by component and bin, and
  // their damage energy by bin (keV).
  std::vector<double> edges;
  std::vector<std::vector<double>> spectrum;   // [k][bin], k = 1..NCOMP
  std::vector<double> spectrum_tdam;
  FineProfiles profiles;

  // For an energy: the bins and zero sums. `path_cm` and `reach_cm` as for
  // FineProfiles::start.
  void start(const TallyOptions& o, double T0, const MATERIAL& mat, double path_cm, double reach_cm);
  // A finished history.
  void add(const HistoryTally& h);
  // The sums of other histories, kept by a copy of these made after
  // start() and zeroed (by zero() or, within the energy, zero_sums()).
  void add(const TallySums& other);
  // No history, the bins kept.
  void zero();
  // The same, with the fine profiles' FineProfiles::zero_sums: for the sums
  // of a block of histories once more, within one energy.
  void zero_sums();
  int spectrum_bin(double T) const;

 private:
  // Every sum but the fine profiles' to zero.
  void zero_values();
};

}  // namespace orba

#pragma once
// Tables of the nuclear elastic cross-section, one text file per pair of a
// moving species (1 = the projectile, 1 + j = an atom of component j) and a
// target component c. Each row holds, at one energy E of a fixed grid, the
// integrals over the cross-section that the cascade and the reports use:
//
//   1  E                                                      MeV
//   2  n0 pi a^2 K Int[x_d, eps] f(x) nu(T)/T dx              1/cm
//   3  n0 pi a^2 K Int[0, eps]   f(x) dx   (nuclear stopping) MeV/cm
//   4  n0 pi a^2 K Int[0, min(x_d, eps)] f(x) dx              MeV/cm
//   5  n0 pi a^2 K Int[x_d, eps] f(x) dx                      MeV/cm
//   6  1e24 pi a^2 K Int[x_d, eps] f(x)/T dx                  barn
//
// with x = t^(1/2) the reduced variable of f, eps = E/E_L, T = K x^2 the
// energy transfer (K = gamma E_L/eps, so that x = eps is Tmax = gamma E) and
// x_d the value of x at which T equals the displacement energy Ed of c.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/physics_constants.h"
#include "common/records.h"
#include "common/table_names.h"
#include "common/sp.h"
#include "damage/damage_functions.h"
#include "common/pass_workers.h"

namespace orba {

class CancelToken;
class Console;
class OutputTextFile;
class Workspace;

// Capacities of the mantissa table and of the energy grid.
inline constexpr int TBAS_MAX = 591;
inline constexpr int TARRAY_MAX = 1499;

// The energy grid of the files, MeV: the mantissas 1.0, 1.1, ..., 9.9 (formed
// by repeated addition of 0.1) times the decade factors 1e-6 .. 1e4 (formed by
// repeated multiplication by 10 from 1e-7): 990 energies, TARRAY(1..990) as
// elements 0..989.
std::vector<double> TGRID();

// The constants of one pair, fixed before the energy loop.
struct PairConstants {
  double Zm = 0.0, Am = 0.0;   // moving atom
  double Zt = 0.0, At = 0.0;   // target atom
  double Ed = 0.0;             // displacement energy of the target component, MeV
  double n0 = 0.0;             // atomic density of the target, 1/cm3
  double a = 0.0;              // screening length, cm
  double EL = 0.0;             // Lindhard energy unit, MeV
  double gamma = 0.0;          // largest share of E passed on: 4 Am At/(Am + At)^2
  double pia2 = 0.0;           // pi a^2, cm2
  TdamCoef coef;               // damage-energy coefficients of the target atom in the effective medium
};

// Constants of mover (Zm, Am) on component c of the target, with the
// screening length of the form IDSDT selects.
PairConstants pair_constants(const RUNOPT& opt, const MATERIAL& mat, double Zm, double Am, int c);

// Number of displacements nu(T) made by a recoil of energy T (MeV): the NRT
// number 0.8 Tdam(T*)/(2 Ed) with T* = max(1000 T, 2000 Ed) in keV.
inline double displacement_number(const PairConstants& pc, double T) {
  const double Ed2 = 2.0 * 1000.0 * pc.Ed;
  const double h = sp(0.8F) / Ed2;
  const double Ts = std::max(1000.0 * T, Ed2);
  // (h Ts) / denominator, the terms in this order: see damage/damage_energy.h.
  return h * Ts / tdam_denominator_34_16_lin(pc.coef, Ts);
}

// Composite 8-point Gauss-Legendre quadrature on D = 1, 2, 4, ... equal
// sub-intervals. Passes stop when the estimate moves by less than 0.01 (an
// absolute bound; the estimate before the first pass counts as 0) or after
// the 16th pass (D = 32768). The weights are those of the table as printed;
// they sum to 0.999999.
inline constexpr std::array<double, 8> k_gl_nodes = {0.01985507, 0.10166676, 0.23723379, 0.40828268,
                                                     0.59171732, 0.76276621, 0.89833324, 0.98014493};
inline constexpr std::array<double, 8> k_gl_weights = {0.05061427, 0.11119052, 0.15685332, 0.18134139,
                                                       0.18134139, 0.15685332, 0.11119052, 0.05061427};
inline constexpr int k_gl_max_passes = 16;
inline constexpr double k_gl_tolerance = 0.01;

struct Quadrature {
  double value = 0.0;   // the last estimate
  int passes = 0;       // passes made; the last one had 2^(passes-1) sub-intervals
};

// Several integrals over the same interval whose integrands share their
// work: g(x, open) returns the N values at x, and may leave out (as 0) those
// of the integrals already settled, whose open[i] is false. Each integral
// stops by its own test and gives exactly what gauss_legendre gives for it
// alone: the nodes are the same doubles, and each sum takes its terms in the
// same order.
//
// With `workers`, the nodes of the long passes are evaluated on their
// threads, each sub-interval's values into its own slots, and then summed
// in the order of the single thread; g must then be safe to call from
// several threads at once. The result is the same doubles either way.
template <std::size_t N>
using OpenIntegrals = std::array<bool, N>;

// Passes of at least this many sub-intervals go to the workers, in pieces of
// k_gl_piece sub-intervals (8 nodes each) or more: about eight pieces a
// thread, of at most 32 sub-intervals.
inline constexpr int k_gl_parallel_from = 64;
inline constexpr int k_gl_piece = 4;
inline int gl_piece_size(int D, unsigned threads) {
  int size = k_gl_piece;
  while (size < 32 && 2 * size * 8 * static_cast<int>(threads) <= D) size *= 2;
  return size;
}

template <std::size_t N, class G>
std::array<Quadrature, N> gauss_legendre_n(const G& g, double lower, double upper, PassWorkers* workers = nullptr) {
  std::array<Quadrature, N> q;
  std::array<double, N> previous{};
  OpenIntegrals<N> open;
  open.fill(true);
  std::size_t left_open = N;
  // The node values of a pass on the workers: room for the longest pass,
  // taken at the first such pass and left uninitialised (every slot of a
  // pass is written before it is read; pages never written are never made).
  std::unique_ptr<std::array<double, N>[]> values;
  int D = 1;
  for (int pass = 1; pass <= k_gl_max_passes && left_open > 0; ++pass, D *= 2) {
    const double width = (upper - lower) / D;
    std::array<double, N> sum{};
    if (workers != nullptr && workers->threads() > 1 && D >= k_gl_parallel_from) {
      if (!values) values.reset(new std::array<double, N>[std::size_t{8} << (k_gl_max_passes - 1)]);
      const int size = gl_piece_size(D, workers->threads());
      workers->for_each(static_cast<std::size_t>(D / size), [&](std::size_t piece) {
        const int j0 = static_cast<int>(piece) * size;
        for (int j = j0; j < j0 + size; ++j) {
          const double left = lower + j * width;
          for (int n = 0; n < 8; ++n) values[static_cast<std::size_t>(8 * j + n)] = g(left + k_gl_nodes[n] * width, open);
        }
      });
      for (int j = 0; j < D; ++j) {
        for (int n = 0; n < 8; ++n) {
          const std::array<double, N>& v = values[static_cast<std::size_t>(8 * j + n)];
          for (std::size_t i = 0; i < N; ++i) {
            if (open[i]) sum[i] += k_gl_weights[n] * v[i];
          }
        }
      }
    } else {
      for (int j = 0; j < D; ++j) {
        const double left = lower + j * width;
        for (int n = 0; n < 8; ++n) {
          const std::array<double, N> v = g(left + k_gl_nodes[n] * width, open);
          for (std::size_t i = 0; i < N; ++i) {
            if (open[i]) sum[i] += k_gl_weights[n] * v[i];
          }
        }
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!open[i]) continue;
      q[i].value = sum[i] * width;
      q[i].passes = pass;
      if (std::abs(q[i].value - previous[i]) < k_gl_tolerance) {
        open[i] = false;
        --left_open;
      }
      previous[i] = q[i].value;
    }
  }
  return q;
}

template <class G>
Quadrature gauss_legendre(const G& g, double lower, double upper, PassWorkers* workers = nullptr) {
  const auto one = [&g](double x, const OpenIntegrals<1>&) { return std::array<double, 1>{g(x)}; };
  return gauss_legendre_n<1>(one, lower, upper, workers)[0];
}

// One row of a pair's table at energy E (MeV): E and the columns 2 to 6.
using CrossSectionRow = std::array<double, 6>;
// With `workers`, the long passes of its integrals run on their threads; the
// row is the same doubles.
CrossSectionRow cross_section_row(const RUNOPT& opt, const PairConstants& pc, double E,
                                  PassWorkers* workers = nullptr);

// The reduced variables of a row: eps = E/E_L and x_d.
struct ReducedEnergy {
  double eps = 0.0, K = 0.0, xd = 0.0;
};
ReducedEnergy reduced_energy(const PairConstants& pc, double E);

// The eight header records of a pair's file and one data record (6G12.5),
// each with its line feed.
std::string cross_section_header(const RUNOPT& opt, const PairConstants& pc, double Zeff, double Aeff);
std::string cross_section_record(const CrossSectionRow& row);

// Builds or reuses the file of every pair (mover i = 1..NCOMP+1, component
// c = 1..NCOMP) and fills scat.SLFILE (their names) and scat.SLPATH (where
// they are), sized
// (NCOMP+1) x NCOMP.
//  - Pairs whose integer charges and masses agree share a name and so a file
//    (the ion and the recoil of one element): the first settles it, the
//    later ones take it as it stands.
//  - An existing file is reused when it reaches Tlim, its first line names
//    this pair in this effective medium, and its rows at the first energy, at
//    the first energy above Ed and at the last energy are, as printed, the
//    rows this run computes; and, when it has a checksum file beside it (as
//    every file this program writes has: name + ".sum", see checksum.h),
//    when its bytes match that checksum. Otherwise it is written anew.
//    Either way inform.txt gets one line (" File ... exists already! Check:
//    OK", or the reason for writing it anew).
//  - A file is written under name + ".part" and renamed to its name when it
//    is complete and closed without error, then its checksum file is written
//    the same way; a failed write is a fatal stop and leaves no file under
//    the table's name that was not there before.
//  - The rows of all files to write are computed by `threads` threads (0: one
//    per core the process may use) and written, and shown on the screen, in
//    order, so nothing written depends on the number of threads. The rows
//    that the check of existing files compares, of all the pairs, are
//    computed one after another, each with the long passes of its integrals
//    on the same threads. Both modes use them: a row is a pure function of
//    the pair and the energy, summed in one order whatever the threads, and
//    draws no random number, so the classic run is unchanged by them.
//  - The files are found in the run folder of `ws`, or in its table cache
//    (the folder of each file's parameters, cross_section_key), whose
//    folders are locked against other runs while their files are checked
//    and written.
//  - A cancel leaves by Cancelled between two rows; a file being written is
//    removed, its older version stays.
void VORTA(const RUNOPT& opt, const MATERIAL& mat, SCATTAB& scat, const Workspace& ws, OutputTextFile& inform,
           Console& console, unsigned threads = 0, const CancelToken* cancel = nullptr);

// Every parameter that decides the content of a pair's file, one line each:
// the key of its folder in a table cache.
std::string cross_section_key(const RUNOPT& opt, const PairConstants& pc, double Zeff, double Aeff);

}  // namespace orba

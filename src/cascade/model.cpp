#include "cascade/model.h"

#include <cmath>
#include <type_traits>

#include "cascade/collision.h"
#include "cascade/energy_bins.h"
#include "cascade/recoil_store.h"
#include "common/fortran_format.h"
#include "common/physics_constants.h"
#include "common/sp.h"
#include "common/text_file.h"
#include "damage/damage_functions.h"
#include "stopping/energy_grid.h"

namespace orba {

bool BCA_OR_MD(double E, int KT, const RUNOPT& opt, const MATERIAL& mat, Rand& rand) {
  const double Tc = mat.Tcrit[KT];
  if (opt.PartMD == 0.0) return E <= Tc;
  const double Ecut = opt.alphaS * Tc;
  if (E <= Ecut) return true;
  return std::exp(-(E - Ecut) / Ecut) >= rand();
}

long long MD_HANDOVER(int s, double E, const RUNOPT& opt, const MATERIAL& mat) {
  if (!(E > 0.0)) return 0;
  const TdamCoef& c = mat.TDAM_COEF[s];
  const double t = 1000.0 * E;
  const double Tdam = damage_energy_lin_34_16(c, t);   // this order of the terms, see damage/damage_energy.h
  const double nu = nrt_of_tdam(Tdam, opt.Ed);
  double xi;
  if (opt.ARC_MODE) {
    xi = arc_efficiency(Tdam, opt.Ed, opt.Carc, opt.Barc);
  } else {
    const double eMD = std::min(opt.EMD_HIGH, std::max(opt.EMD_LOW, Tdam));
    xi = opt.MD_A * std::pow(eMD, opt.MD_B) + opt.MD_C * eMD;
  }
  return static_cast<long long>(nu * xi + 0.5);
}

int depth_bin(double z, const RESULTS& res) {
  if (z <= 0.0) return 1;
  // ZBIN(j) = (j - 1) DZ: start near the answer and settle on the first edge
  // that reaches z.
  const double guess = res.DZ > 0.0 ? z / res.DZ + 1.0 : 1.0;
  int j = 1;
  if (guess >= 1.0) j = guess >= NDEPTH ? NDEPTH : static_cast<int>(guess);
  while (j > 1 && res.ZBIN[j - 1] >= z) --j;
  while (j <= NDEPTH && !(res.ZBIN[j] >= z)) ++j;
  return j > NDEPTH ? 0 : j;
}

namespace {

double norm(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void write_displacement(HistoryContext& h, const MOVER& m, int k, double T) {
  static const FortranFormat fmt("(I4,I5,I9,I5,1X,1P,D12.3,2X,3D11.3,0P,I6,1P,D21.3)");
  thread_local std::string line;
  line.clear();
  fmt.append(line, {m.KT - 1, m.ID, k, h.LASTID, T, m.r.x, m.r.y, m.r.z, m.GEN + 1, m.E});
  h.log.record(line);
}

void write_stop(HistoryContext& h, const MOVER& m) {
  static const FortranFormat fmt("('s',I3,I5,T25,1P,D12.3,2X,3D11.3,I6,'  stops')");
  thread_local std::string line;
  line.clear();
  fmt.append(line, {m.KT - 1, m.ID, m.E, m.r.x, m.r.y, m.r.z, m.GEN});
  h.log.record(line);
}

// The end of a branch: the stop record, and the ion's path. The energy
// left stays in atomic motion; the ion is implanted, a displaced atom is an
// interstitial.
void stop_atom(HistoryContext& h, const MOVER& m) {
  if (h.opt.ieveprint != 0 && !h.opt.JOINT_MODE) write_stop(h, m);
  if (m.KT == 1) h.tally.PATHSUM += norm(m.r);
  if (HistoryTally* x = h.more) {
    x->residual += m.E;
    if (m.KT == 1) {
      x->ion_stopped = true;
      x->ion_stop = m.r;
      x->point(m.r, ProfileKind::implanted, 1);
    } else {
      x->point(m.r, ProfileKind::interstitials, 1);
    }
  }
}

// Frenkel pairs of a hand-over to the MD (or arc-dpa) estimate, made at r by
// an atom of species s: vacancies and interstitials at r, the corrected count
// of the atom's component (the ion's shared by the atom fractions).
void handed_over_pairs(HistoryContext& h, int s, const Vec3& r, long long n) {
  HistoryTally* x = h.more;
  if (x == nullptr || n == 0) return;
  x->point(r, ProfileKind::vacancies, n);
  x->point(r, ProfileKind::interstitials, n);
  if (s > 1) {
    x->fp_corrected[s - 1] += static_cast<double>(n);
  } else {
    for (int j = 1; j <= h.mat.NCOMP; ++j) x->fp_corrected[j] += static_cast<double>(n) * h.mat.c[j];
  }
}

// The joint-mode hand-over of the mover: when BCA_OR_MD sends it to the
// molecular-dynamics estimate, its Frenkel pairs are added to the bin of the
// step and its branch ends. Returns true when the mover was handed over.
// BCA_OR_MD (which may draw a random number) is called only in joint mode,
// exactly as the test written out at each call site did, so the random
// sequence is unchanged. Outside the joint modes it is compiled away.
template <bool Joint>
inline bool hand_over_mover(HistoryContext& h, const MOVER& m) {
  if constexpr (Joint) {
    if (!BCA_OR_MD(m.E, m.KT, h.opt, h.mat, h.rand)) return false;
    const long long n = MD_HANDOVER(m.KT, m.E, h.opt, h.mat);
    h.tally.NFP[m.IDE] += n;
    handed_over_pairs(h, m.KT, m.r, n);
    stop_atom(h, m);
    return true;
  } else {
    return false;
  }
}

// The struck component: the first k whose running sum of c_j XG6_j, over the
// total, reaches a drawn number. The running sums are those of step_points,
// term by term, so they are recomputed here, at the collision, rather than
// stored for every grid point.
int struck_component(HistoryContext& h, int KT, int je, double sum) {
  const MATERIAL& mat = h.mat;
  const double* xg6 = h.scat.XG6.at(KT, je);
  double SCUM[MAXCOMP + 1];
  double running = 0.0;
  for (int j = 1; j <= mat.NCOMP; ++j) {
    running += mat.c[j] * xg6[j];
    SCUM[j] = running;
  }
  const double r = h.rand();
  for (int j = 1; j <= mat.NCOMP; ++j) {
    if (SCUM[j] / sum >= r) return j;
  }
  std::vector<FmtArg> items = {" It is not corr play:"};
  for (int j = 1; j <= MAXCOMP; ++j) items.emplace_back(j <= mat.NCOMP ? SCUM[j] : 0.0);
  h.log.note(list_directed(items));
  return mat.NCOMP;
}

// The collision at the start of a step, with component k drawn when
// there are several. Returns true when the mover's branch ends (joint modes).
template <bool Joint>
bool collide_at_step_start(MOVER& m, HistoryContext& h, int je, const StepPoint& point) {
  const RUNOPT& opt = h.opt;
  const MATERIAL& mat = h.mat;
  TALLIES& tally = h.tally;
  const int k = mat.NCOMP > 1 ? struck_component(h, m.KT, je, point.sum) : 1;
  double TMEAN = 0.0;
  double lfp = 0.0;
  double tdam_last = 0.0;
  if (m.KT == 1) {
    const IonCollisionPoint& ion = h.steps.ion(k, je);
    TMEAN = ion.TMEAN;
    lfp = ion.lfp;
    tally.VLFP[m.IDE] += lfp;
    tally.TMEANSUM += TMEAN;
    tally.VTMEAN[m.IDE] += ion.nrt_TMEAN;
  } else {
    TMEAN = h.scat.XG5(m.KT, k, je) / point.n0_sum;
  }
  const double T = opt.keytpka < 0 ? TPKA_LIN(opt, mat, m.KT, k, m.E, TMEAN, h.rand, tally, h.log)
                                   : TPKA_LOG(opt, mat, m.KT, k, m.E, TMEAN, h.rand, tally, h.log);
  if (m.KT == 1) {
    tally.TPLAYSUM += T;
    tally.VTPLAY[m.IDE] += NRT_COMPONENT(mat, k + 1, k, T, tdam_last);
  }
  if (hand_over_mover<Joint>(h, m)) return true;
  double p2 = 0.0;
  Vec3 p2v;
  COLLIDE(mat, k, T, m, h.rand, p2, p2v);
  HistoryTally* x = h.more;
  if (x != nullptr) {
    // A displacement: the struck component by the mover (the history's end
    // sums them over the movers), the energy given.
    x->by[m.KT][k] += 1;
    x->to_displaced += T;
    if (m.KT == 1) x->pkas.push_back({T, tdam_last, k});
  }
  if (Joint && BCA_OR_MD(T, m.KT, opt, mat, h.rand)) {
    const long long n = MD_HANDOVER(k + 1, T, opt, mat);
    tally.NFP[m.IDE] += n;
    if (x != nullptr) x->residual += T;
    handed_over_pairs(h, k + 1, m.r, n);
  } else {
    ++h.LASTID;
    if (!Joint && opt.ieveprint != 0) write_displacement(h, m, k, T);
    push_recoil(h.store, RECSTORE::Entry{T, p2, p2v, m.r, static_cast<double>(h.LASTID), k, m.GEN + 1, m.IDE});
    tally.NFP[m.IDE] += 1;
    if (x != nullptr) {
      x->point(m.r, ProfileKind::vacancies, 1);
      if constexpr (Joint) x->fp_corrected[k] += 1.0;   // else the end of the history takes fp
    }
  }
  if (hand_over_mover<Joint>(h, m)) return true;
  // The mover goes on: near-entry count and depth profiles.
  if (norm(m.r) <= h.bins.DTHIN) tally.NDTHIN += 1.0;
  const int j = depth_bin(m.r.z, h.bins);
  if (j > 0) {
    tally.PRDC[j] += 1.0;
    if (m.KT == 1) tally.PRLFP[j] += lfp;
  }
  return false;
}

// The mover from its start to its stop, one step after another.
//
// Only the ion's ion-energy bin changes along its path: another species
// carries the bin of the branch it belongs to, checked once at its start by
// INDICATOR (as every step would find it again) and marked once.
//
// The grid index comes from the switch points of JE (grid_switch_points),
// the same index without a logarithm; what a step reads at its grid point
// comes from the run's step points.
// The losses of one branch to electrons (with the new tallies), summed over
// its steps in a local of the step loop, so that the sum stays in a register.
struct BranchLosses {
  double electronic = 0.0;   // MeV
};

template <bool Joint, bool More>
[[gnu::always_inline]] inline void follow_steps(MOVER& m, HistoryContext& h, BranchLosses& losses) {
  const RUNOPT& opt = h.opt;
  const MATERIAL& mat = h.mat;
  const RESULTS& bins = h.bins;
  TALLIES& tally = h.tally;
  const GridSwitchPoints& grid = grid_switch_points();
  const bool ion = m.KT == 1;
  const StepPoint* points = h.steps.of_species(m.KT);   // by grid point
  const double EDMIN = mat.EDMIN, par_st2 = opt.par_st2;

  grid.index(m.E);  // stops off the grid, before anything else
  if (!ion) {
    m.IDE = INDICATOR(m.KT, m.E, m.IDE, bins);
    tally.touch(m.IDE);
  }
  for (;;) {
    // 1. Bin and grid point of the step.
    if (ion) {
      m.IDE = ion_energy_bin(m.E, bins);
      tally.touch(m.IDE);
    }
    const int je = grid.index(m.E);

    // 2. Mean free path, continuous loss and the step: the shorter of
    // par_st1 lambda and par_st2 E/S.
    const StepPoint& point = points[je];
    if (point.sum <= 0.0) {
      stop_atom(h, m);
      return;
    }
    const double S = point.S;
    const double L2 = S > 0.0 ? par_st2 * m.E / S : sp(1e20F);
    const bool short_step = L2 < point.L1;
    const double L = short_step ? L2 : point.L1;
    const double chance = short_step ? L2 / point.lambda : point.L1_per_lambda;

    // 3. A collision at the start of the step.
    if (h.rand() <= chance) {
      if (collide_at_step_start<Joint>(m, h, je, point)) return;
    }

    // 4. Continuous loss along the step, with the joint-mode tests around it.
    if (hand_over_mover<Joint>(h, m)) return;
    const double E1 = m.E - S * L;
    if (E1 > 0.0) {
      if constexpr (More) losses.electronic += point.Se * L;
      const double P1 = std::sqrt(E1 / m.E) * m.P;
      const double f = P1 / m.P;
      m.p = {m.p.x * f, m.p.y * f, m.p.z * f};
      m.P = P1;
      m.E = E1;
    }
    if (hand_over_mover<Joint>(h, m)) return;
    if (m.E < EDMIN) {
      stop_atom(h, m);
      return;
    }

    // 5. The move.
    m.r.x += m.p.x / m.P * L;
    m.r.y += m.p.y / m.P * L;
    m.r.z += m.p.z / m.P * L;
  }
}

// A branch: its steps, and with the new tallies its losses: to electrons,
// and from its start to its end (the history's end takes away what its
// collisions gave, which leaves the continuous losses).
template <bool Joint, bool More>
void follow(MOVER& m, HistoryContext& h) {
  BranchLosses losses;
  [[maybe_unused]] const double start = m.E;
  follow_steps<Joint, More>(m, h, losses);
  if constexpr (More) {
    h.more->electronic += losses.electronic;
    h.more->lost += start - m.E;
  }
}

}  // namespace

StepPoints step_points(const RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop, const SCATTAB& scat) {
  const int species = mat.NCOMP + 1, points = scat.XG6.points();
  StepPoints table(species, mat.NCOMP, points);
  for (int KT = 1; KT <= species; ++KT) {
    const double* STG = stop.STG.row(KT);
    const double* SNG = stop.SNG.row(KT);
    for (int je = 1; je <= points; ++je) {
      const double* xg6 = scat.XG6.at(KT, je);
      const double* xg4 = scat.XG4.at(KT, je);
      double sum = 0.0, sub_threshold = 0.0;
      for (int j = 1; j <= mat.NCOMP; ++j) {
        sum += mat.c[j] * xg6[j];
        sub_threshold += mat.c[j] * xg4[j];
      }
      StepPoint& p = table.at(KT, je);
      p.sum = sum;
      p.n0_sum = mat.n0 * sum;
      p.lambda = 1.0 / p.n0_sum;
      p.L1 = opt.par_st1 * p.lambda;
      p.L1_per_lambda = p.L1 / p.lambda;
      p.Se = STG[je] - SNG[je];
      p.S = p.Se + sub_threshold;
      if (KT != 1) continue;
      for (int k = 1; k <= mat.NCOMP; ++k) {
        IonCollisionPoint& c = table.ion(k, je);
        c.TMEAN = scat.XG5(1, k, je) / p.n0_sum;
        c.lfp = scat.XG2(1, k, je) / p.n0_sum;
        double tdam_last = 0.0;
        c.nrt_TMEAN = NRT_COMPONENT(mat, k + 1, k, c.TMEAN, tdam_last);
      }
    }
  }
  return table;
}

void MODEL(MOVER& m, HistoryContext& h) {
  // The new tallies cost nothing along the steps when they are off.
  if (h.opt.JOINT_MODE) {
    if (h.more != nullptr) {
      follow<true, true>(m, h);
    } else {
      follow<true, false>(m, h);
    }
  } else if (h.more != nullptr) {
    follow<false, true>(m, h);
  } else {
    follow<false, false>(m, h);
  }
}

}  // namespace orba

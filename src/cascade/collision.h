#pragma once
// Kinematics of one nuclear collision: the energy transfer T to the struck
// atom, drawn by rejection from the universal scattering function between the
// displacement energy and the largest transfer, and the new momenta of the two
// atoms after it.
#include "common/history_log.h"
#include "common/rand.h"
#include "common/records.h"
#include "scattering/scattering_function.h"

namespace orba {


// f(x) of the run's scattering function.
inline double FTFUN(const RUNOPT& opt, double x) { return f_t12(opt, x); }

// Transfer (MeV) from moving species s at energy E (MeV) to an atom of
// component k, proposals uniform in log T (TPKA_LOG) or in T (TPKA_LIN).
// Accepted transfers are distributed as f(x)/T^(3/2) on [Ed(k), Tmax]. After
// Maxplay rejected proposals the fallback TFALL is returned and counted in
// NTCUT; NTPKA counts every call.
double TPKA_LOG(const RUNOPT& opt, const MATERIAL& mat, int s, int k, double E, double TFALL, Rand& rand,
                TALLIES& res, HistoryLog& log);
double TPKA_LIN(const RUNOPT& opt, const MATERIAL& mat, int s, int k, double E, double TFALL, Rand& rand,
                TALLIES& res, HistoryLog& log);

// Carries the vector (u, v, w) of the frame whose third axis is the direction
// (a, b, c) into the laboratory frame. A c of exactly 0 is replaced by 1e-10,
// in the caller's variable too.
Vec3 ROTATE(double a, double b, double& c, double u, double v, double w);

// The collision of mover m (species s) with an atom of component k that
// receives T (MeV): the mover's energy, momentum and direction afterwards (the
// azimuth is drawn), and the recoil's momentum p2 with its components.
void COLLIDE(const MATERIAL& mat, int k, double T, MOVER& m, Rand& rand, double& p2, Vec3& p2v);

}  // namespace orba

// Whole histories on real tables: iron ions in iron, tables built once for
// the test executable.
#include "cascade/model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <streambuf>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "cascade/collision.h"
#include "cascade/energy_bins.h"
#include "cascade/recoil_store.h"
#include "common/run.h"
#include "damage/damage_functions.h"
#include "engine/history_loop.h"
#include "driver/run_driver.h"
#include "input/read_inp.h"
#include "report/run_header.h"
#include "stopping/energy_grid.h"
#include "support/iron_carbon_target.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// A run set up to the start of the energy loop.
struct Prepared {
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in};
  std::unique_ptr<orba::Run> run = std::make_unique<orba::Run>(console);
};

// In the run folder `dir`.
std::unique_ptr<Prepared> prepare(const TempFolder& dir, const std::string& input) {
  auto p = std::make_unique<Prepared>();
  orba::Run& r = *p->run;
  dir.write("input", input);
  r.ws = dir.ws();
  START_UP("input", r);
  return p;
}

class History : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempFolder;
    // The iron table of the bundled example fits this target: it is reused,
    // not built again in the process of every test.
    std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0",
                               *dir_ / "2655_2655.0");
    iron_ = prepare(*dir_, "0 0.1 0.05 1\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.1 20\n").release();
  }
  static void TearDownTestSuite() {
    delete iron_;
    delete dir_;
  }
  static orba::Run& iron() { return *iron_->run; }

  // Histories of entry 1 from a fresh random source, the events records kept.
  static std::string run_fresh(orba::Run& r, int histories) {
    r.rand = Rand();
    r.en.NHIST[1] = histories;
    open_in_folder(r.files.events, "events");
    ENERGY_SETUP(r.en.T0[1], r.mat, r.stop, r.res, r.store);
    run_histories(1, r);
    r.files.events.close();
    return dir_->read("events");
  }

  // The file `name` of the test folder, named so in messages.
  static void open_in_folder(OutputTextFile& file, const std::string& name) {
    ASSERT_TRUE(file.open((*dir_ / name).string(), name)) << name << ": " << file.open_error();
  }

  static TempFolder* dir_;
  static Prepared* iron_;
};
TempFolder* History::dir_ = nullptr;
Prepared* History::iron_ = nullptr;

long long total_pairs(const RESULTS& res) {
  long long n = 0;
  for (int k = 1; k <= NBIN; ++k) n += res.NFP[k];
  return n;
}

TEST_F(History, SameInputSameTallies) {
  orba::Run& r = iron();
  const std::string events1 = run_fresh(r, 10);
  const auto first = std::make_unique<RESULTS>(r.res);
  const std::string events2 = run_fresh(r, 10);
  EXPECT_EQ(events1, events2);
  EXPECT_EQ(first->NFP, r.res.NFP);
  EXPECT_EQ(first->VLFP, r.res.VLFP);
  EXPECT_EQ(first->SQNFP, r.res.SQNFP);
  EXPECT_EQ(first->PATHSUM, r.res.PATHSUM);
  EXPECT_EQ(first->NTPKA, r.res.NTPKA);
  EXPECT_EQ(r.store.NATOM, 0);
}

TEST_F(History, FrenkelPairsOfTheRightSize) {
  orba::Run& r = iron();
  run_fresh(r, 20);
  // Direct counting in a BCA cascade lands near the NRT number of the ion.
  double last = 0.0;
  const double nrt = NRT_COMPONENT(r.mat, 1, 1, 0.1, last);
  const double per_ion = double(total_pairs(r.res)) / 20.0;
  EXPECT_GT(per_ion, 0.5 * nrt) << nrt;
  EXPECT_LT(per_ion, 2.0 * nrt) << nrt;
  // Every displacement is booked in a bin at or below the ion's start energy.
  for (int k = 202; k <= NBIN; ++k) EXPECT_EQ(r.res.NFP[k], 0) << k;
  // The square sums of whole histories bound the square of the mean.
  const double mean = double(total_pairs(r.res)) / 20.0;
  EXPECT_GE(r.res.SQNFP[NBIN] / 20.0, mean * mean * (1 - 1e-12));
}

struct Record {
  char kind;  // 'd' displacement, 's' stop
  int mover_id, recoil_id, gen;
};

std::vector<Record> parse_records(const std::string& events) {
  std::vector<Record> recs;
  std::istringstream in(events);
  std::string line;
  while (std::getline(in, line)) {
    // Displacement: (I4,I5,I9,I5,1X,1P,D12.3,2X,3D11.3,0P,I6,1P,D21.3), 98 columns;
    // stop: ('s',I3,I5,T25,1P,D12.3,2X,3D11.3,I6,'  stops').
    if (line.size() == 98 && line[0] != 's' && line[32] == 'D') {
      recs.push_back({'d', std::stoi(line.substr(4, 5)), std::stoi(line.substr(18, 5)), std::stoi(line.substr(71, 6))});
    } else if (line.size() == 84 && line[0] == 's' && line.substr(77) == "  stops") {
      recs.push_back({'s', std::stoi(line.substr(4, 5)), 0, std::stoi(line.substr(71, 6))});
    } else if (line.rfind("end of history", 0) == 0) {
      break;  // the first history only
    }
  }
  return recs;
}

TEST_F(History, CascadeIsFollowedLastInFirstOut) {
  orba::Run& r = iron();
  const std::vector<Record> recs = parse_records(run_fresh(r, 1));
  std::map<int, int> parent;
  for (const Record& d : recs) {
    if (d.kind == 'd') parent[d.recoil_id] = d.mover_id;
  }
  ASSERT_GT(parent.size(), 10U);
  auto root = [&](int id) {  // the ion's PKA that started the branch of id
    while (parent.count(id) && parent[id] != 1) id = parent[id];
    return id;
  };
  // Stops in order: the ion first, then the branches of its PKAs one after
  // the other, the newest PKA first, each branch whole.
  std::vector<int> stops;
  for (const Record& s : recs) {
    if (s.kind == 's') stops.push_back(s.mover_id);
  }
  ASSERT_EQ(stops.front(), 1);
  int current = -1, last_pka = 1 << 30;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const int branch = root(stops[i]);
    if (branch != current) {
      EXPECT_EQ(stops[i], branch) << "a branch starts with its PKA";
      EXPECT_LT(branch, last_pka) << "the newest PKA first";
      last_pka = current = branch;
    }
  }
  EXPECT_EQ(stops.size(), parent.size() + 1);  // every atom set moving stops once
}

TEST_F(History, AtomThatCannotDisplaceStopsAtOnce) {
  orba::Run& r = iron();
  ENERGY_SETUP(0.1, r.mat, r.stop, r.res, r.store);
  open_in_folder(r.files.events, "events1");
  HistoryLog log(r.files.events, r.console);
  HistoryContext h{r.opt, r.mat, r.stop, r.scat, r.steps, r.res, r.res, r.store, r.rand, r.LASTID, log};
  MOVER m;
  m.KT = 2;
  m.E = 30e-6;  // below Ed: no collision can displace
  m.P = std::sqrt(2.0 * 55.845 * m.E);
  m.p = {0.0, 0.0, m.P};
  m.r = {0.0, 0.0, 1e-6};
  m.IDE = 3;
  m.ID = 7;
  m.GEN = 2;
  const std::uint64_t draws = r.rand.draws();
  MODEL(m, h);
  r.files.events.close();
  EXPECT_EQ(r.rand.draws(), draws);
  EXPECT_EQ(m.E, 30e-6);
  EXPECT_EQ(m.r.z, 1e-6);
  EXPECT_EQ(dir_->read("events1"),
            "s  1    7                  3.000D-05    0.000D+00  0.000D+00  1.000D-06     2  stops\n");
}

TEST(JointModes, HandOverAndItsNumber) {
  RUNOPT opt;
  MATERIAL mat;
  Rand rand;
  mat.Tcrit[1] = 0.05;
  mat.Tcrit[2] = 0.001;
  opt.PartMD = 0.0;
  // Against the mover's own species: a PKA of the ion is judged by Tcrit(1).
  EXPECT_TRUE(BCA_OR_MD(0.05, 1, opt, mat, rand));
  EXPECT_FALSE(BCA_OR_MD(0.0500001, 1, opt, mat, rand));
  EXPECT_FALSE(BCA_OR_MD(0.01, 2, opt, mat, rand));
  EXPECT_EQ(rand.draws(), 0U);
  // Smoothed transition: certain below alphaS Tcrit, a draw above it.
  opt.PartMD = 0.03;
  opt.alphaS = 1.0 / (1.0 - std::log(0.03));
  EXPECT_TRUE(BCA_OR_MD(0.9 * opt.alphaS * 0.05, 1, opt, mat, rand));
  EXPECT_EQ(rand.draws(), 0U);
  int md = 0;
  for (int i = 0; i < 20000; ++i) md += BCA_OR_MD(0.05, 1, opt, mat, rand) ? 1 : 0;
  EXPECT_EQ(rand.draws(), 20000U);
  EXPECT_NEAR(md / 20000.0, 0.03, 0.005);  // the chance of MD at Tcrit is PartMD

  // The number handed over: nu * xi rounded; below 0.5 nothing.
  mat.TDAM_COEF[2] = LINDHARD_COEF(26, 26, 55.845, 55.845);
  opt.Ed = 40e-6;
  opt.MD_A = 0.5608;
  opt.MD_B = -0.3029;
  opt.MD_C = 0.003227;
  opt.EMD_LOW = 0.0;
  opt.EMD_HIGH = 40.0;
  EXPECT_EQ(MD_HANDOVER(2, 0.0, opt, mat), 0);
  EXPECT_EQ(MD_HANDOVER(2, 40e-6, opt, mat), 0);  // Tdam below Ed
  const double Tdam = damage_energy(mat.TDAM_COEF[2], 0.02);
  const double nu = 0.8 * Tdam / (2 * 0.04);
  const double xi = 0.5608 * std::pow(Tdam, -0.3029) + 0.003227 * Tdam;
  EXPECT_EQ(MD_HANDOVER(2, 0.02, opt, mat), static_cast<long long>(nu * xi + 0.5));
  {
    RUNOPT low = opt;  // nu = 1 but an efficiency of 0.3: rounds to nothing
    low.MD_A = 0.3;
    low.MD_B = 0.0;
    low.MD_C = 0.0;
    EXPECT_EQ(MD_HANDOVER(2, 60e-6, low, mat), 0);
    low.MD_A = 0.6;
    EXPECT_EQ(MD_HANDOVER(2, 60e-6, low, mat), 1);
  }
  opt.ARC_MODE = true;
  opt.Carc = 0.286;
  opt.Barc = -0.568;
  EXPECT_EQ(MD_HANDOVER(2, 0.02, opt, mat), static_cast<long long>(arc_dpa_of_tdam(Tdam, 40e-6, 0.286, -0.568) + 0.5));
}

}  // namespace
}  // namespace orba

namespace orba {
namespace {

// One step of an iron ion in a two-component target with hand-made tables:
// a collision is certain (L/lambda = 10), the ion falls below EDMIN after it,
// so MODEL makes exactly one collision. Replaying each routine on a copy of
// the random source, started where it should be, checks the order of draws.
class DrawOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    opt.IDSDT_READ = 0;
    FT_PARAMS(opt);
    opt.par_st1 = 10.0;
    opt.par_st2 = 0.05;
    testing::iron_carbon_target(mat, 0.4, 0.6, 1e-5, 1e-5);
    mat.EDMIN = E - 0.5 * mat.Ed[1];  // any collision takes the ion below it
    stop.STG.resize(3, NMAX);
    stop.SNG.resize(3, NMAX);
    for (PairTable<double>* t : {&scat.XG2, &scat.XG3, &scat.XG4, &scat.XG5, &scat.XG6}) t->resize(3, 2, NMAX);
    for (int k = 1; k <= NMAX; ++k) {
      for (int i = 1; i <= 2; ++i) {
        scat.XG6(1, i, k) = 1e-16 * i;
        scat.XG5(1, i, k) = 1e3;
        scat.XG2(1, i, k) = 10.0;
      }
    }
    ENERGY_SETUP_for_test();
  }
  void ENERGY_SETUP_for_test() {
    res->DZ = 1.0;
    for (int j = 1; j <= NDEPTH; ++j) res->ZBIN[j] = j - 1.0;
    for (int k = 1; k <= NBIN; ++k) res->EBIN[k] = (k - 0.5) * E / 200;
    res->DTHIN = 1.0;
  }
  MOVER ion() const {
    MOVER m;
    m.E = E;
    m.P = std::sqrt(2.0 * mat.A1 * E);
    m.p = {0.0, 0.0, m.P};
    return m;
  }
  // Runs MODEL on the ion; returns the draws it made, leaves the recoil in the store.
  std::uint64_t run_model() {
    const StepPoints steps = step_points(opt, mat, stop, scat);
    HistoryContext h{opt, mat, stop, scat, steps, *res, *res, *store, rand, lastid, log};
    MOVER m = ion();
    MODEL(m, h);
    return rand.draws();
  }

  const double E = 0.05;
  RUNOPT opt;
  MATERIAL mat;
  STOPTAB stop;
  SCATTAB scat;
  std::unique_ptr<RESULTS> res = std::make_unique<RESULTS>();
  std::unique_ptr<RECSTORE> store = std::make_unique<RECSTORE>();
  Rand rand;
  int lastid = 1;
  OutputTextFile events;
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in};
  HistoryLog log{events, console};
};

TEST_F(DrawOrder, CollisionPartnerSamplerAzimuth) {
  const std::uint64_t draws = run_model();
  ASSERT_EQ(store->NATOM, 1);
  const RECSTORE::Entry& recoil = store->ATOM[1];

  // Draw 1 is the collision test, draw 2 the partner.
  Rand replay;
  replay();
  const double r = replay();
  const int k = r <= 0.4 * 1e-16 / (0.4e-16 + 0.6 * 2e-16) ? 1 : 2;
  EXPECT_EQ(recoil.K, k);
  // Then the sampler, whose draws end with its accepted pair.
  RESULTS scratch;
  const double TMEAN = scat.XG5(1, k, JE(E)) / (mat.n0 * (0.4e-16 + 0.6 * 2e-16));
  const double T = TPKA_LOG(opt, mat, 1, k, E, TMEAN, replay, scratch, log);
  EXPECT_EQ(recoil.T, T);
  // Then the azimuth of the collision.
  MOVER m = ion();
  double p2 = 0.0;
  Vec3 p2v;
  COLLIDE(mat, k, T, m, replay, p2, p2v);
  EXPECT_EQ(recoil.p2.x, p2v.x);
  EXPECT_EQ(recoil.p2.y, p2v.y);
  EXPECT_EQ(draws, replay.draws());  // and nothing else
}

TEST_F(DrawOrder, JointModeTestsReachingTheirExponential) {
  // Critical energies far below the energies in play: every test of the
  // smoothed transition draws, and each keeps the atom in BCA.
  opt.JOINT_MODE = true;
  opt.PartMD = 0.03;
  opt.alphaS = 1.0 / (1.0 - std::log(0.03));
  opt.Ed = 40e-6;
  mat.Tcrit[1] = 1e-9;
  const std::uint64_t draws = run_model();
  ASSERT_EQ(store->NATOM, 1);
  const RECSTORE::Entry& recoil = store->ATOM[1];

  Rand replay;
  replay();
  const int k = replay() <= 0.4 * 1e-16 / (0.4e-16 + 0.6 * 2e-16) ? 1 : 2;
  RESULTS scratch;
  const double TMEAN = scat.XG5(1, k, JE(E)) / (mat.n0 * (0.4e-16 + 0.6 * 2e-16));
  const double T = TPKA_LOG(opt, mat, 1, k, E, TMEAN, replay, scratch, log);
  EXPECT_EQ(recoil.T, T);
  replay();  // the mover before the collision
  MOVER m = ion();
  double p2 = 0.0;
  Vec3 p2v;
  COLLIDE(mat, k, T, m, replay, p2, p2v);  // the azimuth
  EXPECT_EQ(recoil.p2.x, p2v.x);
  // The recoil, the mover after the collision, and the mover before and after
  // its continuous loss: four more tests, each with its draw.
  EXPECT_EQ(draws, replay.draws() + 4);
  EXPECT_EQ(res->NFP[201] + res->NFP[200] + res->NFP[199], 1);
}

TEST_F(DrawOrder, SamplerCutByMaxplay) {
  opt.Maxplay = 3.0;  // three proposals, the fourth ends the sampling
  mat.ELIND[1][1] = mat.ELIND[1][2] = 1e-12;  // f(x) tiny: every proposal is rejected
  const std::uint64_t draws = run_model();
  ASSERT_EQ(store->NATOM, 1);
  EXPECT_EQ(res->NTCUT, 1);
  // Collision test, partner, three proposal pairs, the fourth proposal, azimuth.
  EXPECT_EQ(draws, 2U + 3U * 2U + 1U + 1U);
  const int k = store->ATOM[1].K;
  EXPECT_DOUBLE_EQ(store->ATOM[1].T, scat.XG5(1, k, JE(E)) / (mat.n0 * (0.4e-16 + 0.6 * 2e-16)));
}

}  // namespace
}  // namespace orba

// Counts the allocations of the program while a flag is set. (GCC cannot see
// that new and delete below are a pair of replacements over malloc and free.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};
}  // namespace

void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace orba {
namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

TEST_F(History, HistoryLoopAllocatesNothing) {
  orba::Run& r = iron();
  NullBuffer null;
  std::ostream quiet(&null);
  std::istringstream none;
  Console console(quiet, none);
  // A run whose console goes nowhere, sharing the tables of the iron run.
  auto run = std::make_unique<orba::Run>(console);
  run->opt = r.opt;
  run->mat = r.mat;
  run->en = r.en;
  run->stop = r.stop;
  run->scat = r.scat;
  run->steps = r.steps;
  run->opt.ieveprint = 1;
  open_in_folder(run->files.events, "events-alloc");
  run->en.NHIST[1] = 2;
  ENERGY_SETUP(run->en.T0[1], run->mat, run->stop, run->res, run->store);
  run_histories(1, *run);  // first use of the record buffers
  // What an energy allocates (its line buffer) does not grow with the
  // number of histories: the histories themselves allocate nothing.
  auto allocations = [&](int histories) {
    run->en.NHIST[1] = histories;
    g_allocations = 0;
    g_counting = true;
    run_histories(1, *run);
    g_counting = false;
    return g_allocations.load();
  };
  const long one = allocations(1);
  EXPECT_EQ(allocations(6), one);
  EXPECT_LE(one, 1);
  EXPECT_GT(run->res.NTPKA, 100);
}

TEST_F(History, JointModeWritesNoRecords) {
  orba::Run& r = iron();
  const RUNOPT saved = r.opt;
  const auto tcrit = r.mat.Tcrit;
  r.opt.JOINT_MODE = true;
  r.opt.PartMD = 0.0;
  r.opt.Ed = 40e-6;
  r.opt.MD_A = 1.0;
  r.mat.Tcrit[1] = 0.02;  // MeV: the ion's PKAs below 20 keV go to MD at once
  r.mat.Tcrit[2] = 0.02;
  const std::string events = run_fresh(r, 3);
  r.opt = saved;
  r.mat.Tcrit = tcrit;
  EXPECT_EQ(events.find("stops"), std::string::npos);
  EXPECT_EQ(events.find("D-0"), std::string::npos);
  EXPECT_NE(events.find("end of history, remained:      0"), std::string::npos);
  EXPECT_GT(total_pairs(r.res), 0);
}

}  // namespace
}  // namespace orba

namespace orba {
namespace {

using Step = DrawOrder;

TEST_F(Step, AtEdminTheAtomGoesOnJustBelowItStops) {
  opt.par_st1 = 0.1;  // a collision in one step of ten
  const StepPoints steps = step_points(opt, mat, stop, scat);
  HistoryContext h{opt, mat, stop, scat, steps, *res, *res, *store, rand, lastid, log};
  std::int32_t seed = 2;
  while (Rand(seed)() <= 0.5) ++seed;  // a source whose first draw allows no collision
  auto start = [&](double energy) {
    rand = Rand(seed);
    MOVER m = ion();
    m.E = energy;
    m.P = std::sqrt(2.0 * mat.A1 * energy);
    m.p = {0.0, 0.0, m.P};
    return m;
  };
  MOVER at = start(mat.EDMIN);
  MODEL(at, h);
  EXPECT_GT(at.r.z, 0.0);  // it moved on before its collision took it below EDMIN
  MOVER below = start(std::nextafter(mat.EDMIN, 0.0));
  MODEL(below, h);
  EXPECT_EQ(below.r.z, 0.0);  // stopped at the end of its first step, before the move
  EXPECT_EQ(below.E, std::nextafter(mat.EDMIN, 0.0));
}

TEST_F(Step, LossBeyondTheEnergyKeepsTheEnergyAndStillMoves) {
  opt.par_st1 = 1e6;
  opt.par_st2 = 2.0;  // the loss of a step would be twice the energy
  for (int k = 1; k <= NMAX; ++k) stop.STG(1, k) = 1e8;   // MeV/cm
  const double sigma = 0.4e-16 + 0.6 * 2e-16;
  const double lambda = 1.0 / (mat.n0 * sigma);
  const double L = 2.0 * E / 1e8;
  ASSERT_LT(L / lambda, 0.05);
  std::int32_t seed = 2;
  while (Rand(seed)() <= 0.5) ++seed;  // no collision at the first step
  rand = Rand(seed);
  const StepPoints points = step_points(opt, mat, stop, scat);
  HistoryContext h{opt, mat, stop, scat, points, *res, *res, *store, rand, lastid, log};
  MOVER m = ion();
  MODEL(m, h);
  ASSERT_EQ(store->NATOM, 1);
  // Steps without a collision left the energy as it was and moved L each.
  EXPECT_EQ(m.E, E - store->ATOM[1].T);
  const double steps = m.r.z / L;
  EXPECT_GE(steps, 1.0);
  EXPECT_NEAR(steps, std::round(steps), 1e-6);
}

}  // namespace
}  // namespace orba

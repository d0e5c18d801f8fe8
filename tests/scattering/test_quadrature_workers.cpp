#include <gtest/gtest.h>

#include <cmath>

#include "common/pass_workers.h"
#include "input/read_inp.h"
#include "scattering/vorta.h"
#include "support/iron_target.h"

namespace orba {
namespace {

// The long passes on the workers give the same doubles, and the same passes,
// as one thread: the node values go to their own slots and are summed in
// the one thread's order.
TEST(Quadrature, OnWorkersTheSameDoublesAsOnOneThread) {
  const auto sing = [](double x) { return 1e3 / std::sqrt(x); };   // all 16 passes
  const auto steep = [](double x) { return 1e3 / (x * x); };
  const Quadrature alone = gauss_legendre(sing, 0.0, 1.0);
  ASSERT_EQ(alone.passes, k_gl_max_passes);
  const auto three = [&](double x, const OpenIntegrals<3>& open) {
    return std::array<double, 3>{sing(x), open[1] ? steep(x) : 0.0, 5.0 * x};
  };
  const std::array<Quadrature, 3> all_alone = gauss_legendre_n<3>(three, 0.01, 3.0);
  for (unsigned threads : {2u, 3u, 4u}) {
    PassWorkers workers(threads);
    const Quadrature q = gauss_legendre(sing, 0.0, 1.0, &workers);
    EXPECT_EQ(q.value, alone.value) << threads << " threads";
    EXPECT_EQ(q.passes, alone.passes);
    const std::array<Quadrature, 3> all = gauss_legendre_n<3>(three, 0.01, 3.0, &workers);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(all[i].value, all_alone[i].value) << threads << " threads, integral " << i;
      EXPECT_EQ(all[i].passes, all_alone[i].passes);
    }
  }
}

// The costliest row of the tables, iron in iron at Tlim, in both forms of f.
TEST(Rows, OnWorkersTheSameDoublesAsOnOneThread) {
  const MATERIAL mat = testing::iron(26.0, 55.845);
  PassWorkers workers(3);
  for (int idsdt : {10, 1}) {
    RUNOPT opt;
    opt.IDSDT_READ = idsdt;
    FT_PARAMS(opt);
    const PairConstants pc = pair_constants(opt, mat, 26.0, 55.845, 1);
    const double E = TGRID()[852];   // 5199.999999999998 MeV
    const CrossSectionRow one = cross_section_row(opt, pc, E);
    const CrossSectionRow many = cross_section_row(opt, pc, E, &workers);
    for (std::size_t c = 0; c < one.size(); ++c) {
      EXPECT_EQ(many[c], one[c]) << "IDSDT " << idsdt << ", column " << c + 1;
    }
    EXPECT_GT(one[1], 0.0);
  }
}

}  // namespace
}  // namespace orba

/*
 * Checks the recoil store as a stack of fixed capacity: the newest entry comes out first, a pop
 * reports whether it found one, and a push beyond the last slot is a fatal stop.
 */
#include "cascade/recoil_store.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/fatal.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

// The id also sets the energy T, so entries with different ids differ in both fields.
RECSTORE::Entry entry(double id) {
  RECSTORE::Entry e;
  e.T = id * 1e-3;
  e.ID = id;
  e.K = 1;
  return e;
}

TEST(RecoilStore, LastInFirstOut) {
  auto store = std::make_unique<RECSTORE>();
  push_recoil(*store, entry(1));
  push_recoil(*store, entry(2));
  push_recoil(*store, entry(3));
  RECSTORE::Entry e;
  for (double expected : {3.0, 2.0, 1.0}) {
    ASSERT_TRUE(pop_recoil(*store, e));
    EXPECT_EQ(e.ID, expected);
  }
  // An empty store gives nothing and changes nothing.
  e = entry(99);
  EXPECT_FALSE(pop_recoil(*store, e));
  EXPECT_EQ(e.ID, 99.0);
  EXPECT_EQ(store->NATOM, 0);
}

TEST(RecoilStore, CapacityAndOverflow) {
  auto store = std::make_unique<RECSTORE>();
  for (int i = 1; i <= NATOM_MAX; ++i) push_recoil(*store, entry(i));
  EXPECT_EQ(store->NATOM, 50003);
  // The loop above used every slot without a stop; this one extra push must fail, and the message
  // still reports 50003.
  const FatalStop stop = testing::stop_of([&] { push_recoil(*store, entry(0)); }, "push_recoil on a full store");
  EXPECT_EQ(stop.lines, (std::vector<std::string>{" Dimension of ATOM(),.. is not sufficient !",
                                                  " Check COMMON/RECSTORE/  in the code      !",
                                                  "         ???   ATOM", " ERROR !!!          number=  50003"}));
  EXPECT_EQ(stop.prompt, "                       press <Enter>...");
  clear_recoils(*store);
  EXPECT_EQ(store->NATOM, 0);
  // This slot held ID 50003 after the fill, so clearing wipes the entries as well as the count.
  EXPECT_EQ(store->ATOM[50003].ID, 0.0);
}

}  // namespace
}  // namespace orba

/*
 * Ends the run when the recoil stack is full, and empties the stack by resetting its entries and
 * its count.
 */
#include "cascade/recoil_store.h"

#include <algorithm>

#include "common/fatal.h"

namespace orba {

void recoil_store_overflow() {
  FATAL_CHECK("ATOM", NATOM_MAX,
              {" Dimension of ATOM(),.. is not sufficient !", " Check COMMON/RECSTORE/  in the code      !"});
}

void clear_recoils(RECSTORE& store) {
  std::fill(store.ATOM.begin(), store.ATOM.end(), RECSTORE::Entry{});
  store.NATOM = 0;
}

}  // namespace orba

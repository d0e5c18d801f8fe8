#pragma once
// The store of recoils that a history has set moving and that wait to be
// followed: a preallocated stack, so that a cascade branch is finished before
// its older siblings start.
#include "common/records.h"

namespace orba {

// Reports a push beyond the capacity and stops the run.
[[noreturn]] void recoil_store_overflow();

inline void push_recoil(RECSTORE& store, const RECSTORE::Entry& e) {
  if (store.NATOM + 1 > NATOM_MAX) recoil_store_overflow();
  store.ATOM[static_cast<std::size_t>(++store.NATOM)] = e;
}

// The newest entry; false (and nothing changed) when the store is empty.
inline bool pop_recoil(RECSTORE& store, RECSTORE::Entry& e) {
  if (store.NATOM <= 0) return false;
  e = store.ATOM[static_cast<std::size_t>(store.NATOM--)];
  return true;
}

// Every field of every entry to zero, and no entry in use.
void clear_recoils(RECSTORE& store);

}  // namespace orba

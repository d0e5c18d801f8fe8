/*
 * Counts the CPUs in the affinity mask; if that fails, hardware_concurrency answers, and its 0
 * (unknown) becomes 1.
 */
#include "common/cores.h"

#include <sched.h>

#include <thread>

namespace orba {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? hw : 1U;
}

}  // namespace orba

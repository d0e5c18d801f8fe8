#pragma once

namespace orba {

// The number of cores this process may run on: the size of its affinity
// mask (which a batch system or taskset may have cut down), not the number
// of cores of the machine; at least 1.
unsigned usable_cores();

}  // namespace orba

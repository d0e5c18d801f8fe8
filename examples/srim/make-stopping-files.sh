#!/usr/bin/env bash
# Writes the stopping tables that the input of this example names
# (He4_in_Fe.txt, Fe55_in_Fe.txt) with the tool spar_to_srim, from the
# program's SPAR stopping. The build folder is build/ at the top of the
# repository unless BUILD names another.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target spar_to_srim >/dev/null
cd "$here"
"$build/tools/spar_to_srim" input

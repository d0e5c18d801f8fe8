#!/usr/bin/env bash
# Installs what is missing, builds the program and runs one bundled example
# (default: examples/default) in a folder of its own under run/, where the
# output files stay. Options after the example's name go to the program:
#   ./scripts/run-example.sh default -j 0
# runs it in the parallel mode on every core. When matplotlib is there, the
# plots of the run (scripts/orba-plot) are drawn into the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
example=${1:-default}
shift || true
./scripts/install-deps.sh
# The example needs only the program: without GoogleTest the tests are left
# out of the build, with it the build folder keeps them for the test command.
tests=ON
[ -f /usr/include/gtest/gtest.h ] || tests=OFF
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORBA_BUILD_TESTS=$tests >/dev/null
cmake --build build -j "$(nproc)" --target orba >/dev/null
dir="run/$example"
rm -rf "$dir" && mkdir -p "$dir"
cp -r "examples/$example/." "$dir/"
rm -rf "$dir/golden"
build/src/orba -C "$dir" "$@" input </dev/null
echo
echo "Results of examples/$example are in $dir:"
ls -l "$dir"
python=""
for p in /usr/bin/python3 python3; do
  if command -v "$p" >/dev/null && "$p" -c "import matplotlib" 2>/dev/null; then python=$p; break; fi
done
if [ -n "$python" ]; then
  echo
  echo "Plots of the run (SVG and PNG) in $dir:"
  "$python" scripts/orba-plot "$dir"
else
  echo
  echo "No plots: matplotlib is missing (Debian: python3-matplotlib); then run: scripts/orba-plot $dir"
fi

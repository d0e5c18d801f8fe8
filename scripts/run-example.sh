#!/usr/bin/env bash
# Builds the program and runs one bundled example (default: examples/default)
# in a folder of its own under run/, where the output files stay.
set -euo pipefail
cd "$(dirname "$0")/.."
example=${1:-default}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target orba >/dev/null
dir="run/$example"
rm -rf "$dir" && mkdir -p "$dir"
cp -r "examples/$example/." "$dir/"
rm -rf "$dir/golden"
(cd "$dir" && ../../build/src/orba input </dev/null)
echo
echo "Results of examples/$example are in $dir:"
ls -l "$dir"

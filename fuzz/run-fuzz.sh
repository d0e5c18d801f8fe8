#!/usr/bin/env bash
# Builds the fuzz target of the input reader with clang (libFuzzer, address
# and undefined-behaviour sanitizers) and runs it for the given number of
# seconds (default 600) as the unprivileged user nobody in a scratch folder.
# New inputs go to a scratch corpus; crashes are left in that folder.
#   fuzz/run-fuzz.sh [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build="$top/build-fuzz"
CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBA_BUILD_TESTS=OFF \
  -DORBA_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_read_inp >/dev/null
work=$(mktemp -d /tmp/orba-fuzz-XXXXXX)
mkdir -p "$work/corpus" "$work/run"
cp "$top"/fuzz/corpus/* "$work/corpus/"
cp "$build/fuzz/fuzz_read_inp" "$work/"
chmod -R a+rwX "$work"
runner=()
if [ "$(id -u)" -eq 0 ]; then runner=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
cd "$work/run"
"${runner[@]}" ../fuzz_read_inp -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -dict="$top/fuzz/dict" -artifact_prefix="$work/" ../corpus 2>&1 | tail -n 25
echo "work folder: $work"

#!/usr/bin/env bash
# The build of iron's damage function for the fold of examples/fold-reactor
# (Fe in Fe, Ed = 40 eV, the grid from Ed to 1.58 MeV) to a relative
# statistical error of the folded direct-count dpa, timed from outside: in
# a fresh folder with the Fe-Fe cross-section table of examples/default
# copied in (so the time is the histories', not the table's), then the fold
# again with the damage function saved (the fold alone), then a fold that
# asks a quarter of the error (the saved function topped up).
#   bench/fold_build.sh <orba> [THREADS] [ERROR] [PILOT]
# Defaults: 15 threads, 0.01, 50 histories a point. Quote the load beside
# the figures: the machine may be shared.
set -euo pipefail
orba=$(realpath "${1:?give the program}")
threads=${2:-15}
error=${3:-0.01}
pilot=${4:-50}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/examples/fold-reactor/target" "$top/examples/fold-reactor/pka.txt" "$work/"
cp "$top/examples/default/golden/2655_2655.0" "$work/"
echo "load: $(uptime | sed 's/.*load average/load average/')"
run() {
  local t0 t1
  t0=$(date +%s.%N)
  "$orba" fold pka.txt --target target -C "$work" -j "$threads" --error "${2:-$error}" --pilot "$pilot" </dev/null \
    | grep -E "damage functions:|dpa per second" || true
  t1=$(date +%s.%N)
  echo "  $1: $(echo "$t1 - $t0" | bc) s on $threads threads"
}
run "build and fold"
run "fold with the saved damage function"
run "top-up to a quarter of the error" "$(echo "$error / 4" | bc -l)"

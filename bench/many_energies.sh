#!/usr/bin/env bash
# The cost of recording an energy: a whole run of ENTRIES energy entries of
# one history each (default 10,000; Fe on Fe at 10 keV, SPAR stopping, on the
# committed table of the default example), timed RUNS times (default 3). The
# time per entry must not grow with the entries before it: results.json is
# written whole at most every two seconds, each energy goes to its journal.
#   bench/many_energies.sh <orba> [ENTRIES] [RUNS]
set -euo pipefail
orba=$(realpath "${1:?give the program}")
entries=${2:-10000}
runs=${3:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf '0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n'
  for ((i = 0; i < entries; ++i)); do echo "0.01 1"; done
} > "$work/input"
cp "$top/examples/default/golden/2655_2655.0" "$work/"
for ((r = 1; r <= runs; ++r)); do
  start=$(date +%s.%N)
  "$orba" -C "$work" input </dev/null >/dev/null
  end=$(date +%s.%N)
  n=$(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(len(d["energies"]) if d["complete"] else -1)' "$work/results.json")
  [ "$n" -eq "$entries" ] || { echo "results.json holds $n energies, not $entries" >&2; exit 1; }
  awk -v s="$start" -v e="$end" -v n="$entries" 'BEGIN { printf "%d entries: %.1f s, %.2f ms per entry\n", n, e - s, 1000 * (e - s) / n }'
done

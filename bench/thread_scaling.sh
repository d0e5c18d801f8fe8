#!/usr/bin/env bash
# Whole-process speed-up of the parallel mode over its number of threads:
# runs of -j 1, 2, 4, 8 and the machine's core count on the same input, the
# least wall time of RUNS of each (taken in turn), and the speed-up over
# -j 1. Cases: Fe on Fe at 100 keV with 4,000 histories and H on Fe at 1 MeV
# with 40,000. The tables are built by a first run that is not timed. Quote
# the load (uptime, printed before and after) with the figures: the
# speed-ups mean something only on an otherwise quiet machine.
#   bench/thread_scaling.sh <orba> [RUNS] [THREADS...]
set -euo pipefail
orba=$(realpath "${1:?give the program}")
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
threads=("$@")
[ ${#threads[@]} -eq 0 ] && threads=(1 2 4 8 "$(nproc)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/whole_run_cases.sh"
wall() {  # the wall time of one run in folder $1 with options $2...
  local dir=$1
  shift
  (cd "$dir" && /usr/bin/python3 -c '
import subprocess, sys, time
t0 = time.monotonic()
if subprocess.call(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL) != 0:
    sys.exit("the run failed")
print(f"{time.monotonic() - t0:.4f}")' "$orba" "$@" input)
}

echo "cores: $(nproc); load before: $(uptime | sed 's/.*load average/load average/')"
for c in "${cases[@]}"; do
  dir="$work/run"
  prepare_case "$c" "$dir" "$orba" -j 2
  declare -A best=()
  for _ in $(seq "$runs"); do
    for n in "${threads[@]}"; do
      t=$(wall "$dir" -j "$n")
      if [ -z "${best[$n]-}" ] || (($(echo "$t < ${best[$n]}" | bc -l))); then best[$n]=$t; fi
    done
  done
  printf '%s\n' "$name"
  for n in "${threads[@]}"; do
    printf '  -j %-3s %8.3f s   speed-up %6.2f   per thread %5.2f\n' "$n" "${best[$n]}" \
      "$(echo "${best[${threads[0]}]} / ${best[$n]}" | bc -l)" "$(echo "${best[${threads[0]}]} / ${best[$n]} / $n" | bc -l)"
  done
  unset best
done
echo "load after: $(uptime | sed 's/.*load average/load average/')"

#!/usr/bin/env bash
# Whole-process speed-up of the parallel mode over its number of threads:
# runs of -j 1, 2, 4, 8 and the machine's core count on the same input, the
# least wall time of RUNS of each (taken in turn), and the speed-up over
# -j 1. Cases: Fe on Fe at 100 keV with 4,000 histories and H on Fe at 1 MeV
# with 40,000. The tables are built by a first run that is not timed. Quote
# the load (uptime, printed before and after) with the figures: the
# speed-ups mean something only on an otherwise quiet machine.
#
# Beside each speed-up stands what the machine itself gives N runs that
# share nothing: N copies of the -j 1 run started at once, each in a folder
# of its own; N times the time of one copy alone over the wall time until
# the last of the N ends (each the least of RUNS). No program scales past it
# on that machine: shared caches, memory and the clock of a busy processor
# slow every core.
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
together() {  # the wall time of $1 copies of the -j 1 run of folder $2, started at once
  local n=$1 dir=$2
  for k in $(seq "$n"); do
    rm -rf "$dir.$k"
    cp -r "$dir" "$dir.$k"
  done
  /usr/bin/python3 -c '
import subprocess, sys, time
n, orba, base = int(sys.argv[1]), sys.argv[2], sys.argv[3]
t0 = time.monotonic()
runs = [subprocess.Popen([orba, "-j", "1", "input"], cwd=f"{base}.{k}", stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL) for k in range(1, n + 1)]
if any(r.wait() != 0 for r in runs):
    sys.exit("a run failed")
print(f"{time.monotonic() - t0:.4f}")' "$n" "$orba" "$dir"
}

echo "cores: $(nproc); load before: $(uptime | sed 's/.*load average/load average/')"
for c in "${cases[@]}"; do
  dir="$work/run"
  prepare_case "$c" "$dir" "$orba" -j 2
  declare -A best=() apart=()
  solo=
  for _ in $(seq "$runs"); do
    t=$(together 1 "$dir")
    if [ -z "$solo" ] || (($(echo "$t < $solo" | bc -l))); then solo=$t; fi
    for n in "${threads[@]}"; do
      t=$(wall "$dir" -j "$n")
      if [ -z "${best[$n]-}" ] || (($(echo "$t < ${best[$n]}" | bc -l))); then best[$n]=$t; fi
      [ "$n" -gt 1 ] || continue
      t=$(together "$n" "$dir")
      if [ -z "${apart[$n]-}" ] || (($(echo "$t < ${apart[$n]}" | bc -l))); then apart[$n]=$t; fi
    done
  done
  printf '%s\n' "$name"
  one=${best[${threads[0]}]}
  for n in "${threads[@]}"; do
    line=$(printf '  -j %-3s %8.3f s   speed-up %6.2f   per thread %5.2f' "$n" "${best[$n]}" \
      "$(echo "$one / ${best[$n]}" | bc -l)" "$(echo "$one / ${best[$n]} / $n" | bc -l)")
    if [ "$n" -gt 1 ]; then
      line+=$(printf '   %3s runs of -j 1 at once: %6.2f' "$n" "$(echo "$n * $solo / ${apart[$n]}" | bc -l)")
    fi
    printf '%s\n' "$line"
  done
  unset best apart
done
echo "load after: $(uptime | sed 's/.*load average/load average/')"

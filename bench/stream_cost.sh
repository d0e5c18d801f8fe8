#!/usr/bin/env bash
# The cost of the parallel mode's random stream, timed from outside: whole
# runs of the classic mode (one Lehmer stream) and of the parallel mode on
# one thread (-j 1: a Philox stream per history) on the same input, pinned
# to one core, RUNS of each taken in turn. The figures of each are the least
# wall time and the least processor time (user + system), each that of the
# run least disturbed by the machine's other work; on a shared machine the
# processor time is the steadier, as it leaves out the time the core gave
# to other processes. Cases: Fe on Fe at 100 keV with 4,000 histories and H
# on Fe at 1 MeV with 40,000. The tables are built by a first run that is
# not timed.
#   bench/stream_cost.sh <orba> [RUNS] [CPU]
# RUNS defaults to 5, CPU (for taskset) to 3. Quote the load (uptime) with
# the figures. For the same comparison in instructions, independent of the
# load, see the Stream cases of bench/bench_histories.cpp.
set -euo pipefail
orba=$(realpath "${1:?give the program}")
runs=${2:-5}
cpu=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/whole_run_cases.sh"

cat >"$work/timed.py" <<'EOF'
import resource, subprocess, sys, time
t0 = time.monotonic()
status = subprocess.call(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
wall = time.monotonic() - t0
r = resource.getrusage(resource.RUSAGE_CHILDREN)
if status != 0:
    sys.exit(f"the run failed (status {status})")
print(f"{wall:.4f} {r.ru_utime + r.ru_stime:.4f}")
EOF
run() {  # "wall cpu" of one run in folder $1 with options $2...
  local dir=$1
  shift
  (cd "$dir" && /usr/bin/python3 "$work/timed.py" taskset -c "$cpu" "$orba" "$@" input)
}
least() { sort -g | head -1; }
ratio() { echo "$1 / $2" | bc -l; }

echo "load before: $(uptime | sed 's/.*load average/load average/')"
for c in "${cases[@]}"; do
  dir="$work/run"
  prepare_case "$c" "$dir" "$orba"
  cw=() cc=() pw=() pc=()
  for _ in $(seq "$runs"); do
    read -r w t < <(run "$dir")
    cw+=("$w") cc+=("$t")
    read -r w t < <(run "$dir" -j 1)
    pw+=("$w") pc+=("$t")
  done
  c_wall=$(printf '%s\n' "${cw[@]}" | least) p_wall=$(printf '%s\n' "${pw[@]}" | least)
  c_cpu=$(printf '%s\n' "${cc[@]}" | least) p_cpu=$(printf '%s\n' "${pc[@]}" | least)
  printf '%s\n' "$name"
  printf '  wall: classic %.3f s   -j 1 %.3f s   -j 1 / classic %.4f\n' "$c_wall" "$p_wall" "$(ratio "$p_wall" "$c_wall")"
  printf '  cpu:  classic %.3f s   -j 1 %.3f s   -j 1 / classic %.4f\n' "$c_cpu" "$p_cpu" "$(ratio "$p_cpu" "$c_cpu")"
  printf '  classic runs (wall): %s\n  -j 1 runs (wall):    %s\n' "${cw[*]}" "${pw[*]}"
done
echo "load after: $(uptime | sed 's/.*load average/load average/')"

#!/usr/bin/env bash
# The start of a run of an example, timed from outside: the first run in a
# fresh folder (every table built) and RUNS reruns in the same folder (the
# tables present and checked), each figure the time from the start of the
# process to the moment the console shows its first history (the first
# progress line, "Energy ... events"), and the whole run's wall time.
#   bench/startup_time.sh <orba> [EXAMPLE] [RUNS] [CPUS] [-- ORBA OPTIONS]
# EXAMPLE is a folder of examples/ (default: default), CPUS a list for
# taskset (default 0,1: two cores; "" runs unpinned). Quote the load
# (uptime) beside the figures: the machine may be shared.
set -euo pipefail
orba=$(realpath "${1:?give the program}")
example=${2:-default}
runs=${3:-5}
cpus=${4-0,1}
shift $(($# < 4 ? $# : 4))
[ "${1-}" = "--" ] && shift
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/examples/$example/input" "$work/input"
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
echo "load: $(uptime | sed 's/.*load average/load average/')"
time_to_first_history() {
  /usr/bin/python3 - "$@" <<'EOF'
import os, subprocess, sys, time
t0 = time.monotonic()
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
seen, first = b"", None
while True:
    chunk = os.read(p.stdout.fileno(), 65536)
    if not chunk:
        break
    if first is None:
        seen += chunk
        if b"events" in seen:
            first = time.monotonic() - t0
p.wait()
total = time.monotonic() - t0
if p.returncode != 0 or first is None:
    sys.exit(f"the run failed (status {p.returncode}) or showed no history")
print(f"{first:.3f} {total:.3f}")
EOF
}
read -r first total < <(time_to_first_history "${pin[@]}" "$orba" -C "$work" "$@" input)
echo "first run: first history after $first s, whole run $total s"
for ((r = 1; r <= runs; ++r)); do
  read -r first total < <(time_to_first_history "${pin[@]}" "$orba" -C "$work" "$@" input)
  echo "rerun $r: first history after $first s, whole run $total s"
done

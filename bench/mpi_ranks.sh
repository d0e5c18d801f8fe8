#!/usr/bin/env bash
# Histories per second of the MPI mode on one machine, for ranks x threads
# = 1 x 8, 2 x 4 and 4 x 2, and of the one-process parallel mode on 8
# threads: Fe on Fe at 100 keV and W on W at 10 MeV, on the committed tables
# of the examples. Each layout runs RUNS times (default 3); the median wall
# time of the whole run (start-up and mpirun's launch included) gives the
# figure. Every run's files must equal those of the one-process run.
#   bench/mpi_ranks.sh <orba of an ORBA_MPI=ON build> [RUNS]
set -euo pipefail
orba=$(realpath "${1:?give the program of an ORBA_MPI=ON build}")
runs=${2:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
mpirun=(mpirun --oversubscribe --allow-run-as-root --bind-to none)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | input | table | histories
cases=(
  "Fe on Fe, 100 keV|0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n-0.1 60000\n|examples/default/golden/2655_2655.0|60000"
  "W on W, 10 MeV|0\n74 183.84\n19.3 1\n74 183.84 1 90\n\n-10 4000\n|examples/arc-dpa-tungsten/golden/74183_74183.0|4000"
)

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

for c in "${cases[@]}"; do
  IFS='|' read -r name input table histories <<<"$c"
  printf '%s (%s histories)\n' "$name" "$histories"
  for layout in "one process 8" "1 8" "2 4" "4 2"; do
    dir="$work/run"
    rm -rf "$dir"
    mkdir -p "$dir"
    printf "$input" >"$dir/input"
    cp "$top/$table" "$dir/"
    if [ "${layout% *}" = "one process" ]; then
      cmd=("$orba" -j 8 input)
      shown="one process, 8 threads"
    else
      read -r ranks threads <<<"$layout"
      cmd=("${mpirun[@]}" -np "$ranks" "$orba" -j "$threads" input)
      shown="$ranks ranks x $threads threads"
    fi
    times=()
    for _ in $(seq "$runs"); do
      start=$(date +%s.%N)
      (cd "$dir" && "${cmd[@]}" </dev/null >console.txt)
      end=$(date +%s.%N)
      times+=("$(echo "$end - $start" | bc -l)")
    done
    if [ "$shown" = "one process, 8 threads" ]; then
      mkdir -p "$work/reference"
      cp "$dir"/output.00? "$dir/inform.txt" "$dir/console.txt" "$work/reference/"
    else
      for f in "$work"/reference/*; do
        cmp -s "$f" "$dir/$(basename "$f")" || { echo "  $shown: $(basename "$f") differs from the one-process run"; exit 1; }
      done
    fi
    wall=$(printf '%s\n' "${times[@]}" | median)
    printf '  %-24s %8.2f s   %10.1f histories/s\n' "$shown" "$wall" "$(echo "$histories / $wall" | bc -l)"
  done
done

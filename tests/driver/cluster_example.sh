#!/bin/bash
# The job-array example of examples/cluster outside Slurm: its three tasks
# (two at once, racing for the table cache) and its merge step, run with the
# variables Slurm would set, give the files of one parallel run of the input.
# Usage: cluster_example.sh ORBA SOURCE_DIR WORK_DIR
set -euo pipefail
orba=$1
src=$2
work=$3
rm -rf "$work"
mkdir -p "$work/run" "$work/whole"
input='0 0.1 0.05 1
26 55.845
7.874 1
26 55.845 1 40

0.005 12
0.01 9
0.002 7'
printf '%s\n' "$input" >"$work/run/input"
printf '%s\n' "$input" >"$work/whole/input"

task() {
  SLURM_ARRAY_TASK_ID=$1 SLURM_CPUS_PER_TASK=2 SLURM_SUBMIT_DIR="$work/run" ORBA="$orba" SEED=7 \
    "$src/examples/cluster/slice-array.sh" >"$work/task-$1.log" 2>&1
}
task 1 &
first=$!
task 2
wait "$first"
task 3
for t in 1 2 3; do
  grep -q "The slice is in orba-$t-$t-1-" "$work/task-$t.log" || { echo "task $t wrote no part:"; cat "$work/task-$t.log"; exit 1; }
done
SLURM_SUBMIT_DIR="$work/run" ORBA="$orba" "$src/examples/cluster/merge.sh" >"$work/merge.log" 2>&1 \
  || { echo "the merge failed:"; cat "$work/merge.log"; exit 1; }
"$orba" -C "$work/whole" -j 3 --seed 7 --tables "$work/run/tables" input </dev/null >"$work/whole.log"

status=0
for f in inform.txt output.001 output.002 output.003 events results.json; do
  if ! cmp "$work/whole/$f" "$work/run/$f"; then
    echo "$f of the merge differs from the one run's"
    status=1
  fi
done
cmp "$work/whole.log" "$work/merge.log" || { echo "the merge's console differs from the run's"; status=1; }
exit $status

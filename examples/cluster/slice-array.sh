#!/bin/bash
# One task of a Slurm job array: the energy entry SLURM_ARRAY_TASK_ID of the
# input, in a run folder of the task's own, on the cores Slurm gives the
# task, with the tables in a cache that every task shares. Its part file goes
# to RUN/parts, where merge.sh finds it.
#
#   sbatch --array=1-NE examples/cluster/slice-array.sh     (NE: the entries)
#
# RUN (default: the folder sbatch was called in) holds the input; ORBA is the
# program (default: orba on PATH); SEED the seed of the streams (default 1).
#SBATCH --job-name=orba-slice
#SBATCH --cpus-per-task=4
#SBATCH --time=04:00:00
#SBATCH --output=orba-slice-%A-%a.log
set -euo pipefail

ORBA=${ORBA:-orba}
RUN=${RUN:-${SLURM_SUBMIT_DIR:-$PWD}}
INPUT=${INPUT:-input}
SEED=${SEED:-1}
TASK=${SLURM_ARRAY_TASK_ID:?"run this as a task of a job array: sbatch --array=1-NE $0"}

# A run folder is one run's at a time: each task has its own, with a copy of
# the input (and of the SRIM stopping files, when the input names any).
work="$RUN/slices/task-$TASK"
mkdir -p "$work" "$RUN/parts" "$RUN/tables"
cp "$RUN/$INPUT" "$work/"

"$ORBA" -C "$work" -j "${SLURM_CPUS_PER_TASK:-1}" --seed "$SEED" --tables "$RUN/tables" \
  --entries "$TASK:$TASK" "$INPUT" </dev/null
mv "$work"/orba-*.part "$RUN/parts/"

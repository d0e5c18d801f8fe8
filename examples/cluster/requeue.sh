#!/bin/bash
# One run of the input as a Slurm job that may be preempted or requeued: it
# keeps a checkpoint every CHECKPOINT seconds (default 600) and, started
# again after a kill or a requeue, goes on from it. The files at the end are
# those of a run that was never stopped.
#
#   sbatch examples/cluster/requeue.sh
#
# RUN (default: the folder sbatch was called in) holds the input and is the
# run folder; ORBA is the program (default: orba on PATH); SEED the seed of
# the streams (default 1); TABLES a table cache (default: none).
#SBATCH --job-name=orba-run
#SBATCH --cpus-per-task=16
#SBATCH --time=04:00:00
#SBATCH --requeue
#SBATCH --signal=TERM@60
#SBATCH --output=orba-run-%j.log
set -euo pipefail

ORBA=${ORBA:-orba}
RUN=${RUN:-${SLURM_SUBMIT_DIR:-$PWD}}
INPUT=${INPUT:-input}
SEED=${SEED:-1}
args=(-C "$RUN" -j "${SLURM_CPUS_PER_TASK:-1}" --seed "$SEED" --checkpoint "${CHECKPOINT:-600}")
[ -n "${TABLES:-}" ] && args+=(--tables "$TABLES")

# A run that was stopped left its checkpoint: the same command with --resume
# goes on from it (SIGTERM, sent 60 s before the end of the time, cancels the
# run with a last checkpoint at its last history).
if [ -e "$RUN/orba.checkpoint" ]; then
  exec "$ORBA" "${args[@]}" --resume "$INPUT" </dev/null
fi
exec "$ORBA" "${args[@]}" "$INPUT" </dev/null

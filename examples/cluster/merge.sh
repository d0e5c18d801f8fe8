#!/bin/bash
# The merge step of a job array of slices (slice-array.sh): once every task
# has ended well, the part files of RUN/parts become the files of one
# parallel run of the whole input, in RUN.
#
#   jid=$(sbatch --parsable --array=1-NE examples/cluster/slice-array.sh)
#   sbatch --dependency=afterok:$jid examples/cluster/merge.sh
#
# The merge refuses parts that miss a history or hold one twice, or that were
# made from another input, seed or table set, and then writes nothing.
#SBATCH --job-name=orba-merge
#SBATCH --cpus-per-task=1
#SBATCH --time=00:30:00
#SBATCH --output=orba-merge-%j.log
set -euo pipefail

ORBA=${ORBA:-orba}
RUN=${RUN:-${SLURM_SUBMIT_DIR:-$PWD}}
INPUT=${INPUT:-input}

"$ORBA" merge -C "$RUN" --tables "$RUN/tables" "$INPUT" parts </dev/null

#!/usr/bin/env bash
# A run of the parallel mode killed with SIGKILL twice, in two entries of
# its energy list, and each time taken up again with --resume: every file it
# writes is the same, byte for byte, as those of a run that was never
# stopped; no checkpoint is left at the end. On a single element with three
# energies, a compound (SiC) and the joint mode (MD tables), events on.
# Usage: resume_after_kill.sh ORBA SOURCE_DIR WORK_DIR [MPIRUN RANKS]
# With MPIRUN the killed runs and the last one run on RANKS MPI ranks (the
# first killed on RANKS, the resumed ones on one more), and each kill is of
# rank 0, which ends the job as a node's failure does; the iron case only.
set -u
orba=$(realpath "$1") source=$(realpath "$2") work=$3 mpirun=${4:-} ranks=${5:-2}
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail=0
failed() { echo "FAILED: $*"; fail=1; }
golden=$source/examples

# The entry and history the checkpoint of folder $1 stands at ("" for none).
point() { od -A n -t d4 -j 80 -N 8 "$1/orba.checkpoint" 2>/dev/null | tr -s ' '; }

# orba in folder $1 with the rest as arguments, in place of the shell that
# calls it: on the ranks of an MPI job with MPIRUN (one more rank each time
# a run is resumed).
launch() {
  local dir=$1
  shift
  if [ -z "$mpirun" ]; then
    exec "$orba" -C "$dir" "$@"
  else
    local n=$ranks
    case " $* " in *" --resume "*) n=$((ranks + 1)) ;; esac
    exec $mpirun --oversubscribe --allow-run-as-root --bind-to none -np $n "$orba" -C "$(realpath "$dir")" "$@"
  fi
}

# The process of rank 0 of the MPI job in folder $1, once it has started.
rank_0_of() {
  local q
  for q in $(pgrep -f "$orba -C $(realpath "$1") "); do
    tr '\0' '\n' < /proc/$q/environ 2>/dev/null | grep -qx "OMPI_COMM_WORLD_RANK=0" && echo "$q"
  done
}

# Runs orba in folder $2 with the rest as arguments, and kills it with
# SIGKILL once its checkpoint stands at a point other than $point, and with
# $1 = entry, in another entry.
run_and_kill() {
  local other=$1 dir=$2 before=$point
  shift 2
  launch "$dir" "$@" > "$dir.console" 2>&1 &
  local pid=$! victim=
  # The process that SIGKILL is for: the run, or rank 0 of the MPI job, found
  # before the checkpoint is met, so that the kill follows it at once.
  [ -n "$mpirun" ] || victim=$pid
  for _ in $(seq 4000); do
    [ -n "$victim" ] || victim=$(rank_0_of "$dir")
    point=$(point "$dir")
    if [ -n "$point" ] && [ "$point" != "$before" ]; then
      [ "$other" = entry ] && [ "${point% *}" = "${before% *}" ] || break
    fi
    kill -0 $pid 2>/dev/null || break
    sleep 0.005
  done
  [ -n "$victim" ] || victim=$(rank_0_of "$dir")
  [ -z "$victim" ] || kill -KILL $victim 2>/dev/null
  wait $pid 2>/dev/null
  local status=$?
  [ $status -eq 137 ] || failed "$dir: the run was to be killed at a checkpoint, it ended with status $status"
}

# case NAME INPUT TABLES...
case_of() {
  local name=$1 input=$2
  shift 2
  mkdir -p "$name/whole" "$name/killed"
  for d in whole killed; do
    printf '%s' "$input" > "$name/$d/input"
    for t in "$@"; do cp "$golden/$t" "$name/$d/"; done
  done
  "$orba" -C "$name/whole" -j 2 --seed 7 --no-checkpoint input > "$name/whole.console" || failed "$name: the whole run"
  point=
  run_and_kill point "$name/killed" -j 2 --seed 7 --checkpoint 0.02 input
  local first=$point
  run_and_kill entry "$name/killed" -j 2 --seed 7 --checkpoint 0.02 --resume input
  [ "$point" != "$first" ] || failed "$name: the two kills met the checkpoint at one point ($point)"
  (launch "$name/killed" -j 3 --seed 7 --resume input) > "$name/killed.console" 2>&1 ||
    failed "$name: the resumed run: $(tail -n 2 "$name/killed.console")"
  grep -q "goes on from the checkpoint" "$name/killed.console" || failed "$name: the last run did not go on from a checkpoint"
  echo "$name: killed at entry, history$first and$point"
  local f
  for f in $(cd "$name/whole" && ls -A); do
    cmp -s "$name/whole/$f" "$name/killed/$f" || failed "$name: $f differs from the one of the run never stopped"
  done
  for f in $(cd "$name/killed" && ls -A); do
    [ -e "$name/whole/$f" ] || failed "$name: $f is left"
  done
}

# Over MPI ranks, more histories: the job must still run when a checkpoint
# of another entry is due.
n=1
[ -z "$mpirun" ] || n=3
case_of iron "0 0.1 0.05 1
26 55.845
7.874 1
26 55.845 1 40

0.01 $((150 * n))
0.1 $((100 * n))
0.02 $((100 * n))
" default/golden/2655_2655.0 default/golden/26055.sto

[ -z "$mpirun" ] || exit $fail

case_of sic "0 0.1 0.05 1
14 28.086
3.21 2
14 28.086 1 35
6 12.011 1 20

0.01 120
0.05 120
-0.02 80
" compound-sic/golden/1428_1428.0 compound-sic/golden/1428_612.0 compound-sic/golden/612_1428.0 \
  compound-sic/golden/612_612.0

case_of joint "0 0.1 0.05 1
26 55.845
7.874 1 Stoller
26 55.845 1 40
md.out
0.1 20000
0.05 20000
-1 2000
" md-iron/golden/2655_2655.0 md-iron/golden/26055.sto

exit $fail

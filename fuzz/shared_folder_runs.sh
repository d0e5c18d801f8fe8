#!/usr/bin/env bash
# Two runs started together in one empty folder, many times over: each run
# must either end with status 0 and reports equal to those of the same input
# run alone, or be refused at once because the other run holds the folder.
# With --wait both must end with status 0, the second after the first, and
# the reports of each must equal those of the two inputs run one after the
# other in one folder. A report that differs from its reference is a run
# that was silently wrong.
#
#   fuzz/shared_folder_runs.sh [--pairs N] [--wait] [-j JOBS] [--orba PROGRAM]
#
# The two inputs differ in Ed (40 and 41 eV) and in their report names, and
# both build the same cross-section table, which is where the runs meet.
# Exit status 0 when no run was wrong, 1 otherwise.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
orba=$top/build/src/orba
pairs=80
jobs=$(nproc)
wait_opt=""
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    --wait) wait_opt="--wait"; shift ;;
    -j) jobs=$2; shift 2 ;;
    --orba) orba=$2; shift 2 ;;
    *) echo "unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[ -x "$orba" ] || { echo "no program $orba: build it first (cmake --build build)" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orba-shared-folder-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

write_inputs() {
  printf '0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 20\n-0.02 10\n' >"$1/inA"
  printf '0\n26 55.845\n7.874 1\n26 55.845 1 41\nb\n0.01 20\n-0.02 10\n' >"$1/inB"
}
reports_A="output.001 output.002 output.003"
reports_B="b b.2 b.3"

# The references: each input alone, and both one after the other.
for r in alone_A alone_B A_then_B B_then_A; do mkdir "$scratch/$r"; write_inputs "$scratch/$r"; done
(cd "$scratch/alone_A" && "$orba" inA </dev/null >console.txt)
(cd "$scratch/alone_B" && "$orba" inB </dev/null >console.txt)
(cd "$scratch/A_then_B" && "$orba" inA </dev/null >/dev/null && "$orba" inB </dev/null >/dev/null)
(cd "$scratch/B_then_A" && "$orba" inB </dev/null >/dev/null && "$orba" inA </dev/null >/dev/null)

same_reports() {  # folder reference names...
  local f=$1 ref=$2; shift 2
  for n in "$@"; do cmp -s "$f/$n" "$ref/$n" || return 1; done
}

one_pair() {
  local f=$scratch/pair$1
  mkdir "$f"
  write_inputs "$f"
  (cd "$f" && "$orba" $wait_opt inA </dev/null >consoleA 2>&1; echo $? >statusA) &
  (cd "$f" && "$orba" $wait_opt inB </dev/null >consoleB 2>&1; echo $? >statusB) &
  wait
  local verdict=""
  for x in A B; do
    local reports=reports_$x status
    status=$(cat "$f/status$x")
    if [ "$status" = 0 ]; then
      if [ -n "$wait_opt" ]; then
        same_reports "$f" "$scratch/A_then_B" ${!reports} || same_reports "$f" "$scratch/B_then_A" ${!reports} ||
          verdict+=" $x:wrong"
      else
        same_reports "$f" "$scratch/alone_$x" ${!reports} || verdict+=" $x:wrong"
      fi
    elif [ "$status" = 1 ] && [ -z "$wait_opt" ] && grep -q "Each run needs a folder of its own" "$f/console$x"; then
      verdict+=" $x:refused"
    else
      verdict+=" $x:status-$status"
    fi
  done
  echo "pair $1:$verdict"
  rm -rf "$f"
}
export -f one_pair same_reports write_inputs
export scratch orba wait_opt reports_A reports_B

results=$(seq 1 "$pairs" | xargs -P "$jobs" -I{} bash -c 'one_pair {}')
wrong=$(grep -c -E "wrong|status-" <<<"$results" || true)
refused=$(grep -c "refused" <<<"$results" || true)
both=$(grep -c -v -E "refused|wrong|status-" <<<"$results" || true)
echo "pairs $pairs${wait_opt:+ (--wait)}: both ran and were right $both, one refused while the other ran $refused, wrong $wrong"
grep -E "wrong|status-" <<<"$results" || true
[ "$wrong" = 0 ]

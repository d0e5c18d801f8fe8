#!/usr/bin/env bash
# The cost of the checkpoints and of the part files, timed from outside, on
# Fe on Fe at 100 keV (SPAR stopping, the committed table of the default
# example, so no table is built):
#  1. a run of HISTORIES histories on THREADS threads with a checkpoint every
#     2 s against the same run with --no-checkpoint;
#  2. a run of four energy entries of SLICED/4 histories each as four entry
#     slices and their merge, and a run of one entry of SLICED histories as
#     four history slices of uneven size and their merge, each against the
#     one run (each slice reads the tables again: that is counted too). An
#     entry from its first history is added up in its part; a slice of later
#     histories keeps the sums of each block of eight (about 17 kB a block
#     here);
#  3. the merge of 1,000 parts of one history each (made four at a time).
# Each time is the least of RUNS runs (the machine may be shared: quote the
# load printed beside the figures).
#   bench/slices_cost.sh <orba> [THREADS] [HISTORIES] [RUNS] [SLICED]
# Defaults: 6 threads, 100000 histories (about 10 s a run), 3 runs, 20000.
set -euo pipefail
orba=$(realpath "${1:?give the program}")
threads=${2:-6}
histories=${3:-100000}
runs=${4:-3}
sliced=${5:-20000}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
table=$top/examples/default/golden/2655_2655.0

# A folder $1 with the input of $2 histories (in $3 entries, default 1) and the tables.
folder() {
  mkdir -p "$1"
  {
    printf '0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n'
    for ((k = 0; k < ${3:-1}; ++k)); do printf '0.1 %s\n' $(($2 / ${3:-1})); done
  } > "$1/input"
  cp "$table" "$1/"
}
now() { date +%s.%N; }
least() { printf '%s\n' "$@" | sort -g | head -n 1; }
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f %%", 100 * (a - b) / b }'; }

echo "load before: $(uptime | sed 's/.*load average/load average/')"
folder "$work/run" "$histories"
"$orba" -C "$work/run" -j "$threads" --no-checkpoint input </dev/null >/dev/null   # the SPAR table, once
for d in one slices; do folder "$work/$d" "$sliced"; cp "$work/run/26055.sto" "$work/$d/"; done
for d in one4 entries; do folder "$work/$d" "$sliced" 4; cp "$work/run/26055.sto" "$work/$d/"; done

plain=() checked=() one=() cut=() one4=() entries=()
for ((r = 1; r <= runs; ++r)); do
  t0=$(now)
  "$orba" -C "$work/run" -j "$threads" --no-checkpoint input </dev/null >/dev/null
  t1=$(now)
  "$orba" -C "$work/run" -j "$threads" --checkpoint 2 input </dev/null >/dev/null
  t2=$(now)
  "$orba" -C "$work/one" -j "$threads" --no-checkpoint input </dev/null >/dev/null
  t3=$(now)
  rm -f "$work/slices"/*.part
  a=$((sliced / 7)) b=$((sliced / 2)) c=$((sliced - sliced / 5))
  for range in "1:$a" "$((a + 1)):$b" "$((b + 1)):$c" "$((c + 1)):$sliced"; do
    "$orba" -C "$work/slices" -j "$threads" --histories "$range" input </dev/null >/dev/null
  done
  "$orba" merge -C "$work/slices" input . </dev/null >/dev/null
  t4=$(now)
  cmp -s "$work/one/results.json" "$work/slices/results.json" || { echo "the merged slices differ from the run" >&2; exit 1; }
  "$orba" -C "$work/one4" -j "$threads" --no-checkpoint input </dev/null >/dev/null
  t5=$(now)
  rm -f "$work/entries"/*.part
  for IE in 1 2 3 4; do "$orba" -C "$work/entries" -j "$threads" --entries "$IE:$IE" input </dev/null >/dev/null; done
  "$orba" merge -C "$work/entries" input . </dev/null >/dev/null
  t6=$(now)
  cmp -s "$work/one4/results.json" "$work/entries/results.json" || { echo "the merged entries differ from the run" >&2; exit 1; }
  plain+=("$(echo "$t1 - $t0" | bc)") checked+=("$(echo "$t2 - $t1" | bc)")
  one+=("$(echo "$t3 - $t2" | bc)") cut+=("$(echo "$t4 - $t3" | bc)")
  one4+=("$(echo "$t5 - $t4" | bc)") entries+=("$(echo "$t6 - $t5" | bc)")
done
p=$(least "${plain[@]}") c=$(least "${checked[@]}") o=$(least "${one[@]}") s=$(least "${cut[@]}")
o4=$(least "${one4[@]}") e=$(least "${entries[@]}")
echo "1. $histories histories on $threads threads: --no-checkpoint $p s, a checkpoint every 2 s $c s: $(percent "$c" "$p")"
echo "2. four entries of $((sliced / 4)) histories: one run $o4 s; four entry slices and their merge $e s:" \
  "$(percent "$e" "$o4") ($(du -ch "$work/entries"/*.part | tail -n 1 | cut -f1) of parts)"
echo "   one entry of $sliced histories: one run $o s; four history slices and their merge $s s:" \
  "$(percent "$s" "$o") ($(du -ch "$work/slices"/*.part | tail -n 1 | cut -f1) of parts)"

# 3. 1,000 parts of one history each, made in four folders at once.
parts=1000
for k in 1 2 3 4; do folder "$work/p$k" "$parts"; cp "$work/run/26055.sto" "$work/p$k/"; done
seq 1 "$parts" | xargs -P 4 -I{} sh -c 'k=$(( {} % 4 + 1 )); "$0" -C "$1/p$k" -j 1 --wait --histories {}:{} input </dev/null >/dev/null' "$orba" "$work"
folder "$work/m" "$parts"
cp "$work/run/26055.sto" "$work/m/"
mv "$work"/p?/*.part "$work/m/"
echo "   $(ls "$work/m"/*.part | wc -l) parts, $(du -sh "$work/m" | cut -f1) in all"
merges=()
for ((r = 1; r <= runs; ++r)); do
  t0=$(now)
  "$orba" merge -C "$work/m" input . </dev/null >/dev/null
  t1=$(now)
  merges+=("$(echo "$t1 - $t0" | bc)")
done
echo "3. the merge of $parts parts of Fe at 100 keV: $(least "${merges[@]}") s"
echo "load after: $(uptime | sed 's/.*load average/load average/')"

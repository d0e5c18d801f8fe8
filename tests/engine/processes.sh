#!/usr/bin/env bash
# Whole processes of the program against one another and against signals:
#  - two runs racing for one table cache: the table is built once, each run's
#    reports are those of a lone run;
#  - SIGINT while the tables are built, SIGTERM while the histories run: the
#    statuses 130 and 143, results.json incomplete with the finished energies,
#    no temporary file left, a checkpoint at the last history;
#  - two runs in one folder: the second refused, naming the first, or with
#    --wait run once the first has ended;
#  - a console pipe whose reader ends early, and a standard output closed
#    at the start: the files are written whole.
# Usage: processes.sh ORBA SOURCE_DIR WORK_DIR
set -u
orba=$(realpath "$1") source=$(realpath "$2") work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail=0
failed() { echo "FAILED: $*"; fail=1; }
iron_table=$source/examples/default/golden/2655_2655.0
iron='0
26 55.845
7.874 1
26 55.845 1 40

0.01 40
'

# Waits (at most 60 s) until file $1 holds the text $2.
wait_for() {
  for _ in $(seq 600); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

no_temporaries() {
  local left
  left=$(find "$1" -name '*.part*' -o -name '*.tmp*' | head -n 3)
  [ -z "$left" ] || failed "$2: temporary files left: $left"
}

# 1. Two processes racing for one cache.
mkdir lone a b
printf '%s' "$iron" > lone/input
cp "$iron_table" lone/
cp lone/input a/ && cp lone/input b/
"$orba" -C lone -j 2 input </dev/null >lone.txt 2>&1 || failed "the lone run: status $?"
"$orba" -C a -j 2 --tables ../cache input </dev/null >a.txt 2>&1 & pa=$!
"$orba" -C b -j 2 --tables ../cache input </dev/null >b.txt 2>&1 & pb=$!
wait $pa; sa=$?
wait $pb; sb=$?
[ $sa -eq 0 ] || failed "race: run a ended with status $sa: $(tail -n 3 a.txt)"
[ $sb -eq 0 ] || failed "race: run b ended with status $sb: $(tail -n 3 b.txt)"
built=$(grep -l 'INTERACTION' a.txt b.txt | wc -l)
[ "$built" -eq 1 ] || failed "race: the table was built by $built runs, not by one"
for f in output.001 output.002 output.003 results.json; do
  cmp -s lone/$f a/$f || failed "race: a/$f differs from the lone run's"
  cmp -s lone/$f b/$f || failed "race: b/$f differs from the lone run's"
done
cmp -s "$iron_table" cache/2655_2655.0-*/2655_2655.0 || failed "race: the table in the cache is not the table of a lone build"
no_temporaries cache "race"

# 2. SIGINT while the tables are built: copper, whose table is built anew.
mkdir tables
printf '0\n29 63.546\n8.96 1\n29 63.546 1 30\n\n0.01 10\n' > tables/input
"$orba" -C tables -j 2 input </dev/null >tables.txt 2>&1 & p=$!
wait_for tables.txt INTERACTION || failed "SIGINT: the table build did not start"
kill -INT $p
wait $p; s=$?
[ $s -eq 130 ] || failed "SIGINT during the tables: status $s, not 130"
grep -q '"complete": false' tables/results.json || failed "SIGINT: results.json is not incomplete"
grep -q '"signal": "SIGINT"' tables/results.json || failed "SIGINT: results.json does not name the signal"
[ ! -e tables/2963_2963.0 ] || failed "SIGINT: a half-built table was left under its name"
no_temporaries tables "SIGINT"

# 3. SIGTERM while the histories run: one short energy, then a long one.
mkdir histories
printf '0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 20\n0.1 10000000\n' > histories/input
cp "$iron_table" histories/
"$orba" -C histories -j 2 input </dev/null >histories.txt 2>&1 & p=$!
wait_for histories/results.json.journal E0_MeV || failed "SIGTERM: the first energy did not finish"
kill -TERM $p
wait $p; s=$?
[ $s -eq 143 ] || failed "SIGTERM during the histories: status $s, not 143"
grep -q '"complete": false' histories/results.json || failed "SIGTERM: results.json is not incomplete"
[ "$(grep -c '"E0_MeV"' histories/results.json)" -eq 1 ] || failed "SIGTERM: results.json does not hold the one finished energy"
# The run leaves a checkpoint at its last history, and beside it the journal
# of results.json, which a run with --resume takes up.
[ -e histories/orba.checkpoint ] || failed "SIGTERM: no checkpoint was written at the cancel"
[ -e histories/results.json.journal ] || failed "SIGTERM: the journal of results.json that the checkpoint names is gone"
no_temporaries histories "SIGTERM"

# 3b. SIGKILL while the histories run: the energies finished are in the
# journal beside results.json, one line each, and results.json reads.
mkdir killed
cp histories/input "$iron_table" killed/
"$orba" -C killed -j 2 input </dev/null >killed.txt 2>&1 & p=$!
wait_for killed/results.json.journal E0_MeV || failed "SIGKILL: the first energy did not reach the journal"
kill -KILL $p
wait $p 2>/dev/null
[ "$(grep -c '"E0_MeV"' killed/results.json.journal)" -eq 1 ] || failed "SIGKILL: the journal does not hold the one finished energy"
/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(d["complete"] is not False)' killed/results.json \
  || failed "SIGKILL: results.json does not read as an incomplete run"

# 4. Two runs in one folder: the second is refused at once, naming the first;
# with --wait it runs once the first has ended.
mkdir shared
printf '0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.1 10000000\n' > shared/long
printf '0\n26 55.845\n7.874 1\n26 55.845 1 41\nb.1 b.2 b.3\n0.01 5\n' > shared/short
cp "$iron_table" shared/
"$orba" -C shared -j 2 long </dev/null >long.txt 2>&1 & p=$!
wait_for shared/results.json orba-results || failed "folder lock: the first run did not start"
"$orba" -C shared short </dev/null >refused.txt 2>&1; s=$?
[ $s -eq 1 ] || failed "folder lock: the second run ended with status $s, not 1"
grep -q "is in use by process $p on host" refused.txt || failed "folder lock: the refusal does not name the first run: $(cat refused.txt)"
[ ! -e shared/b.1 ] || failed "folder lock: the refused run wrote its report"
"$orba" -C shared --wait short </dev/null >waited.txt 2>&1 & q=$!
wait_for waited.txt "waiting for process $p" || failed "folder lock: --wait does not say for whom it waits"
kill -TERM $p
wait $p
wait $q; s=$?
[ $s -eq 0 ] || failed "folder lock: the waiting run ended with status $s: $(tail -n 3 waited.txt)"
grep -q 'e\*n\*d' shared/b.1 || failed "folder lock: the waiting run did not write its report"
no_temporaries shared "folder lock"

# 5. The console goes away or was never there: the files are written whole.
mkdir console
printf '0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 3000\n' > console/input
cp "$iron_table" console/
"$orba" -C console input </dev/null 2>pipe.err | head -c 10 >/dev/null
s=${PIPESTATUS[0]}
[ $s -eq 1 ] || failed "a broken console pipe: status $s, not 1"
grep -q 'standard output cannot be written' pipe.err || failed "a broken console pipe: no word on standard error"
grep -q 'e\*n\*d' console/output.001 || failed "a broken console pipe: the main report is not complete"
grep -q '"complete": true' console/results.json || failed "a broken console pipe: results.json is not complete"
"$orba" -C console input </dev/null >&- 2>closed.err; s=$?
[ $s -eq 0 ] || failed "standard output closed: status $s, not 0: $(cat closed.err)"
! grep -q 'Wait a bit' console/inform.txt || failed "standard output closed: the console text went into inform.txt"
grep -q 'e\*n\*d' console/output.001 || failed "standard output closed: the main report is not complete"

[ $fail -eq 0 ] && echo "all process checks passed"
exit $fail

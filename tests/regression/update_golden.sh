#!/usr/bin/env bash
# Rewrites the golden files of regression cases from a fresh run of the
# program. Use it only when a change of output is intended and understood,
# and read the diff before committing.
#   tests/regression/update_golden.sh [case folder ...]   (default: every case)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
orba="$top/build/src/orba"
[ -x "$orba" ] || { echo "build the program first (build/src/orba)"; exit 1; }
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  mapfile -t cases < <(find "$top/examples" "$top/tests/regression/cases" -mindepth 2 -maxdepth 2 -name golden -type d -printf '%h\n' | sort)
fi
for c in "${cases[@]}"; do
  c=$(cd "$c" && pwd)
  work=$(mktemp -d)
  find "$c" -maxdepth 1 -type f ! -name args ! -name status ! -name tables ! -name threads -exec cp {} "$work" \;
  if [ -f "$c/tables" ]; then
    while read -r t; do cp "$top/$t" "$work"; done <"$c/tables"
  fi
  args=(input)
  [ -f "$c/args" ] && mapfile -t args <"$c/args"
  # A parallel-mode case has one golden for all its thread counts: write it
  # with the first.
  [ -f "$c/threads" ] && args=(-j "$(awk '{print $1; exit}' "$c/threads")" "${args[@]}")
  (cd "$work" && "$orba" "${args[@]}" </dev/null >console.txt) || true
  for g in "$c"/golden/*; do
    n=$(basename "$g")
    if [ -f "$work/$n" ]; then cp "$work/$n" "$g"; else echo "$c: no $n written"; fi
  done
  rm -rf "$work"
  echo "updated $c"
done

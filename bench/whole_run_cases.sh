# Sourced by the benchmarks that time whole runs (stream_cost.sh,
# thread_scaling.sh): their cases, and the folder of a case made ready.

# name | input
cases=(
  "Fe on Fe, 100 keV, 4000 histories|0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n-0.1 4000\n"
  "H on Fe, 1 MeV, 40000 histories|0\n1 1.008\n7.874 1\n26 55.845 1 40\n\n-1 40000\n"
)

# prepare_case CASE DIR COMMAND...: the input of CASE in a fresh folder DIR
# and its tables built there by COMMAND (the program and its options) in a
# run that is not timed; sets `name` to the name of the case.
prepare_case() {
  local input dir=$2
  IFS='|' read -r name input <<<"$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  printf "$input" >"$dir/input"
  (cd "$dir" && "${@:3}" input </dev/null >/dev/null)
}

#!/usr/bin/env bash
# The command line's speed, each program against its peer in one run, the
# two taking turns so that a busy machine slows both alike:
#   --csv      against mawk running bench/results/score.awk, 1,000,000 records
#   --summary  against --csv on the same file
#   --items    against pandas (bench/results/items_pandas.py), a log of
#              1,000,000 rows; and --items's peak memory on a tenth of it
#   --csv      on a class of 30 against cat of the same file (start-up)
# Prints the minimum and the median wall time of each and their ratios.
#   bench/results/speed_bench.sh [BUILD_DIR] [RUNS]
# Goals: --csv >= 60x mawk; --summary <= 1.15x --csv; --items >= 10x pandas;
# --csv of 30 records <= 5 ms or <= 3x cat. Installs python3-pandas if it is
# missing (the benchmark's own need, not the build's).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-7}"
[ -f "$build/CMakeCache.txt" ] && cmake --build "$build" --target q_vox_results make_class >/dev/null
program="$build/cli/q_vox_results"
# Debian's Python, where Debian's pandas is.
python=/usr/bin/python3
if ! "$python" -c 'import pandas' 2>/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y -q --no-install-recommends python3-pandas >/dev/null
fi

data="$build/bench/speed"
mkdir -p "$data"
[ -s "$data/million.txt" ] || "$build/bench/workbench/make_class" "$data/million.txt" 1000000 1
# 8,334 tests of 120 answers: 1,000,080 rows of item log.
[ -s "$data/items.csv" ] || "$build/bench/workbench/make_class" "$data/items_class.txt" 8334 3 \
  --items "$data/items.csv" "$root/data/q_vox_res/english10k.txt"
[ -s "$data/tenth.csv" ] || head -n 100001 "$data/items.csv" >"$data/tenth.csv"
[ -s "$data/class30.txt" ] || head -n 30 "$data/million.txt" >"$data/class30.txt"
cat "$data"/million.txt "$data"/items.csv >/dev/null  # into the page cache
# Each peer checked once: it must run through and give the same table and
# the same reliabilities.
"$python" "$root/bench/results/items_pandas.py" "$data/tenth.csv" >"$data/pandas.out" 2>"$data/pandas.err"
"$program" --items "$data/tenth.csv" >"$data/items.out" 2>"$data/items.err"
# The peer computes the item table and each form's KR-20; --items also
# prints split halves and response times, which the peer does not compute
# (so the comparison gives the peer the smaller job).
grep -F ': KR-20 ' "$data/items.err" >"$data/items.kr20" || true
cmp -s "$data/pandas.out" "$data/items.out" && cmp -s "$data/pandas.err" "$data/items.kr20" ||
  echo "note: pandas's item table or KR-20 differs from --items's on the first 100,000 rows" >&2

# Seconds of one run of "$@", output to /dev/null.
one() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}
stats() { sort -g | awk '{ v[NR] = $1 } END { printf "%.6f %.6f\n", v[1], v[int((NR + 1) / 2)] }'; }

# pair NAME_A NAME_B GOAL_TEXT -- COMMAND_A -- COMMAND_B: RUNS turns each.
pair() {
  local name_a=$1 name_b=$2 goal=$3; shift 4
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done; shift
  b=("$@")
  local ta="" tb=""
  for ((i = 0; i < runs; i++)); do
    ta+="$(one "${a[@]}")"$'\n'
    tb+="$(one "${b[@]}")"$'\n'
  done
  read -r amin amed <<<"$(printf '%s' "$ta" | stats)"
  read -r bmin bmed <<<"$(printf '%s' "$tb" | stats)"
  awk -v na="$name_a" -v nb="$name_b" -v amin="$amin" -v amed="$amed" -v bmin="$bmin" -v bmed="$bmed" \
      -v goal="$goal" -v n="$runs" 'BEGIN {
    printf "%-26s min %9.4f s  median %9.4f s\n", na, amin, amed
    printf "%-26s min %9.4f s  median %9.4f s\n", nb, bmin, bmed
    printf "  %s / %s: %.2fx by minimum, %.2fx by median, %d runs each (goal %s)\n\n", nb, na, bmin / amin, bmed / amed, n, goal
  }'
}

echo "records: $(($(wc -l <"$data/million.txt"))) ($(($(stat -c %s "$data/million.txt") / 1000000)) MB); item log rows: $(($(wc -l <"$data/items.csv") - 1))"
echo
pair "q_vox_results --csv" "mawk -f score.awk" "mawk >= 60x" -- \
  "$program" --csv "$data/million.txt" -- mawk -f "$root/bench/results/score.awk" "$data/million.txt"
pair "q_vox_results --csv" "q_vox_results --summary" "summary <= 1.15x" -- \
  "$program" --csv "$data/million.txt" -- "$program" --summary "$data/million.txt"
pair "q_vox_results --items" "pandas" "pandas >= 10x" -- \
  "$program" --items "$data/items.csv" -- "$python" "$root/bench/results/items_pandas.py" "$data/items.csv"
pair "cat, 30 records" "q_vox_results --csv, 30" "<= 3x or <= 5 ms" -- \
  cat "$data/class30.txt" -- "$program" --csv "$data/class30.txt"

if [ -x /usr/bin/time ]; then
  for f in tenth.csv items.csv; do
    /usr/bin/time -f %M -o "$data/rss" "$program" --items "$data/$f" >/dev/null 2>&1
    kb=$(tail -1 "$data/rss")
    echo "--items peak memory on $(($(wc -l <"$data/$f") - 1)) rows: $kb kB"
  done
  for f in class30.txt million.txt; do
    /usr/bin/time -f %M -o "$data/rss" "$program" --csv "$data/$f" >/dev/null 2>&1
    kb=$(tail -1 "$data/rss")
    echo "--csv peak memory on $(wc -l <"$data/$f") records: $kb kB"
  done
fi

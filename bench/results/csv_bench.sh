#!/usr/bin/env bash
# Times q_vox_results --csv over a generated results file of 1,000,000
# records (about 60 MB) against a one-pass awk script that splits and scores
# the same file (score.awk), in one run, and prints both speeds and the ratio.
#   bench/results/csv_bench.sh [BUILD_DIR] [RECORDS]
# Goals: at least 300 MB/s of input, and at least 20 times awk's speed.
# Each program runs three times over a file already in the page cache; the
# best time counts. Output goes to /dev/null, so that the disk is not measured.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
records="${2:-1000000}"
cmake --build "$build" --target q_vox_results make_results >/dev/null

# The workbench's generator: takers of varied levels, some over-claiming,
# Windows-1252 names, each identity numbered.
data="$build/bench/q_vox_dat_${records}.txt"
[ -s "$data" ] || "$build/bench/workbench/make_results" "$data" "$records"
bytes=$(stat -c %s "$data")
cat "$data" >/dev/null

best() {  # best wall time in seconds of three runs of "$@"
  local best_time=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best_time=$(echo "$start $end ${best_time:-}" | awk '{ t = $2 - $1; if ($3 != "" && $3 < t) t = $3; printf "%.4f", t }')
  done
  echo "$best_time"
}

# Both must read the file whole and agree on what they found.
ours=$("$build/cli/q_vox_results" --csv "$data" | wc -l)
theirs=$(awk -f "$root/bench/results/score.awk" "$data" | wc -l)
[ "$ours" = "$theirs" ] || { echo "row counts differ: $ours against awk's $theirs" >&2; exit 1; }

program=$(best "$build/cli/q_vox_results" --csv "$data")
script=$(best awk -f "$root/bench/results/score.awk" "$data")
awk -v bytes="$bytes" -v rows="$((ours - 1))" -v p="$program" -v s="$script" -v awkname="$(readlink -f "$(command -v awk)")" 'BEGIN {
  mb = bytes / 1e6
  printf "input: %d records, %.1f MB\n", rows, mb
  printf "q_vox_results --csv: %.3f s, %.0f MB/s (goal 300)\n", p, mb / p
  printf "%s -f score.awk:  %.3f s, %.1f MB/s\n", awkname, s, mb / s
  printf "ratio: %.1fx (goal 20x)\n", s / p
}'

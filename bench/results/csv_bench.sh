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
cmake --build "$build" --target q_vox_results make_class >/dev/null

# The workbench's generator: takers of varied levels, some over-claiming,
# Windows-1252 names, each identity numbered.
data="$build/bench/q_vox_dat_${records}.txt"
[ -s "$data" ] || "$build/bench/workbench/make_class" "$data" "$records"
bytes=$(stat -c %s "$data")
cat "$data" >/dev/null

# Prints "wall cpu" in seconds: the best of three runs of "$@" by wall time,
# with its user + system time (on a busy machine the CPU time still tells
# what the program costs).
best() {
  local best_wall="" best_cpu="" times
  local TIMEFORMAT='%R %U %S'
  for _ in 1 2 3; do
    times=$( { time "$@" >/dev/null; } 2>&1 )
    read -r wall user sys <<<"$times"
    if [ -z "$best_wall" ] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then
      best_wall=$wall
      best_cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
    fi
  done
  echo "$best_wall $best_cpu"
}

# Both must read the file whole and write the same table (no item log lies
# beside the generated file, so finished_utc and code stay empty): the awk script
# is checked against the program on the first 20,000 rows (the program's
# UTF-8 taken back to the file's code page).
ours=$("$build/cli/q_vox_results" --csv "$data" | wc -l)
theirs=$(awk -f "$root/bench/results/score.awk" "$data" | wc -l)
[ "$ours" = "$theirs" ] || { echo "row counts differ: $ours against awk's $theirs" >&2; exit 1; }
if ! cmp -s <("$build/cli/q_vox_results" --csv "$data" | head -20000 | iconv -f UTF-8 -t WINDOWS-1252) \
            <(awk -f "$root/bench/results/score.awk" "$data" | head -20000); then
  echo "the awk script and the program disagree on the first 20000 rows" >&2
  exit 1
fi

read -r program program_cpu <<<"$(best "$build/cli/q_vox_results" --csv "$data")"
read -r script script_cpu <<<"$(best awk -f "$root/bench/results/score.awk" "$data")"
awk -v bytes="$bytes" -v rows="$((ours - 1))" -v p="$program" -v pc="$program_cpu" -v s="$script" \
    -v sc="$script_cpu" -v awkname="$(readlink -f "$(command -v awk)")" 'BEGIN {
  mb = bytes / 1e6
  printf "input: %d records, %.1f MB\n", rows, mb
  printf "q_vox_results --csv: %.3f s, %.0f MB/s (goal 300); CPU %.3f s, %.0f MB/s\n", p, mb / p, pc, mb / pc
  printf "%s -f score.awk: %.3f s, %.1f MB/s; CPU %.3f s, %.1f MB/s\n", awkname, s, mb / s, sc, mb / sc
  printf "ratio: %.1fx (goal 20x); by CPU time %.1fx\n", s / p, sc / pc
}'

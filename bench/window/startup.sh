#!/bin/bash
# Start-up time, peak memory and YES-to-painted latency of q_vox against a
# bare Qt window, under a private Xvfb (no window manager).
#   bench/window/startup.sh [BUILD_DIR] [RUNS]
# Needs xvfb. Goals: start-up within 1.3 x the bare window, peak memory
# within 1.2 x, YES to next word painted under 16 ms.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-20}
bin=$build/bench/window
q_vox=$build/window/q_vox
for f in "$bin/map_wait" "$bin/bare_window" "$bin/text_window" "$bin/yes_latency" "$q_vox"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)"; exit 1; }
done
. "$here/private_display.sh" "$build"

# Median and minimum of column $1 of the lines on stdin.
stats() { sort -n -k"$1","$1" | awk -v c="$1" '{v[NR]=$c} END {print v[int((NR+1)/2)], v[1]}'; }

cd "$work"   # q_vox reads nothing at start; an empty working directory will do
# Other work on the machine shifts start-up times by tens of ms from one
# moment to the next, so the two programs take turns, run by run.
"$bin/map_wait" "Bare window" 3 300 "$bin/bare_window" >/dev/null   # warm the caches
"$bin/map_wait" "Text window" 3 300 "$bin/text_window" >/dev/null
"$bin/map_wait" "$title" 3 300 "$q_vox" >/dev/null
for ((i = 0; i < runs; i++)); do
  "$bin/map_wait" "Bare window" 1 300 "$bin/bare_window" >>"$work/bare"
  "$bin/map_wait" "Text window" 1 300 "$bin/text_window" >>"$work/text"
  "$bin/map_wait" "$title" 1 300 "$q_vox" >>"$work/q_vox"
done
read -r bare_ms bare_min < <(stats 1 <"$work/bare")
read -r q_ms q_min < <(stats 1 <"$work/q_vox")
read -r text_ms text_min < <(stats 1 <"$work/text")
read -r text_kb _ < <(stats 2 <"$work/text")
read -r bare_kb _ < <(stats 2 <"$work/bare")
read -r q_kb _ < <(stats 2 <"$work/q_vox")

printf '%-16s %18s %18s %14s\n' "" "start-up ms median" "start-up ms min" "peak RSS kB"
printf '%-16s %18s %18s %14s\n' "bare Qt window" "$bare_ms" "$bare_min" "$bare_kb"
printf '%-16s %18s %18s %14s\n' "one-label window" "$text_ms" "$text_min" "$text_kb"
printf '%-16s %18s %18s %14s\n' "q_vox" "$q_ms" "$q_min" "$q_kb"
awk -v a="$q_ms" -v b="$bare_ms" -v e="$q_min" -v f="$bare_min" -v c="$q_kb" -v d="$bare_kb" \
  'BEGIN {printf "ratios: start-up %.2f by medians, %.2f by minima (goal <= 1.30); memory %.2f (goal <= 1.20)\n", a/b, e/f, c/d}'
awk -v a="$q_ms" -v b="$text_ms" -v c="$q_kb" -v d="$text_kb" \
  'BEGIN {printf "against the one-label window: start-up %.2f, memory %.2f\n", a/b, c/d}'
echo "$runs runs each, taking turns"
"$bin/yes_latency"
QT_QPA_PLATFORM=offscreen "$bin/yes_latency"

#!/bin/bash
# The results window's thread while it opens a large class, sorts it by
# every column both ways and takes a typed filter: the longest stall (a 10 ms
# heartbeat timer on the window's thread) and the time until each result is
# on show, for 1,000,000 records and, with a third argument, 10,000,000.
#   bench/workbench/stall_bench.sh [BUILD_DIR] [RUNS] [ten]
# Runs on Qt's offscreen platform, so it needs no display. Goals: no stall
# over 100 ms on 1 M records; on 10 M no stall over 100 ms for open and
# sorts, sorted within 1 s for numeric columns and 3 s for the identity.
# With RUNS > 1 each step's figures are the minimum and the median.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-3}
# 30 records first: what the machine itself stalls a thread that does
# nearly nothing (another program's load, the scheduler).
sizes="30 1000000"
[ "${3:-}" = ten ] && sizes="30 1000000 10000000"
cmake --build "$build" --target make_class stall_bench >/dev/null
bin=$build/bench/workbench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
for n in $sizes; do
  "$bin/make_class" "$work/class.txt" "$n" 1
  cat "$work/class.txt" >/dev/null
  echo "$n records ($(($(stat -c %s "$work/class.txt") / 1000000)) MB), $runs runs:"
  for ((i = 0; i < runs; i++)); do "$bin/stall_bench" "$work/class.txt" 2>/dev/null; done >"$work/steps.txt"
  # Per step: min and median of the stall and of the time to shown.
  awk '{
    step = $1; for (k = 2; $k != "stall_ms"; k++) step = step " " $k
    if (!(step in seen)) { seen[step] = 1; order[++steps] = step }
    n[step]++; stall[step, n[step]] = $(k + 1); shown[step, n[step]] = $(k + 3)
  }
  function median(a, s, c,   i, j, t, v) {
    for (i = 1; i <= c; i++) v[i] = a[s, i]
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return v[int((c + 1) / 2)] " " v[1]
  }
  END {
    printf "  %-24s %21s %25s\n", "step", "stall ms (min/median)", "shown ms (min/median)"
    for (s = 1; s <= steps; s++) {
      st = order[s]; split(median(stall, st, n[st]), a, " "); split(median(shown, st, n[st]), b, " ")
      printf "  %-24s %10.1f %10.1f %12.0f %12.0f\n", st, a[2], a[1], b[2], b[1]
    }
  }' "$work/steps.txt"
done

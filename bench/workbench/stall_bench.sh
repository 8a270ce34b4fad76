#!/bin/bash
# The results window's thread while it opens a large class, sorts it by
# every column both ways, takes a typed filter and the retakes box: the
# longest stall (a 10 ms heartbeat timer on the window's thread) and the time
# until each result is painted, for 1,000,000 records and, with a third
# argument, 10,000,000.
#   bench/workbench/stall_bench.sh [BUILD_DIR] [RUNS] [ten]
# Runs on Qt's offscreen platform, so it needs no display. Goals: no stall
# over 100 ms on 1 M records; on 10 M no stall over 100 ms for open and
# sorts, sorted within 1 s for numeric columns and 3 s for the identity.
# The yardsticks in the same run: a class of 30 records first, where the
# window's thread has nearly nothing to do, and in every run a second of
# idling before and after the steps. Their stalls are the machine's (other
# programs, the scheduler), not the window's. Each step's figures are the
# minimum and the median over the runs; the load average is printed before
# and after each size.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-3}
sizes="30 1000000"
[ "${3:-}" = ten ] && sizes="30 1000000 10000000"
cmake --build "$build" --target make_class stall_bench >/dev/null
bin=$build/bench/workbench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
for n in $sizes; do
  # Every tenth taker a retake, so that the Attempt column and the retakes
  # box have work to do.
  "$bin/make_class" "$work/class.txt" "$n" 1 --retakes
  cat "$work/class.txt" >/dev/null
  echo "$n records ($(($(stat -c %s "$work/class.txt") / 1000000)) MB), $runs runs, load average $(cut -d' ' -f1-3 /proc/loadavg) before:"
  for ((i = 0; i < runs; i++)); do "$bin/stall_bench" "$work/class.txt" 2>/dev/null; done >"$work/steps.txt"
  # Per step: min and median of the stall and of the time to shown.
  awk '
  $1 == "records" { rss[++r] = $4; next }
  {
    step = $1; for (k = 2; $k != "stall_ms"; k++) step = step " " $k
    if (!(step in seen)) { seen[step] = 1; order[++steps] = step }
    n[step]++; stall[step, n[step]] = $(k + 1); shown[step, n[step]] = $(k + 3)
  }
  function sorted(a, s, c, v,   i, j, t) {
    for (i = 1; i <= c; i++) v[i] = a[s, i]
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
  }
  END {
    printf "  %-26s %21s %25s\n", "step", "stall ms (min/median)", "shown ms (min/median)"
    for (s = 1; s <= steps; s++) {
      st = order[s]; c = n[st]
      sorted(stall, st, c, a); sorted(shown, st, c, b)
      m = int((c + 1) / 2)
      if (st ~ /^idle/) printf "  %-26s %10.1f %10.1f %25s\n", st, a[1], a[m], "(yardstick)"
      else printf "  %-26s %10.1f %10.1f %12.0f %12.0f\n", st, a[1], a[m], b[1], b[m]
    }
    for (i = 1; i <= r; i++) for (j = i + 1; j <= r; j++) if (rss[j] < rss[i]) { t = rss[i]; rss[i] = rss[j]; rss[j] = t }
    if (r) printf "  peak RSS, median: %d MB\n", rss[int((r + 1) / 2)] / 1024
  }' "$work/steps.txt"
  echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
done

#!/bin/bash
# How exactly q_vox records response times: a driver takes whole tests in
# the real window under a private Xvfb, pressing YES or NO at scripted
# intervals (150 to 1500 ms) after it sees each new word reach the X server,
# and the rt_ms that q_vox wrote to q_vox_items.csv is compared with the
# interval the driver measured on the same monotonic clock.
#   bench/window/response_times.sh [BUILD_DIR] [TESTS]
# Needs xvfb and the driver (built when libxtst-dev and libxdamage-dev are
# installed). Goal: median absolute error under 2 ms, worst under 10 ms.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
tests=${2:-2}
driver=$build/bench/window/rt_driver
q_vox=$build/window/q_vox
for f in "$driver" "$q_vox"; do
  [ -x "$f" ] || { echo "missing $f: install libxtst-dev libxdamage-dev, then build (cmake --build $build)"; exit 1; }
done
. "$here/private_display.sh" "$build"

: >"$work/pairs"
for ((t = 1; t <= tests; t++)); do
  dir=$work/test$t
  mkdir -p "$dir/q_vox_res"
  cp "$root/data/q_vox_res/english10k.txt" "$dir/q_vox_res/"
  : >"$dir/q_vox_items.csv"
  (cd "$dir" && exec "$q_vox") &
  app=$!
  "$driver" "$title" >"$dir/driver"
  sleep 1
  kill $app 2>/dev/null || true
  wait $app 2>/dev/null || true
  # position and rt_ms are the 5th and the last column of a row.
  awk -F, 'NR > 1 {sub(/\r$/, ""); print $5, $NF}' "$dir/q_vox_items.csv" | sort -n >"$dir/recorded"
  join <(sort -n "$dir/driver") "$dir/recorded" >>"$work/pairs"
done

# Columns: position, scripted, measured by the driver, recorded by q_vox.
awk '{d = $4 - $3; print (d < 0 ? -d : d), d, $4 - $2}' "$work/pairs" | sort -n >"$work/errors"
n=$(wc -l <"$work/errors")
[ "$n" -gt 0 ] || { echo "no response times recorded"; exit 1; }
awk -v n="$n" '{a[NR] = $1; s += $2; t[NR] = $3} END {
  printf "%d answers in %d tests (Xvfb, no window manager)\n", n, '"$tests"'
  printf "recorded rt_ms - driver interval: median |error| %.2f ms, p95 %.2f ms, worst %.2f ms, mean error %+.2f ms\n",
         a[int((n + 1) / 2)], a[int(n * 0.95)], a[n], s / n
  printf "goal: median under 2 ms, worst under 10 ms\n"
}' "$work/errors"
awk '{print $3}' "$work/errors" | sort -n | awk '{v[NR] = $1} END {
  printf "recorded rt_ms - scripted interval (includes the driver'"'"'s own lateness): median %+.2f ms, range %+.2f to %+.2f ms\n",
         v[int((NR + 1) / 2)], v[1], v[NR]}'

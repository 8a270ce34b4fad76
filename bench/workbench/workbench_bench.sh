#!/bin/bash
# The results window's figures, under a private Xvfb (no window manager):
# time from start to the table shown and peak memory for 1,000,000 records,
# and the time from an append to its row painted on an open 100,000-record
# file.   bench/workbench/workbench_bench.sh [BUILD_DIR] [RUNS]
# Needs xvfb. Goals: shown in under 1.5 s, peak RSS under 3 x the file's
# size; an append shown within 200 ms.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-3}
bin=$build/bench/workbench
for f in "$bin/make_class" "$bin/open_bench"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)"; exit 1; }
done

display=:$(( 60 + RANDOM % 9 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 0.5
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
cd "$work"

"$bin/make_class" million.txt 1000000 1
"$bin/make_class" hundred_k.txt 100000 2
size_kb=$(( $(stat -c %s million.txt) / 1024 ))
echo "1,000,000 records: file $size_kb kB"
"$bin/open_bench" open million.txt >/dev/null   # warm the page cache
for ((i = 0; i < runs; i++)); do "$bin/open_bench" open million.txt; done | tee open.txt
ms=$(awk '{print $4}' open.txt | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')
rss=$(awk '{print $6}' open.txt | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')
awk -v ms="$ms" -v rss="$rss" -v size="$size_kb" 'BEGIN {
  printf "median of %d: table shown %d ms after the start (goal < 1500), peak RSS %d kB = %.2f x the file (goal < 3)\n", '"$runs"', ms, rss, rss / size }'
echo "100,000 records open, appends:"
"$bin/open_bench" append hundred_k.txt 20

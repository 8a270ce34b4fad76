#!/bin/bash
# Where q_vox opens on a 1024 x 768 screen: without a window manager, and
# under openbox, whose title bar is known only after the window is mapped.
# Prints the outer frame's top-left corner and the corner that centres it.
#   bench/window/centring.sh [BUILD_DIR] [RUNS]
# Needs xvfb, openbox and x11-utils (xwininfo, xprop).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-5}
for tool in openbox xwininfo xprop; do
  command -v $tool >/dev/null || { echo "needs $tool (apt-get install openbox x11-utils)"; exit 1; }
done
. "$here/private_display.sh" "$build"
cd "$work"

# One start: "<frame left> <frame top> <centred left> <centred top>".
place() {
  "$build/window/q_vox" 2>"$work/q_vox.log" &
  local app=$! info="" extents l r t b x y w h
  for _ in $(seq 50); do
    info=$(xwininfo -name "$title" 2>/dev/null) && break
    sleep 0.1
  done
  if [ -z "$info" ]; then
    echo "q_vox did not open:" >&2
    cat "$work/q_vox.log" >&2
    exit 1
  fi
  sleep 1   # the manager frames the window, the window centres again
  info=$(xwininfo -name "$title")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  extents=$(xprop -name "$title" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$' | tr -d ' ')
  IFS=, read -r l r t b <<<"${extents:-0,0,0,0}"
  kill $app; wait $app 2>/dev/null || true
  echo $((x - l)) $((y - t)) $(((1024 - w - l - r) / 2)) $(((768 - h - t - b) / 2))
}

report() {
  local label=$1; shift
  for ((i = 0; i < runs; i++)); do place; done | sort | uniq -c |
    awk -v label="$label" '{printf "%-18s %2d x: frame at (%d, %d), centred is (%d, %d)\n", label, $1, $2, $3, $4, $5}'
}

report "no window manager"
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
report "openbox"
kill $wm

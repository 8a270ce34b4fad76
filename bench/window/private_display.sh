# Sourced by the window's benchmark scripts: the caption q_vox was built with
# ($title), and a private Xvfb ($display) that goes, with the scratch folder
# $work, when the script ends.
#   . private_display.sh BUILD_DIR
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }
version=$(sed -n 's/.*kVersion = "\(.*\)".*/\1/p' "$1/generated/engine/version.h")
title="Q_Vox v $version"

work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# A display far from the usual ones, so that no other server on the machine
# takes it over; Xvfb says when it takes connections.
for _ in 1 2 3 4 5; do
  : >"$work/display"
  Xvfb ":$((100 + RANDOM % 800))" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
    >/dev/null 2>&1 &
  xvfb=$!
  while [ ! -s "$work/display" ] && kill -0 $xvfb 2>/dev/null; do sleep 0.05; done
  [ -s "$work/display" ] && break
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
display=:$(head -1 "$work/display")
# No session bus runs under this Xvfb; left unset, D-Bus would try to
# autolaunch one and the first accessibility update would wait for that to
# fail. Every program gets the same setting, as on a desktop whose bus answers.
export DISPLAY=$display QT_QPA_PLATFORM=xcb
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

#!/usr/bin/env bash
# Many copies of the program finishing together on a slow share: COPIES
# processes append one record each to one results file at the same moment,
# with every fsync slowed by FSYNC_DELAY_US (strace fault injection), as on a
# network share. Reports how many results were saved and checks that the file
# holds exactly those lines, each whole.
#
#   bench/concurrent_append.sh [BUILD_DIR] [COPIES] [LOCK_WAIT_MS] [FSYNC_DELAY_US]
#
# LOCK_WAIT_MS defaults to the program's own wait; give 2000 to measure the
# old two-second wait. Needs strace (tools/setup installs it).
set -euo pipefail
build="${1:-build}"
copies="${2:-50}"
wait_ms="${3:-}"
delay_us="${4:-100000}"
driver="$build/bench/append_driver"
[ -x "$driver" ] || { echo "no $driver: build the target append_driver first" >&2; exit 2; }
command -v strace >/dev/null || { echo "strace is needed (apt-get install strace)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/q_vox_dat.txt"
# Everyone starts two seconds from now, once all the tracers are up.
start_at=$(( $(date +%s%3N) + 2000 ))
for i in $(seq 1 "$copies"); do
  record="$(printf 'Copy %03d: 2550: 1850: English 10K 18 15 10 6 2: 3 ' "$i")"
  strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_exit="$delay_us" \
    "$driver" "$work/q_vox_dat.txt" "$record" "$start_at" ${wait_ms:+"$wait_ms"} >"$work/out.$i" 2>&1 &
done
wait || true
end=$(date +%s%3N)

saved=$(grep -l '^saved$' "$work"/out.* | wc -l)
failed=$(( copies - saved ))
lines=$(grep -c $'^Copy [0-9]\\{3\\}: 2550: 1850: English 10K 18 15 10 6 2: 3 \r$' "$work/q_vox_dat.txt" || true)
bytes=$(stat -c %s "$work/q_vox_dat.txt")
wait_label="default (10 s)"
[ -n "$wait_ms" ] && wait_label="$wait_ms ms"
echo "copies: $copies  lock wait: $wait_label  fsync delay: $((delay_us / 1000)) ms"
echo "saved: $saved  failed: $failed  whole lines in the file: $lines  bytes: $bytes  last finished after: $(( end - start_at )) ms"
if [ "$failed" -gt 0 ]; then
  echo "failures:"; cat "$work"/out.* | grep -v '^saved$' | sort | uniq -c
fi
line_bytes=$(( ${#record} + 2 ))
expected_bytes=$(( saved * line_bytes ))
if [ "$lines" -ne "$saved" ] || [ "$bytes" -ne "$expected_bytes" ]; then
  echo "MISMATCH: the file does not hold exactly the saved lines" >&2
  exit 1
fi

#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60).
#   fuzz/run.sh [SECONDS]        (FUZZ_TARGETS="a b" runs only those)
# Needs clang and libclang-rt-14-dev (sudo apt-get install clang libclang-rt-14-dev).
# The corpus grows in build/fuzz/corpus/<target>, seeded from fuzz/corpus/;
# a crash leaves its input in build/fuzz/artifacts/ and fails the script.
set -euo pipefail
seconds=${1:-60}
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

status=0
# Inputs up to a few kilobytes: enough for many records, or for two whole
# tests of an item log (the KR-20 path); longer ones only slow the search.
# Requests up to 200 KB: past the read buffer's 64 KiB limit, so the
# refusal of an endless header, chunk extension or trailer is reached.
declare -A max_len=([record_fuzz]=4096 [item_log_fuzz]=8192 [server_body_fuzz]=4096 [http_request_fuzz]=200000)
for target in ${FUZZ_TARGETS:-record_fuzz item_log_fuzz server_body_fuzz http_request_fuzz}; do
  seeds="$root/fuzz/corpus/${target%_fuzz}"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/artifacts"
  echo "== $target for ${seconds}s"
  if "$build/$target" "$corpus" "$seeds" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      2>"$build/$target.log"; then
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$target.log" || true
    echo "$target: no crash ($(ls "$corpus" | wc -l) inputs in its corpus)"
  else
    status=1
    tail -40 "$build/$target.log"
    echo "$target: FAILED, see $build/artifacts/"
  fi
done
exit $status

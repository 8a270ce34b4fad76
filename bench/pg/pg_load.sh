#!/usr/bin/env bash
# Simulated takers against q_vox_server on the file store and on PostgreSQL
# (a throwaway cluster the benchmark starts and removes itself).
#
#   bench/pg/pg_load.sh BUILD_DIR [TAKERS] [CONCURRENT] [THINK_MS]
#
# Defaults: 2000 takers, 40 under way at once, no wait between sets.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build}"
shift || true
cmake --build "$build" --target pg_load q_vox_server >/dev/null
exec "$build/bench/pg/pg_load" "$build/server/q_vox_server" "$root/data/q_vox_res/english10k.txt" "$@"

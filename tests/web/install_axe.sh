#!/usr/bin/env bash
# Installs the browser tests' npm dependencies into DIR (the build tree) from
# the lock file, once per change of the lock file.
set -euo pipefail
cd "$1"
if cmp -s package-lock.json node_modules/.installed-lock 2>/dev/null; then exit 0; fi
npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json node_modules/.installed-lock

#!/usr/bin/env bash
# Runs one console benchmark script against build/src/orlenta under Xvfb, with temporary XDG
# folders; the log's start lines are left out of what it prints.
# Usage: bench/in_xvfb.sh <screen WxH> <bench/NAME.mjs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ORLENTA_BIN=${ORLENTA_BIN:-$root/build/src/orlenta}
export ORLENTA_E2E_TMP=$tmp
export XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache XDG_CONFIG_HOME=$tmp/config
cd "$root/web"
xvfb-run -a -s "-screen 0 $1x24" node "$root/$2" 2>&1 | grep -v '\]\[INFO\]'

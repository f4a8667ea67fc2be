#!/usr/bin/env bash
# Runs the live console benchmark (TAKE latency to the output, alone and under a heavy search,
# and memory over the announcement loop) against build/src/orlenta under Xvfb, with temporary
# folders. ORLENTA_BENCH_SONGS, ORLENTA_BENCH_TAKES and ORLENTA_BENCH_LOOP_MINUTES size it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ORLENTA_BIN=${ORLENTA_BIN:-$root/build/src/orlenta}
export ORLENTA_E2E_TMP=$tmp
export XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache XDG_CONFIG_HOME=$tmp/config
export WEBKIT_DISABLE_COMPOSITING_MODE=${WEBKIT_DISABLE_COMPOSITING_MODE:-1}
cd "$root/web"
xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/live_take.mjs" 2>&1 | grep -v '\]\[INFO\]\|tamrisk'

#!/usr/bin/env bash
# Runs the output render benchmark against build/src/orlenta under Xvfb, with temporary folders.
# The screen is larger than the window so that the page gets a full 1920×1080.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ORLENTA_BIN=${ORLENTA_BIN:-$root/build/src/orlenta}
export ORLENTA_E2E_TMP=$tmp
export XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache XDG_CONFIG_HOME=$tmp/config
cd "$root/web"
xvfb-run -a -s "-screen 0 2560x1440x24" node "$root/bench/output_render.mjs" 2>&1 | grep -v '\]\[INFO\]'

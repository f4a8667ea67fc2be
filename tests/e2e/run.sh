#!/usr/bin/env bash
# Drives the real program under Xvfb through WebKitWebDriver, with temporary XDG folders.
# Usage: tests/e2e/run.sh <report.json>   (a Vitest-style JSON report)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
report=$(realpath -m "${1:-$root/build/e2e.json}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache XDG_CONFIG_HOME=$tmp/config
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export ORLENTA_BIN=${ORLENTA_BIN:-$root/build/src/orlenta}
export ORLENTA_E2E_TMP=$tmp
cd "$root/web"
xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/tests/e2e/shell.e2e.mjs" "$report"

#!/usr/bin/env bash
# Runs the console-at-rest benchmark (CPU of all the program's processes over 10 s with nothing
# live, a still slide live and an alert banner live, and how far the console's Live monitor trails
# the output after a TAKE) against build/src/orlenta under Xvfb, with temporary folders.
# Compositing stays as shipped (on); set WEBKIT_DISABLE_COMPOSITING_MODE=1 to compare without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ORLENTA_BIN=${ORLENTA_BIN:-$root/build/src/orlenta}
export ORLENTA_E2E_TMP=$tmp
export XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache XDG_CONFIG_HOME=$tmp/config
cd "$root/web"
xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/console_idle.mjs" 2>&1 | grep -v '\]\[INFO\]\|tamrisk'

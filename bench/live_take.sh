#!/usr/bin/env bash
# Runs the live console benchmark (TAKE latency to the output, alone and under a heavy search,
# and memory over the announcement loop) against build/src/orlenta under Xvfb, with temporary
# folders. ORLENTA_BENCH_SONGS, ORLENTA_BENCH_TAKES and ORLENTA_BENCH_LOOP_MINUTES size it.
export WEBKIT_DISABLE_COMPOSITING_MODE=${WEBKIT_DISABLE_COMPOSITING_MODE:-1}
exec bash "$(dirname "$0")/in_xvfb.sh" 1920x1080 bench/live_take.mjs

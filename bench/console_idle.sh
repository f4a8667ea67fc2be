#!/usr/bin/env bash
# Runs the console-at-rest benchmark (CPU of the program's processes over 10 s with nothing live, a
# still slide, an alert banner, a countdown and a 1080p H.264 video live on an open output window,
# for the output, the console and the program's own process apart and all together; and how far
# the console's Live monitor trails the output after a TAKE) against build/src/orlenta under Xvfb,
# with temporary folders. Compositing stays as shipped; set WEBKIT_DISABLE_COMPOSITING_MODE=1 to
# compare with every window drawing without it. ORLENTA_BENCH_VIDEO=<absolute path> measures a
# video of your own; ORLENTA_BENCH_THREADS=1 lists the busiest threads under each line.
exec bash "$(dirname "$0")/in_xvfb.sh" 1920x1080 bench/console_idle.mjs

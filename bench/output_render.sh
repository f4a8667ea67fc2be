#!/usr/bin/env bash
# Runs the output render benchmark against build/src/orlenta under Xvfb, with temporary folders.
# The screen is larger than the window so that the page gets a full 1920×1080.
exec bash "$(dirname "$0")/in_xvfb.sh" 2560x1440 bench/output_render.mjs

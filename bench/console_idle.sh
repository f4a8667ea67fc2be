#!/usr/bin/env bash
# Runs the console-at-rest benchmark (CPU of all the program's processes over 10 s with nothing
# live, a still slide live and an alert banner live, and how far the console's Live monitor trails
# the output after a TAKE) against build/src/orlenta under Xvfb, with temporary folders.
# Compositing stays as shipped (on); set WEBKIT_DISABLE_COMPOSITING_MODE=1 to compare without it.
exec bash "$(dirname "$0")/in_xvfb.sh" 1920x1080 bench/console_idle.mjs

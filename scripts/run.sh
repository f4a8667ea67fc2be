#!/usr/bin/env bash
# Builds everything and starts Orlenta.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/src/orlenta "$@"

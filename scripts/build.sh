#!/usr/bin/env bash
# Installs what is missing, then builds the web UI and the program into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
(cd web && { [ -d node_modules ] && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; })
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j "$(nproc)"

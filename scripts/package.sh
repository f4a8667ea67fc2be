#!/usr/bin/env bash
# Builds the Debian package from a Release build with stripped binaries, in build-release/.
# What users install is then the optimised program the start-up measurements run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
(cd web && { [ -d node_modules ] && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; })
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLENTA_BUILD_TESTS=OFF -DORLENTA_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j "${JOBS:-8}"
(cd build-release && cpack -G DEB)

#!/usr/bin/env bash
# Drives the real program under Xvfb through WebKitWebDriver, with temporary XDG folders.
# Each tests/e2e/*.e2e.mjs runs with folders of its own; their reports are joined into one.
# Usage: tests/e2e/run.sh <report.json>   (a Vitest-style JSON report)
# ORLENTA_E2E_SHOTS=<folder> keeps the screenshots the tests take; ORLENTA_E2E_ONLY=<name> runs
# only tests/e2e/<name>.e2e.mjs.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
report=$(realpath -m "${1:-$root/build/e2e.json}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export ORLENTA_BIN=${ORLENTA_BIN:-$root/build/src/orlenta}
export ORLENTA_E2E_SHOTS=${ORLENTA_E2E_SHOTS:-$tmp/shots}
cd "$root/web"
parts=()
for file in "$root"/tests/e2e/${ORLENTA_E2E_ONLY:-*}.e2e.mjs; do
  name=$(basename "$file" .e2e.mjs)
  run=$tmp/$name
  mkdir -p "$run"
  part=$tmp/$name.json
  parts+=("$part")
  # A file that names "display: xorg-dummy" in its first lines needs several monitors: it runs on
  # the dummy-driver server, the others on Xvfb.
  if head -n 5 "$file" | grep -q "display: xorg-dummy"; then
    screen=("$root/tests/e2e/xorg-dummy.sh")
  else
    screen=(xvfb-run -a -s "-screen 0 1920x1080x24")
  fi
  XDG_DATA_HOME=$run/data XDG_STATE_HOME=$run/state XDG_CACHE_HOME=$run/cache XDG_CONFIG_HOME=$run/config \
    ORLENTA_E2E_TMP=$run "${screen[@]}" node "$file" "$part"
done
python3 - "$report" "${parts[@]}" <<'PY'
import json, sys
out, parts = sys.argv[1], sys.argv[2:]
joined = {"numTotalTests": 0, "numPassedTests": 0, "numFailedTests": 0, "success": True, "testResults": []}
for path in parts:
    try:
        report = json.load(open(path, encoding="utf-8"))
    except (OSError, ValueError):
        report = {"numFailedTests": 1, "numPassedTests": 0, "numTotalTests": 1, "success": False,
                  "testResults": [{"name": path, "status": "failed", "assertionResults": []}]}
    for key in ("numTotalTests", "numPassedTests", "numFailedTests"):
        joined[key] += report.get(key, 0)
    joined["success"] = joined["success"] and report.get("success", False)
    joined["testResults"] += report.get("testResults", [])
json.dump(joined, open(out, "w", encoding="utf-8"), indent=2)
print(f'{joined["numPassedTests"]} passed, {joined["numFailedTests"]} failed')
PY

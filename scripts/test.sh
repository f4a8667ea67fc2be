#!/usr/bin/env bash
# Builds everything and runs every test: C++ (CTest), web (Vitest) and end to end under Xvfb.
# Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
passed=0
failed=0
add() { passed=$((passed + $1)); failed=$((failed + $2)); }

# Layers of src/: an include that runs upward counts as one failed test.
if python3 scripts/check_layers.py; then add 1 0; else add 0 1; fi

bash scripts/build.sh || { echo "$passed passed, $((failed + 1)) failed"; exit 1; }
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# The tests run in a network namespace that has only a loopback interface when one can be made
# (as root): a test that reaches for an outside host then fails instead of passing.
offline=()
if [ "$(id -u)" -eq 0 ] && unshare -n ip link set lo up 2>/dev/null; then
  offline=(unshare -n sh -c 'ip link set lo up && exec "$@"' offline)
  echo "Pruebas sin red: solo la interfaz de bucle local."
fi

# C++: everything but the shell tests runs without a display; the shell tests run under Xvfb.
"${offline[@]}" ctest --test-dir build -j "$(nproc)" --output-on-failure --label-exclude shell >"$results/ctest.log" 2>&1
cat "$results/ctest.log" | tail -n 40
read -r p f < <(python3 scripts/count_results.py ctest "$results/ctest.log")
add "$p" "$f"
if ctest --test-dir build -N -L shell | grep -q "Total Tests: [1-9]"; then
  "${offline[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure -L shell >"$results/shell.log" 2>&1
  tail -n 20 "$results/shell.log"
  read -r p f < <(python3 scripts/count_results.py ctest "$results/shell.log")
  add "$p" "$f"
fi

# Web: Vitest with its JSON report.
(cd web && "${offline[@]}" npx vitest run --reporter=default --reporter=json --outputFile="$results/vitest.json") >"$results/vitest.log" 2>&1
tail -n 15 "$results/vitest.log"
read -r p f < <(python3 scripts/count_results.py vitest "$results/vitest.json")
add "$p" "$f"

# End to end: the real program under Xvfb, driven through WebKitWebDriver.
# Without compositing the first pictures are never blank on a cold machine.
export WEBKIT_DISABLE_COMPOSITING_MODE=1
if [ -x tests/e2e/run.sh ]; then
  "${offline[@]}" bash tests/e2e/run.sh "$results/e2e.json" >"$results/e2e.log" 2>&1
  tail -n 30 "$results/e2e.log"
  # The failures themselves, wherever they are in the log.
  grep -A 6 "^✗" "$results/e2e.log" || true
  read -r p f < <(python3 scripts/count_results.py vitest "$results/e2e.json")
  add "$p" "$f"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]

#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the program: runs it and keeps its exit code.
# A test may leave extra environment for the next start in $ORLENTA_E2E_TMP/launch.env.
# The update check goes to a loopback port that answers nothing, unless the test serves one itself:
# no run reaches an outside host.
export ORLENTA_TEST_UPDATE_ENDPOINT=${ORLENTA_TEST_UPDATE_ENDPOINT:-https://127.0.0.1:9/latest.json}
if [ -f "$ORLENTA_E2E_TMP/launch.env" ]; then
  set -a
  . "$ORLENTA_E2E_TMP/launch.env"
  set +a
fi
"$ORLENTA_BIN" "$@"
code=$?
echo "$code" > "$ORLENTA_E2E_TMP/exit-code"
exit "$code"

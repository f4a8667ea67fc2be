#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the program: runs it and keeps its exit code.
"$ORLENTA_BIN" "$@"
code=$?
echo "$code" > "$ORLENTA_E2E_TMP/exit-code"
exit "$code"

#!/usr/bin/env python3
"""Prints "passed failed" from a CTest log or a Vitest JSON report; a missing report counts one failure."""
import json
import re
import sys


def ctest(path):
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return 0, 1
    m = re.search(r"(\d+)% tests passed, (\d+) tests failed out of (\d+)", text)
    if not m:
        return 0, 1
    failed, total = int(m.group(2)), int(m.group(3))
    return total - failed, failed


def vitest(path):
    try:
        report = json.load(open(path, encoding="utf-8"))
    except (OSError, ValueError):
        return 0, 1
    failed = report.get("numFailedTests", 0)
    if not report.get("success", False) and failed == 0:
        failed = 1  # a suite that failed to load
    return report.get("numPassedTests", 0), failed


kind, path = sys.argv[1], sys.argv[2]
p, f = ctest(path) if kind == "ctest" else vitest(path)
print(p, f)

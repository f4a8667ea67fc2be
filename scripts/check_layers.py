#!/usr/bin/env python3
"""Fails when a file in src/ includes a folder above its own (layers run one way, bottom to top)."""
import pathlib
import re
import sys

LAYERS = ["base", "domain", "db", "core", "services", "displays", "commands", "shell", "app"]
# The shell sits on the ground and the core only: GTK and WebKit never reach storage or jobs.
ALLOWED = {name: set(LAYERS[:i + 1]) for i, name in enumerate(LAYERS)}
ALLOWED["shell"] = {"base", "core", "shell"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def main() -> int:
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".c"):
            continue
        layer = path.relative_to(src).parts[0]
        if layer not in ALLOWED:
            faults.append(f"{path.relative_to(src.parent)}: folder {layer}/ is not a layer")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) not in ALLOWED[layer]:
                faults.append(f"{path.relative_to(src.parent)}:{number}: {layer}/ includes {match.group(1)}/")
    for fault in faults:
        print(fault)
    print(f"layers: {len(faults)} upward include(s)" if faults else "layers: every include runs downward")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

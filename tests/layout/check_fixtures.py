#!/usr/bin/env python3
"""Tests read only files inside the repository: no test source names the shared folder beside a
checkout, and every fixture folder carries its README (where the files come from) and licence note.
Usage: check_fixtures.py <repository root>
"""
import pathlib
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
TESTS = ROOT / "tests"
FIXTURES = TESTS / "fixtures"
# Spelled in pieces so that this check does not find itself.
SHARED = "shared"
OUTSIDE = ("../" + SHARED, "/work/" + SHARED, SHARED + "/fixtures")

faults = []
for path in sorted(TESTS.rglob("*")):
    if not path.is_file() or FIXTURES in path.parents or path.suffix not in (".cpp", ".h", ".txt", ".py", ".cmake", ".sh"):
        continue
    if path == pathlib.Path(__file__).resolve():
        continue
    text = path.read_text(encoding="utf-8", errors="replace")
    for needle in OUTSIDE:
        if needle in text:
            faults.append(f"{path.relative_to(ROOT)}: reads outside the repository ({needle})")
for folder in sorted(p for p in FIXTURES.iterdir() if p.is_dir()):
    if not (folder / "README.md").is_file():
        faults.append(f"{folder.relative_to(ROOT)}: no README.md")
    readme = (folder / "README.md").read_text(encoding="utf-8", errors="replace") if (folder / "README.md").is_file() else ""
    if not (folder / "COPYING").is_file() and "CC BY" not in readme and "public" not in readme.lower():
        faults.append(f"{folder.relative_to(ROOT)}: no licence note")
for fault in faults:
    print(fault)
print(f"{len(faults)} fixture faults")
sys.exit(1 if faults else 0)

#!/usr/bin/env python3
"""The README's Layout section matches the tree: every folder it lists (but those marked "(later)") exists,
and every top-level folder and every folder of logger/ and tools/ is listed.
Usage: check_readme.py <repository root>
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
text = (ROOT / "README.md").read_text(encoding="utf-8")
section = text.split("## Layout", 1)[1].split("\n## ", 1)[0] if "## Layout" in text else ""
listed, later = set(), set()
for line in section.splitlines():
    m = re.match(r"^    (\S+/)\s+(.*)$", line)
    if m:
        (later if m.group(2).startswith("(later)") else listed).add(m.group(1).rstrip("/"))

faults = []
if not section:
    faults.append("README.md has no Layout section")
for folder in sorted(listed):
    if not (ROOT / folder).is_dir():
        faults.append(f"listed but missing: {folder}/")
present = [p for p in ROOT.iterdir() if p.is_dir() and not p.name.startswith(".") and p.name != "build"]
for sub in ("logger", "tools"):
    present += [p for p in (ROOT / sub).iterdir() if p.is_dir()] if (ROOT / sub).is_dir() else []
for path in sorted(present):
    rel = path.relative_to(ROOT).as_posix()
    named = listed | later
    if rel in named or any(x.startswith(rel + "/") for x in named):
        continue
    faults.append(f"present but not listed: {rel}/")
for fault in faults:
    print(fault)
print(f"{len(faults)} layout faults")
sys.exit(1 if faults else 0)

#!/usr/bin/env python3
"""The utility's folders depend one way: app -> pages -> link -> photos -> tracks -> platform.

Follows every quoted #include inside the repository, so a plain header that pulls in a window header
is caught too. logger/link, logger/photos and logger/tracks stay free of windows: no header of logger/pages,
logger/app, platform/qt, and neither platform/mfc/afxwin.h nor platform/win/winuser.h.
Usage: check_layers.py <repository root>
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)

# Folder -> the logger folders it must not reach.
LAYERS = ["logger/app", "logger/pages", "logger/link", "logger/photos", "logger/tracks"]
WINDOWLESS = ["logger/link", "logger/photos", "logger/tracks"]
WINDOW_HEADERS = ["platform/mfc/afxwin.h", "platform/win/winuser.h", "afxwin.h", "winuser.h"]


def includes(path):
    try:
        text = path.read_text(encoding="utf-8", errors="replace")
    except OSError:
        return []
    return INCLUDE.findall(text)


def reach(start):
    """Every repository header `start` includes, directly or through others, with the chain that led there."""
    seen = {}
    todo = [(start, [])]
    while todo:
        path, chain = todo.pop()
        for name in includes(path):
            target = ROOT / name
            key = name
            if key in seen:
                continue
            seen[key] = chain + [name]
            if target.is_file():
                todo.append((target, chain + [name]))
    return seen


def main():
    faults = []
    for i, folder in enumerate(LAYERS):
        above = LAYERS[:i]
        for source in sorted((ROOT / folder).glob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            rel = source.relative_to(ROOT).as_posix()
            for name, chain in reach(source).items():
                why = None
                for upper in above:
                    if name.startswith(upper + "/"):
                        why = f"reaches {upper}, which sits above {folder}"
                if folder in WINDOWLESS:
                    if name.startswith("platform/qt/"):
                        why = "reaches Qt"
                    if name in WINDOW_HEADERS:
                        why = "reaches a window header"
                if why:
                    faults.append(f"{rel}: {why}: {' -> '.join(chain)}")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} layering faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The resource compiler on broken scripts: each ends at once with one error line naming the file and line."""
import os
import subprocess
import sys
import tempfile

ZSRC = sys.argv[1]

GOOD_HEAD = b'#define IDS_A 100\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n'
CASES = [
    # name, files {name: bytes}, expected text in the error, expected "file:line"
    ('string table without BEGIN', {'a.rc': GOOD_HEAD + b'STRINGTABLE\n    IDS_A "text"\nEND\n'},
     'expected BEGIN', 'a.rc:4'),
    ('string table cut off', {'a.rc': GOOD_HEAD + b'STRINGTABLE\nBEGIN\n    IDS_A "text"\n'},
     'expected a number', 'a.rc:5'),
    ('dialog without BEGIN', {'a.rc': GOOD_HEAD + b'1 DIALOG 0, 0, 10, 10\nCAPTION "x"\n'},
     'expected BEGIN', 'a.rc:4'),
    ('bytes that are not UTF-8', {'a.rc': GOOD_HEAD + b'STRINGTABLE\nBEGIN\n    IDS_A "Gr\xfc\xdfe"\nEND\n'},
     'not UTF-8', 'a.rc:5'),
    ('header that is not UTF-8', {'a.rc': b'#include "r.h"\n', 'r.h': b'// \xe4\n#define IDS_A 1\n'},
     'not UTF-8', 'r.h:1'),
    ('number with a leading zero', {'a.rc': GOOD_HEAD + b'STRINGTABLE\nBEGIN\n    08 "text"\nEND\n'},
     'leading zero', 'a.rc:5'),
    ('define with a leading zero', {'a.rc': b'#include "r.h"\n', 'r.h': b'\n#define IDS_B 09\n'},
     'leading zero', 'r.h:2'),
    ('folder named as a bitmap', {'a.rc': GOOD_HEAD + b'7 BITMAP "pictures"\n', 'pictures/x.bmp': b''},
     'is not a file', 'a.rc:3'),
]


def main():
    failed = 0
    for name, files, message, where in CASES:
        with tempfile.TemporaryDirectory() as folder:
            for fname, data in files.items():
                path = os.path.join(folder, fname)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'wb') as f:
                    f.write(data)
            try:
                run = subprocess.run([sys.executable, ZSRC, folder, os.path.join(folder, 'out.cpp')],
                                     capture_output=True, text=True, timeout=60)
            except subprocess.TimeoutExpired:
                print('FAIL %s: the compiler did not end' % name)
                failed += 1
                continue
            err = run.stderr.strip()
            ok = (run.returncode == 1 and 'Traceback' not in err and len(err.splitlines()) == 1 and
                  message in err and (os.path.join(folder, where) in err))
            print('%s %s: %s' % ('ok  ' if ok else 'FAIL', name, err))
            failed += not ok
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

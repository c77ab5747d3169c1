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
    # Numbers: every one is a 32-bit word, and a field of the tables takes only what it holds.
    ('4301-digit number', {'a.rc': GOOD_HEAD + b'STRINGTABLE\nBEGIN\n    ' + b'7' * 4301 + b' "text"\nEND\n'},
     'does not fit in 32 bits', 'a.rc:5'),
    ('number beyond 32 bits', {'a.rc': GOOD_HEAD + b'1 DIALOG 0, 0, 10, 10\nSTYLE 0x100000000\nBEGIN\nEND\n'},
     'does not fit in 32 bits', 'a.rc:4'),
    ('negated number beyond 32 bits', {'a.rc': GOOD_HEAD + b'1 DIALOG 0, 0, 10, 10\nSTYLE -0xFFFFFFFF\nBEGIN\nEND\n'},
     'does not fit in 32 bits', 'a.rc:4'),
    ('define beyond 32 bits', {'a.rc': b'#include "r.h"\n', 'r.h': b'\n#define IDS_B 99999999999\n'},
     'does not fit in 32 bits', 'r.h:2'),
    ('string id beyond 16 bits', {'a.rc': GOOD_HEAD + b'STRINGTABLE\nBEGIN\n    70000 "text"\nEND\n'},
     'string id 70000 is outside', 'a.rc:5'),
    ('coordinate beyond 16 bits', {'a.rc': GOOD_HEAD + b'1 DIALOG 0, 0, 40000, 10\nBEGIN\nEND\n'},
     'width 40000 is outside', 'a.rc:3'),
    ('3000 nested minus signs', {'a.rc': GOOD_HEAD + b'STRINGTABLE\nBEGIN\n    ' + b'-' * 3000 + b'1 "text"\nEND\n'},
     'nested more than', 'a.rc:5'),
    ('3000 nested parentheses',
     {'a.rc': GOOD_HEAD + b'STRINGTABLE\nBEGIN\n    ' + b'(' * 3000 + b'1' + b')' * 3000 + b' "text"\nEND\n'},
     'nested more than', 'a.rc:5'),
    ('3000 nested popups',
     {'a.rc': GOOD_HEAD + b'1 MENU\nBEGIN\n' + b'POPUP "p"\nBEGIN\n' * 3000 + b'MENUITEM "x", 1\n' +
      b'END\n' * 3001}, 'nested more than', 'a.rc:204'),
    # Escapes that give bytes which are not UTF-8, where a name is wanted.
    ('string id not UTF-8', {'a.rc': GOOD_HEAD + b'"\\xFF" DIALOG 0, 0, 10, 10\nBEGIN\nEND\n'},
     'not UTF-8', 'a.rc:3'),
    ('bitmap name not UTF-8', {'a.rc': GOOD_HEAD + b'7 BITMAP "p\\xFF.bmp"\n'}, 'not UTF-8', 'a.rc:3'),
    ('accelerator key not UTF-8',
     {'a.rc': GOOD_HEAD + b'1 ACCELERATORS\nBEGIN\n    "\\xFF", 100, ASCII\nEND\n'}, 'not UTF-8', 'a.rc:5'),
    ('version block name not UTF-8',
     {'a.rc': GOOD_HEAD + b'1 VERSIONINFO\nFILEVERSION 1,0,0,0\nBEGIN\n    BLOCK "\\xFF"\n    BEGIN\n    END\nEND\n'},
     'not UTF-8', 'a.rc:6'),
    ('control class not UTF-8',
     {'a.rc': GOOD_HEAD + b'1 DIALOG 0, 0, 10, 10\nBEGIN\n    CONTROL "t", 1, "\\xFF", 0, 0, 0, 10, 10\nEND\n'},
     'not UTF-8', 'a.rc:5'),
    # NOT removes a style from a term; it is no operand of another operator.
    ('minus before NOT', {'a.rc': GOOD_HEAD + b'1 DIALOG 0, 0, 10, 10\nSTYLE -NOT WS_CHILD\nBEGIN\nEND\n'},
     'NOT removes a style', 'a.rc:4'),
    ('NOT NOT', {'a.rc': GOOD_HEAD + b'1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | NOT NOT WS_CHILD\nBEGIN\nEND\n'},
     'NOT removes a style', 'a.rc:4'),
    ('control key of a digit', {'a.rc': GOOD_HEAD + b'1 ACCELERATORS\nBEGIN\n    "^1", 100, VIRTKEY\nEND\n'},
     'an accelerator key is one character or ^ and a letter', 'a.rc:5'),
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

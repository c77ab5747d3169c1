#!/usr/bin/env python3
"""Resource compiler: turns every *.rc of a folder into one C++ source with the string, dialog and image tables.

Usage: zsrc.py <resource-folder> <output.cpp> [<depfile>]
The generated source registers its tables at static initialisation (zs::win::RegisterResources).
"""
import os
import re
import struct
import sys

STYLES = {
    # window styles
    'WS_OVERLAPPED': 0x0, 'WS_POPUP': 0x80000000, 'WS_CHILD': 0x40000000, 'WS_MINIMIZE': 0x20000000,
    'WS_VISIBLE': 0x10000000, 'WS_DISABLED': 0x08000000, 'WS_CLIPSIBLINGS': 0x04000000,
    'WS_CLIPCHILDREN': 0x02000000, 'WS_MAXIMIZE': 0x01000000, 'WS_CAPTION': 0x00C00000,
    'WS_BORDER': 0x00800000, 'WS_DLGFRAME': 0x00400000, 'WS_VSCROLL': 0x00200000, 'WS_HSCROLL': 0x00100000,
    'WS_SYSMENU': 0x00080000, 'WS_THICKFRAME': 0x00040000, 'WS_GROUP': 0x00020000, 'WS_TABSTOP': 0x00010000,
    'WS_MINIMIZEBOX': 0x00020000, 'WS_MAXIMIZEBOX': 0x00010000, 'WS_OVERLAPPEDWINDOW': 0x00CF0000,
    'WS_POPUPWINDOW': 0x80880000, 'WS_CHILDWINDOW': 0x40000000,
    'WS_EX_DLGMODALFRAME': 0x1, 'WS_EX_NOPARENTNOTIFY': 0x4, 'WS_EX_TOPMOST': 0x8, 'WS_EX_ACCEPTFILES': 0x10,
    'WS_EX_TRANSPARENT': 0x20, 'WS_EX_TOOLWINDOW': 0x80, 'WS_EX_WINDOWEDGE': 0x100, 'WS_EX_CLIENTEDGE': 0x200,
    'WS_EX_CONTEXTHELP': 0x400, 'WS_EX_RIGHT': 0x1000, 'WS_EX_STATICEDGE': 0x20000, 'WS_EX_APPWINDOW': 0x40000,
    'WS_EX_CONTROLPARENT': 0x10000,
    # dialog styles
    'DS_ABSALIGN': 0x1, 'DS_SYSMODAL': 0x2, 'DS_3DLOOK': 0x4, 'DS_FIXEDSYS': 0x8, 'DS_NOFAILCREATE': 0x10,
    'DS_LOCALEDIT': 0x20, 'DS_SETFONT': 0x40, 'DS_MODALFRAME': 0x80, 'DS_NOIDLEMSG': 0x100,
    'DS_SETFOREGROUND': 0x200, 'DS_CONTROL': 0x400, 'DS_CENTER': 0x800, 'DS_CENTERMOUSE': 0x1000,
    'DS_CONTEXTHELP': 0x2000, 'DS_SHELLFONT': 0x48,
    # buttons
    'BS_PUSHBUTTON': 0x0, 'BS_DEFPUSHBUTTON': 0x1, 'BS_CHECKBOX': 0x2, 'BS_AUTOCHECKBOX': 0x3,
    'BS_RADIOBUTTON': 0x4, 'BS_3STATE': 0x5, 'BS_AUTO3STATE': 0x6, 'BS_GROUPBOX': 0x7, 'BS_USERBUTTON': 0x8,
    'BS_AUTORADIOBUTTON': 0x9, 'BS_OWNERDRAW': 0xB, 'BS_LEFTTEXT': 0x20, 'BS_TEXT': 0x0, 'BS_ICON': 0x40,
    'BS_BITMAP': 0x80, 'BS_LEFT': 0x100, 'BS_RIGHT': 0x200, 'BS_CENTER': 0x300, 'BS_TOP': 0x400,
    'BS_BOTTOM': 0x800, 'BS_VCENTER': 0xC00, 'BS_PUSHLIKE': 0x1000, 'BS_MULTILINE': 0x2000,
    'BS_NOTIFY': 0x4000, 'BS_FLAT': 0x8000,
    # edits
    'ES_LEFT': 0x0, 'ES_CENTER': 0x1, 'ES_RIGHT': 0x2, 'ES_MULTILINE': 0x4, 'ES_UPPERCASE': 0x8,
    'ES_LOWERCASE': 0x10, 'ES_PASSWORD': 0x20, 'ES_AUTOVSCROLL': 0x40, 'ES_AUTOHSCROLL': 0x80,
    'ES_NOHIDESEL': 0x100, 'ES_OEMCONVERT': 0x400, 'ES_READONLY': 0x800, 'ES_WANTRETURN': 0x1000,
    'ES_NUMBER': 0x2000,
    # combo boxes
    'CBS_SIMPLE': 0x1, 'CBS_DROPDOWN': 0x2, 'CBS_DROPDOWNLIST': 0x3, 'CBS_OWNERDRAWFIXED': 0x10,
    'CBS_OWNERDRAWVARIABLE': 0x20, 'CBS_AUTOHSCROLL': 0x40, 'CBS_OEMCONVERT': 0x80, 'CBS_SORT': 0x100,
    'CBS_HASSTRINGS': 0x200, 'CBS_NOINTEGRALHEIGHT': 0x400, 'CBS_DISABLENOSCROLL': 0x800,
    'CBS_UPPERCASE': 0x2000, 'CBS_LOWERCASE': 0x4000,
    # list boxes
    'LBS_NOTIFY': 0x1, 'LBS_SORT': 0x2, 'LBS_NOREDRAW': 0x4, 'LBS_MULTIPLESEL': 0x8, 'LBS_OWNERDRAWFIXED': 0x10,
    'LBS_OWNERDRAWVARIABLE': 0x20, 'LBS_HASSTRINGS': 0x40, 'LBS_USETABSTOPS': 0x80,
    'LBS_NOINTEGRALHEIGHT': 0x100, 'LBS_MULTICOLUMN': 0x200, 'LBS_WANTKEYBOARDINPUT': 0x400,
    'LBS_EXTENDEDSEL': 0x800, 'LBS_DISABLENOSCROLL': 0x1000, 'LBS_NODATA': 0x2000, 'LBS_NOSEL': 0x4000,
    'LBS_STANDARD': 0x00A00003,
    # statics
    'SS_LEFT': 0x0, 'SS_CENTER': 0x1, 'SS_RIGHT': 0x2, 'SS_ICON': 0x3, 'SS_BLACKRECT': 0x4, 'SS_GRAYRECT': 0x5,
    'SS_WHITERECT': 0x6, 'SS_BLACKFRAME': 0x7, 'SS_GRAYFRAME': 0x8, 'SS_WHITEFRAME': 0x9, 'SS_SIMPLE': 0xB,
    'SS_LEFTNOWORDWRAP': 0xC, 'SS_OWNERDRAW': 0xD, 'SS_BITMAP': 0xE, 'SS_ETCHEDHORZ': 0x10,
    'SS_ETCHEDVERT': 0x11, 'SS_ETCHEDFRAME': 0x12, 'SS_NOPREFIX': 0x80, 'SS_NOTIFY': 0x100,
    'SS_CENTERIMAGE': 0x200, 'SS_RIGHTJUST': 0x400, 'SS_REALSIZEIMAGE': 0x800, 'SS_SUNKEN': 0x1000,
    'SS_ENDELLIPSIS': 0x4000,
    # list views
    'LVS_ICON': 0x0, 'LVS_REPORT': 0x1, 'LVS_SMALLICON': 0x2, 'LVS_LIST': 0x3, 'LVS_SINGLESEL': 0x4,
    'LVS_SHOWSELALWAYS': 0x8, 'LVS_NOSORTHEADER': 0x8000,
    # tab control
    'TCS_SCROLLOPPOSITE': 0x1, 'TCS_BOTTOM': 0x2, 'TCS_RIGHT': 0x2, 'TCS_MULTISELECT': 0x4,
    'TCS_FLATBUTTONS': 0x8, 'TCS_FORCEICONLEFT': 0x10, 'TCS_FORCELABELLEFT': 0x20, 'TCS_HOTTRACK': 0x40,
    'TCS_VERTICAL': 0x80, 'TCS_TABS': 0x0, 'TCS_BUTTONS': 0x100, 'TCS_SINGLELINE': 0x0, 'TCS_MULTILINE': 0x200,
    'TCS_RIGHTJUSTIFY': 0x0, 'TCS_FIXEDWIDTH': 0x400, 'TCS_RAGGEDRIGHT': 0x800, 'TCS_FOCUSONBUTTONDOWN': 0x1000,
    'TCS_OWNERDRAWFIXED': 0x2000, 'TCS_TOOLTIPS': 0x4000, 'TCS_FOCUSNEVER': 0x8000,
    # up-down and progress
    'UDS_WRAP': 0x1, 'UDS_SETBUDDYINT': 0x2, 'UDS_ALIGNRIGHT': 0x4, 'UDS_ALIGNLEFT': 0x8, 'UDS_AUTOBUDDY': 0x10,
    'UDS_ARROWKEYS': 0x20, 'UDS_HORZ': 0x40, 'UDS_NOTHOUSANDS': 0x80, 'UDS_HOTTRACK': 0x100,
    'PBS_SMOOTH': 0x1, 'PBS_VERTICAL': 0x4, 'PBS_MARQUEE': 0x8,
    # common
    'IDOK': 1, 'IDCANCEL': 2, 'IDABORT': 3, 'IDRETRY': 4, 'IDIGNORE': 5, 'IDYES': 6, 'IDNO': 7,
    'IDC_STATIC': -1, 'ID_HELP': 0xE146,
    # version resources
    'VS_VERSION_INFO': 1, 'VS_FFI_FILEFLAGSMASK': 0x3F, 'VS_FF_DEBUG': 0x1, 'VS_FF_PRERELEASE': 0x2,
    'VS_FF_PATCHED': 0x4, 'VS_FF_PRIVATEBUILD': 0x8, 'VS_FF_INFOINFERRED': 0x10, 'VS_FF_SPECIALBUILD': 0x20,
    'VOS_UNKNOWN': 0x0, 'VOS_NT': 0x40000, 'VOS__WINDOWS32': 0x4, 'VOS_NT_WINDOWS32': 0x40004,
    'VOS_WINCE': 0x50000, 'VFT_UNKNOWN': 0x0, 'VFT_APP': 0x1, 'VFT_DLL': 0x2, 'VFT2_UNKNOWN': 0x0,
    # virtual keys (accelerators)
    'VK_BACK': 0x08, 'VK_TAB': 0x09, 'VK_RETURN': 0x0D, 'VK_ESCAPE': 0x1B, 'VK_SPACE': 0x20, 'VK_PRIOR': 0x21,
    'VK_NEXT': 0x22, 'VK_END': 0x23, 'VK_HOME': 0x24, 'VK_LEFT': 0x25, 'VK_UP': 0x26, 'VK_RIGHT': 0x27,
    'VK_DOWN': 0x28, 'VK_INSERT': 0x2D, 'VK_DELETE': 0x2E, 'VK_F1': 0x70, 'VK_F2': 0x71, 'VK_F3': 0x72,
    'VK_F4': 0x73, 'VK_F5': 0x74, 'VK_F6': 0x75, 'VK_F7': 0x76, 'VK_F8': 0x77, 'VK_F9': 0x78, 'VK_F10': 0x79,
    'VK_F11': 0x7A, 'VK_F12': 0x7B, 'VK_OEM_2': 0xBF,
}
# Menu item flags (the Windows values) and accelerator flags.
MF = {'GRAYED': 0x1, 'INACTIVE': 0x2, 'CHECKED': 0x8, 'MENUBARBREAK': 0x20, 'MENUBREAK': 0x40, 'HELP': 0x4000}
MF_POPUP, MF_END, MF_SEPARATOR = 0x10, 0x80, 0x800
FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT = 0x1, 0x2, 0x4, 0x8, 0x10
LANGS = {('LANG_ENGLISH', 'SUBLANG_ENGLISH_US'): 1033, ('LANG_ENGLISH', 'SUBLANG_DEFAULT'): 1033,
         ('LANG_CHINESE', 'SUBLANG_CHINESE_TRADITIONAL'): 1028, ('LANG_CHINESE', 'SUBLANG_CHINESE_SIMPLIFIED'): 2052,
         ('LANG_GERMAN', 'SUBLANG_GERMAN'): 1031, ('LANG_GERMAN', 'SUBLANG_DEFAULT'): 1031,
         ('LANG_NEUTRAL', 'SUBLANG_NEUTRAL'): 0}
PRIMARY = {'LANG_NEUTRAL': 0, 'LANG_CHINESE': 4, 'LANG_GERMAN': 7, 'LANG_ENGLISH': 9}
SUB = {'SUBLANG_NEUTRAL': 0, 'SUBLANG_DEFAULT': 1, 'SUBLANG_ENGLISH_US': 1, 'SUBLANG_CHINESE_TRADITIONAL': 1,
       'SUBLANG_CHINESE_SIMPLIFIED': 2, 'SUBLANG_GERMAN': 1}

# Control keywords: (class, default style, whether the keyword takes a text)
CHILD = 0x40000000 | 0x10000000
KEYWORDS = {
    'DEFPUSHBUTTON': ('Button', 0x1 | 0x10000, True), 'PUSHBUTTON': ('Button', 0x0 | 0x10000, True),
    'LTEXT': ('Static', 0x0 | 0x20000, True), 'RTEXT': ('Static', 0x2 | 0x20000, True),
    'CTEXT': ('Static', 0x1 | 0x20000, True), 'GROUPBOX': ('Button', 0x7, True),
    'CHECKBOX': ('Button', 0x2 | 0x10000, True), 'AUTOCHECKBOX': ('Button', 0x3 | 0x10000, True),
    'RADIOBUTTON': ('Button', 0x4, True), 'AUTORADIOBUTTON': ('Button', 0x9, True),
    'STATE3': ('Button', 0x5 | 0x10000, True), 'AUTO3STATE': ('Button', 0x6 | 0x10000, True),
    'EDITTEXT': ('Edit', 0x0 | 0x00800000 | 0x10000, False), 'COMBOBOX': ('ComboBox', 0x10000, False),
    'LISTBOX': ('ListBox', 0x1 | 0x00800000, False), 'ICON': ('Static', 0x3, True),
    'SCROLLBAR': ('ScrollBar', 0x0, False),
}


class RcError(Exception):
    pass


# Every number of a script is a 32-bit word, signed or unsigned: -0x80000000 to 0xFFFFFFFF.
INT_MIN, UINT_MAX = -0x80000000, 0xFFFFFFFF
# Digits of the longest 32-bit number (0x and eight hex digits, or ten decimal digits) with room for zeros
# after 0x; a longer number is refused before it is converted.
MAX_NUMBER_CHARS = 24
# Parentheses and unary operators nested deeper than this are refused instead of exhausting the stack.
MAX_NESTING = 100


def check_32(value, text):
    if not INT_MIN <= value <= UINT_MAX:
        raise RcError('number %s does not fit in 32 bits' % text)
    return value


def parse_int(text):
    """A decimal or 0x number; a decimal with a leading zero is refused (C reads it as octal, the resource
    compiler as decimal: the script must say which it means)."""
    shown = text if len(text) <= MAX_NUMBER_CHARS else text[:MAX_NUMBER_CHARS] + '...'
    m = re.fullmatch(r'-?(0[xX][0-9a-fA-F]+|\d+)[lLuU]*', text)
    if not m:
        raise RcError('not a number: ' + shown)
    digits = m.group(1)
    if len(digits) > 1 and digits[0] == '0' and digits[1] not in 'xX':
        raise RcError('number %s has a leading zero: write it without the zero, or as 0x..' % shown)
    if len(digits) > MAX_NUMBER_CHARS:
        raise RcError('number %s does not fit in 32 bits' % shown)
    return check_32(int(text.rstrip('lLuU'), 0), shown)


def read_source(path):
    """The text of a script or header; bytes that are not UTF-8 are an error naming the line."""
    try:
        with open(path, 'rb') as f:
            raw = f.read()
    except OSError as e:
        raise RcError('%s: cannot read: %s' % (path, e.strerror))
    try:
        return raw.decode('utf-8-sig')
    except UnicodeDecodeError as e:
        line = raw[:e.start].count(b'\n') + 1
        raise RcError('%s:%d: byte 0x%02X is not UTF-8 (save the file as UTF-8)' % (path, line, raw[e.start]))


TOKEN = re.compile(r'''
    (?P<ws>\s+) | (?P<lc>//[^\n]*) | (?P<bc>/\*.*?\*/) |
    (?P<str>L?"(?:[^"\\]|\\.|"")*") |
    (?P<num>0[xX][0-9a-fA-F]+[lLuU]*|\d+[lLuU]*) |
    (?P<id>[A-Za-z_][A-Za-z0-9_]*) |
    (?P<op>[|,{}()+\-~&]) |
    (?P<other>.)''', re.S | re.X)


def unquote(tok):
    s = tok[1:-1] if not tok.startswith('L') else tok[2:-1]
    out = bytearray()
    i = 0
    raw = s.encode('utf-8')
    while i < len(raw):
        c = raw[i]
        if c == ord('"') and i + 1 < len(raw) and raw[i + 1] == ord('"'):
            out.append(ord('"'))
            i += 2
            continue
        if c == ord('\\') and i + 1 < len(raw):
            n = chr(raw[i + 1])
            if n in 'nrt\\"a0':
                out += {'n': b'\n', 'r': b'\r', 't': b'\t', '\\': b'\\', '"': b'"', 'a': b'\x08',
                        '0': b'\0'}[n]
                i += 2
                continue
            if n in 'xX':
                m = re.match(rb'[0-9a-fA-F]{1,2}', raw[i + 2:])
                if m:
                    out.append(int(m.group(0), 16))
                    i += 2 + len(m.group(0))
                    continue
        out.append(c)
        i += 1
    return bytes(out)


class Parser:
    def __init__(self, folder):
        self.folder = folder
        self.defines = {}
        self.strings = {}     # (lang, id) -> bytes
        self.dialogs = []     # dicts
        self.images = []      # (id, icon, path)
        self.version = None   # the compiled version block (bytes)
        self.menus = []       # (id, lang, [(flags, id, text bytes)]) in template order, MF_END closing each level
        self.accels = []      # (id, lang, [(fVirt, key, cmd)])
        self.deps = []
        self.depth = 0        # nesting of expressions, menus and version blocks

    def read_header(self, path):
        self.deps.append(path)
        for number, line in enumerate(read_source(path).split('\n'), 1):
            m = re.match(r'\s*#\s*define\s+(\w+)\s+(.+?)\s*(//.*)?$', line)
            if m:
                self.define(m.group(1), m.group(2), path, number)

    def define(self, name, text, path, line):
        """Numeric #defines become names; other defines are not needed here."""
        value = text.strip().strip('()')
        if re.fullmatch(r'-?(0[xX][0-9a-fA-F]+|\d+)[lLuU]*', value):
            try:
                parse_int(value)
            except RcError as e:
                raise RcError('%s:%d: %s' % (path, line, e))
        try:
            self.defines[name] = self.eval_simple(text)
        except RcError:
            pass

    def eval_simple(self, text):
        text = text.strip().strip('()')
        if re.fullmatch(r'(0[xX][0-9a-fA-F]+|-?\d+)[lLuU]*', text):
            return parse_int(text)
        if text in self.defines:
            return self.defines[text]
        raise RcError('not a number: ' + text)

    def tokenize(self, path):
        self.deps.append(path)
        src = read_source(path)
        lines = []
        for number, line in enumerate(src.split('\n'), 1):
            s = line.strip()
            if s.startswith('#'):
                m = re.match(r'#\s*include\s+[<"]([^>"]+)[>"]', s)
                if m:
                    inc = os.path.join(os.path.dirname(path), m.group(1))
                    if os.path.exists(inc):
                        self.read_header(inc)
                    lines.append('')
                    continue
                m = re.match(r'#\s*define\s+(\w+)\s+(.+?)\s*(//.*)?$', s)
                if m:
                    self.define(m.group(1), m.group(2), path, number)
                lines.append('')
                continue
            lines.append(line)
        src = '\n'.join(lines)
        toks = []
        line = 1
        for m in TOKEN.finditer(src):
            kind = m.lastgroup
            text = m.group(kind)
            if kind in ('ws', 'lc', 'bc'):
                line += text.count('\n')
                continue
            toks.append((kind, text, line))
            line += text.count('\n')
        return toks

    def parse_file(self, path):
        self.toks = self.tokenize(path)
        self.pos = 0
        self.path = path
        self.lang = 1033
        while self.pos < len(self.toks):
            self.statement()

    # token helpers
    def peek(self, k=0):
        p = self.pos + k
        if p < len(self.toks):
            return self.toks[p]
        return ('eof', '', self.toks[-1][2] if self.toks else 1)   # the end is on the last line

    def next(self):
        t = self.peek()
        self.pos += 1
        return t

    def error(self, msg):
        raise RcError('%s:%d: %s' % (self.path, self.peek()[2], msg))

    def expect(self, text):
        t = self.next()
        if t[1] != text:
            self.pos -= 1
            self.error('expected %s, found %r' % (text, t[1]))

    def accept(self, text):
        if self.peek()[1] == text:
            self.pos += 1
            return True
        return False

    def at_end_of_args(self):
        return self.peek()[1] != ','

    def number_atom(self, term=True):
        """One operand: a number, a name, a parenthesised expression or a unary operator applied to one.
        NOT stands only at the start of a term (`term`), as in `WS_CHILD | NOT WS_BORDER`."""
        self.depth += 1
        try:
            if self.depth > MAX_NESTING:
                self.error('expression nested more than %d deep' % MAX_NESTING)
            return self.unary(term)
        finally:
            self.depth -= 1

    def unary(self, term):
        t = self.next()
        if t[1] == '(':
            v = self.expr()
            self.expect(')')
            return v
        if t[1] in ('-', '~'):
            line = t[2]
            v = self.number_atom(term=False)
            v = -v if t[1] == '-' else ~v
            if not INT_MIN <= v <= UINT_MAX:
                raise RcError('%s:%d: %s%d does not fit in 32 bits' % (self.path, line, t[1], -v if t[1] == '-' else ~v))
            return v
        if t[1] == 'NOT':
            if not term:
                self.pos -= 1
                self.error('NOT removes a style: it stands only at the start of a term, as in A | NOT B')
            v = self.number_atom(term=False)
            return ('not', v)
        if t[0] == 'num':
            try:
                return parse_int(t[1])
            except RcError as e:
                self.pos -= 1
                self.error(str(e))
        if t[0] == 'id':
            if t[1] in self.defines:
                return self.defines[t[1]]
            if t[1] in STYLES:
                return STYLES[t[1]]
            self.pos -= 1
            self.error('unknown name ' + t[1])
        self.pos -= 1
        self.error('expected a number, found %r' % t[1])

    def expr(self):
        """A style or number expression: terms joined by | or +; NOT x removes x from the result."""
        value, removed = 0, 0
        while True:
            a = self.number_atom()
            if isinstance(a, tuple):
                removed |= a[1]
            else:
                value |= a
            if self.accept('|') or self.accept('+'):
                continue
            break
        return (value & ~removed) & 0xFFFFFFFF if removed else value

    def style_expr(self, base):
        """Style with defaults: NOT clears bits from the default style."""
        value, removed = base, 0
        while True:
            a = self.number_atom()
            if isinstance(a, tuple):
                removed |= a[1]
            else:
                value |= a & 0xFFFFFFFF
            if self.accept('|') or self.accept('+'):
                continue
            break
        return value & ~removed & 0xFFFFFFFF

    def string(self):
        t = self.next()
        if t[0] != 'str':
            self.pos -= 1
            self.error('expected a string')
        return unquote(t[1])

    def text(self, what):
        """A string that names something (a resource, a file, a class, a key): its escapes must give UTF-8."""
        b = self.string()
        try:
            return b.decode('utf-8')
        except UnicodeDecodeError as e:
            self.pos -= 1
            self.error('%s %r is not UTF-8 (byte 0x%02X)' % (what, b, b[e.start]))

    def bounded(self, value, low, high, what):
        """A number that a 16-bit or smaller field of the generated tables holds."""
        if not low <= value <= high:
            self.pos -= 1
            self.error('%s %d is outside %d to %d' % (what, value, low, high))
        return value

    def block_begin(self):
        if not (self.accept('BEGIN') or self.accept('{')):
            self.error('expected BEGIN')

    def is_block_end(self):
        return self.peek()[1] in ('END', '}')

    def skip_block(self):
        self.block_begin()
        depth = 1
        while depth:
            t = self.next()
            if t[0] == 'eof':
                self.error('unterminated block')
            if t[1] in ('BEGIN', '{'):
                depth += 1
            elif t[1] in ('END', '}'):
                depth -= 1

    def statement(self):
        t = self.peek()
        if t[1] == 'LANGUAGE':
            self.next()
            p = self.next()[1]
            self.expect(',')
            s = self.next()[1]
            if p not in PRIMARY or s not in SUB:
                self.error('unknown language %s, %s' % (p, s))
            self.lang = (SUB[s] << 10) | PRIMARY[p]
            return
        if t[1] == 'STRINGTABLE':
            self.next()
            while self.peek()[0] == 'id' and self.peek()[1] in ('DISCARDABLE', 'MOVEABLE', 'PURE', 'LOADONCALL',
                                                                 'PRELOAD', 'IMPURE', 'FIXED'):
                self.next()  # memory flags
            self.block_begin()
            while not self.is_block_end():
                sid = self.bounded(self.expr(), 0, 0xFFFF, 'string id')
                self.accept(',')
                text = self.string()
                key = (self.lang, sid)
                if key in self.strings:
                    self.error('string %d defined twice' % sid)
                self.strings[key] = text
            self.next()
            return
        # id TYPE ...
        rid_tok = self.peek()
        if rid_tok[0] in ('num', 'id', 'str'):
            if rid_tok[0] == 'str':
                rid = self.text('resource name')
            else:
                rid = self.bounded(self.expr(), 0, 0xFFFF, 'resource id')
            kind = self.next()[1]
            if kind in ('DIALOG', 'DIALOGEX'):
                self.dialog(rid, kind)
            elif kind == 'MENU':
                self.memory_flags()
                items = []
                self.menu_items(items)
                if isinstance(rid, int):
                    if any(m[0] == rid and m[1] == self.lang for m in self.menus):
                        self.error('menu %d defined twice' % rid)
                    self.menus.append((rid, self.lang, items))
            elif kind == 'ACCELERATORS':
                self.memory_flags()
                entries = self.accelerators()
                if isinstance(rid, int):
                    if any(a[0] == rid and a[1] == self.lang for a in self.accels):
                        self.error('accelerator table %d defined twice' % rid)
                    self.accels.append((rid, self.lang, entries))
            elif kind == 'VERSIONINFO':
                if self.version is not None:
                    self.error('a second VERSIONINFO')
                self.version = self.versioninfo()
            elif kind in ('BITMAP', 'ICON'):
                while self.peek()[0] == 'id' and self.peek()[1] in ('DISCARDABLE', 'MOVEABLE', 'PURE',
                                                                     'LOADONCALL', 'PRELOAD', 'IMPURE'):
                    self.next()
                name = self.text('image file name')
                path = os.path.join(os.path.dirname(self.path), name.replace('\\', '/'))
                if not os.path.exists(path):
                    self.error('missing image file ' + name)
                if not os.path.isfile(path):
                    self.error('image %s is not a file' % name)
                self.deps.append(path)
                if isinstance(rid, int):
                    self.images.append((rid, kind == 'ICON', path))
            else:
                # Other resource types (menus, accelerators, version, manifests) are not needed here: skip them.
                while self.peek()[1] not in ('BEGIN', '{') and self.peek()[0] != 'eof':
                    if self.peek()[0] == 'str' and kind not in ('MENU', 'MENUEX', 'ACCELERATORS', 'VERSIONINFO',
                                                                'TOOLBAR', 'DESIGNINFO', 'TEXTINCLUDE'):
                        self.next()
                        return
                    self.next()
                if self.peek()[0] != 'eof':
                    self.skip_block()
            return
        self.error('unexpected %r' % t[1])

    def memory_flags(self):
        while self.peek()[0] == 'id' and self.peek()[1] in ('DISCARDABLE', 'MOVEABLE', 'PURE', 'LOADONCALL',
                                                             'PRELOAD', 'IMPURE', 'FIXED'):
            self.next()

    def nested(self):
        """One more level of a nested menu or version block; too deep a script is refused, not a crash."""
        self.depth += 1
        if self.depth > MAX_NESTING:
            self.error('blocks nested more than %d deep' % MAX_NESTING)

    def menu_items(self, out):
        """One level of a MENU block: MENUITEM "text", id [, options], MENUITEM SEPARATOR, POPUP "text" [, options]
        BEGIN ... END. The last item of each level carries MF_END, as in the Windows menu template."""
        self.nested()
        self.block_begin()
        start = len(out)
        last = None
        while not self.is_block_end():
            t = self.next()
            if t[1] == 'MENUITEM':
                if self.accept('SEPARATOR'):
                    last = len(out)
                    out.append([MF_SEPARATOR, 0, b''])
                    continue
                text = self.string()
                self.expect(',')
                mid = self.expr()
                flags = self.menu_options()
                last = len(out)
                out.append([flags, mid & 0xFFFF, text])
            elif t[1] == 'POPUP':
                text = self.string()
                flags = self.menu_options()
                last = len(out)
                out.append([flags | MF_POPUP, 0, text])
                self.menu_items(out)
            else:
                self.pos -= 1
                self.error('expected MENUITEM or POPUP, found %r' % t[1])
        self.next()
        if last is None:
            self.error('empty menu')
        out[last][0] |= MF_END
        del start
        self.depth -= 1

    def menu_options(self):
        flags = 0
        while self.accept(','):
            t = self.next()
            if t[1] not in MF:
                self.pos -= 1
                self.error('unknown menu option %r' % t[1])
            flags |= MF[t[1]]
        return flags

    def accelerators(self):
        """ACCELERATORS: "c" or "^c" (a control character) or a number/VK_ name, then the command id and the options
        ASCII, VIRTKEY, NOINVERT, ALT, SHIFT, CONTROL."""
        self.block_begin()
        entries = []
        while not self.is_block_end():
            if self.peek()[0] == 'str':
                text = self.text('accelerator key')
                if len(text) == 2 and text[0] == '^' and 'A' <= text[1].upper() <= 'Z':
                    key = ord(text[1].upper()) - 0x40
                elif len(text) == 1:
                    key = ord(text)
                else:
                    self.pos -= 1
                    self.error('an accelerator key is one character or ^ and a letter, not %r' % text)
                quoted = True
            else:
                key = self.expr()
                quoted = False
            self.expect(',')
            cmd = self.expr()
            fvirt = 0
            ascii = False
            while self.accept(','):
                t = self.next()[1]
                if t == 'VIRTKEY':
                    fvirt |= FVIRTKEY
                elif t == 'ASCII':
                    ascii = True
                elif t == 'NOINVERT':
                    fvirt |= FNOINVERT
                elif t == 'ALT':
                    fvirt |= FALT
                elif t == 'SHIFT':
                    fvirt |= FSHIFT
                elif t == 'CONTROL':
                    fvirt |= FCONTROL
                else:
                    self.pos -= 1
                    self.error('unknown accelerator option %r' % t)
            if ascii and fvirt & FVIRTKEY:
                self.error('an accelerator is ASCII or VIRTKEY, not both')
            if not (fvirt & FVIRTKEY) and (fvirt & (FSHIFT | FCONTROL)):
                self.error('SHIFT and CONTROL go with VIRTKEY accelerators only')
            if fvirt & FVIRTKEY and quoted and 'a' <= chr(key) <= 'z':
                key = ord(chr(key).upper())  # virtual keys of letters are the capitals
            entries.append((fvirt, key & 0xFFFF, cmd & 0xFFFF))
        self.next()
        return entries

    def versioninfo(self):
        """A VERSIONINFO block, compiled into the binary layout the version reader calls take."""
        fixed = {'FILEVERSION': (0, 0), 'PRODUCTVERSION': (0, 0), 'FILEFLAGSMASK': 0, 'FILEFLAGS': 0,
                 'FILEOS': 0, 'FILETYPE': 0, 'FILESUBTYPE': 0}
        while self.peek()[1] not in ('BEGIN', '{'):
            t = self.next()
            if t[1] in ('FILEVERSION', 'PRODUCTVERSION'):
                parts = [self.expr()]
                while self.accept(','):
                    parts.append(self.expr())
                if len(parts) > 4 or any(not 0 <= v <= 0xFFFF for v in parts):
                    self.pos -= 1
                    self.error('%s takes up to four numbers from 0 to 65535' % t[1])
                parts += [0] * (4 - len(parts))
                fixed[t[1]] = ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3])
            elif t[1] in fixed:
                fixed[t[1]] = self.expr() & 0xFFFFFFFF
            else:
                self.pos -= 1
                self.error('unknown VERSIONINFO statement %r' % t[1])
        children = self.version_children(top=True)
        fv, pv = fixed['FILEVERSION'], fixed['PRODUCTVERSION']
        value = struct.pack('<13I', 0xFEEF04BD, 0x00010000, fv[0], fv[1], pv[0], pv[1], fixed['FILEFLAGSMASK'],
                            fixed['FILEFLAGS'], fixed['FILEOS'], fixed['FILETYPE'], fixed['FILESUBTYPE'], 0, 0)
        return version_node('VS_VERSION_INFO', value, 52, 0, children)

    def version_children(self, top=False):
        self.nested()
        self.block_begin()
        out = []
        while not self.is_block_end():
            t = self.next()
            if t[1] == 'BLOCK':
                name = self.text('version block name')
                out.append(version_node(name, b'', 0, 1, self.version_children()))
            elif t[1] == 'VALUE':
                name = self.text('version value name')
                self.expect(',')
                if self.peek()[0] == 'str':
                    text = self.text('version value')
                    data = (text + '\0').encode('utf-16-le')
                    out.append(version_node(name, data, len(data) // 2, 1, []))
                else:
                    # Numbers: words, as in the translation table (language, code page).
                    words = [self.expr()]
                    while self.accept(','):
                        words.append(self.expr())
                    data = b''.join(struct.pack('<H', w & 0xFFFF) for w in words)
                    out.append(version_node(name, data, len(data), 0, []))
            else:
                self.pos -= 1
                self.error('expected BLOCK or VALUE, found %r' % t[1])
        self.next()
        self.depth -= 1
        return out

    def dialog(self, rid, kind):
        while self.peek()[0] == 'id' and self.peek()[1] in ('DISCARDABLE', 'MOVEABLE', 'PURE', 'LOADONCALL',
                                                             'PRELOAD', 'IMPURE'):
            self.next()
        x, y, cx, cy = self.coordinates()
        if self.accept(','):
            self.expr()  # help id
        d = {'id': rid, 'lang': self.lang, 'x': x, 'y': y, 'cx': cx, 'cy': cy, 'style': 0x80000000 | 0x00C00000 |
             0x00080000, 'exstyle': 0, 'caption': None, 'font': 0, 'face': None, 'items': []}
        while self.peek()[1] not in ('BEGIN', '{'):
            if self.peek()[0] == 'eof':
                self.error('expected BEGIN')
            opt = self.next()[1]
            if opt == 'STYLE':
                d['style'] = self.expr() & 0xFFFFFFFF
            elif opt == 'EXSTYLE':
                d['exstyle'] = self.expr() & 0xFFFFFFFF
            elif opt == 'CAPTION':
                d['caption'] = self.string()
            elif opt == 'FONT':
                d['font'] = self.bounded(self.expr(), -0x8000, 0x7FFF, 'font size')
                self.expect(',')
                d['face'] = self.string()
                while self.accept(','):
                    self.expr()
            elif opt in ('MENU', 'CLASS'):
                self.next()
            elif opt == 'LANGUAGE':
                self.next(); self.expect(','); self.next()
            else:
                self.pos -= 1
                self.error('unknown dialog option %r' % opt)
        self.block_begin()
        while not self.is_block_end():
            d['items'].append(self.control())
        self.next()
        self.dialogs.append(d)

    def control(self):
        kw = self.next()[1]
        if kw == 'CONTROL':
            text = self.text_or_id()
            self.expect(',')
            cid = self.control_id(); self.expect(',')
            cls = self.text('control class'); self.expect(',')
            style = self.style_expr(CHILD); self.expect(',')
            x, y, cx, cy = self.coordinates()
            ex = self.expr() if self.accept(',') else 0
            return {'text': text, 'id': cid, 'cls': cls, 'style': style, 'ex': ex, 'x': x, 'y': y, 'cx': cx,
                    'cy': cy}
        if kw not in KEYWORDS:
            self.pos -= 1
            self.error('unknown control %r' % kw)
        cls, base, has_text = KEYWORDS[kw]
        text = b''
        if has_text:
            text = self.text_or_id()
            self.expect(',')
        cid = self.control_id(); self.expect(',')
        x, y, cx, cy = self.coordinates()
        style = base | CHILD
        ex = 0
        if self.accept(','):
            style = self.style_expr(style)
            if self.accept(','):
                ex = self.expr()
        return {'text': text, 'id': cid, 'cls': cls, 'style': style, 'ex': ex, 'x': x, 'y': y, 'cx': cx,
                'cy': cy}

    def coordinates(self):
        """x, y, width and height in dialog units: the generated templates hold them in 16 bits."""
        values = []
        for n, what in enumerate(('x', 'y', 'width', 'height')):
            if n:
                self.expect(',')
            values.append(self.bounded(self.expr(), -0x8000, 0x7FFF, what))
        return values

    def control_id(self):
        return self.bounded(self.expr(), -0x8000, 0xFFFF, 'control id')

    def text_or_id(self):
        if self.peek()[0] == 'str':
            return self.string()
        return str(self.expr()).encode()


def pad4(b):
    return b + b'\0' * (-len(b) % 4)


def version_node(key, value, value_length, vtype, children):
    """One node of a version block: length, value length, type, UTF-16 key, value and children, each part
    starting on a 4-byte boundary; the length counts no padding after the last part."""
    body = pad4(struct.pack('<HHH', 0, value_length, vtype) + (key + '\0').encode('utf-16-le'))
    body += value
    for child in children:
        body = pad4(body) + child
    if len(body) > 0xFFFF:
        raise RcError('version block %s is larger than 65535 bytes' % key)
    return struct.pack('<H', len(body)) + body[2:]


def c_string(b):
    out = '"'
    for ch in b:
        if ch == 0x22:
            out += '\\"'
        elif ch == 0x5C:
            out += '\\\\'
        elif 0x20 <= ch < 0x7F:
            out += chr(ch)
        else:
            out += '\\%03o' % ch
    return out + '"'


def generate(p, out_path, tag):
    lines = ['// Generated by platform/win/rc/zsrc.py from the resource scripts. Do not edit.',
             '#include "platform/win/resources.h"', '', 'namespace {', '']
    lines.append('const zs::win::ResString kStrings[] = {')
    for (lang, sid), text in sorted(p.strings.items()):
        lines.append('    {%d, %d, %s},' % (lang, sid, c_string(text)))
    lines.append('    {0, 0, nullptr}};')
    for n, d in enumerate(p.dialogs):
        lines.append('const zs::win::DialogItem kItems%d[] = {' % n)
        for it in d['items']:
            lines.append('    {%s, %d, %s, 0x%08Xu, 0x%08Xu, %d, %d, %d, %d},' % (
                c_string(it['text']), it['id'], c_string(it['cls'].encode()), it['style'] & 0xFFFFFFFF,
                it['ex'] & 0xFFFFFFFF, it['x'], it['y'], it['cx'], it['cy']))
        lines.append('    {nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0}};')
    lines.append('const zs::win::DialogTemplate kDialogs[] = {')
    for n, d in enumerate(p.dialogs):
        if not isinstance(d['id'], int):
            continue
        lines.append('    {%d, %d, 0x%08Xu, 0x%08Xu, %d, %d, %d, %d, %s, %d, %s, kItems%d, %d},' % (
            d['id'], d['lang'], d['style'], d['exstyle'], d['x'], d['y'], d['cx'], d['cy'],
            c_string(d['caption']) if d['caption'] is not None else 'nullptr', d['font'],
            c_string(d['face']) if d['face'] else 'nullptr', n, len(d['items'])))
    lines.append('    {0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, 0}};')
    for n, (iid, icon, path) in enumerate(p.images):
        with open(path, 'rb') as f:
            data = f.read()
        lines.append('const unsigned char kImage%d[] = {' % n)
        for i in range(0, len(data), 24):
            lines.append('    ' + ','.join(str(b) for b in data[i:i + 24]) + ',')
        lines.append('};')
    for n, (mid, lang, items) in enumerate(p.menus):
        lines.append('const zs::win::ResMenuItem kMenu%d[] = {' % n)
        for flags, iid, text in items:
            lines.append('    {0x%04Xu, %d, %s},' % (flags, iid, c_string(text)))
        lines.append('};')
    lines.append('const zs::win::ResMenu kMenus[] = {')
    for n, (mid, lang, items) in enumerate(p.menus):
        lines.append('    {%d, %d, kMenu%d, %d},' % (mid, lang, n, len(items)))
    lines.append('    {0, 0, nullptr, 0}};')
    for n, (aid, lang, entries) in enumerate(p.accels):
        lines.append('const zs::win::ResAccel kAccel%d[] = {' % n)
        for fvirt, key, cmd in entries:
            lines.append('    {0x%02X, 0x%04X, %d},' % (fvirt, key, cmd))
        lines.append('    {0, 0, 0}};')
    lines.append('const zs::win::ResAccelTable kAccels[] = {')
    for n, (aid, lang, entries) in enumerate(p.accels):
        lines.append('    {%d, %d, kAccel%d, %d},' % (aid, lang, n, len(entries)))
    lines.append('    {0, 0, nullptr, 0}};')
    lines.append('const unsigned char kVersion[] = {')
    version = p.version or b''
    for i in range(0, len(version), 24):
        lines.append('    ' + ','.join(str(b) for b in version[i:i + 24]) + ',')
    lines.append('    0};')
    lines.append('const zs::win::ResImage kImages[] = {')
    for n, (iid, icon, path) in enumerate(p.images):
        lines.append('    {%d, %s, kImage%d, sizeof kImage%d},' % (iid, 'true' if icon else 'false', n, n))
    lines.append('    {0, false, nullptr, 0}};')
    ndlg = sum(1 for d in p.dialogs if isinstance(d['id'], int))
    lines += ['',
              'const zs::win::ResourceTables kTables = {kStrings, %d, kDialogs, %d, kImages, %d, kVersion, %d, '
              'kMenus, %d, kAccels, %d};' % (len(p.strings), ndlg, len(p.images), len(p.version or b''),
                                             len(p.menus), len(p.accels)),
              'struct Registrar {',
              '    Registrar() { zs::win::RegisterResources(&kTables); }',
              '} registrar;',
              '}  // namespace', '',
              '// Referenced by the program so that the linker keeps these tables.',
              'void zs_resources_%s() {}' % tag, '']
    text = '\n'.join(lines)
    old = None
    if os.path.exists(out_path):
        with open(out_path, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(out_path, 'w', encoding='utf-8') as f:
            f.write(text)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, out = sys.argv[1], sys.argv[2]
    tag = re.sub(r'\W', '_', os.path.basename(os.path.splitext(out)[0]))
    p = Parser(folder)
    try:
        for name in sorted(os.listdir(folder)):
            if name.lower().endswith('.rc'):
                p.parse_file(os.path.join(folder, name))
        generate(p, out, tag)
    except RcError as e:
        print('zsrc: error: %s' % e, file=sys.stderr)
        return 1
    except OSError as e:
        print('zsrc: error: %s: %s' % (e.filename or out, e.strerror), file=sys.stderr)
        return 1
    if len(sys.argv) > 3:
        with open(sys.argv[3], 'w') as f:
            f.write('%s: %s\n' % (out.replace(' ', '\\ '), ' '.join(d.replace(' ', '\\ ') for d in p.deps)))
    return 0


if __name__ == '__main__':
    sys.exit(main())

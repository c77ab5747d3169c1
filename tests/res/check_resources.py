#!/usr/bin/env python3
"""Checks the logger utility's resource scripts.

Reads every *.rc of the resource folder with a small reader of the resource
script subset, then checks: the four string tables hold the same ids with the
same format specifiers; every picture file is a sound PNG; every dialog holds
the controls the program code looks up, of the right kind and state; pages fit
the main dialog's tab control.

Usage: check_resources.py <resource folder>
"""

import os
import re
import struct
import sys
import zlib

LANGS = {1033: "English", 1028: "Traditional Chinese", 1031: "German", 2052: "Simplified Chinese"}
LANG_IDS = {
    ("LANG_ENGLISH", "SUBLANG_ENGLISH_US"): 1033,
    ("LANG_CHINESE", "SUBLANG_CHINESE_TRADITIONAL"): 1028,
    ("LANG_GERMAN", "SUBLANG_GERMAN"): 1031,
    ("LANG_CHINESE", "SUBLANG_CHINESE_SIMPLIFIED"): 2052,
}
STYLE_PREFIXES = ("WS_", "DS_", "BS_", "ES_", "CBS_", "LBS_", "SS_", "TCS_", "UDS_", "PBS_")
CLASSES = {"Button", "Static", "Edit", "ComboBox", "ListBox", "SysTabControl32",
           "msctls_progress32", "msctls_updown32"}
TEXT_CONTROLS = {"DEFPUSHBUTTON", "PUSHBUTTON", "LTEXT", "RTEXT", "CTEXT", "GROUPBOX",
                 "CHECKBOX", "AUTOCHECKBOX", "RADIOBUTTON", "AUTORADIOBUTTON"}
PLAIN_CONTROLS = {"EDITTEXT", "COMBOBOX", "LISTBOX"}

failures = []


def fail(msg):
    failures.append(msg)


# ---------------------------------------------------------------------------
# Reader of the resource script subset

TOKEN = re.compile(r'''
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:[^"\\\n]|\\.|"")*")
  | (?P<number>0[xX][0-9A-Fa-f]+|\d+)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[,|{}\-])
''', re.X | re.S)

ESCAPES = {"\\": "\\", "n": "\n", "t": "\t", "r": "\r", '"': '"'}


def unquote(lit, where):
    body = lit[1:-1]
    out = []
    i = 0
    while i < len(body):
        ch = body[i]
        if ch == '"':
            out.append('"')      # the reader only accepts doubled quotes here
            i += 2
        elif ch == "\\":
            nxt = body[i + 1]
            if nxt in ESCAPES:
                out.append(ESCAPES[nxt])
                i += 2
            elif nxt == "x":
                out.append(chr(int(body[i + 2:i + 4], 16)))
                i += 4
            else:
                fail("%s: unknown escape \\%s" % (where, nxt))
                i += 2
        else:
            out.append(ch)
            i += 1
    return "".join(out)


class Script:
    def __init__(self, folder):
        self.folder = folder
        self.defines = {}
        self.strings = {}          # lang -> {id: text}
        self.pictures = {}         # ("BITMAP"|"ICON", id) -> path
        self.dialogs = {}          # id -> dict

    # -- preprocessing
    def read_lines(self, path):
        lines = []
        with open(path, encoding="utf-8") as f:
            for line in f:
                stripped = line.strip()
                if stripped.startswith("#"):
                    m = re.match(r'#\s*define\s+(\w+)\s+(0[xX][0-9A-Fa-f]+|-?\d+)\s*(//.*)?$', stripped)
                    if m:
                        self.defines[m.group(1)] = int(m.group(2), 0)
                    m = re.match(r'#\s*include\s+"([^"]+)"', stripped)
                    if m:
                        self.read_lines(os.path.join(os.path.dirname(path), m.group(1)))
                    lines.append("\n")
                else:
                    lines.append(line)
        return "".join(lines)

    def tokens(self, text, where):
        toks = []
        pos = 0
        while pos < len(text):
            m = TOKEN.match(text, pos)
            if not m:
                fail("%s: cannot read text near %r" % (where, text[pos:pos + 30]))
                return toks
            pos = m.end()
            kind = m.lastgroup
            if kind in ("ws", "comment"):
                continue
            toks.append((kind, m.group(kind)))
        return toks

    def load(self, name):
        path = os.path.join(self.folder, name)
        toks = self.tokens(self.read_lines(path), name)
        self.parse(toks, name)

    # -- parsing
    def parse(self, toks, where):
        self.t = toks
        self.i = 0
        self.where = where
        lang = 1033
        while self.i < len(self.t):
            kind, val = self.peek()
            if val == "LANGUAGE":
                self.next()
                primary = self.next()[1]
                self.expect(",")
                sub = self.next()[1]
                if (primary, sub) not in LANG_IDS:
                    fail("%s: unknown language %s, %s" % (where, primary, sub))
                lang = LANG_IDS.get((primary, sub), lang)
            elif val == "STRINGTABLE":
                self.next()
                self.string_table(lang)
            elif self.i + 1 < len(self.t) and self.t[self.i + 1][1] == "VERSIONINFO":
                self.version_info(where)
            else:
                ident = self.number()
                what = self.next()[1]
                if what in ("BITMAP", "ICON"):
                    kind, lit = self.next()
                    if kind != "string":
                        fail("%s: file name expected for %s %d" % (where, what, ident))
                    self.pictures[(what, ident)] = os.path.join(self.folder, unquote(lit, where))
                elif what in ("DIALOG", "DIALOGEX"):
                    self.dialog(ident, lang)
                else:
                    fail("%s: unknown statement %s" % (where, what))
                    return

    def version_info(self, where):
        # The version record is the resource compiler's business; here it only has to be one balanced block.
        if getattr(self, "has_version", False):
            fail("%s: a second VERSIONINFO" % where)
        self.has_version = True
        self.next()
        self.next()
        while self.peek()[1] not in ("BEGIN", "{", ""):
            self.next()
        depth = 0
        while True:
            kind, val = self.next()
            if kind == "eof" or (kind == "" and val == ""):
                fail("%s: VERSIONINFO without its END" % where)
                return
            if val in ("BEGIN", "{"):
                depth += 1
            elif val in ("END", "}"):
                depth -= 1
                if depth == 0:
                    return

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else ("eof", "")

    def next(self):
        tok = self.peek()
        self.i += 1
        return tok

    def expect(self, val):
        tok = self.next()
        if tok[1] != val:
            fail("%s: expected %r, found %r" % (self.where, val, tok[1]))

    def number(self):
        neg = False
        if self.peek()[1] == "-":
            self.next()
            neg = True
        kind, val = self.next()
        if kind == "number":
            n = int(val, 0)
        elif kind == "name" and val in self.defines:
            n = self.defines[val]
        else:
            fail("%s: number expected, found %r" % (self.where, val))
            n = 0
        return -n if neg else n

    def style(self):
        names = []
        while True:
            neg = False
            if self.peek()[1] == "NOT":
                self.next()
                neg = True
            kind, val = self.next()
            if kind == "name" and val.startswith(STYLE_PREFIXES):
                names.append(("NOT " if neg else "") + val)
            elif kind == "number":
                names.append(val)
            else:
                fail("%s: style name expected, found %r" % (self.where, val))
            if self.peek()[1] != "|":
                return names
            self.next()

    def begin(self):
        tok = self.next()[1]
        if tok not in ("BEGIN", "{"):
            fail("%s: BEGIN expected, found %r" % (self.where, tok))

    def at_end(self):
        if self.peek()[1] in ("END", "}"):
            self.next()
            return True
        return False

    def string_table(self, lang):
        table = self.strings.setdefault(lang, {})
        self.begin()
        while not self.at_end():
            ident = self.number()
            if self.peek()[1] == ",":
                self.next()
            kind, lit = self.next()
            if kind != "string":
                fail("%s: string expected after id %d" % (self.where, ident))
                return
            if ident in table:
                fail("%s: string %d defined twice for %s" % (self.where, ident, LANGS.get(lang)))
            table[ident] = unquote(lit, self.where)

    def dialog(self, ident, lang):
        dlg = {"rect": [self.number()], "style": [], "caption": None, "controls": [], "lang": lang}
        for _ in range(3):
            self.expect(",")
            dlg["rect"].append(self.number())
        while self.peek()[1] in ("STYLE", "EXSTYLE", "CAPTION", "FONT"):
            key = self.next()[1]
            if key == "STYLE":
                dlg["style"] = self.style()
            elif key == "EXSTYLE":
                dlg["exstyle"] = self.style()
            elif key == "CAPTION":
                dlg["caption"] = unquote(self.next()[1], self.where)
            else:
                dlg["font"] = (self.number(), self.expect(",") or unquote(self.next()[1], self.where))
        self.begin()
        while not self.at_end():
            kw = self.next()[1]
            ctl = {"kw": kw, "text": None, "style": []}
            if kw in TEXT_CONTROLS:
                ctl["text"] = unquote(self.next()[1], self.where)
                self.expect(",")
                ctl["id"] = self.number()
                ctl["rect"] = self.rect()
            elif kw in PLAIN_CONTROLS:
                ctl["id"] = self.number()
                ctl["rect"] = self.rect()
            elif kw == "CONTROL":
                ctl["text"] = unquote(self.next()[1], self.where)
                self.expect(",")
                ctl["id"] = self.number()
                self.expect(",")
                ctl["class"] = unquote(self.next()[1], self.where)
                if ctl["class"] not in CLASSES:
                    fail("%s: dialog %d uses unsupported class %s" % (self.where, ident, ctl["class"]))
                self.expect(",")
                ctl["style"] = self.style()
                ctl["rect"] = self.rect()
            else:
                fail("%s: dialog %d: unknown control statement %s" % (self.where, ident, kw))
                return
            if self.peek()[1] == ",":
                self.next()
                ctl["style"] = ctl["style"] + self.style()
            dlg["controls"].append(ctl)
        if ident in self.dialogs:
            fail("%s: dialog %d defined twice" % (self.where, ident))
        self.dialogs[ident] = dlg

    def rect(self):
        r = []
        for _ in range(4):
            self.expect(",")
            r.append(self.number())
        return r


# ---------------------------------------------------------------------------
# Control kinds as the program code sees them

def kind_of(ctl):
    kw, style = ctl["kw"], ctl["style"]
    if kw == "CONTROL":
        cls = ctl["class"]
        if cls == "Static":
            if "SS_BITMAP" in style:
                return "picture"
            if "SS_ICON" in style:
                return "icon"
            if "SS_ETCHEDFRAME" in style or "SS_BLACKFRAME" in style or "SS_GRAYFRAME" in style:
                return "frame"
            return "static"
        return {"SysTabControl32": "tab", "msctls_progress32": "progress",
                "msctls_updown32": "updown", "Edit": "edit", "ListBox": "list",
                "ComboBox": "combo", "Button": "button"}[cls]
    return {"DEFPUSHBUTTON": "button", "PUSHBUTTON": "button", "LTEXT": "static", "RTEXT": "static",
            "CTEXT": "static", "GROUPBOX": "group", "CHECKBOX": "check", "AUTOCHECKBOX": "check",
            "RADIOBUTTON": "radio", "AUTORADIOBUTTON": "radio", "EDITTEXT": "edit",
            "COMBOBOX": "combo", "LISTBOX": "list"}[kw]


def flags_of(ctl):
    style = ctl["style"]
    flags = set()
    if "NOT WS_VISIBLE" in style:
        flags.add("hidden")
    if "WS_DISABLED" in style:
        flags.add("disabled")
    if "ES_READONLY" in style:
        flags.add("readonly")
    if "ES_NUMBER" in style:
        flags.add("number")
    if "CBS_DROPDOWNLIST" in style:
        flags.add("droplist")
    elif "CBS_DROPDOWN" in style:
        flags.add("dropdown")
    if "SS_SUNKEN" in style:
        flags.add("sunken")
    if "WS_HSCROLL" in style:
        flags.add("hscroll")
    if "LBS_SORT" in style:
        flags.add("sorted")
    if "BS_MULTILINE" in style:
        flags.add("multiline")
    if ctl["kw"] == "DEFPUSHBUTTON":
        flags.add("default")
    return flags


# Controls the program code looks up, per dialog: id -> (kind, flags that must be set).
# Flags not listed must be absent for "hidden" and "disabled" (a control the code
# shows must not start hidden or disabled).
PAGE = (276, 166)
EXPECTED = {
    100: {1180: ("static", ""), 1181: ("static", ""), 1179: ("static", ""), 1: ("button", "default"),
          -1: ("icon", "")},
    102: {1: ("button", "default"), 2: ("button", ""), 1001: ("button", ""), 1002: ("button", ""),
          1006: ("tab", ""), 1046: ("picture", ""), 1047: ("picture", "")},
    133: {1171: ("group", ""), 1116: ("combo", "droplist"), 1117: ("combo", "droplist disabled"),
          1005: ("button", ""), 1002: ("button", ""), 1003: ("static", ""), 1004: ("static", ""),
          -1: ("picture", ""), 1009: ("group", ""), 1010: ("static", ""), 1011: ("edit", "readonly"),
          1012: ("static", ""), 1013: ("edit", "readonly"), 1014: ("static", ""),
          1007: ("edit", "readonly"), 1170: ("static", ""), 1161: ("edit", ""), 1095: ("button", "")},
    129: {1016: ("edit", ""), 1015: ("static", ""), 1018: ("edit", ""), 1019: ("static", ""),
          1008: ("edit", ""), 1022: ("static", ""), 1009: ("edit", ""), 1023: ("static", ""),
          1011: ("edit", ""), 1024: ("static", ""), 1010: ("edit", ""), 1025: ("static", ""),
          1013: ("combo", "dropdown"), 1017: ("static", ""), 1020: ("group", ""), 1021: ("static", ""),
          1026: ("radio", ""), 1027: ("radio", ""), 1028: ("radio", ""), 1012: ("radio", ""),
          1001: ("button", ""), 1029: ("frame", ""), 1030: ("frame", "")},
    130: {1001: ("check", ""), 1003: ("radio", ""), 1004: ("radio", ""), 1005: ("edit", "number"),
          1032: ("static", ""), 1006: ("edit", "number"), 1033: ("static", ""), 1014: ("radio", ""),
          1015: ("radio", ""), 1073: ("radio", ""), 1074: ("radio", ""), 1082: ("button", ""),
          1050: ("static", ""), 1036: ("button", ""), 1037: ("progress", ""), 1038: ("static", ""),
          1007: ("button", ""), 1009: ("progress", ""), 1040: ("static", ""), 1048: ("static", ""),
          1031: ("group", ""), 1034: ("group", ""), 1035: ("static", ""), 1039: ("static", ""),
          1041: ("group", ""), 1083: ("static", "")},
    134: {1031: ("edit", "readonly"), 1030: ("static", ""), 1035: ("edit", "readonly"),
          1032: ("static", ""), 1034: ("edit", "readonly"), 1033: ("static", ""), 1000: ("button", ""),
          1008: ("progress", ""), 1044: ("static", ""), 1045: ("static", ""), 1041: ("group", ""),
          1042: ("group", ""), 1043: ("static", "")},
    135: {1079: ("group", ""), 1076: ("static", ""), 1078: ("edit", "readonly"), 1077: ("button", ""),
          1057: ("static", ""), 1050: ("edit", "readonly"), 1051: ("button", ""), 1095: ("button", ""),
          1058: ("button", ""), 1059: ("static", ""), 1125: ("static", ""), 1124: ("list", "hscroll")},
    136: {1062: ("group", ""), 1071: ("static", ""), 1075: ("edit", "readonly"), 1074: ("button", ""),
          1072: ("static", ""), 1085: ("combo", "droplist"), 1070: ("static", ""), 1152: ("check", ""),
          1153: ("check", ""), 1154: ("check", ""), 1155: ("check", ""), 1065: ("button", ""),
          1066: ("static", "sunken"), 1081: ("static", "hidden"),
          1067: ("radio", "hidden disabled"), 1068: ("radio", "hidden disabled"),
          1069: ("radio", "hidden disabled"), 1073: ("radio", "hidden disabled")},
    143: {1031: ("group", ""), 1041: ("group", ""), 1074: ("radio", ""), 1073: ("radio", ""),
          1122: ("radio", ""), 1123: ("radio", ""), 1096: ("combo", "droplist"),
          1097: ("combo", "droplist"), 1176: ("static", ""), 1033: ("static", ""), 1050: ("static", ""),
          1034: ("group", ""), 1035: ("static", ""), 1036: ("button", ""), 1037: ("progress", ""),
          1038: ("static", ""), 1039: ("static", ""), 1007: ("button", ""), 1048: ("static", ""),
          1082: ("button", "hidden disabled"), 1083: ("static", "hidden disabled"),
          1001: ("check", "hidden disabled"), 1009: ("progress", "hidden disabled"),
          1040: ("static", "hidden disabled"), 1126: ("static", "hidden disabled"),
          1127: ("static", "hidden disabled")},
    144: {1177: ("static", ""), 1178: ("static", ""), 1115: ("static", ""), 1098: ("button", ""),
          1101: ("check", ""), 1095: ("button", ""), 1104: ("static", ""), 1105: ("check", ""),
          1: ("button", "default"), 2: ("button", ""),
          1099: ("check", "hidden disabled"), 1096: ("button", "hidden disabled"),
          1103: ("static", "hidden disabled"), 1100: ("check", "hidden disabled"),
          1097: ("button", "hidden disabled"), 1102: ("static", "hidden disabled")},
    145: {1086: ("static", ""), 1087: ("combo", "droplist"), 1147: ("static", ""), 1139: ("static", ""),
          1140: ("static", ""), 1141: ("static", ""), 1142: ("static", ""), 1131: ("edit", "number"),
          1132: ("edit", "number"), 1133: ("edit", "number"), 1134: ("edit", "number"),
          1135: ("updown", ""), 1136: ("updown", ""), 1137: ("updown", ""), 1138: ("updown", ""),
          1: ("button", "default"), 2: ("button", ""), 1184: ("static", ""), 1186: ("group", ""),
          1187: ("check", "multiline")},
    146: {1156: ("list", "hscroll"), 1: ("button", "default")},
    147: {1188: ("group", ""), 1190: ("static", ""), 1003: ("static", ""), 1004: ("edit", "readonly"),
          1005: ("button", ""), 1006: ("button", ""), 1189: ("static", ""), 1007: ("progress", ""),
          1008: ("static", "")},
}

# Template texts the code relies on before (or instead of) setting its own.
TEMPLATE_TEXTS = {
    (102, 1046): "129",
    (133, -1): "131",
    (100, 1181): "Static",
    (143, 1050): "Setting  Status Messasge",
    (143, 1176): "Sec.",
    (143, 1033): "Meter",
    (136, 1152): "Text(*.txt)",
    (136, 1153): "Google Earth(*.kml)",
    (136, 1154): "NMEA(*.txt)",
    (136, 1155): "GPX(*.gpx)",
    (144, 1101): "Combine JPG file",
    (145, 1187): "Write GPS in Photo(Create New GPS Photo File)",
}

# Fixed sizes of some templates, in dialog units.
SIZES = {136: PAGE, 144: (129, 121), 145: (204, 237), 146: (250, 115)}
CAPTIONS = {144: "Transform to File", 145: "Photo Combine Setting", 146: "Track Log File Status"}
PAGES = [133, 129, 130, 136, 135, 134, 143, 147]
PAGE_OFFSET = (8, 28)


def check_dialogs(script):
    for dlg_id, want in EXPECTED.items():
        dlg = script.dialogs.get(dlg_id)
        if dlg is None:
            fail("dialog %d is missing" % dlg_id)
            continue
        if dlg["lang"] != 1033:
            fail("dialog %d is not an English template" % dlg_id)
        by_id = {}
        for ctl in dlg["controls"]:
            by_id.setdefault(ctl["id"], []).append(ctl)
        for cid, ctls in by_id.items():
            if cid != -1 and len(ctls) > 1:
                fail("dialog %d: control id %d used %d times" % (dlg_id, cid, len(ctls)))
        for cid, (kind, need) in want.items():
            ctls = by_id.get(cid)
            if not ctls:
                fail("dialog %d: control %d is missing" % (dlg_id, cid))
                continue
            matching = [c for c in ctls if kind_of(c) == kind]
            if not matching:
                fail("dialog %d: control %d is a %s, expected %s" % (dlg_id, cid, kind_of(ctls[0]), kind))
                continue
            flags = flags_of(matching[0])
            need = set(need.split())
            for f in need - flags:
                fail("dialog %d: control %d lacks %s" % (dlg_id, cid, f))
            for f in {"hidden", "disabled"} & (flags - need):
                fail("dialog %d: control %d is %s, which the program does not expect" % (dlg_id, cid, f))
        w, h = dlg["rect"][2], dlg["rect"][3]
        for ctl in dlg["controls"]:
            x, y, cw, ch = ctl["rect"]
            if kind_of(ctl) == "combo":
                ch = 12           # the drop-down height is the list's, not the field's
            if x < 0 or y < 0 or x + cw > w or y + ch > h:
                fail("dialog %d: control %d lies outside the dialog" % (dlg_id, ctl["id"]))
            if kind_of(ctl) in ("picture", "icon") and ctl["text"]:
                res = "BITMAP" if kind_of(ctl) == "picture" else "ICON"
                if not ctl["text"].isdigit() or (res, int(ctl["text"])) not in script.pictures:
                    fail("dialog %d: control %d shows %s %r, which does not exist" % (dlg_id, ctl["id"], res, ctl["text"]))
    for (dlg_id, cid), text in TEMPLATE_TEXTS.items():
        ctls = [c for c in script.dialogs.get(dlg_id, {"controls": []})["controls"] if c["id"] == cid]
        if not ctls or ctls[0]["text"] != text:
            fail("dialog %d: control %d should read %r" % (dlg_id, cid, text))
    for dlg_id, size in SIZES.items():
        if dlg_id in script.dialogs and tuple(script.dialogs[dlg_id]["rect"][2:]) != size:
            fail("dialog %d should be %dx%d" % ((dlg_id,) + size))
    for dlg_id, caption in CAPTIONS.items():
        if dlg_id in script.dialogs and script.dialogs[dlg_id]["caption"] != caption:
            fail("dialog %d should have the caption %r" % (dlg_id, caption))
    main = script.dialogs.get(102)
    tab = [c for c in main["controls"] if c["id"] == 1006][0] if main else None
    for page in PAGES:
        dlg = script.dialogs.get(page)
        if dlg is None:
            continue
        style = dlg["style"]
        if "WS_CHILD" not in style or "WS_CAPTION" in style or dlg["caption"] is not None:
            fail("page %d should be a child template without a caption" % page)
        if tab:
            _, _, tw, th = tab["rect"]
            if PAGE_OFFSET[0] + dlg["rect"][2] > tw or PAGE_OFFSET[1] + dlg["rect"][3] > th:
                fail("page %d does not fit the tab control at offset %s" % (page, PAGE_OFFSET))
    # An up-down control takes the control before it as its buddy.
    if 145 in script.dialogs:
        ctls = script.dialogs[145]["controls"]
        for spin, edit in ((1135, 1131), (1136, 1132), (1137, 1133), (1138, 1134)):
            pos = [i for i, c in enumerate(ctls) if c["id"] == spin]
            if not pos or pos[0] == 0 or ctls[pos[0] - 1]["id"] != edit:
                fail("dialog 145: up-down %d must follow its edit %d" % (spin, edit))


# ---------------------------------------------------------------------------
# Strings

FORMAT_SPECIFIER = re.compile(r"%(?:%|[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|L|I64)?[diouxXeEfgGcsSp])")


def check_strings(script):
    english = script.strings.get(1033, {})
    if not english:
        fail("the English table is empty")
    for lang, name in LANGS.items():
        table = script.strings.get(lang)
        if table is None:
            fail("no %s table" % name)
            continue
        if lang == 1033:
            continue
        for ident in sorted(set(english) - set(table)):
            fail("%s table lacks string %d" % (name, ident))
        for ident in sorted(set(table) - set(english)):
            fail("%s table has string %d that English lacks" % (name, ident))
        for ident in sorted(set(table) & set(english)):
            en, tr = english[ident], table[ident]
            if FORMAT_SPECIFIER.findall(en) != FORMAT_SPECIFIER.findall(tr):
                fail("string %d: format specifiers differ in %s: %r vs %r" % (ident, name, FORMAT_SPECIFIER.findall(en), FORMAT_SPECIFIER.findall(tr)))
            if not tr.strip():
                fail("string %d is empty in %s" % (ident, name))
            # File-dialog filters: only the description may change.
            if en.count("|") and en.split("|")[1:] != tr.split("|")[1:]:
                fail("string %d: filter patterns differ in %s" % (ident, name))
            # A menu text keeps exactly one accelerator.
            if en.replace("&&", "").count("&") != tr.replace("&&", "").count("&"):
                fail("string %d: accelerator marks differ in %s" % (ident, name))
    # The registry key is a name, not a text: the same in every language.
    for lang, table in script.strings.items():
        if table.get(112) != "Software\\Zarvo\\T580":
            fail("string 112 must be the registry key in %s" % LANGS.get(lang, lang))
    # Ids the program loads.
    needed = set(range(101, 113)) | set(range(300, 332)) | set(range(335, 417))
    for ident in sorted(needed - set(english)):
        fail("English table lacks string %d" % ident)


# ---------------------------------------------------------------------------
# Pictures

def check_png(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return "cannot be read: %s" % e
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "has no PNG signature"
    pos = 8
    chunks = []
    idat = b""
    while pos < len(data):
        if pos + 8 > len(data):
            return "ends inside a chunk header"
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            return "ends inside chunk %r" % kind
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            return "has a bad CRC in chunk %r" % kind
        chunks.append(kind)
        if kind == b"IHDR":
            w, h, depth, ctype, comp, filt, inter = struct.unpack(">IIBBBBB", body)
        if kind == b"IDAT":
            idat += body
        pos += 12 + length
    if not chunks or chunks[0] != b"IHDR" or chunks[-1] != b"IEND" or b"IDAT" not in chunks:
        return "has its chunks out of order"
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(ctype)
    if channels is None or depth != 8 or comp or filt or inter:
        return "uses a layout this check does not expect"
    try:
        raw = zlib.decompress(idat)
    except zlib.error as e:
        return "has corrupt image data: %s" % e
    if len(raw) != h * (1 + w * channels):
        return "holds %d bytes of pixels for %dx%d" % (len(raw), w, h)
    if any(raw[r * (1 + w * channels)] > 4 for r in range(h)):
        return "has an unknown row filter"
    return None


def check_pictures(script):
    for (kind, ident), path in sorted(script.pictures.items()):
        err = check_png(path)
        if err:
            fail("%s %d (%s) %s" % (kind, ident, os.path.relpath(path, script.folder), err))
    for ident in (129, 130, 131, 132, 133, 135, 141):
        if ("BITMAP", ident) not in script.pictures:
            fail("bitmap %d is missing" % ident)
    if ("ICON", 128) not in script.pictures:
        fail("icon 128 is missing")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "logger", "res")
    script = Script(folder)
    names = sorted(n for n in os.listdir(folder) if n.endswith(".rc"))
    if not names:
        fail("no resource scripts in %s" % folder)
    for name in names:
        script.load(name)
    check_strings(script)
    check_pictures(script)
    check_dialogs(script)
    for msg in failures:
        print("FAIL:", msg)
    print("%d scripts, %d dialogs, %d pictures, %s strings per language; %d problems"
          % (len(names), len(script.dialogs), len(script.pictures),
             "/".join(str(len(script.strings.get(l, {}))) for l in LANGS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

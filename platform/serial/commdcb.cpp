// BuildCommDCB: a device control block from the text of the mode command, in its older form
// ("9600,n,8,1" with an optional x or p for the flow control) or its newer one ("baud=9600 parity=n data=8
// stop=1 ..."). Only what the text names is changed, except that flow control is off unless asked for.
#include <cctype>
#include <string>
#include <vector>

#include "platform/serial/comm.h"
#include "platform/serial/portmap.h"

namespace {

// Copies the text and lowercases it byte by byte, passing each byte through unsigned char so that
// bytes above 127 never reach tolower as negative values.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts only plain decimal digits, with no sign or spaces, so empty text fails. The nine-digit
// cap keeps v below 10^9, inside a DWORD, so the sum cannot overflow.
bool ParseNumber(const std::string& s, DWORD* out) {
    if (s.empty() || s.size() > 9) return false;
    DWORD v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + static_cast<DWORD>(c - '0');
    }
    *out = v;
    return true;
}

// The older form's two-digit abbreviations of the usual rates.
DWORD OldFormBaud(DWORD v) {
    // Values not listed pass through unchanged, so "9600" stays 9600 while "96" becomes 9600; 110
    // is not in the list and also stays itself.
    switch (v) {
    case 11: return 110;
    case 15: return 150;
    case 30: return 300;
    case 60: return 600;
    case 12: return 1200;
    case 24: return 2400;
    case 48: return 4800;
    case 96: return 9600;
    case 19: return 19200;
    default: return v;
    }
}

// The letter is matched without regard to case; whole words such as "none" fail.
bool ParseParity(const std::string& s, BYTE* out) {
    const std::string p = Lower(s);
    if (p == "n") *out = NOPARITY;
    else if (p == "o") *out = ODDPARITY;
    else if (p == "e") *out = EVENPARITY;
    else if (p == "m") *out = MARKPARITY;
    else if (p == "s") *out = SPACEPARITY;
    else return false;
    return true;
}

// Data bits must be 5 to 8, the same range SetCommState accepts.
bool ParseData(const std::string& s, BYTE* out) {
    DWORD v = 0;
    if (!ParseNumber(s, &v) || v < 5 || v > 8) return false;
    *out = static_cast<BYTE>(v);
    return true;
}

// Matched exactly as written, so "1.0" or " 1" fails.
bool ParseStop(const std::string& s, BYTE* out) {
    if (s == "1") *out = ONESTOPBIT;
    else if (s == "1.5") *out = ONE5STOPBITS;
    else if (s == "2") *out = TWOSTOPBITS;
    else return false;
    return true;
}

// Clears the masked bits, then ORs in value shifted into place. The value must fit the mask, as
// DTR_CONTROL_HANDSHAKE does: 2 << 4 = 0x20 lies inside 0x30.
void SetField(DWORD* flags, DWORD mask, int shift, DWORD value) { *flags = (*flags & ~mask) | (value << shift); }
void SetFlag(DWORD* flags, DWORD bit, bool on) { *flags = on ? (*flags | bit) : (*flags & ~bit); }

// Turns off XON/XOFF in both directions and CTS and DSR output flow; the DTR and RTS modes and DSR
// sensitivity are left alone.
void FlowOff(DCB* d) {
    SetFlag(&d->Flags, DCB_FINX | DCB_FOUTX | DCB_FOUTXCTSFLOW | DCB_FOUTXDSRFLOW, false);
}

// Fields split at commas, and whitespace anywhere is dropped, so "96, n, 8, 1" parses. The work is
// done on a copy, so a failed parse leaves *out untouched.
bool OldForm(const std::string& text, DCB* out) {
    std::vector<std::string> fields{""};
    for (char c : text) {
        if (c == ',') fields.emplace_back();
        else if (!std::isspace(static_cast<unsigned char>(c))) fields.back() += c;
    }
    if (fields.size() > 5) return false;
    DCB d = *out;
    DWORD baud = 0;
    // The rate is the one required field and must not be 0.
    if (!ParseNumber(fields[0], &baud) || baud == 0) return false;
    d.BaudRate = OldFormBaud(baud);
    // Set before the stop field is read, so an explicit stop field wins: "11,n,8" gets two stop
    // bits, while "11,n,8,1" gets one.
    if (d.BaudRate == 110) d.StopBits = TWOSTOPBITS;
    // An empty or absent field keeps the block's value, so "9600,,7" changes only the rate and the
    // data bits.
    if (fields.size() > 1 && !fields[1].empty() && !ParseParity(fields[1], &d.Parity)) return false;
    if (fields.size() > 2 && !fields[2].empty() && !ParseData(fields[2], &d.ByteSize)) return false;
    if (fields.size() > 3 && !fields[3].empty() && !ParseStop(fields[3], &d.StopBits)) return false;
    const std::string retry = fields.size() > 4 ? Lower(fields[4]) : std::string();
    // Every old-form text switches flow control off and enables DTR and RTS first. After that, x
    // adds XON/XOFF both ways, p adds CTS and DSR output flow with DTR and RTS handshaking, and e,
    // b, r or n are accepted without adding anything.
    FlowOff(&d);
    SetField(&d.Flags, DCB_FDTRCONTROL_MASK, DCB_FDTRCONTROL_SHIFT, DTR_CONTROL_ENABLE);
    SetField(&d.Flags, DCB_FRTSCONTROL_MASK, DCB_FRTSCONTROL_SHIFT, RTS_CONTROL_ENABLE);
    if (retry == "x") {
        SetFlag(&d.Flags, DCB_FINX | DCB_FOUTX, true);
    } else if (retry == "p") {
        SetFlag(&d.Flags, DCB_FOUTXCTSFLOW | DCB_FOUTXDSRFLOW, true);
        SetField(&d.Flags, DCB_FDTRCONTROL_MASK, DCB_FDTRCONTROL_SHIFT, DTR_CONTROL_HANDSHAKE);
        SetField(&d.Flags, DCB_FRTSCONTROL_MASK, DCB_FRTSCONTROL_SHIFT, RTS_CONTROL_HANDSHAKE);
    } else if (!retry.empty() && retry != "e" && retry != "b" && retry != "r" && retry != "n") {
        return false;
    }
    *out = d;
    return true;
}

bool OnOff(const std::string& v, bool* on) {
    if (v == "on") *on = true;
    else if (v == "off") *on = false;
    else return false;
    return true;
}

// Items are split at whitespace and lowercased whole, so keys and values are case-insensitive. A
// later item overrides an earlier one, and flow control stays off unless xon, odsr or octs turns
// it on.
bool NewForm(const std::string& text, DCB* out) {
    DCB d = *out;
    FlowOff(&d);
    bool stopGiven = false;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i == text.size()) break;
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        const std::string item = Lower(text.substr(i, end - i));
        i = end;
        const size_t eq = item.find('=');
        // An item without '=' fails the whole text; an empty value such as "baud=" fails in its
        // own parser.
        if (eq == std::string::npos) return false;
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        bool on = false;
        if (key == "baud") {
            DWORD baud = 0;
            if (!ParseNumber(value, &baud) || baud == 0) return false;
            d.BaudRate = OldFormBaud(baud);
        } else if (key == "parity") {
            if (!ParseParity(value, &d.Parity)) return false;
        } else if (key == "data") {
            if (!ParseData(value, &d.ByteSize)) return false;
        } else if (key == "stop") {
            if (!ParseStop(value, &d.StopBits)) return false;
            stopGiven = true;
        } else if (key == "to") {
            if (!OnOff(value, &on)) return false;   // the write time-out belongs to the time-outs, not the block
        } else if (key == "xon") {
            if (!OnOff(value, &on)) return false;
            SetFlag(&d.Flags, DCB_FINX | DCB_FOUTX, on);
        } else if (key == "odsr") {
            if (!OnOff(value, &on)) return false;
            SetFlag(&d.Flags, DCB_FOUTXDSRFLOW, on);
        } else if (key == "octs") {
            if (!OnOff(value, &on)) return false;
            SetFlag(&d.Flags, DCB_FOUTXCTSFLOW, on);
        } else if (key == "idsr") {
            if (!OnOff(value, &on)) return false;
            SetFlag(&d.Flags, DCB_FDSRSENSITIVITY, on);
        } else if (key == "dtr") {
            // 99 marks a value that is not accepted. dtr takes on, off and hs; rts also takes tg.
            const DWORD mode = value == "on" ? DTR_CONTROL_ENABLE : value == "off" ? DTR_CONTROL_DISABLE
                               : value == "hs" ? DTR_CONTROL_HANDSHAKE : 99;
            if (mode == 99) return false;
            SetField(&d.Flags, DCB_FDTRCONTROL_MASK, DCB_FDTRCONTROL_SHIFT, mode);
        } else if (key == "rts") {
            const DWORD mode = value == "on" ? RTS_CONTROL_ENABLE : value == "off" ? RTS_CONTROL_DISABLE
                               : value == "hs" ? RTS_CONTROL_HANDSHAKE : value == "tg" ? RTS_CONTROL_TOGGLE : 99;
            if (mode == 99) return false;
            SetField(&d.Flags, DCB_FRTSCONTROL_MASK, DCB_FRTSCONTROL_SHIFT, mode);
        } else {
            return false;
        }
    }
    // Checked after all items, so "stop=1 baud=110" keeps one stop bit whatever the order.
    if (d.BaudRate == 110 && !stopGiven) d.StopBits = TWOSTOPBITS;
    *out = d;
    return true;
}

}  // namespace

BOOL BuildCommDCB(LPCSTR definition, LPDCB dcb) {
    if (!definition || !dcb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string text(definition);
    // An optional device name in front: "COM3:" or "COM3 ".
    size_t start = text.find_first_not_of(" \t");
    // A leading "com" must be followed by digits that the port map numbers. "COM3:9600,n,8,1"
    // leaves "9600,n,8,1", while "com:" or a name the map gives 0 fails.
    if (start != std::string::npos && Lower(text.substr(start, 3)) == "com") {
        size_t end = start + 3;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == start + 3 || zs::serial::ComNumberOfName(text.substr(start, end - start)) == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (end < text.size() && text[end] == ':') ++end;
        text = text.substr(end);
    }
    // Any '=' selects the newer form. Either parser writes *dcb only on success, so a rejected
    // text leaves the caller's block as it was.
    const bool ok = text.find('=') != std::string::npos ? NewForm(text, dcb) : OldForm(text, dcb);
    if (!ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

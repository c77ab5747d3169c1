/*
 * Turns logger commands into framed sentences and reads the logger's replies back out of raw text.
 * Each builder makes a "$..." body, asks ArgumentRadix which fields print in hexadecimal, adds
 * fields with Field, and FrameSentence appends the XOR checksum and line end. On the reply side,
 * FindWithin looks for a reply head near the start of the text, IsReplyComplete checks that the
 * line has ended, and CutReply cuts a field out in place. The remaining functions convert reply
 * values; the only shared state is the constant kNotConnected text.
 */
#include "logger/link/LoggerProtocol.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char kNotConnected[] = "Not Connected";

// Compares up to the first difference, so a shorter text is never read past its end.
bool IsNotConnected(const char* reply) { return reply && std::strcmp(reply, kNotConnected) == 0; }

// Only 0..15 map to a digit, in upper case: 11 gives 'B'.
char HexDigit(int v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); }

BYTE SentenceChecksum(const char* body) {
    BYTE sum = 0;
    if (!body || !*body) return 0;
    // Starting at body + 1 leaves the leading '$' out: "$AB" gives 0x41 ^ 0x42 = 0x03.
    for (const char* p = body + 1; *p && *p != '*'; ++p) sum ^= static_cast<BYTE>(*p);
    return sum;
}

// The body must not hold '*' yet, or the checksum would stop short of the whole body; a sum of
// 0x03 gives the tail "*03\r\n".
std::string FrameSentence(const std::string& body) {
    BYTE sum = SentenceChecksum(body.c_str());
    std::string s = body;
    s += '*';
    s += HexDigit(sum >> 4);
    s += HexDigit(sum & 0x0F);
    s += "\r\n";
    return s;
}

// Types and first-field values not listed here print both fields in decimal; for example, type 3
// with first field 9 prints its second field in hexadecimal.
LogFieldFormat ArgumentRadix(int type, int first) {
    LogFieldFormat f;
    switch (type) {
    case 1: f.secondHex = first == 1 || first == 2; break;
    case 3: f.secondHex = first == 2 || (first >= 8 && first <= 11); break;
    case 6: f.secondHex = first == 2; break;
    case 7: case 8: case 12: f.firstHex = f.secondHex = true; break;
    default: break;
    }
    return f;
}

namespace {
// Sixteen characters hold a comma, the longest int with its sign and the terminator.
std::string Field(int value, bool hex) {
    char buf[16];
    std::snprintf(buf, sizeof buf, hex ? ",%X" : ",%d", value);
    return buf;
}
}  // namespace

std::string BuildLogSentence(int type, int first, int second) {
    if (type == 400) return FrameSentence("$PQZR400");
    LogFieldFormat f = ArgumentRadix(type, first);
    bool always = type == 7 || type == 12;
    std::string body = "$PQZR182," + std::to_string(type);
    if (first != 0 || always) body += Field(first, f.firstHex);
    // Type 6 with first field 2 forces the second field even when it is 0, so (6, 2, 0) gives
    // "$PQZR182,6,2,0".
    if (second != 0 || always || (type == 6 && first == 2)) body += Field(second, f.secondHex);
    return FrameSentence(body);
}

std::string BuildShortLogSentence(int type, int first, int second) {
    if (type == 400) return FrameSentence("$PQZR400");
    if (type == 9990) return FrameSentence("$Close");
    if (type == 9999) return FrameSentence("$Zarvo");
    LogFieldFormat f = ArgumentRadix(type, first);
    std::string body = "$PQZR182," + std::to_string(type);
    // Unlike BuildLogSentence, a zero field is left out here: (6, 2, 0) gives "$PQZR182,6,2".
    if (first != 0) body += Field(first, f.firstHex);
    if (second != 0) body += Field(second, f.secondHex);
    return FrameSentence(body);
}

std::string BuildZarvoSentence(int n, const char* text) {
    std::string body = "$ZARVO580," + std::to_string(n);
    if (n == 4 || n == 9) {
        body += ',';
        // A null text for 4 or 9 still leaves the comma: "$ZARVO580,4,".
        body += text ? text : "";
    }
    return FrameSentence(body);
}

std::string LogQueryReplyHead(int item) { return "$PQZR182,3," + std::to_string(item) + ","; }
std::string ZarvoReplyHead(int n) { return "$ZARVO001," + std::to_string(n) + ","; }

// Reads up to the first non-hex character, so "1F*3A" gives 31; more than eight digits push the
// high ones out of the 32-bit value.
DWORD HexToInt(const char* text) {
    if (!text) return 0;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    DWORD v = 0;
    for (; *p; ++p) {
        int c = std::toupper(static_cast<unsigned char>(*p));
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    return v;
}

// hex must not be null; an odd last digit still counts on its own: "ABC" with count 3 gives 0xAB,
// 0x0C, 0.
void HexToBytes(const char* hex, BYTE* out, int count) {
    // Nothing past the text's end is read: bytes the text does not reach are zero.
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        char pair[3] = {'\0', '\0', '\0'};
        if (!ended && hex[2 * i]) {
            pair[0] = hex[2 * i];
            pair[1] = hex[2 * i + 1];
        }
        ended = ended || !pair[0] || !pair[1];
        out[i] = static_cast<BYTE>(HexToInt(pair));
    }
}

namespace {
const char* FindWithin(const char* text, int n, const char* what) {
    if (!text) return nullptr;
    size_t len = std::strlen(what);
    // Only the match's start must lie within n, and a non-positive n finds nothing.
    for (int i = 0; i < n && text[i]; ++i)
        if (std::strncmp(text + i, what, len) == 0) return text + i;
    return nullptr;
}
}  // namespace

const char* FindLogReply(const char* text, int n) { return FindWithin(text, n, "$PQZR182"); }
char* FindLogReply(char* text, int n) { return const_cast<char*>(FindWithin(text, n, "$PQZR182")); }
const char* FindZarvoReply(const char* text, int n) { return FindWithin(text, n, "$ZARVO001"); }
char* FindZarvoReply(char* text, int n) { return const_cast<char*>(FindWithin(text, n, "$ZARVO001")); }
char* FindLogReplyStart(char* text) { return FindLogReply(text, kReplyStartSearchLength); }

bool IsReplyComplete(const char* text, int n) {
    if (!text) return false;
    // The checksum's "*" is the last one of the sentence's line: a name may hold "*" of its own.
    const char* star = nullptr;
    // The scan ends at the first CR or LF, so a '*' on a later line is never taken for the
    // checksum.
    for (int i = 0; i < n && text[i] && text[i] != '\r' && text[i] != '\n'; ++i)
        if (text[i] == '*') star = text + i;
    if (!star) return false;
    // Each test stops at the terminator, so nothing past the text is read.
    return star[1] && star[2] && star[3] == '\r' && star[4] == '\n';
}

// The text is changed in place: a terminator is written keep characters after the skipped-to
// position. Skipping 11 in "$PQZR182,3,2,5*1C" leaves "2,5*1C".
char* CutReply(char* text, int skip, int keep, char* (*find)(char*, int)) {
    char* reply = find(text, kReplySearchLength);
    if (!reply) return nullptr;
    char* p = reply;
    // Stay inside the text: a short reply is cut at its own end rather than past it.
    for (int i = 0; i < skip && *p; ++i) ++p;
    char* end = p;
    for (int i = 0; i < keep && *end; ++i) ++end;
    *end = '\0';
    return p;
}

// Values not in the lists fall back to index 1 for seconds and 0 for metres; 30 seconds gives 4.
int ValueToIndex(int kind, int value) {
    if (kind == 0) {
        switch (value) {
        case 1: return 0;
        case 10: return 2;
        case 15: return 3;
        case 30: return 4;
        case 60: return 5;
        case 120: return 6;
        default: return 1;
        }
    }
    if (kind == 1) {
        switch (value) {
        case 100: return 1;
        case 150: return 2;
        case 300: return 3;
        case 500: return 4;
        case 1000: return 5;
        default: return 0;
        }
    }
    return 0;
}

DWORD FreeRecordsForAddress(DWORD writeAddress) {
    // The clamp keeps the unsigned subtraction from wrapping; 0x1FFF00 gives 0x100 / 16 = 16
    // records.
    if (writeAddress > kLogMemorySize) writeAddress = kLogMemorySize;
    return (kLogMemorySize - writeAddress) / kRecordSize;
}

/*
 * Checks one $PQZR182 sentence at the front of a receive buffer against the fixed memory-read
 * reply layout and tells the caller how to proceed. ExamineDataReply decides in this order:
 * whether the text is a data reply at all, whether enough has arrived, whether the line end and
 * "*" sit at their fixed offsets, then the checksum and hex fields, and last how the chunk address
 * compares with the expected one. CheckDataReply does the XOR check and can be used alone.
 */
#include "logger/link/DataReply.h"

#include <cstring>
#include "logger/link/LoggerProtocol.h"

namespace data_reply {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool AllHex(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!IsHex(p[i])) return false;
    return true;
}

// `why` defaults to an empty literal, and every caller passes a string literal, so the pointer
// stays valid after the return.
Examined Make(Verdict v, size_t length = 0, const char* why = "") {
    Examined e;
    e.verdict = v;
    e.length = length;
    e.why = why;
    return e;
}

// Bytes of this sentence before the next sentence or line end, within what has arrived.
const void* FindAny(const char* p, size_t n, char c) { return std::memchr(p, c, n); }

}  // namespace

int CheckDataReply(const char* reply, size_t length) {
    const char* star = static_cast<const char*>(FindAny(reply, length, '*'));
    // Returns kNoStar also when the "*" has arrived without both checksum digits after it.
    if (!star || static_cast<size_t>(star - reply) + 3 > length) return kNoStar;
    BYTE x = 0;
    for (const char* p = reply + 1; p < star; ++p) x ^= static_cast<BYTE>(*p);
    return star[1] == HexDigit(x >> 4) && star[2] == HexDigit(x & 0x0F) ? kChecksumGood : kChecksumBad;
}

Examined ExamineDataReply(const char* text, size_t available, DWORD expected) {
    if (available < kHeadLength) return Make(Verdict::Incomplete);
    if (std::strncmp(text, kHead, kHeadLength) != 0) {
        // Another sentence of the family: skip it once its line has ended.
        const char* end = static_cast<const char*>(FindAny(text, available, '\n'));
        const char* next = static_cast<const char*>(FindAny(text + 1, available - 1, '$'));
        // Example: "$PQZR182,1,...$PQZR182..." skips up to the second "$", so a sentence that lost
        // its line end does not swallow the next one.
        if (next && (!end || next < end)) return Make(Verdict::NotData, static_cast<size_t>(next - text));
        if (end) return Make(Verdict::NotData, static_cast<size_t>(end - text) + 1);
        return Make(Verdict::Incomplete);
    }
    // Completeness first: a "$" or a line end before the fixed end means bytes were lost.
    size_t scan = available < kLength ? available : kLength;
    // The scan stops at kLength so that a sentence following a whole reply is not counted against
    // it.
    if (FindAny(text + 1, scan - 1, '$')) return Make(Verdict::Bad, 0, "a sentence starts inside the reply");
    const char* lf = static_cast<const char*>(FindAny(text, scan, '\n'));
    if (lf && static_cast<size_t>(lf - text) != kLength - 1) return Make(Verdict::Bad, 0, "length is not 4121");
    if (available < kLength) return Make(Verdict::Incomplete);
    if (text[kLength - 2] != '\r' || text[kLength - 1] != '\n') return Make(Verdict::Bad, 0, "no CR LF at its place");
    if (text[kStarOffset] != '*') return Make(Verdict::Bad, 0, "no \"*\" at its place");
    // Then the checksum.
    if (CheckDataReply(text, kLength) != kChecksumGood) return Make(Verdict::Bad, 0, "bad checksum");
    // Then the address, and the data must be hexadecimal throughout.
    if (!AllHex(text + kHeadLength, kAddressDigits) || text[kDataOffset - 1] != ',')
        return Make(Verdict::Bad, 0, "malformed address");
    if (!AllHex(text + kDataOffset, kDataDigits)) return Make(Verdict::Bad, 0, "non-hex data");
    Examined e = Make(Verdict::Expected, kLength);
    e.address = HexToInt(text + kHeadLength);
    // Example: when 0x1000 is expected, address 0x0800 is Stale and skipped by its length, while
    // 0x1800 is Bad with `later` set and length 0.
    if (e.address < expected) e.verdict = Verdict::Stale;
    else if (e.address > expected) {
        const DWORD address = e.address;
        e = Make(Verdict::Bad, 0, "a later chunk: one was lost");
        e.address = address;
        e.later = true;
    }
    return e;
}

}  // namespace data_reply

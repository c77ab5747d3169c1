/*
 * Builds the sentences that query and restore the logger's Bluetooth address, finds the address
 * answer in text gathered from the port, and converts the address to and from its registry text.
 * ParseOne checks one answer at a known position, field by field. ParseMacReply runs it at each
 * occurrence of the answer head and, failing that, looks for a head cut off at the end. Sentences
 * reverse the byte order, while the registry text keeps array order.
 */
#include "logger/link/BluetoothAddress.h"

#include <cstdio>
#include <cstring>
#include "logger/link/LoggerProtocol.h"

namespace {

// Twelve hex digits, two per address byte.
constexpr size_t kDigits = 2 * kMacSize;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One answer starting at `at` (its "$"): Valid, Partial when the text ends before the answer could,
// or None when it is damaged.
MacReply ParseOne(const std::string& s, size_t at, BYTE addr[kMacSize]) {
    const size_t head = std::strlen(kMacAnswerHead);
    // $PQZR592 , 12 digits * 2 digits CR LF
    const size_t length = head + 1 + kDigits + 1 + 2 + 2;
    size_t p = at + head;
    // True when `need` more characters from p have arrived. Every read is guarded by it, so
    // running out of text gives Partial rather than an out-of-range index.
    auto more = [&](size_t need) { return p + need <= s.size(); };
    if (!more(1)) return MacReply::Partial;
    if (s[p++] != ',') return MacReply::None;
    BYTE value[kMacSize];
    for (size_t i = 0; i < kDigits; i += 2) {
        if (!more(1)) return MacReply::Partial;
        const int hi = HexValue(s[p++]);
        if (hi < 0) return MacReply::None;
        if (!more(1)) return MacReply::Partial;
        const int lo = HexValue(s[p++]);
        if (lo < 0) return MacReply::None;
        value[i / 2] = static_cast<BYTE>(hi << 4 | lo);
    }
    if (!more(1)) return MacReply::Partial;
    if (s[p++] != '*') return MacReply::None;
    if (!more(2)) return MacReply::Partial;
    const int c1 = HexValue(s[p]);
    const int c2 = HexValue(s[p + 1]);
    p += 2;
    if (c1 < 0 || c2 < 0) return MacReply::None;
    for (const char end : {'\r', '\n'}) {
        if (!more(1)) return MacReply::Partial;
        if (s[p++] != end) return MacReply::None;
    }
    if (p - at != length) return MacReply::None;
    // The checksum covers the head, the comma and the twelve digits, without the "*hh" and the
    // line end.
    const std::string body = s.substr(at, head + 1 + kDigits);
    if (SentenceChecksum(body.c_str()) != (c1 << 4 | c2)) return MacReply::None;
    // The first digit pair is addr[5].
    for (int i = 0; i < kMacSize; ++i) addr[kMacSize - 1 - i] = value[i];
    return MacReply::Valid;
}

}  // namespace

std::string MacQuerySentence() { return FrameSentence("$PQZR492"); }

std::string MacRestoreSentence(const BYTE a[kMacSize]) {
    char body[40];
    // Example: a[0..5] = 01..06 gives "$PQZR392,060504,030201" before framing.
    std::snprintf(body, sizeof body, "$PQZR392,%02X%02X%02X,%02X%02X%02X", a[5], a[4], a[3], a[2], a[1], a[0]);
    return FrameSentence(body);
}

MacReply ParseMacReply(const std::string& received, BYTE addr[kMacSize]) {
    MacReply seen = MacReply::None;
    // Each search restarts one past the last head, so a damaged answer does not hide a later good
    // one.
    for (size_t at = received.find(kMacAnswerHead); at != std::string::npos;
         at = received.find(kMacAnswerHead, at + 1)) {
        BYTE value[kMacSize];
        const MacReply r = ParseOne(received, at, value);
        if (r == MacReply::Valid) {
            std::memcpy(addr, value, kMacSize);
            return r;
        }
        // Partial is remembered but the search goes on, since a later occurrence may still be
        // whole.
        if (r == MacReply::Partial) seen = r;
    }
    // A head cut off at the very end ("$PQZR5") may also be an answer on its way.
    const size_t head = std::strlen(kMacAnswerHead);
    // Tries the longest proper prefix first. With the eight-character head, received text ending
    // in "$PQZR5" matches at n = 6.
    for (size_t n = head - 1; n > 0 && seen == MacReply::None; --n) {
        if (received.size() >= n && received.compare(received.size() - n, n, kMacAnswerHead, n) == 0)
            seen = MacReply::Partial;
    }
    return seen;
}

std::string MacRegistryText(const BYTE a[kMacSize]) {
    char text[20];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

bool ParseMacRegistryText(const std::string& text, BYTE addr[kMacSize]) {
    // 17 characters: six pairs and five colons.
    if (text.size() != 3 * kMacSize - 1) return false;
    BYTE value[kMacSize];
    for (int i = 0; i < kMacSize; ++i) {
        const size_t p = 3 * static_cast<size_t>(i);
        if (i > 0 && text[p - 1] != ':') return false;
        const int hi = HexValue(text[p]);
        const int lo = HexValue(text[p + 1]);
        if (hi < 0 || lo < 0) return false;
        value[i] = static_cast<BYTE>(hi << 4 | lo);
    }
    std::memcpy(addr, value, kMacSize);
    return true;
}

bool IsBlankMac(const BYTE addr[kMacSize]) {
    for (int i = 0; i < kMacSize; ++i)
        if (addr[i] != 0xFF) return false;
    return true;
}

/*
 * Converts between UTF-8 and UTF-16 by hand and builds the narrow and wide conversion calls on top
 * of that. Every code page these calls accept is treated as UTF-8. Malformed input becomes U+FFFD,
 * and a flag reports that it happened. MultiByteToWideChar and WideCharToMultiByte turn that flag
 * into an error only when the caller's flags ask for it. They follow the two-call pattern: an
 * output size of zero returns the needed count, and otherwise the buffer must hold the whole
 * result or nothing is written.
 */
#include "platform/sys/codepage.h"

#include <cstring>

#include "platform/win/winnls.h"

namespace zs::sys {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Valid range of the second byte after each lead byte (the first row of Unicode's well-formed table).
bool SecondByteFits(unsigned char lead, unsigned char b) {
    // For E0 and F0 the second byte's floor is raised, which rejects overlong encodings of smaller
    // values.
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;   // no encoded surrogates
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;   // nothing above U+10FFFF
    return b >= 0x80 && b <= 0xBF;
}

// Picks 1 to 4 bytes by the size of the value. For example, U+20AC is below 0x10000 and gives E2
// 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text, bool* invalid) {
    std::u16string out;
    out.reserve(text.size());
    bool bad = false;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // Bytes C0, C1 and F5..FF, and a stray continuation byte 80..BF, never start a character,
        // so they get length 0 and one U+FFFD each.
        const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0) {
            out += kReplacement;
            bad = true;
            ++i;
            continue;
        }
        // The mask drops the lead's length+1 marker bits and keeps its payload. For example, the
        // three-byte lead E2 & 0x0F gives 2.
        char32_t c = lead & (0xFF >> (length + 1));
        size_t k = 1;
        // The loop also stops at the end of the text, so a sequence cut off by the end is handled
        // as a truncated one below.
        for (; k < length && i + k < text.size(); ++k) {
            const unsigned char b = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? !SecondByteFits(lead, b) : (b & 0xC0) != 0x80) break;
            c = (c << 6) | (b & 0x3F);
        }
        if (k < length) {   // cut short: one replacement for the piece read, the next byte starts afresh
            out += kReplacement;
            bad = true;
            // Skipping k bytes rather than length means an offending byte is read again as a new
            // lead. For example, E2 41 gives U+FFFD followed by 'A'.
            i += k;
            continue;
        }
        // A value above the BMP becomes a surrogate pair. For example, U+1F600 minus 0x10000 is
        // 0xF600, which gives D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    if (invalid) *invalid = bad;
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text, bool* invalid) {
    std::string out;
    out.reserve(text.size());
    bool bad = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate directly followed by a low one combines into one code point. A
        // high surrogate at the end of the text counts as lone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
            bad = true;
        }
        AppendUtf8(out, c);
    }
    if (invalid) *invalid = bad;
    return out;
}

}  // namespace zs::sys

namespace {

bool IsUtf8CodePage(UINT codePage) {
    // CP_ACP, CP_OEMCP, CP_THREAD_ACP and CP_UTF8 all mean UTF-8 here. Any other code page is an
    // invalid parameter.
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

size_t WideLength(LPCWSTR text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

UINT GetACP() { return CP_UTF8; }
UINT GetOEMCP() { return CP_UTF8; }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int outChars) {
    if (!IsUtf8CodePage(codePage) || !text || bytes == 0 || bytes < -1 || outChars < 0 || (outChars > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminating NUL is converted too and is included in the returned count.
    const size_t length = bytes == -1 ? std::strlen(text) + 1 : static_cast<size_t>(bytes);
    bool invalid = false;
    const std::u16string wide = zs::sys::Utf8ToUtf16(std::string_view(text, length), &invalid);
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // An outChars of 0 asks only for the needed length, counted in UTF-16 units.
    if (outChars == 0) return static_cast<int>(wide.size());
    // A buffer that is too small receives nothing, not a truncated part.
    if (wide.size() > static_cast<size_t>(outChars)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, wide.data(), wide.size() * sizeof(WCHAR));
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int chars, LPSTR out, int outBytes, LPCSTR,
                        BOOL* usedDefaultChar) {
    if (!IsUtf8CodePage(codePage) || !text || chars == 0 || chars < -1 || outBytes < 0 || (outBytes > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // No default character is ever substituted, because every UTF-16 input has a UTF-8 result (a
    // lone surrogate becomes U+FFFD).
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    // As on the other side, -1 includes the NUL, found by WideLength.
    const size_t length = chars == -1 ? WideLength(text) + 1 : static_cast<size_t>(chars);
    bool invalid = false;
    const std::string narrow = zs::sys::Utf16ToUtf8(std::u16string_view(text, length), &invalid);
    if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (outBytes == 0) return static_cast<int>(narrow.size());
    if (narrow.size() > static_cast<size_t>(outBytes)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, narrow.data(), narrow.size());
    return static_cast<int>(narrow.size());
}

// Answers only the two default code page queries, always with the text in kUtf8. The count it
// returns, 6, includes the NUL.
int GetLocaleInfo(LCID, DWORD type, LPSTR out, int outChars) {
    static const char kUtf8[] = "65001";
    if (type != LOCALE_IDEFAULTANSICODEPAGE && type != LOCALE_IDEFAULTCODEPAGE) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // An outChars of 0 is a size query, answered even when out is null.
    if (outChars == 0) return sizeof kUtf8;
    if (!out || outChars < static_cast<int>(sizeof kUtf8)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, kUtf8, sizeof kUtf8);
    return sizeof kUtf8;
}

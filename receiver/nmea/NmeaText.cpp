/*
 * Text helpers under all receiver parsing: the checksum test and the framing of outgoing commands,
 * the FieldCursor that walks comma-separated fields up to the "*", number readers that give 0
 * instead of failing, a strict integer reader for typed input, and FormatFixed for display. A
 * parser builds one FieldCursor per sentence, calls Next to step and Get to copy a field into a
 * fixed buffer, then hands the buffer to TextToInt, TextToFloat or PieceToInt.
 */
#include "receiver/nmea/NmeaText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rx {

bool VerifyChecksum(const char* s, size_t length) {
    // Example: "$AB*03" XORs 'A' and 'B' to 0x03 and matches; the first character is neither
    // checked nor summed.
    if (s == nullptr || length < 5) return false;
    unsigned char check = static_cast<unsigned char>(s[1]);
    size_t star = 0;
    bool found = false;
    // The "*" must leave room for its two digits.
    for (size_t i = 2; i + 3 <= length; ++i) {
        if (s[i] == '*') {
            star = i;
            found = true;
            break;
        }
        check ^= static_cast<unsigned char>(s[i]);
    }
    if (!found) return false;
    // Letters count from 'A' = 10. A lower-case first digit still matches because the cast to a
    // byte drops the extra high bits after the shift by four.
    auto digit = [](char c) { return c >= 'A' ? c - 55 : c - 48; };
    unsigned char sum = static_cast<unsigned char>((digit(s[star + 1]) << 4) + digit(s[star + 2]));
    return sum == check;
}

std::string FormatChecksum(std::string_view command) {
    unsigned char x = 0;
    // Starts at 1 to leave out the "$": "$AB" gives "03", so FrameCommand makes "$AB*03\r\n".
    for (size_t i = 1; i < command.size(); ++i) x ^= static_cast<unsigned char>(command[i]);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", x);
    return digits;
}

std::string FrameCommand(std::string_view command) {
    std::string s(command);
    s += '*';
    s += FormatChecksum(command);
    s += "\r\n";
    return s;
}

FieldCursor::FieldCursor(std::string_view sentence) : m_sentence(sentence) {
    // The search starts past the first character. The cursor begins on the sentence name, so the
    // first Next reaches field 1.
    size_t star = sentence.find('*', 1);
    m_hasStar = star != std::string_view::npos;
    m_bodyEnd = m_hasStar ? star : sentence.size();
}

bool FieldCursor::Next() {
    if (m_pos > m_bodyEnd) return false;
    size_t comma = m_sentence.substr(0, m_bodyEnd).find(',', m_pos);
    if (comma == std::string_view::npos) return false;
    m_pos = comma + 1;
    return true;
}

bool FieldCursor::HasNext() const {
    if (m_pos > m_bodyEnd) return false;
    return m_sentence.substr(0, m_bodyEnd).find(',', m_pos) != std::string_view::npos;
}

bool FieldCursor::Get(char* buffer, size_t size) const {
    if (size == 0) return false;
    buffer[0] = '\0';
    if (m_pos > m_bodyEnd) return false;
    std::string_view body = m_sentence.substr(0, m_bodyEnd);
    size_t end = body.find(',', m_pos);
    // The last field ends at the "*"; without one it has no end and counts as missing.
    if (end == std::string_view::npos) {
        if (!m_hasStar) return false;
        end = m_bodyEnd;
    }
    size_t length = end - m_pos;
    if (length == 0) return false;
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, m_sentence.data() + m_pos, length);
    buffer[length] = '\0';
    return true;
}

int32_t TextToInt(const char* text) {
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    // Clamped: "99999999999" gives INT32_MAX.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double TextToFloat(const char* text) {
    // Only decimal numbers: "inf", "nan" and hexadecimal floats are not numbers on this link.
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    // Example: "-.5" passes both tests and reads -0.5, while "0x10" reads 0 rather than 16.
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) return 0.0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return 0.0;
    return std::strtod(text, nullptr);
}

int32_t PieceToInt(const char* text, size_t start, size_t length) {
    size_t n = std::strlen(text);
    // Example: PieceToInt("4807.038", 0, 2) reads "48"; a piece longer than 15 characters is cut.
    if (start >= n) return 0;
    char piece[16] = {};
    size_t take = std::min(length, std::min(n - start, sizeof piece - 1));
    std::memcpy(piece, text + start, take);
    return TextToInt(piece);
}

bool StrToIntStrict(std::string_view text, int32_t* value) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string_view t = text.substr(b, e - b);
    size_t i = 0;
    bool negative = false;
    // Only spaces are trimmed; an empty text, a sign alone or any other character fails.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // The bound stops the sum before it can overflow; 2147483648 gets through here only so
        // that "-2147483648" passes.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

std::string InvalidIntegerMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

std::string FormatFixed(double value, int digits, int precision) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    // Significant digits first (exactly as printf rounds the binary value), then the decimals rounded half away
    // from zero on those decimal digits, the way the form's class library shows numbers.
    char buf[64];
    // Example with precision 7: 12.345678 prints "1.234568e+01", giving exponent 1 and mantissa
    // 1234568.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    char* e = std::strchr(buf, 'e');
    int exponent = e ? std::atoi(e + 1) : 0;
    long long mantissa = 0;
    for (char* p = buf; p != e && *p; ++p)
        if (*p >= '0' && *p <= '9') mantissa = mantissa * 10 + (*p - '0');
    bool negative = value < 0;
    // With precision 7, 12345678 gives exponent 7 and "1.234568E+7"; 10000000 gives "1E+7".
    if (exponent >= precision) {
        // Too many integer digits for fixed notation: d.dddddE+n.
        std::string m = std::to_string(mantissa);
        std::string out = m.substr(0, 1);
        std::string rest = m.substr(1);
        while (!rest.empty() && rest.back() == '0') rest.pop_back();
        if (!rest.empty()) out += "." + rest;
        return (negative ? "-" : "") + out + "E+" + std::to_string(exponent);
    }
    int shift = exponent - (precision - 1) + digits;   // value * 10^digits = mantissa * 10^shift
    long long scaled;
    if (shift >= 0) {
        scaled = mantissa;
        for (int i = 0; i < shift; ++i) scaled *= 10;
    } else if (-shift > 18) {
        scaled = 0;
    } else {
        long long div = 1;
        for (int i = 0; i < -shift; ++i) div *= 10;
        // Rounds the magnitude half up: 0.25 with one decimal has mantissa 2500000 and shift -6,
        // giving 3, shown "0.3"; 12.345678 gives 123, shown "12.3".
        scaled = (mantissa + div / 2) / div;
    }
    long long unit = 1;
    for (int i = 0; i < digits; ++i) unit *= 10;
    std::string out = std::to_string(scaled / unit);
    if (digits > 0) {
        std::string frac = std::to_string(scaled % unit);
        // Decimals are zero-padded: scaled 5 with two decimals shows "0.05".
        out += "." + std::string(static_cast<size_t>(digits) - frac.size(), '0') + frac;
    }
    // No minus sign when the value rounds to zero: -0.04 with one decimal shows "0.0".
    return (negative && scaled != 0 ? "-" : "") + out;
}

}  // namespace rx

// The text rules every receiver sentence shares: the checksum test, the command checksum, and field
// reading with the parsers' field stepping. Sentences arrive without their line end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rx {

// True when the two digits after the first "*" match the XOR of the characters between the first
// character and that "*". Upper-case digits are expected: a lower-case letter as the second digit
// never matches (the first digit may be written in either case).
bool VerifyChecksum(const char* sentence, size_t length);
inline bool VerifyChecksum(std::string_view s) { return VerifyChecksum(s.data(), s.size()); }

// XOR of every character after the leading "$", as two upper-case hexadecimal digits.
std::string FormatChecksum(std::string_view command);
// The command as it goes on the wire: text, "*", checksum digits, CR LF.
std::string FrameCommand(std::string_view command);

// Field buffers of the parsers (the terminating zero included).
constexpr size_t kFieldSize = 20;
constexpr size_t kGsvFieldSize = 28;

// Walks the fields of one sentence. Fields end at the first "*": a sentence glued to the checksum of the
// one before is never read as fields of it.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view sentence);
    // Moves past the next ","; false when there is none before the "*" (the parse then stops).
    bool Next();
    // The field at the current place, cut to size - 1 characters; false (and empty) when it is empty
    // or has no delimiter at all.
    bool Get(char* buffer, size_t size) const;
    // True when another "," follows the current place.
    bool HasNext() const;
    // The text from the current place to the end of the sentence (checksum included).
    std::string_view Rest() const { return m_sentence.substr(m_pos); }

private:
    std::string_view m_sentence;
    size_t m_bodyEnd;   // first "*", or the sentence's length
    bool m_hasStar;
    size_t m_pos = 0;
};

// Decimal text to number the way the C library reads it: leading blanks, a sign, digits, then anything;
// 0 for no digits. Integers are clamped to 32 bits.
int32_t TextToInt(const char* text);
double TextToFloat(const char* text);
// The integer in `length` characters from `start` (characters past the end count as absent).
int32_t PieceToInt(const char* text, size_t start, size_t length);

// An integer typed into a box, read the way the form's class library reads it: the whole text must be a
// decimal number (blanks around it allowed). False on anything else.
bool StrToIntStrict(std::string_view text, int32_t* value);
// "'<text>' is not a valid integer value": the conversion error the form shows.
std::string InvalidIntegerMessage(std::string_view text);

// Fixed notation with `digits` decimals after rounding to `precision` significant digits; values with more
// integer digits than that come out in exponent form. This is how every number of the form is shown.
std::string FormatFixed(double value, int digits, int precision = 7);

}  // namespace rx

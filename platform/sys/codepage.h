// UTF-8 and UTF-16 conversions behind MultiByteToWideChar and WideCharToMultiByte.
#pragma once
#include <string>
#include <string_view>

namespace zs::sys {

// Each maximal invalid piece of UTF-8 becomes one U+FFFD; `invalid` (when given) tells whether any did.
std::u16string Utf8ToUtf16(std::string_view text, bool* invalid = nullptr);
// A lone surrogate becomes U+FFFD; `invalid` (when given) tells whether any did.
std::string Utf16ToUtf8(std::u16string_view text, bool* invalid = nullptr);

}  // namespace zs::sys

/*
 * Tests the Windows-style text conversions between UTF-8, UTF-16 and the ANSI code page. The
 * helpers make each conversion as two calls: one to measure, one to fill. The tests check that
 * text survives both ways, that bad input turns into replacement characters, that lengths and
 * buffers follow the Windows rules, and that the ANSI code page stays UTF-8 under any LANG.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include "platform/win/winnls.h"

namespace {

// The first call passes no buffer and returns the needed count of UTF-16 units. A count of 0, from
// empty or failed input, gives an empty string and skips the second call.
std::u16string ToWide(const std::string& text, DWORD flags = 0) {
    const int n = MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    if (n > 0) {
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), n), n);
    }
    return out;
}

// This converts to CP_ACP, not CP_UTF8. The round trips below compare the result with UTF-8 text,
// so they hold only while the ANSI code page is UTF-8, as the last test checks.
std::string ToNarrow(const std::u16string& text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr), n);
    }
    return out;
}

TEST(CodePages, Utf8AndUtf16ConvertBothWays) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"ascii", "Photo Parsed Pass:a.jpg\r\n", u"Photo Parsed Pass:a.jpg\r\n"},
        {"cjk", "\xe8\xbb\x8c\xe8\xb7\xa1", u"\u8ecc\u8de1"},
        {"latin", "Gr\xc3\xb6\xc3\x9f" "e", u"Gr\u00f6\u00dfe"},
        {"outside the BMP", "\xf0\x9f\x98\x80!", std::u16string{0xD83D, 0xDE00, u'!'}},
        {"empty line", "\n", u"\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(ToNarrow(c.utf16), c.utf8) << c.name;
    }
}

TEST(CodePages, InvalidInputBecomesReplacementCharactersNotALostLine) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // Each case lists how many replacement characters the bad bytes give. For example, "cut before
    // the end" gives one for the unfinished sequence, while "overlong" gives two.
    const Case cases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"Latin-1 byte", "caf\xe9 ok", u"caf\uFFFD ok"},
        {"cut before the end", "ab\xe8\xbb", u"ab\uFFFD"},
        {"cut before ascii", "\xe8\xbbx", u"\uFFFDx"},
        {"overlong", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToWide(c.utf8), c.utf16) << c.name;
    // Unpaired surrogates each become the three-byte UTF-8 form of U+FFFD.
    const std::u16string lone{u'a', 0xD800, u'b', 0xDC00};
    EXPECT_EQ(ToNarrow(lone), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
    // Asked to, the conversion fails instead.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\x80", 2, nullptr, 0), 0);
    // GetLastError is read straight after the failing call, before another call can overwrite it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 4, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePages, LengthsBuffersAndCodePagesFollowWindows) {
    WCHAR wide[8];
    // -1 counts the terminator, which is written too.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "AB", -1, wide, 8), 3);
    EXPECT_EQ(wide[2], u'\0');
    // Ten characters plus the terminator need 11 units but only 8 are given, so the call returns 0
    // rather than a partial count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ABCDEFGHIJ", -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char narrow[4];
    // It starts as TRUE, so a FALSE afterwards shows the call wrote it.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_SEPCHARS, u"\u00e9", -1, narrow, 4, "#", &usedDefault), 3);
    EXPECT_STREQ(narrow, "\xc3\xa9");
    EXPECT_FALSE(usedDefault);
    // The character needs three UTF-8 bytes, one more than the buffer holds.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u8ecc", 1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(950, 0, "AB", 2, wide, 8), 0);   // no other code page is offered
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    char cp[10];
    // The count of 6 is five digits plus the terminator.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, cp, 10), 6);
    EXPECT_STREQ(cp, "65001");
}

// Text is UTF-8 whatever the locale says, also when there is none (CI runs without LANG).
TEST(CodePages, TheAnsiCodePageIsUtf8UnderEveryLocale) {
    // LANG is saved so the loop can change it freely and restore it for later tests.
    const char* old = std::getenv("LANG");
    const std::string saved = old ? old : "";
    for (const char* lang : {static_cast<const char*>(nullptr), "C", "zh_TW.UTF-8", "de_DE.ISO-8859-1"}) {
        if (lang) setenv("LANG", lang, 1);
        else unsetenv("LANG");
        // An empty name makes the C library take the locale from the current LANG.
        std::setlocale(LC_ALL, "");
        EXPECT_EQ(GetACP(), 65001u) << (lang ? lang : "no LANG");
        EXPECT_EQ(GetOEMCP(), 65001u) << (lang ? lang : "no LANG");
    }
    if (old) setenv("LANG", saved.c_str(), 1);
    else unsetenv("LANG");
    std::setlocale(LC_ALL, "C");
}

}  // namespace

// Language ids from the locale and string loading by thread language.
#include <gtest/gtest.h>
#include <cstdlib>
#include "platform/win/app.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

TEST(Language, LocaleNamesMapToWindowsIds) {
    struct Case {
        const char* name;
        LANGID id;
    } cases[] = {
        {"zh_TW.UTF-8", 0x0404}, {"zh_CN.UTF-8", 0x0804}, {"de_DE.UTF-8", 0x0407}, {"en_US.UTF-8", 0x0409},
        {"de_AT.UTF-8", 0x0C07}, {"de_CH", 0x0807}, {"zh_HK.UTF-8", 0x0C04}, {"C", 0x0409}, {"POSIX", 0x0409},
        {"", 0x0409}, {"de", 0x0407}, {"fr_FR.UTF-8@euro", 0x040C}, {"xx_YY", 0x0409},
        // Case and script tags: the written form follows the script.
        {"zh_tw.utf8", 0x0404}, {"ZH_TW", 0x0404}, {"zh_Hant_TW.UTF-8", 0x0404}, {"zh_Hant", 0x0404},
        {"zh-Hant-TW", 0x0404}, {"zh_Hant_HK", 0x0C04}, {"zh_Hans_CN.UTF-8", 0x0804}, {"zh_Hans", 0x0804},
        {"zh_cn.gb2312", 0x0804}, {"zh_Hans_SG", 0x1004}, {"DE_de.utf8", 0x0407}, {"de-AT", 0x0C07},
        {"zh_Hant_CN", 0x0404}, {"zh", 0x0804},
    };
    for (auto& c : cases) EXPECT_EQ(zs::win::LangIdFromLocaleName(c.name), c.id) << c.name;
}

TEST(Language, SystemDefaultFollowsLcAllThenLcMessagesThenLang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0407);
    setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0804);
    setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0404);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
}

TEST(Resources, StringsComeFromTheThreadLanguageWithEnglishFallback) {
    char buf[64];
    SetThreadLocale(0x0407);
    ASSERT_GT(LoadString(nullptr, 101, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Hallo");
    EXPECT_GT(LoadString(nullptr, 102, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Only English");
    SetThreadLocale(0x0404);
    LoadString(nullptr, 101, buf, sizeof buf);
    EXPECT_STREQ(buf, "你好");
    SetThreadLocale(0x0C07);  // no Austrian table: English
    LoadString(nullptr, 101, buf, sizeof buf);
    EXPECT_STREQ(buf, "Hello");
    EXPECT_EQ(LoadString(nullptr, 999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

// The toolkit's own buttons (message boxes, file choosers) speak the program's language.
TEST(Language, ToolkitTextsFollowTheLanguage) {
    struct Case {
        LANGID lang;
        const char* cancel;
    } cases[] = {{0x0407, "Abbrechen"}, {0x0404, "\xE5\x8F\x96\xE6\xB6\x88"}, {0x0804, "\xE5\x8F\x96\xE6\xB6\x88"},
                 {0x0C07, "Abbrechen"}, {0x0409, "Cancel"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(zs::win::LoadToolkitTranslations(c.lang)) << c.lang;
        EXPECT_EQ(zs::test::ToolkitText("QPlatformTheme", "Cancel"), c.cancel) << c.lang;
    }
}

// An icon loaded by id is shared, as the programs never destroy theirs: the same handle each time, and a
// DestroyIcon on it leaves it whole for the next caller.
TEST(Resources, IconsLoadedByIdAreSharedAndOutliveDestroyIcon) {
    HICON first = LoadIcon(nullptr, MAKEINTRESOURCE(2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(2)), first);
    EXPECT_FALSE(DestroyIcon(first));
    HICON again = LoadIcon(nullptr, MAKEINTRESOURCE(2));
    EXPECT_EQ(again, first);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(999)), nullptr);
}

}  // namespace

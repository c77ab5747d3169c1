// What the platform's start leaves of the desktop's locale: the C library reads and writes numbers and times as a
// Windows program's C runtime does (a point, AM and PM) on every desktop, while texts and the toolkit's own words
// follow the desktop's language.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/win/windows.h"
#include "platform/win/testing.h"
#include "tests/support/DesktopLocales.h"

namespace {

TEST(DesktopLocale, TheProgramsStartReadsAndWritesNumbersWithAPoint) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %g", 1.25, 0.9);
    zs::test::ReportValue("printf", text);
    zs::test::ReportValue("strtod", std::to_string(std::strtod("25.05206", nullptr) == 25.05206));
    std::tm t{};
    t.tm_year = 2008 - 1900, t.tm_mon = 4, t.tm_mday = 1, t.tm_hour = 13, t.tm_min = 5;
    std::strftime(text, sizeof text, "%I:%M %p", &t);
    zs::test::ReportValue("strftime", text);
    zs::test::ReportValue("LC_CTYPE", setlocale(LC_CTYPE, nullptr));
    zs::test::ReportValue("toolkit-cancel", zs::test::ToolkitText("QPlatformTheme", "Cancel"));
    // A file chooser the program gives no title is named by the toolkit, as the rest of the chooser.
    std::string caption;
    zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
        caption = w.title;
        return std::string();
    });
    char file[MAX_PATH] = "*.trl";
    OPENFILENAME ofn{};
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    zs::test::ReportValue("chooser-caption", caption);
}

TEST(DesktopLocale, NumbersAndTimesAreTheSameOnEveryDesktopAndTextsFollowIt) {
    std::string locales;
    ASSERT_TRUE(zs::test::LocalesBuilt(&locales));
    for (const zs::test::Desktop& d : zs::test::Desktops()) {
        zs::test::ChildRun run =
            zs::test::RunUnderDesktop(d, locales, "DesktopLocale.TheProgramsStartReadsAndWritesNumbersWithAPoint");
        EXPECT_TRUE(run.passed) << d.name << ":\n" << run.output;
        EXPECT_EQ(run.values["desktop-decimal-mark"], d.decimalMark) << d.name << ": not a desktop of its own decimal mark";
        EXPECT_EQ(run.values["printf"], "1.25 0.9") << d.name;
        EXPECT_EQ(run.values["strtod"], "1") << d.name;
        EXPECT_EQ(run.values["strftime"], "01:05 PM") << d.name;
        EXPECT_EQ(run.values["LC_CTYPE"], d.lang) << d.name;
        EXPECT_EQ(run.values["LC_MESSAGES"], d.lang) << d.name;
        const bool german = std::string(d.lang) == "de_DE.UTF-8";
        EXPECT_EQ(run.values["toolkit-cancel"], german ? "Abbrechen" : "Cancel") << d.name;
        EXPECT_EQ(run.values["chooser-caption"], german ? "\u00d6ffnen" : "Open") << d.name;
    }
}

}  // namespace

// The About box and its version reader: the program's own version record, the language search of the
// translation table, a root record of the wrong size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "logger/app/AboutDlg.h"
#include "logger/app/LoggerUtilityDlg.h"
#include "logger/app/ModuleVersionInfo.h"
#include "logger/link/AppSettings.h"
#include "logger/res/resource.h"
#include "platform/sys/module.h"
#include "platform/win/testing.h"
#include "platform/win/winbase.h"
#include "platform/win/winver.h"

namespace {

// This path does not exist on disk. ReadFile gets the block that SetFileVersionBlock registers
// under this path.
constexpr const char* kFakeFile = "/nonexistent/zs-about-test/program";

// Sets LANG for one test (the reader asks the user's language through it).
class ScopedLang {
public:
    // Saves LC_ALL, LC_MESSAGES and LANG, including whether each was set. It unsets all three and
    // then sets LANG alone, because LC_ALL or LC_MESSAGES would otherwise take precedence over
    // LANG.
    explicit ScopedLang(const char* lang) {
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(v);
            m_old.push_back({v, old ? std::string(old) : std::string(), old != nullptr});
            unsetenv(v);
        }
        setenv("LANG", lang, 1);
    }
    // Puts back each saved value, and unsets any variable that was not set before, so later tests
    // see the original environment.
    ~ScopedLang() {
        for (auto& o : m_old) {
            if (o.set) setenv(o.name, o.value.c_str(), 1);
            else unsetenv(o.name);
        }
    }

private:
    struct Old {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Old> m_old;
};

zs::test::VersionBlockSpec TwoLanguages() {
    const WORD file[4] = {1, 2, 3, 4};
    const WORD product[4] = {2, 5, 7, 300};
    zs::test::VersionBlockSpec blockDesc;
    blockDesc.root = zs::test::FixedInfoBytes(file, product);
    blockDesc.stringTables = {{"040403B6", {{"CompanyName", "Zarvo TW"}, {"ProductName", "記錄器"}}},
                         {"040904E4", {{"CompanyName", "Zarvo EN"}, {"ProductName", "Logger"}}}};
    blockDesc.translations = {{0x0404, 950}, {0x0409, 1252}};
    return blockDesc;
}

class VersionReader : public ::testing::Test {
protected:
    // Clears the registered blocks so that one test's block cannot serve another test.
    void TearDown() override { zs::test::ClearFileVersionBlocks(); }
};

TEST_F(VersionReader, GermanUserTakesTheEnglishStrings) {
    ScopedLang lang("de_DE.UTF-8");
    // No table matches German, so the reader picks the English table. m_strings[0] is CompanyName
    // and [6] is ProductName, and [1] has no entry, so it stays empty.
    zs::test::SetFileVersionBlock(kFakeFile, zs::test::MakeVersionBlock(TwoLanguages()));
    CModuleVersionInfo info;
    ASSERT_TRUE(info.ReadFile(kFakeFile));
    EXPECT_EQ(info.m_strings[0], "Zarvo EN");
    EXPECT_EQ(info.m_strings[6], "Logger");
    EXPECT_EQ(info.m_strings[1], "");
    // VersionPart counts from the least significant part of the product version: part 3 is 2 and
    // part 0 is 300. Part 4 is out of range and gives 0.
    EXPECT_EQ(info.VersionPart(3), 2);
    EXPECT_EQ(info.VersionPart(2), 5);
    EXPECT_EQ(info.VersionPart(1), 7);
    EXPECT_EQ(info.VersionPart(0), 300);
    EXPECT_EQ(info.VersionPart(4), 0);
}

TEST_F(VersionReader, TraditionalChineseUserTakesItsOwnStrings) {
    ScopedLang lang("zh_TW.UTF-8");
    zs::test::SetFileVersionBlock(kFakeFile, zs::test::MakeVersionBlock(TwoLanguages()));
    CModuleVersionInfo info;
    ASSERT_TRUE(info.ReadFile(kFakeFile));
    EXPECT_EQ(info.m_strings[0], "Zarvo TW");
    EXPECT_EQ(info.m_strings[6], "記錄器");
}

TEST(VersionLanguage, SearchOrder) {
    // Each entry holds the language in its low word and the code page in its high word; 0x03B60404
    // matches table "040403B6". As traced here, the search tries an exact language, then the same
    // low byte, then English, then the language-neutral entry, and finally index 0.
    const DWORD table[] = {0x03B60404, 0x04E40409};
    EXPECT_EQ(CModuleVersionInfo::FindLanguage(table, 2, 0x0409), 1);   // exact
    EXPECT_EQ(CModuleVersionInfo::FindLanguage(table, 2, 0x0804), 0);   // low byte of Chinese
    EXPECT_EQ(CModuleVersionInfo::FindLanguage(table, 2, 0x0407), 1);   // English
    const DWORD neutral[] = {0x04E40407, 0x04B00000};
    EXPECT_EQ(CModuleVersionInfo::FindLanguage(neutral, 2, 0x040C), 1);   // neutral before the first
    const DWORD none[] = {0x04E40407, 0x04E4040C};
    EXPECT_EQ(CModuleVersionInfo::FindLanguage(none, 2, 0x0411), 0);     // the first entry
}

TEST_F(VersionReader, RootOfAnotherSizeLeavesZeros) {
    zs::test::VersionBlockSpec blockDesc = TwoLanguages();
    // A 48-byte root is not the size the reader expects. ReadFile still succeeds, but all four
    // version parts stay 0.
    blockDesc.root.resize(48);
    zs::test::SetFileVersionBlock(kFakeFile, zs::test::MakeVersionBlock(blockDesc));
    CModuleVersionInfo info;
    ASSERT_TRUE(info.ReadFile(kFakeFile));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(info.VersionPart(i), 0);
}

TEST_F(VersionReader, FileWithoutARecordLeavesTheReaderCleared) {
    // An empty block makes ReadFile fail, and the string set beforehand is cleared. A path with no
    // registered block fails too.
    zs::test::SetFileVersionBlock(kFakeFile, {});
    CModuleVersionInfo info;
    info.m_strings[0] = "old";
    EXPECT_FALSE(info.ReadFile(kFakeFile));
    EXPECT_EQ(info.m_strings[0], "");
    EXPECT_FALSE(info.ReadFile("/nonexistent/zs-about-test/other"));
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the global settings and the port flag so that each dialog starts as an
        // unconnected program.
        theSettings = CAppSettings();
        g_PortOpen = 0;
        dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        dlg->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
    }
    std::unique_ptr<CLoggerUtilityDlg> dlg;
};

TEST_F(AboutBox, ShowsTheProgramsOwnVersionFromTheSystemMenu) {
    std::string version, label, caption;
    bool seen = false;
    // The callback runs once the About box enters its modal loop. It reads the texts and clicks
    // OK, which ends the loop so that ChooseContextMenuItem can return.
    zs::test::OnNextModalLoop([&](HWND box) {
        seen = true;
        version = zs::test::Text(zs::test::FindControl(CAboutDlg::IDD, IDC_ABOUT_VERSION));
        label = zs::test::Text(zs::test::FindControl(CAboutDlg::IDD, IDC_ABOUT_VERSION_LABEL));
        caption = zs::test::Text(box);
        zs::test::Click(zs::test::FindControl(CAboutDlg::IDD, IDOK));
    });
    // Chooses system-menu command 0x10 on the main window. No block is registered, so the box
    // reads the program's own version record.
    ASSERT_TRUE(zs::test::ChooseContextMenuItem(dlg->m_hWnd, 0x10));
    zs::test::ProcessEvents();
    ASSERT_TRUE(seen);
    // The version text starts with a space.
    EXPECT_EQ(version, " 1.1.0.46");
    EXPECT_EQ(label, "ZarvoUtility Version");
    EXPECT_EQ(caption, "Zarvo Logger Utility");
}

// Opens the About box and returns its version text. The menu call is not asserted here, so if no
// box appears the result is an empty string.
std::string AboutVersionText(CLoggerUtilityDlg* dlg) {
    std::string version;
    zs::test::OnNextModalLoop([&](HWND) {
        version = zs::test::Text(zs::test::FindControl(CAboutDlg::IDD, IDC_ABOUT_VERSION));
        zs::test::Click(zs::test::FindControl(CAboutDlg::IDD, IDOK));
    });
    zs::test::ChooseContextMenuItem(dlg->m_hWnd, 0x10);
    zs::test::ProcessEvents();
    return version;
}

TEST_F(AboutBox, RootOfAnotherSizeShowsZeros) {
    char path[4096] = {};
    // Registers the block under the running program's own path, which is the file the About box
    // reads. Passing sizeof path - 1 keeps room for a terminator.
    ASSERT_GT(GetModuleFileName(nullptr, path, sizeof path - 1), 0u);
    zs::test::VersionBlockSpec blockDesc = TwoLanguages();
    blockDesc.root.resize(60);
    zs::test::SetFileVersionBlock(path, zs::test::MakeVersionBlock(blockDesc));
    // A 60-byte root shows as all zeros.
    EXPECT_EQ(AboutVersionText(dlg.get()), " 0.0.0.0");
    // A program without a version record leaves the template's text.
    zs::test::SetFileVersionBlock(path, {});
    // With an empty block the reader fails, so the control keeps its template text "Static".
    EXPECT_EQ(AboutVersionText(dlg.get()), "Static");
    zs::test::ClearFileVersionBlocks();
}

// A program whose folder path is longer than 260 bytes still shows its version.
TEST_F(AboutBox, AProgramInADeepFolderShowsItsVersion) {
    std::string folder = "/nonexistent/zs-about-test";
    while (folder.size() < 700) folder += "/a-folder-with-a-rather-long-name";
    // Makes GetModuleFileName return a path longer than 700 bytes, well past 260.
    zs::sys::SetProgramFolderForTests(folder);
    char path[4096] = {};
    ASSERT_GT(GetModuleFileName(nullptr, path, sizeof path - 1), 700u);
    zs::test::SetFileVersionBlock(path, zs::test::MakeVersionBlock(TwoLanguages()));
    CModuleVersionInfo info;
    // ReadModule(nullptr) reads the running program's own record through that long path.
    EXPECT_TRUE(info.ReadModule(nullptr));
    EXPECT_EQ(AboutVersionText(dlg.get()), " 2.5.7.300");
    // Restores the normal program folder and clears the blocks so that later tests are unaffected.
    zs::sys::SetProgramFolderForTests("");
    zs::test::ClearFileVersionBlocks();
}

}  // namespace

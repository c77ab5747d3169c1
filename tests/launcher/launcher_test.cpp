// The launcher through its window: picture buttons that start stub installers from the medium's Data folder
// (beside the launcher, wherever the current folder is), the message for a missing one, and the ways out.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launcher/SetupApp.h"
#include "launcher/res/resource.h"
#include "platform/sys/module.h"
#include "platform/sys/process.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"

namespace fs = std::filesystem;

namespace {

// The launcher's own messages on each desktop language: English wherever it has no table of that language.
struct DesktopLanguage {
    const char* lang;
    std::string missing, failed;
};
const DesktopLanguage kDesktops[] = {
    {"en_US.UTF-8", "Cannot find the installer:\n", "Cannot start the installer:\n"},
    {"de_DE.UTF-8", "Cannot find the installer:\n", "Cannot start the installer:\n"},
    {"C", "Cannot find the installer:\n", "Cannot start the installer:\n"},
    {"zh_TW.UTF-8", "找不到安裝程式：\n", "無法啟動安裝程式：\n"},
    {"zh_CN.UTF-8", "找不到安装程序：\n", "无法启动安装程序：\n"},
};

// The desktop's language for one block: LANG as a user's session sets it, the other variables unset.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const char* lang) {
        for (const char* var : kVars) {
            const char* v = std::getenv(var);
            saved_.emplace_back(v != nullptr, v ? v : "");
            unsetenv(var);
        }
        setenv("LANG", lang, 1);
    }
    ~ScopedLanguage() {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i].first) setenv(kVars[i], saved_[i].second.c_str(), 1);
            else unsetenv(kVars[i]);
        }
    }

private:
    static constexpr const char* kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<bool, std::string>> saved_;
};

// A medium folder X with X/Data, and a current folder elsewhere.
class LauncherTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zs-launcher-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        root_ = tmpl;
        fs::create_directories(root_ / "medium" / "Data");
        fs::create_directories(root_ / "elsewhere" / "Data");
        zs::sys::SetProgramFolderForTests((root_ / "medium").string());
        oldCwd_ = fs::current_path();
        fs::current_path(root_ / "elsewhere");
    }
    void TearDown() override {
        fs::current_path(oldCwd_);
        zs::sys::SetProgramFolderForTests("");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A stub installer: appends a line to its marker file each time it runs.
    void Stub(const fs::path& folder, const std::string& name) {
        const fs::path file = folder / "Data" / name;
        std::ofstream(file) << "#!/bin/sh\necho ran >> \"" << (folder / (name + ".marker")).string() << "\"\n";
        fs::permissions(file, fs::perms::owner_all);
    }
    int Runs(const fs::path& folder, const std::string& name) {
        std::ifstream in(folder / (name + ".marker"));
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line == "ran";
        return n;
    }
    // The picture button with this id (the template's hidden button of the same id is left out).
    static HWND PictureButton(HWND dlg, int id) {
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetDlgCtrlID(c) == id && IsWindowVisible(c)) return c;
        return nullptr;
    }
    // Runs the dialog; `act` runs inside its modal loop with the dialog's handle.
    INT_PTR Run(std::function<void(HWND)> act) {
        zs::test::OnNextModalLoop(std::move(act));
        CSetupDlg dlg;
        return dlg.DoModal();
    }
    fs::path root_, oldCwd_;
};

TEST_F(LauncherTest, ButtonsStartTheMediumsInstallersAgainOnEveryClick) {
    const fs::path medium = root_ / "medium";
    Stub(medium, "ZarvoLoggerUtilitySetup.exe");
    Stub(medium, "CP210x_VCP_Win2K_XP.exe");
    Stub(root_ / "elsewhere", "ZarvoLoggerUtilitySetup.exe");  // the current folder no longer chooses
    const INT_PTR result = Run([&](HWND dlg) {
        HWND utility = PictureButton(dlg, IDC_BTN_UTILITY);
        HWND driver = PictureButton(dlg, IDC_BTN_DRIVER);
        ASSERT_NE(nullptr, utility);
        ASSERT_NE(nullptr, driver);
        EXPECT_EQ("Logger Utility", zs::test::AccessibleName(utility));
        zs::test::Click(utility);
        zs::test::Click(driver);
        zs::test::Click(utility);
        EXPECT_TRUE(zs::test::WaitUntil([&] {
            return Runs(medium, "ZarvoLoggerUtilitySetup.exe") == 2 && Runs(medium, "CP210x_VCP_Win2K_XP.exe") == 1;
        }, 100000000));
        EXPECT_TRUE(IsWindowVisible(dlg));  // the launcher stays open
        zs::test::Click(PictureButton(dlg, IDOK));
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(0, Runs(root_ / "elsewhere", "ZarvoLoggerUtilitySetup.exe"));
}

TEST_F(LauncherTest, MissingInstallerIsReportedInTheDesktopsLanguageAndNothingRuns) {
    for (const DesktopLanguage& desktop : kDesktops) {
        SCOPED_TRACE(desktop.lang);
        ScopedLanguage language(desktop.lang);
        zs::win::ScriptedDialogs dialogs;
        zs::sys::RecordProgramStarts starts;
        Run([&](HWND dlg) {
            zs::test::Click(PictureButton(dlg, IDC_BTN_DRIVER));
            zs::test::PressCloseBox(dlg);
        });
        const auto asked = dialogs.Requests();
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(desktop.missing + (root_ / "medium" / "Data" / "CP210x_VCP_Win2K_XP.exe").string(), asked[0].text);
        EXPECT_STREQ("stop", zs::win::MessageBoxIconName(asked[0].type));
        EXPECT_TRUE(starts.Starts().empty());
    }
}

// The medium's installers normally lack the execute bit, so they go to the desktop's handler (xdg-open),
// which fails only after the click has returned. A stub xdg-open on PATH takes the utility's installer and
// finds no method for the driver's: the launcher tells string 103 for that one alone, in the desktop's language, and
// stays open.
TEST_F(LauncherTest, AnInstallerNoHandlerTakesIsToldOnceTheHandlerGivesUp) {
    const fs::path medium = root_ / "medium";
    for (const char* name : {"ZarvoLoggerUtilitySetup.exe", "CP210x_VCP_Win2K_XP.exe"})
        std::ofstream(medium / "Data" / name) << "MZ";   // no execute bit
    const fs::path bin = root_ / "bin";
    const fs::path opened = root_ / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n"
                                    << "case \"$1\" in *CP210x*) echo 'xdg-open: no method available' >&2; exit 3;; esac\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    for (const DesktopLanguage& desktop : kDesktops) {
        SCOPED_TRACE(desktop.lang);
        ScopedLanguage language(desktop.lang);
        fs::remove(opened);
        zs::win::ScriptedDialogs dialogs;
        const INT_PTR result = Run([&](HWND dlg) {
            zs::test::Click(PictureButton(dlg, IDC_BTN_UTILITY));
            zs::test::Click(PictureButton(dlg, IDC_BTN_DRIVER));
            EXPECT_TRUE(zs::test::WaitUntil([&] { return !dialogs.Requests().empty(); }));
            EXPECT_TRUE(IsWindowVisible(dlg));
            zs::test::Click(PictureButton(dlg, IDOK));
        });
        EXPECT_EQ(IDOK, result);
        const auto asked = dialogs.Requests();
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(desktop.failed + (medium / "Data" / "CP210x_VCP_Win2K_XP.exe").string(), asked[0].text);
        EXPECT_STREQ("stop", zs::win::MessageBoxIconName(asked[0].type));
        std::ifstream in(opened);
        std::stringstream lines;
        lines << in.rdbuf();
        EXPECT_NE(std::string::npos, lines.str().find((medium / "Data" / "ZarvoLoggerUtilitySetup.exe").string()));
        EXPECT_NE(std::string::npos, lines.str().find((medium / "Data" / "CP210x_VCP_Win2K_XP.exe").string()));
    }
    setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(LauncherTest, AFolderNamedLikeTheInstallerIsNotStarted) {
    fs::create_directories(root_ / "medium" / "Data" / "ZarvoLoggerUtilitySetup.exe");
    zs::win::ScriptedDialogs dialogs;
    zs::sys::RecordProgramStarts starts;
    Run([&](HWND dlg) {
        zs::test::Click(PictureButton(dlg, IDC_BTN_UTILITY));
        zs::test::Click(PictureButton(dlg, IDOK));
    });
    EXPECT_EQ(1u, dialogs.Requests().size());
    EXPECT_TRUE(starts.Starts().empty());
}

TEST_F(LauncherTest, CloseBoxEndsLikeCancel) {
    EXPECT_EQ(IDCANCEL, Run([](HWND dlg) { zs::test::PressCloseBox(dlg); }));
}

TEST_F(LauncherTest, AboutOnlyThroughItsSystemCommand) {
    std::string version;
    Run([&](HWND dlg) {
        zs::test::OnNextModalLoop([&](HWND about) {
            for (HWND c = GetWindow(about, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (zs::test::Text(c) == "Setup Version 1.0") version = zs::test::Text(c);
            EndDialog(about, IDOK);
        });
        SendMessage(dlg, WM_SYSCOMMAND, CSetupDlg::kAboutCommand, 0);
        zs::test::Click(PictureButton(dlg, IDOK));
    });
    EXPECT_EQ("Setup Version 1.0", version);
}

TEST_F(LauncherTest, PicturesShowAndTheButtonLooksPressedWhileHeld) {
    Run([&](HWND dlg) {
        HWND exitButton = PictureButton(dlg, IDOK);
        ASSERT_NE(nullptr, exitButton);
        const zs::test::Pixels up = zs::test::Grab(exitButton);
        zs::test::SaveScreenshot(dlg, (oldCwd_ / "launcher.png").string());
        zs::test::MouseDown(exitButton);
        const zs::test::Pixels down = zs::test::Grab(exitButton);
        zs::test::SaveScreenshot(dlg, (oldCwd_ / "launcher_pressed.png").string());
        EXPECT_NE(up.data, down.data);
        zs::test::MouseUp(exitButton);
    });
}

}  // namespace

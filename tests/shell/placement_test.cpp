// Where the utility's windows appear, in each language: the main dialog centred on the screen with its title bar on
// it, the dialogs it opens centred on it and kept above it, none of them resizable or maximisable. Each run leaves
// pictures of the screen and of the dialogs in the build folder (placement_<language>.png, ...) for a person to look at.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include "logger/app/AboutDlg.h"
#include "logger/app/LoggerUtilityDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/FileStatusDlg.h"
#include "logger/pages/PhotoLinkPage.h"
#include "logger/pages/PhotoSettingDlg.h"
#include "logger/pages/TransformDlg.h"
#include "platform/win/testing.h"

namespace {

struct Language {
    const char* locale;
    const char* tag;   // in the names of the pictures
};
const Language kLanguages[] = {
    {"en_US.UTF-8", "en"}, {"zh_TW.UTF-8", "zh_TW"}, {"de_DE.UTF-8", "de"}, {"zh_CN.UTF-8", "zh_CN"}};

void UseLocale(const char* lang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    if (lang) setenv("LANG", lang, 1);
    else unsetenv("LANG");
    SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
}

std::string Picture(const std::string& name) { return std::string(ZS_SCREENSHOT_DIR) + "/" + name; }

bool IsPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return std::string(magic + 1, 3) == "PNG";
}

std::string Where(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The whole window on the screen, its title bar (above its area) included.
void ExpectOnTheScreen(HWND hwnd, const std::string& what) {
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_GE(r.left, 0) << what << " " << Where(r);
    EXPECT_GE(r.top, GetSystemMetrics(SM_CYCAPTION)) << what << " " << Where(r);
    EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN)) << what << " " << Where(r);
    EXPECT_LE(r.bottom, GetSystemMetrics(SM_CYSCREEN)) << what << " " << Where(r);
}

void ExpectCentredOn(HWND hwnd, const RECT& area, const std::string& what) {
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_NEAR((r.left + r.right) / 2, (area.left + area.right) / 2, 1) << what << " " << Where(r);
    EXPECT_NEAR((r.top + r.bottom) / 2, (area.top + area.bottom) / 2, 1) << what << " " << Where(r);
}

void ExpectFixedSize(HWND hwnd, const std::string& what) {
    EXPECT_FALSE(zs::test::UserResizable(hwnd)) << what;
    EXPECT_FALSE(zs::test::UserMaximisable(hwnd)) << what;
}

class Placement : public testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        UseLocale(GetParam().locale);
        theSettings = CAppSettings();
        main = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(main->Create(CLoggerUtilityDlg::IDD));
        main->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
    }
    void TearDown() override {
        main->EnableKeepAlive(0);
        main.reset();
        UseLocale(nullptr);
    }
    RECT MainRect() const {
        RECT r;
        GetWindowRect(main->m_hWnd, &r);
        return r;
    }
    // Runs a modal dialog as the program opens it, checks where it appears while it runs, leaves its picture (and,
    // when asked, the whole screen's) and closes it.
    void CheckModal(const std::string& what, const std::string& picture, bool screen, const std::function<INT_PTR()>& run) {
        bool ran = false;
        zs::test::OnNextModalLoop([&](HWND modal) {
            ran = true;
            zs::test::ProcessEvents();
            EXPECT_EQ(zs::test::TransientOwner(modal), main->m_hWnd) << what;
            EXPECT_FALSE(IsWindowEnabled(main->m_hWnd)) << what << ": the main dialog waits for it";
            ExpectCentredOn(modal, MainRect(), what);
            ExpectOnTheScreen(modal, what);
            ExpectFixedSize(modal, what);
            std::string tag = GetParam().tag;
            EXPECT_TRUE(zs::test::SaveScreenshot(modal, Picture(picture + "_" + tag + ".png"))) << what;
            if (screen) {
                std::string path = Picture("placement_" + tag + ".png");
                EXPECT_TRUE(zs::test::SaveScreenScreenshot(path));
                EXPECT_TRUE(IsPng(path)) << path;
            }
            EndDialog(modal, IDCANCEL);
        });
        run();
        EXPECT_TRUE(ran) << what;
        EXPECT_TRUE(IsWindowEnabled(main->m_hWnd)) << what;
    }
    std::unique_ptr<CLoggerUtilityDlg> main;
};

TEST_P(Placement, TheMainDialogSitsCentredOnTheScreenWithItsTitleBarOnIt) {
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ExpectCentredOn(main->m_hWnd, screen, "main dialog");
    ExpectOnTheScreen(main->m_hWnd, "main dialog");
    ExpectFixedSize(main->m_hWnd, "main dialog");
    EXPECT_EQ(zs::test::TransientOwner(main->m_hWnd), nullptr);
}

// The dialogs the utility opens appear over it as the program opens them: "Transform to File" and "About" from the
// main dialog, "Photo Combine Setting" from its page (the page's window is the owner).
TEST_P(Placement, ItsDialogsSitCentredAboveItAndKeepTheirSize) {
    CheckModal("Transform to File", "transform", true, [&] {
        CTransformDlg dlg(main.get());
        return dlg.DoModal();
    });
    CheckModal("Photo Combine Setting", "photo_setting", false, [&] {
        CPhotoSettingDlg dlg(main->m_pPhotoLinkPage);
        return dlg.DoModal();
    });
    CheckModal("About", "about", false, [&] {
        CAboutDlg dlg(main.get());
        return dlg.DoModal();
    });
}

// "Track Log File Status" stays open beside the main dialog (it is not modal); it too appears centred on it.
TEST_P(Placement, TheFileStatusDialogAppearsCentredOnTheMainDialog) {
    CFileStatusDlg status(main.get());
    ASSERT_TRUE(status.Create(CFileStatusDlg::IDD, main.get()));
    status.AddLine("Create File OK");
    status.Show();
    zs::test::ProcessEvents();
    ExpectCentredOn(status.m_hWnd, MainRect(), "Track Log File Status");
    ExpectOnTheScreen(status.m_hWnd, "Track Log File Status");
    ExpectFixedSize(status.m_hWnd, "Track Log File Status");
    EXPECT_EQ(zs::test::TransientOwner(status.m_hWnd), main->m_hWnd);
    EXPECT_TRUE(zs::test::SaveScreenshot(status.m_hWnd, Picture(std::string("file_status_") + GetParam().tag + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, Placement, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& i) { return std::string(i.param.tag); });

}  // namespace

// The utility's shell: language choice, tab set, page commands, tab rules, device model, closing, screenshots.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>
#include "logger/pages/ConvertPage.h"
#include "logger/pages/PhotoLinkPage.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/FirmwarePage.h"
#include "logger/pages/GpsStatusPage.h"
#include "logger/pages/HExtentListBox.h"
#include "logger/app/LoggerUtilityDlg.h"
#include "logger/pages/TrackLogPage.h"
#include "platform/sys/clock.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"

namespace {

void UseLocale(const char* lang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    if (lang) setenv("LANG", lang, 1);
    else unsetenv("LANG");
    // Each run of the program starts with the thread language of the system.
    SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
}

// Loads the string from the US English table (language 0x0409) whatever the thread language is;
// the result is ignored, so `s` stays as it was left and comes back empty when the string cannot
// be loaded.
std::string English(UINT id) {
    std::string s;
    zs::win::LoadResourceStringLang(id, 0x0409, &s);
    return s;
}

// Reads tab `index`'s text with TCM_GETITEM; the buffer starts zeroed, so an index the control
// does not answer for yields "". The 256-byte buffer bounds the text read.
std::string TabText(HWND tab, int index) {
    char buf[256] = {};
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    SendMessage(tab, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buf;
}

// The main dialog opened modeless, as the tests' window.
class Shell : public testing::Test {
protected:
    // Every test starts from English, default settings and a page count of zero, so `g_PageCount`
    // afterwards counts only the pages this dialog made (five in the initial set). The tab handle
    // is taken once the dialog has processed its events.
    void SetUp() override {
        UseLocale("en_US.UTF-8");
        theSettings = CAppSettings();
        g_PageCount = 0;
        dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        dlg->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
        tab = dlg->m_tab.m_hWnd;
    }
    // The keep-alive is switched off before the dialog goes, as every close path requires.
    void TearDown() override {
        dlg->EnableKeepAlive(0);
        dlg.reset();
    }
    // The pages in tab order, as the user sees them: connection, track log, conversion, photo, firmware.
    std::vector<HWND> TabSetPages() {
        // The order is the tab order of the initial set, so index i here is the page of tab i in
        // the tests below.
        return {dlg->m_pConnectPage->m_hWnd, dlg->m_pTrackLogPage->m_hWnd, dlg->m_pConvertPage->m_hWnd,
                dlg->m_pPhotoLinkPage->m_hWnd, dlg->m_pFirmwarePage->m_hWnd};
    }
    int CurSel() { return static_cast<int>(SendMessage(tab, TCM_GETCURSEL, 0, 0)); }
    // Clicks the middle of the tab's rectangle so the choice goes through the mouse path a user
    // takes, not through TCM_SETCURSEL; fails the test when the control gives no rectangle for
    // `index`.
    void ClickTab(int index) {
        RECT r;
        ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        zs::test::ClickAt(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    std::unique_ptr<CLoggerUtilityDlg> dlg;
    HWND tab = nullptr;
};

// Records the page command messages every page receives, in order.
struct PageCommandLog {
    // Function-local statics hold the log, because `Proc` is a plain window procedure and has no
    // object to keep it in; every instance shares them.
    static std::vector<std::pair<HWND, WPARAM>>& Log() {
        static std::vector<std::pair<HWND, WPARAM>> log;
        return log;
    }
    // The window procedure each subclassed page had before, keyed by its handle, for `Proc` to
    // forward to.
    static std::map<HWND, WNDPROC>& Old() {
        static std::map<HWND, WNDPROC> old;
        return old;
    }
    // Notes only WM_PAGE_COMMAND (page and wParam) and hands every message on to the page's own
    // procedure, so the pages behave as without the log.
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_PAGE_COMMAND) Log().emplace_back(h, w);
        return CallWindowProc(Old()[h], h, m, w, l);
    }
    // Empties the shared log and subclasses each given page in turn.
    explicit PageCommandLog(const std::vector<HWND>& pages) {
        Log().clear();
        for (HWND p : pages)
            Old()[p] = reinterpret_cast<WNDPROC>(SetWindowLongPtr(p, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
};

TEST(ShellLanguage, CaptionsFollowTheSystemLanguage) {
    struct Case {
        const char* lang;
        LANGID table;
    } cases[] = {
        {"zh_TW.UTF-8", 1028}, {"de_DE.UTF-8", 1031}, {"de_AT.UTF-8", 1033}, {"zh_CN.UTF-8", 2052}, {nullptr, 1033},
    };
    // Each case makes a fresh dialog after switching the locale, since the language is chosen when
    // the program starts; de_AT expects the English table (1033) just as an unset LANG does.
    for (auto& c : cases) {
        UseLocale(c.lang);
        CLoggerUtilityDlg dlg;
        ASSERT_TRUE(dlg.Create(CLoggerUtilityDlg::IDD));
        std::string caption, ok, tab0;
        ASSERT_TRUE(zs::win::LoadResourceStringLang(300, c.table, &caption));
        ASSERT_TRUE(zs::win::LoadResourceStringLang(301, c.table, &ok));
        ASSERT_TRUE(zs::win::LoadResourceStringLang(305, c.table, &tab0));
        const char* name = c.lang ? c.lang : "(unset)";
        EXPECT_EQ(zs::test::Text(dlg.m_hWnd), caption) << name;
        EXPECT_EQ(zs::test::Text(dlg.m_okButton.m_hWnd), ok) << name;
        EXPECT_EQ(TabText(dlg.m_tab.m_hWnd, 0), tab0) << name;
        // For a non-English table the first tab must really differ from the English text,
        // otherwise the case would pass even if the English table were used.
        if (c.table != 1033) {
            EXPECT_NE(tab0, English(305)) << name;
        }
        // The fixed-text tabs stay English in every language (GPS status is not in the initial set).
        dlg.EnableKeepAlive(0);
    }
    UseLocale(nullptr);
}

// The ids are the English strings of the five tabs in order; only the track-log tab (index 1)
// starts disabled, and theSettings records each page's tab index.
TEST_F(Shell, InitialTabSetHasFivePagesWithTrackLogDisabled) {
    EXPECT_EQ(g_PageCount, 5);
    ASSERT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 5);
    const UINT ids[] = {305, 324, 352, 362, 400};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TabText(tab, i), English(ids[i])) << i;
    EXPECT_EQ(TabText(tab, 0), "Device Setting");
    EXPECT_TRUE(dlg->m_tab.IsTabEnabled(0));
    EXPECT_FALSE(dlg->m_tab.IsTabEnabled(1));
    EXPECT_TRUE(dlg->m_tab.IsTabEnabled(4));
    EXPECT_EQ(theSettings.m_connectTab, 0);
    EXPECT_EQ(theSettings.m_trackLogTab, 1);
    EXPECT_EQ(theSettings.m_convertTab, 2);
    EXPECT_EQ(theSettings.m_photoTab, 3);
    EXPECT_EQ(theSettings.m_firmwareTab, 4);
    EXPECT_EQ(CurSel(), 0);
    auto pages = TabSetPages();
    EXPECT_TRUE(zs::test::WidgetVisible(pages[0]));
    for (size_t i = 1; i < pages.size(); ++i) EXPECT_FALSE(zs::test::WidgetVisible(pages[i])) << i;
    // Pages sit at (8, 28) inside the tab control.
    RECT pr, tr;
    GetWindowRect(pages[0], &pr);
    GetWindowRect(tab, &tr);
    EXPECT_EQ(pr.left - tr.left, 8);
    EXPECT_EQ(pr.top - tr.top, 28);
    // The pages are children of the tab control itself, which the offset above is measured
    // against.
    EXPECT_EQ(GetParent(pages[0]), tab);
}

// A click on a disabled tab leaves both the selection and which page is shown as they were.
TEST_F(Shell, ClickingTheDisabledTabChangesNothing) {
    ClickTab(1);
    EXPECT_EQ(CurSel(), 0);
    EXPECT_TRUE(zs::test::WidgetVisible(dlg->m_pConnectPage->m_hWnd));
    EXPECT_FALSE(zs::test::WidgetVisible(dlg->m_pTrackLogPage->m_hWnd));
    ClickTab(3);  // an enabled tab works
    EXPECT_EQ(CurSel(), 3);
    EXPECT_TRUE(zs::test::WidgetVisible(dlg->m_pPhotoLinkPage->m_hWnd));
    EXPECT_FALSE(zs::test::WidgetVisible(dlg->m_pConnectPage->m_hWnd));
}

// The GPS status page is subclassed too although it is not in the tab set: a log of exactly five
// entries shows it receives nothing. Apply All sends wParam 2 to each page, Default All sends 3.
TEST_F(Shell, ApplyAllAndDefaultAllReachTheFivePagesInTabOrder) {
    auto pages = TabSetPages();
    std::vector<HWND> all = pages;
    all.push_back(dlg->m_pGpsStatusPage->m_hWnd);
    PageCommandLog log(all);
    zs::test::Click(dlg->m_applyAllButton.m_hWnd);
    ASSERT_EQ(PageCommandLog::Log().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(PageCommandLog::Log()[i].first, pages[i]) << i;
        EXPECT_EQ(PageCommandLog::Log()[i].second, 2u) << i;
    }
    PageCommandLog::Log().clear();
    zs::test::Click(dlg->m_defaultAllButton.m_hWnd);
    ASSERT_EQ(PageCommandLog::Log().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(PageCommandLog::Log()[i].first, pages[i]) << i;
        EXPECT_EQ(PageCommandLog::Log()[i].second, 3u) << i;
    }
}

TEST_F(Shell, ProgramSelectionOfADisabledTabFollowsItsDirection) {
    struct Case {
        int from, request;
        LRESULT result;
        int selected;
    } cases[] = {
        {0, 1, 0, 2},   // next to the selection, forward: on to tab 2
        {2, 1, 0, 0},   // next to the selection, backward: back to tab 0
        {3, 1, -1, 3},  // two away and neither is tab 0: refused
    };
    // Each case first selects `from` directly (an enabled tab), then asks for the disabled tab 1
    // and checks what the message returns and where the selection ends.
    for (auto& c : cases) {
        SendMessage(tab, TCM_SETCURSEL, static_cast<WPARAM>(c.from), 0);
        ASSERT_EQ(CurSel(), c.from);
        EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, static_cast<WPARAM>(c.request), 0), c.result) << c.from;
        EXPECT_EQ(CurSel(), c.selected) << c.from;
    }
}

// Right from the last tab wraps to 0, left from 0 wraps to the last; the disabled tab 1 is skipped
// both ways.
TEST_F(Shell, ArrowKeysWrapAndShowThePage) {
    ClickTab(4);
    ASSERT_EQ(CurSel(), 4);
    zs::test::PressKey(tab, VK_RIGHT);
    EXPECT_EQ(CurSel(), 0);
    EXPECT_TRUE(zs::test::WidgetVisible(dlg->m_pConnectPage->m_hWnd));
    EXPECT_FALSE(zs::test::WidgetVisible(dlg->m_pFirmwarePage->m_hWnd));
    zs::test::PressKey(tab, VK_RIGHT);  // tab 1 is disabled: skips to 2
    EXPECT_EQ(CurSel(), 2);
    EXPECT_TRUE(zs::test::WidgetVisible(dlg->m_pConvertPage->m_hWnd));
    zs::test::PressKey(tab, VK_LEFT);   // and back over it to 0
    EXPECT_EQ(CurSel(), 0);
    zs::test::PressKey(tab, VK_LEFT);   // from 0 to the last tab
    EXPECT_EQ(CurSel(), 4);
}

// Disabling the selected tab moves the selection to the next enabled tab, wrapping past the end.
// EnableTab returns FALSE both for the last enabled tab, which stays enabled, and for index 9,
// beyond the five tabs; enabling an enabled tab returns TRUE.
TEST_F(Shell, DisablingTheSelectedTabMovesOnAndTheLastEnabledOneIsKept) {
    ClickTab(2);
    ASSERT_EQ(CurSel(), 2);
    EXPECT_TRUE(dlg->m_tab.EnableTab(2, FALSE));
    EXPECT_EQ(CurSel(), 3);
    EXPECT_TRUE(zs::test::WidgetVisible(dlg->m_pPhotoLinkPage->m_hWnd));
    EXPECT_TRUE(dlg->m_tab.EnableTab(3, FALSE));  // from 3 to 4
    EXPECT_EQ(CurSel(), 4);
    EXPECT_TRUE(dlg->m_tab.EnableTab(4, FALSE));  // wraps to 0
    EXPECT_EQ(CurSel(), 0);
    EXPECT_FALSE(dlg->m_tab.EnableTab(0, FALSE));  // the only enabled tab stays
    EXPECT_TRUE(dlg->m_tab.IsTabEnabled(0));
    EXPECT_EQ(CurSel(), 0);
    EXPECT_FALSE(dlg->m_tab.EnableTab(9, FALSE));
    EXPECT_TRUE(dlg->m_tab.EnableTab(0, TRUE));    // already so
}

// Device type 3 turns the track-log tab on and firmware off and shows its banner, but the
// selection stays on tab 0 until the user picks another.
TEST_F(Shell, DeviceModelT580EnablesTrackLogAndDisablesFirmware) {
    HWND banner = dlg->m_banner.m_hWnd;
    theSettings.m_deviceType = 3;
    dlg->ShowDeviceModel();
    EXPECT_TRUE(dlg->m_tab.IsTabEnabled(1));
    EXPECT_FALSE(dlg->m_tab.IsTabEnabled(4));
    EXPECT_EQ(theSettings.m_trackLogUsable, 1);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(banner, STM_GETIMAGE, IMAGE_BITMAP, 0)), static_cast<HBITMAP>(dlg->m_bannerT580));
    EXPECT_EQ(CurSel(), 0);
    ClickTab(1);
    EXPECT_TRUE(zs::test::WidgetVisible(dlg->m_pTrackLogPage->m_hWnd));

    // Device type 0 only changes the banner: the tab flags, the selection (tab 1, from the click)
    // and the page count stay, so nothing is rebuilt.
    theSettings.m_deviceType = 0;
    dlg->ShowDeviceModel();
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(banner, STM_GETIMAGE, IMAGE_BITMAP, 0)), static_cast<HBITMAP>(dlg->m_bannerNone));
    EXPECT_TRUE(dlg->m_tab.IsTabEnabled(1));   // tabs stay as they were
    EXPECT_FALSE(dlg->m_tab.IsTabEnabled(4));
    EXPECT_EQ(CurSel(), 1);
    EXPECT_EQ(g_PageCount, 5);
}

TEST_F(Shell, OlderModelsRebuildTheTabSetFromScratch) {
    theSettings.m_deviceType = 1;
    dlg->ShowDeviceModel();
    // Connection, GPS status, track log, firmware, waypoint: the track-log and firmware flags stay present.
    EXPECT_EQ(g_PageCount, 5);
    ASSERT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(TabText(tab, 1), "GPS Status");
    EXPECT_EQ(TabText(tab, 4), "Waypoint Setting");
    EXPECT_FALSE(dlg->m_tab.IsTabEnabled(1));  // its page's tab flag is 0
    EXPECT_FALSE(dlg->m_tab.IsTabEnabled(2));  // the track-log tab as before
    EXPECT_EQ(CurSel(), 0);
    theSettings.m_deviceType = 2;
    dlg->ShowDeviceModel();
    // Connection, track log, older logger, conversion, photo, firmware; nothing of the old set stays behind.
    EXPECT_EQ(g_PageCount, 6);
    ASSERT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 6);
    EXPECT_EQ(TabText(tab, 2), "Track Log Setting");
    EXPECT_EQ(TabText(tab, 5), English(400));
    EXPECT_TRUE(dlg->m_tab.IsTabEnabled(3));
    // The tab indexes in theSettings follow the rebuilt set: firmware is now the sixth tab.
    EXPECT_EQ(theSettings.m_firmwareTab, 5);
}

TEST_F(Shell, AboutBoxFromTheSystemMenu) {
    bool opened = false;
    // Runs once the modal loop starts: it checks that the dialog open is the one from template
    // 100, then closes it with OK.
    zs::test::OnNextModalLoop([&](HWND about) {
        opened = zs::test::FindDialog(100) == about;
        zs::test::Click(GetDlgItem(about, IDOK));
    });
    EXPECT_TRUE(zs::test::ChooseContextMenuItem(dlg->m_hWnd, 0x10));
    EXPECT_TRUE(opened);
    // No dialog from template 100 remains once the command has returned.
    EXPECT_EQ(zs::test::FindDialog(100), nullptr);
}

// The list box is subclassed from control 1156 of template 146. Its horizontal extent is set from
// the widest line alone: a narrower line leaves it, and only ResetContent clears the widest width,
// so a narrow line afterwards sets a smaller extent.
TEST(ShellExtentList, ExtentGrowsWithTheWidestLineOnly) {
    CDialog status(146);
    ASSERT_TRUE(status.Create(146));
    CHExtentListBox list;
    ASSERT_TRUE(list.SubclassDlgItem(1156, &status));
    list.AddString("/home/user/tracks/a-rather-long-file-name-for-a-track-file.trl");
    int wide = list.GetHorizontalExtent();
    EXPECT_GT(wide, 0);
    EXPECT_EQ(wide, list.GetWidestExtent());
    list.AddString("short.kml");
    EXPECT_EQ(list.GetHorizontalExtent(), wide);
    list.ResetContent();
    EXPECT_EQ(list.GetWidestExtent(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    list.AddString("short.kml");
    EXPECT_GT(list.GetHorizontalExtent(), 0);
    EXPECT_LT(list.GetHorizontalExtent(), wide);
}

// Closing while the keep-alive loop runs: every close path stops and joins it before the pages go.
class ShellClosing : public testing::TestWithParam<int> {};

// The fast clock is in use for the whole test. The thread count before the dialog is the baseline:
// turning the keep-alive on adds one thread, a second call adds none, and after the dialog is gone
// the count is back to the baseline.
TEST_P(ShellClosing, EndsCleanlyWithTheKeepAliveRunning) {
    UseLocale("en_US.UTF-8");
    zs::sys::FastClock fast;
    zs::sys::ScopedClock useFast(&fast);
    int before = AfxThreadCount();
    int during = 0, again = 0;
    INT_PTR result = 0;
    {
        CLoggerUtilityDlg dlg;
        zs::test::OnNextModalLoop([&](HWND h) {
            dlg.EnableKeepAlive(1);
            during = AfxThreadCount();
            dlg.EnableKeepAlive(1);  // a running loop is not doubled
            again = AfxThreadCount();
            // Parameters 0 to 3 pick the close path: system close, OK, Cancel, WM_CLOSE; only OK
            // ends the dialog with IDOK.
            switch (GetParam()) {
            case 0: SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); break;
            case 1: zs::test::Click(GetDlgItem(h, IDOK)); break;
            case 2: zs::test::Click(GetDlgItem(h, IDCANCEL)); break;
            case 3: SendMessage(h, WM_CLOSE, 0, 0); break;
            }
        });
        result = dlg.DoModal();
        EXPECT_EQ(dlg.m_keepAlive.load(), 0);
    }
    EXPECT_EQ(result, GetParam() == 1 ? IDOK : IDCANCEL);
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(again, during);
    EXPECT_EQ(AfxThreadCount(), before);
    EXPECT_EQ(theSettings.m_keepAliveEnded, 1);
}

INSTANTIATE_TEST_SUITE_P(ClosePaths, ShellClosing, testing::Values(0, 1, 2, 3));

// One picture per language; the zeroed `magic` makes a missing or short file fail the check on
// bytes 1 to 3 of the PNG signature.
TEST(ShellScreenshot, MainDialogInEveryLanguage) {
    for (auto [lang, file] : {std::pair{"en_US.UTF-8", "main_dialog_en.png"}, std::pair{"zh_TW.UTF-8", "main_dialog_zh_TW.png"},
                                      std::pair{"de_DE.UTF-8", "main_dialog_de.png"}, std::pair{"zh_CN.UTF-8", "main_dialog_zh_CN.png"}}) {
        UseLocale(lang);
        CLoggerUtilityDlg dlg;
        ASSERT_TRUE(dlg.Create(CLoggerUtilityDlg::IDD));
        dlg.ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
        std::string path = std::string(ZS_SCREENSHOT_DIR) + "/" + file;
        ASSERT_TRUE(zs::test::SaveScreenshot(dlg.m_hWnd, path)) << path;
        std::ifstream in(path, std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    }
    UseLocale(nullptr);
}

}  // namespace

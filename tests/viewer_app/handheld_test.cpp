// The handheld viewer through its windows, under the handheld screen profile (240 x 320).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ce/aygshell.h"
#include "platform/win/testing.h"
#include "tests/support/DrawnTitle.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/PrivateRuntime.h"
#include "tests/viewer_app/second_copy.h"
#include "viewer/app/GpsViewer.h"
#include "viewer/app/resource.h"

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Whether every pixel of a rectangle (device coordinates) has colour c.
bool AllOf(const zs::test::Pixels& px, COLORREF c, const RECT& r) {
    return px.Count(c, r) == (r.right - r.left) * (r.bottom - r.top);
}

const RECT kDevice{0, 0, 240, 320};
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// What a timer inside the open pop-up's wait saw and did: its rectangle, then a click on an item or keys.
struct PopupVisit {
    bool seen = false;
    RECT rect{};
    UINT_PTR click = 0;
    std::vector<int> keys;
};
PopupVisit g_visit;

void VisitOpenPopup(HWND, UINT, UINT_PTR id, DWORD) {
    if (!zs::test::OpenPopupRect(&g_visit.rect)) return;   // not open yet
    KillTimer(nullptr, id);
    g_visit.seen = true;
    if (g_visit.click) zs::test::ClickOpenPopupItem(g_visit.click);
    for (int vk : g_visit.keys) zs::test::PressOpenPopupKey(vk);
}

class HandheldViewerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, viewer_.InitInstance(GetModuleHandle(nullptr), SW_SHOW)); }
    void TearDown() override {
        if (IsWindow(viewer_.GetHwnd())) DestroyWindow(viewer_.GetHwnd());
        UnregisterClass("GPSViewerClass", GetModuleHandle(nullptr));
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND Tabs() { return GetDlgItem(viewer_.GetHwnd(), IDC_TAB_PPC); }
    // A click on the tab as the user makes it (the tab control notifies its parent).
    void ClickTab(int index) {
        RECT r{};
        SendMessage(Tabs(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        zs::test::ClickAt(Tabs(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        zs::test::ProcessEvents();
    }
    HWND ToolsButton() {
        HWND bar = SHFindMenuBar(viewer_.GetHwnd());
        return bar ? GetDlgItem(bar, 0) : nullptr;
    }
    // Opens "Tools" with a click on its button; the visit chooses in the pop-up.
    void OpenTools(PopupVisit visit) {
        g_visit = std::move(visit);
        HWND tools = ToolsButton();
        ASSERT_NE(nullptr, tools);
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, VisitOpenPopup);
        RECT button{};
        GetWindowRect(tools, &button);
        zs::test::Click(tools);
        KillTimer(nullptr, timer);
        ASSERT_TRUE(g_visit.seen);
        // Above its button, inside the device's screen.
        EXPECT_TRUE(Inside(g_visit.rect, kDevice));
        EXPECT_LE(g_visit.rect.bottom, button.top);
        EXPECT_EQ(button.left, g_visit.rect.left);
        EXPECT_GT(g_visit.rect.bottom - g_visit.rect.top, 0);
    }
    // Runs the Tools choice; with `aboutExpected`, whether About opened (closed again with Done).
    bool ChooseInTools(PopupVisit visit, bool aboutExpected) {
        bool about = false;
        if (aboutExpected) {
            zs::test::OnNextModalLoop([&](HWND dialog) {
                about = zs::test::Text(dialog) == "About";
                zs::test::Click(zs::ce::DoneButton(dialog));
            });
        }
        OpenTools(std::move(visit));
        zs::test::ProcessEvents();
        return about;
    }
    zs::test::PrivatePorts ports_{"zs-viewer-ppc"};
    GpsViewerWnd viewer_;
};

TEST_F(HandheldViewerTest, TabsAtTheBottomAndTheSetupPageFirst) {
    EXPECT_EQ(240, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ("Orvex Viewer_PPC", zs::test::Text(viewer_.GetHwnd()));
    HWND tabs = Tabs();
    ASSERT_NE(nullptr, tabs);
    EXPECT_TRUE(GetWindowLongPtr(tabs, GWL_STYLE) & TCS_BOTTOM);
    EXPECT_EQ(2, SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_TRUE(IsWindowVisible(viewer_.Setup().GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(viewer_.Status().GetHwnd()));
    EXPECT_EQ(10, SendMessage(GetDlgItem(viewer_.Setup().GetHwnd(), IDC_PORT), CB_GETCOUNT, 0, 0));
    zs::test::SaveScreenshot(viewer_.GetHwnd(), "viewer_handheld_setup.png");
}

TEST_F(HandheldViewerTest, StatusTabShowsTheStatusPageAndSetupTabHidesItAgain) {
    ClickTab(1);
    EXPECT_TRUE(IsWindowVisible(viewer_.Status().GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(viewer_.Setup().GetHwnd()));
    EXPECT_EQ(1, g_gpsManager->SubscriberCount());
    zs::test::SaveScreenshot(viewer_.GetHwnd(), "viewer_handheld_status.png");
    ClickTab(0);
    EXPECT_FALSE(IsWindowVisible(viewer_.Status().GetHwnd()));
    EXPECT_EQ(0, g_gpsManager->SubscriberCount());
}

TEST_F(HandheldViewerTest, AboutIsFullScreenAndEndsWithDone) {
    std::vector<std::string> drawn;
    RECT aboutRect{};
    zs::test::OnNextModalLoop([&](HWND about) {
        GetWindowRect(about, &aboutRect);
        zs::test::GdiRecording rec;
        InvalidateRect(about, nullptr, TRUE);
        UpdateWindow(about);
        zs::test::ProcessEvents();
        drawn = rec.Lines(about);
        HWND done = zs::ce::DoneButton(about);
        ASSERT_NE(nullptr, done);
        zs::test::Click(done);
    });
    SendMessage(viewer_.GetHwnd(), WM_COMMAND, IDM_ABOUT_PPC, 0);
    EXPECT_EQ(240, aboutRect.right - aboutRect.left);
    EXPECT_TRUE(Contains(drawn, "\"Orvex Viewer_PPC V1.0 \""));
    EXPECT_TRUE(Contains(drawn, "\"(Build 0819)\""));
}

// A second start finds the first by class and title, brings it to the front and ends with 0; the "Tools" bar stays
// above the main window it belongs to (its grey face across the bottom, not the window's white).
TEST_F(HandheldViewerTest, ASecondStartRaisesTheFirstAndEnds) {
    const RECT barFace{70, 297, 238, 318};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_TRUE(AllOf(zs::test::GrabDeviceScreen(), face, barFace));
    EXPECT_EQ(0, zs::test::RunSecondCopy(ORVEX_VIEWER_PPC_EXE));
    EXPECT_TRUE(zs::test::WaitUntil([&] { return GetForegroundWindow() == viewer_.GetHwnd(); }));
    zs::test::ProcessEvents();
    EXPECT_TRUE(AllOf(zs::test::GrabDeviceScreen(), face, barFace));
    zs::test::SaveDeviceScreenshot("viewer_handheld_second_start.png");
}

TEST_F(HandheldViewerTest, ToolsOpensAboveItsButtonAndAboutWorksByMouse) {
    PopupVisit visit;
    visit.click = IDM_ABOUT_PPC;
    EXPECT_TRUE(ChooseInTools(visit, true));
    EXPECT_TRUE(IsWindow(viewer_.GetHwnd()));
}

TEST_F(HandheldViewerTest, ToolsAboutWorksByKeyboard) {
    PopupVisit visit;
    visit.keys = {VK_DOWN, VK_RETURN};
    EXPECT_TRUE(ChooseInTools(visit, true));
    EXPECT_TRUE(IsWindow(viewer_.GetHwnd()));
}

TEST_F(HandheldViewerTest, ToolsExitWorksByMouse) {
    PopupVisit visit;
    visit.click = IDM_EXIT_PPC;
    ChooseInTools(visit, false);
    EXPECT_TRUE(zs::test::WaitUntil([&] { return !IsWindow(viewer_.GetHwnd()); }));
}

TEST_F(HandheldViewerTest, ToolsExitWorksByKeyboard) {
    PopupVisit visit;
    visit.keys = {VK_DOWN, VK_DOWN, VK_RETURN};   // past About and the separator
    ChooseInTools(visit, false);
    EXPECT_TRUE(zs::test::WaitUntil([&] { return !IsWindow(viewer_.GetHwnd()); }));
}

// The device's title bar shows the active window's title: the main window's at start, About's while it is open,
// and the main window's again once About has closed, each drawn when it changes (after the start nothing here asks
// for a repaint).
TEST_F(HandheldViewerTest, TheTitleBarShowsTheActiveWindowsTitle) {
    HWND taskBar = FindWindow("HHTaskBar", nullptr);
    ASSERT_NE(nullptr, taskBar);
    constexpr int kRounds = 500;
    zs::test::GdiRecording rec;   // one recording at a time: this one for the whole test
    InvalidateRect(taskBar, nullptr, TRUE);
    EXPECT_TRUE(zs::test::WaitUntil([&] { return zs::test::LastDrawnTitle(rec.Lines(taskBar)) == "Orvex Viewer_PPC"; }, kRounds))
        << zs::test::LastDrawnTitle(rec.Lines(taskBar));
    std::string during;
    zs::test::OnNextModalLoop([&](HWND about) {
        zs::test::WaitUntil([&] { return zs::test::LastDrawnTitle(rec.Lines(taskBar)) == "About"; }, kRounds);
        during = zs::test::LastDrawnTitle(rec.Lines(taskBar));
        zs::test::Click(zs::ce::DoneButton(about));
    });
    SendMessage(viewer_.GetHwnd(), WM_COMMAND, IDM_ABOUT_PPC, 0);
    EXPECT_EQ("About", during);
    EXPECT_TRUE(zs::test::WaitUntil([&] { return zs::test::LastDrawnTitle(rec.Lines(taskBar)) == "Orvex Viewer_PPC"; }, kRounds))
        << zs::test::LastDrawnTitle(rec.Lines(taskBar));
}

// Keys typed on the device while a full-screen dialog is up, and what they must do.
struct ModalKeys {
    const char* name;
    std::vector<int> keys;
    bool ends;   // the dialog ends on them (Enter is the title bar's Done; Space presses the Done Tab reaches)
};

// A Tools menu opened by a key: noted, and closed again so that the test goes on.
bool g_toolsOpened = false;
void CloseToolsIfOpen(HWND, UINT, UINT_PTR, DWORD) {
    RECT r;
    if (!zs::test::OpenPopupRect(&r)) return;
    g_toolsOpened = true;
    zs::test::PressOpenPopupKey(VK_ESCAPE);
}

// A dialog that the keys left up is ended with its Done, once they have all been served.
UINT g_modalTemplate = 0;
bool g_stayedUp = false;
void EndWithDoneIfUp(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND dialog = zs::test::FindDialog(g_modalTemplate);
    if (!dialog || !IsWindowVisible(dialog)) return;
    g_stayedUp = true;
    zs::test::Click(zs::ce::DoneButton(dialog));
}

class HandheldModalTest : public HandheldViewerTest {
protected:
    // Opens the dialog with `open`, types the keys on the device screen while it is up, and checks that its owner's
    // bar took none of them and whether they ended it.
    void TypeInto(UINT dialogTemplate, const std::function<void()>& open, const ModalKeys& c) {
        SCOPED_TRACE(c.name);
        g_toolsOpened = false;
        g_stayedUp = false;
        g_modalTemplate = dialogTemplate;
        bool barTookInput = true;
        bool up = false;
        UINT_PTR end = 0;
        const UINT_PTR watch = SetTimer(nullptr, 0, 10, CloseToolsIfOpen);
        zs::test::OnNextModalLoop([&](HWND dialog) {
            up = zs::test::FindDialog(dialogTemplate) == dialog;
            barTookInput = zs::test::WidgetEnabled(ToolsButton());
            for (int vk : c.keys) zs::test::PressDeviceKey(vk);
            end = SetTimer(nullptr, 0, 10, EndWithDoneIfUp);
        });
        open();
        KillTimer(nullptr, watch);
        if (end) KillTimer(nullptr, end);
        zs::test::ProcessEvents();
        EXPECT_TRUE(up);
        EXPECT_FALSE(barTookInput) << "the owner's menu bar takes input under the dialog";
        EXPECT_FALSE(g_toolsOpened) << "a key opened Tools under the dialog";
        EXPECT_EQ(c.ends, !g_stayedUp);
        EXPECT_EQ(nullptr, zs::test::FindDialog(dialogTemplate));
        EXPECT_TRUE(IsWindow(viewer_.GetHwnd()));
        EXPECT_TRUE(zs::test::WidgetEnabled(ToolsButton())) << "the bar stays shut after the dialog";
    }
};

const ModalKeys kAboutKeys[] = {
    {"Enter", {VK_RETURN}, true},
    {"Escape (About ignores Cancel)", {VK_ESCAPE}, false},
    {"Tab around, then Enter", {VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, true},
    {"Space", {VK_SPACE}, true},
    {"Tab, Space", {VK_TAB, VK_SPACE}, true},
    {"Tab, Tab, Space", {VK_TAB, VK_TAB, VK_SPACE}, true},
    {"Tab, Space, Up, Return", {VK_TAB, VK_SPACE, VK_UP, VK_RETURN}, true},
};

// About is modal on the device as it is there: the keys stay in it, Enter ends it as its Done does, and Escape
// leaves it up.
TEST_F(HandheldModalTest, AboutKeepsTheKeysAndEndsOnEnter) {
    for (const ModalKeys& c : kAboutKeys)
        TypeInto(IDD_ABOUT_PPC, [&] { SendMessage(viewer_.GetHwnd(), WM_COMMAND, IDM_ABOUT_PPC, 0); }, c);
}

const ModalKeys kScanKeys[] = {
    {"Enter", {VK_RETURN}, true},
    {"Escape (only Done ends the scan)", {VK_ESCAPE}, false},
    {"Tab around, then Enter", {VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, true},
    {"Tab, Tab, Space", {VK_TAB, VK_TAB, VK_SPACE}, true},
};

// The same for the port scan (no port here opens, so its steps are quick).
TEST_F(HandheldModalTest, ScanKeepsTheKeysAndEndsOnEnter) {
    for (const ModalKeys& c : kScanKeys)
        TypeInto(IDD_SCAN_PPC, [&] { zs::test::Click(GetDlgItem(viewer_.Setup().GetHwnd(), IDC_SCAN)); }, c);
}

HWND MainWindow() { return FindWindow("GPSViewerClass", "Orvex Viewer_PPC"); }

// Once About has gone, Ctrl+Q ends the program's loop.
void QuitOnceAboutHasClosed(HWND, UINT, UINT_PTR id, DWORD) {
    if (zs::test::FindDialog(IDD_ABOUT_PPC)) return;
    KillTimer(nullptr, id);
    zs::test::PressKey(MainWindow(), 'Q', zs::test::kCtrl);
}

// Ctrl+A through the program's accelerators opens About over the whole work area, opaque: below its texts it is
// its own background (the setup page's list and buttons beneath do not show), and its title ends inside the screen.
TEST(HandheldViewerProgram, CtrlAOpensAnOpaqueAboutWhoseTitleFits) {
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        zs::test::PressKey(MainWindow(), 'A', zs::test::kCtrl);
    });
    std::string caption;
    RECT aboutRect{};
    RECT doneRect{};
    zs::test::Pixels px;
    zs::test::OnNextModalLoop([&](HWND about) {
        caption = zs::test::Text(about);
        GetWindowRect(about, &aboutRect);
        GetWindowRect(zs::ce::DoneButton(about), &doneRect);
        px = zs::test::GrabDeviceScreen();
        zs::test::SaveDeviceScreenshot("viewer_handheld_about.png");
        zs::test::Click(zs::ce::DoneButton(about));
        SetTimer(nullptr, 0, 10, QuitOnceAboutHasClosed);
    });
    EXPECT_EQ(0, GpsViewerMain(GetModuleHandle(nullptr), SW_SHOW));
    UnregisterClass("GPSViewerClass", GetModuleHandle(nullptr));   // for the next test in this process
    ASSERT_EQ("About", caption);
    EXPECT_EQ(0, aboutRect.left);
    EXPECT_EQ(26, aboutRect.top);
    EXPECT_EQ(240, aboutRect.right);
    EXPECT_EQ(320, aboutRect.bottom);
    ASSERT_EQ(240, px.width);
    const COLORREF face = GetSysColor(COLOR_WINDOW);   // the device's dialogs are white
    // Below the notice (which ends at y = 140) down to the Done button, across the whole width.
    EXPECT_TRUE(AllOf(px, face, RECT{0, aboutRect.top + 145, 240, doneRect.top}));
    EXPECT_TRUE(AllOf(px, face, RECT{0, doneRect.top, doneRect.left, 320}));
    // The title line (60, 10)-(240, 35): drawn, and clear of ink in its last columns (a cut title runs into them).
    const RECT titleEnd{232, aboutRect.top + 10, 240, aboutRect.top + 35};
    const RECT titleStart{60, aboutRect.top + 10, 100, aboutRect.top + 35};
    EXPECT_TRUE(AllOf(px, face, titleEnd));
    EXPECT_FALSE(AllOf(px, face, titleStart));
}

// The device's close box (the window manager's close) ends the program at once, with 0.
bool g_closedByOne = false;
TEST(HandheldViewerProgram, OneCloseFromTheWindowManagerEnds) {
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        zs::test::PressCloseBox(MainWindow());
        g_closedByOne = MainWindow() == nullptr;
        if (!g_closedByOne) PostMessage(MainWindow(), WM_CLOSE, 0, 0);   // ends the test's loop all the same
    });
    EXPECT_EQ(0, GpsViewerMain(GetModuleHandle(nullptr), SW_SHOW));
    UnregisterClass("GPSViewerClass", GetModuleHandle(nullptr));   // for the next test in this process
    EXPECT_TRUE(g_closedByOne);
    EXPECT_EQ(nullptr, g_gpsManager);
    EXPECT_EQ(nullptr, MainWindow());
}

TEST(HandheldViewerProgram, CtrlQEnds) {
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        zs::test::PressKey(FindWindow("GPSViewerClass", "Orvex Viewer_PPC"), 'Q', zs::test::kCtrl);
    });
    EXPECT_EQ(0, GpsViewerMain(GetModuleHandle(nullptr), SW_SHOW));
    UnregisterClass("GPSViewerClass", GetModuleHandle(nullptr));   // for the next test in this process
    EXPECT_EQ(nullptr, g_gpsManager);
}


// ---- the keyboard after a dialog: Ctrl+A and Ctrl+Q typed on the device, where the focus is ----

// The setup page's Scan button: a child of a page inside the tab control.
HWND ScanButton() {
    HWND tabs = GetDlgItem(MainWindow(), IDC_TAB_PPC);
    for (HWND page = GetWindow(tabs, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
        if (HWND scan = GetDlgItem(page, IDC_SCAN)) return scan;
    return nullptr;
}

struct DialogEnd {
    const char* name;
    bool scan;      // the port scan (opened by its button), else About (opened by Ctrl+A)
    bool byEnter;   // Enter typed on the device, else a click on the title bar's Done
};
const DialogEnd kDialogEnds[] = {
    {"About, Enter", false, true},
    {"About, Done", false, false},
    {"Scan, Enter", true, true},
    {"Scan, Done", true, false},
};

struct AfterDialogRun {
    const DialogEnd* end = nullptr;
    int step = 0;              // 0: open the dialog, 1: Ctrl+A once it has gone, 2: Ctrl+Q once About has gone
    bool firstOpened = false;
    bool firstSeen = false;
    bool secondOpened = false;
    bool secondAboutSeen = false;
    UINT_PTR fallback = 0;
};
AfterDialogRun g_after;

void EndByKeyOrDone(HWND dialog) {
    if (g_after.end->byEnter) zs::test::PressWindowKey(dialog, VK_RETURN);
    else zs::test::Click(zs::ce::DoneButton(dialog));
}

// The test's steps, each once the screen is ready for it. The keys are typed on the device and reach whatever holds
// the focus: the program's accelerators see them only when the focus came back to the main window.
void AfterDialogStep(HWND, UINT, UINT_PTR, DWORD) {
    HWND main = MainWindow();
    if (!main || !IsWindowVisible(main)) return;   // the user types once the window is up
    const UINT dialog = g_after.end->scan ? IDD_SCAN_PPC : IDD_ABOUT_PPC;
    switch (g_after.step) {
    case 0:
        zs::test::OnNextModalLoop([](HWND d) {
            g_after.firstOpened = true;
            g_after.firstSeen = zs::test::FindDialog(g_after.end->scan ? IDD_SCAN_PPC : IDD_ABOUT_PPC) == d;
            EndByKeyOrDone(d);
        });
        // The click serves the events itself while the scan runs: the next steps wait until it has returned to the
        // program's loop, where the program's accelerators see the keys.
        g_after.step = -1;
        if (g_after.end->scan) zs::test::Click(ScanButton());
        else zs::test::PressWindowKey(main, 'A', zs::test::kCtrl);
        g_after.step = 1;
        return;
    case 1:
        if (!g_after.firstOpened || zs::test::FindDialog(dialog)) return;
        g_after.step = 2;
        zs::test::OnNextModalLoop([](HWND about) {
            g_after.secondOpened = true;
            g_after.secondAboutSeen = zs::test::Text(about) == "About";
            zs::test::Click(zs::ce::DoneButton(about));
        });
        zs::test::PressWindowKey(main, 'A', zs::test::kCtrl);
        return;
    case 2:
        if (!g_after.secondOpened || zs::test::FindDialog(IDD_ABOUT_PPC)) return;
        g_after.step = 3;
        zs::test::PressWindowKey(main, 'Q', zs::test::kCtrl);
        return;
    default: return;
    }
}

// When a dialog ends, by Enter or by its Done, the keyboard comes back to the main window at once, as the dialog
// manager gives it back: Ctrl+A opens About again and Ctrl+Q ends the program, without a Tab or a click first.
TEST(HandheldViewerProgram, TheShortcutsWorkAtOnceAfterADialogEnds) {
    zs::test::PrivatePorts ports{"zs-viewer-ppc-keys"};   // no port opens: the scan's steps are quick
    for (const DialogEnd& end : kDialogEnds) {
        SCOPED_TRACE(end.name);
        zs::test::PrivateRuntime runtime;   // FindWindow finds this run's viewer only, not the one before it
        ASSERT_TRUE(runtime.Ok());
        g_after = AfterDialogRun{};
        g_after.end = &end;
        const UINT_PTR steps = SetTimer(nullptr, 0, 10, AfterDialogStep);
        // Should a key be lost, the program still ends (and the test fails) instead of waiting for ever.
        g_after.fallback = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            g_after.fallback = 0;
            if (HWND dialog = zs::test::FindDialog(g_after.end->scan ? IDD_SCAN_PPC : IDD_ABOUT_PPC))
                zs::test::Click(zs::ce::DoneButton(dialog));
            if (HWND about = zs::test::FindDialog(IDD_ABOUT_PPC)) zs::test::Click(zs::ce::DoneButton(about));
            PostMessage(MainWindow(), WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(0, GpsViewerMain(GetModuleHandle(nullptr), SW_SHOW));
        UnregisterClass("GPSViewerClass", GetModuleHandle(nullptr));   // for the next run in this process
        KillTimer(nullptr, steps);
        const bool endedByCtrlQ = g_after.fallback != 0;
        if (g_after.fallback) KillTimer(nullptr, g_after.fallback);
        EXPECT_TRUE(g_after.firstSeen);
        EXPECT_TRUE(g_after.secondAboutSeen) << "Ctrl+A opened nothing after the dialog";
        EXPECT_TRUE(endedByCtrlQ) << "Ctrl+Q did not end the program";
    }
}

}  // namespace

// The handheld viewer through its windows, under the handheld screen profile (240 x 320).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ce/aygshell.h"
#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tests/viewer_app/second_copy.h"
#include "viewer/app/GpsViewer.h"
#include "viewer/app/resource.h"

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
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

// A second start finds the first by class and title, brings it to the front and ends with 0.
TEST_F(HandheldViewerTest, ASecondStartRaisesTheFirstAndEnds) {
    EXPECT_EQ(0, zs::test::RunSecondCopy(ORVEX_VIEWER_PPC_EXE));
    EXPECT_TRUE(zs::test::WaitUntil([&] { return GetForegroundWindow() == viewer_.GetHwnd(); }));
}

TEST(HandheldViewerProgram, CtrlQEnds) {
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        zs::test::PressKey(FindWindow("GPSViewerClass", "Orvex Viewer_PPC"), 'Q', zs::test::kCtrl);
    });
    EXPECT_EQ(0, GpsViewerMain(GetModuleHandle(nullptr), SW_SHOW));
    EXPECT_EQ(nullptr, g_gpsManager);
}

}  // namespace

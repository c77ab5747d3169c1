// The viewer's windows as the platform lays them out (the desktop build, or with GPS_HANDHELD the Pocket PC build on
// its 240 x 320 screen): the setup panel's controls, the About and scan dialogs as the program opens them, and
// every other template.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/win/testing.h"
#ifdef GPS_HANDHELD
#include "platform/ce/aygshell.h"
#endif
#include "tests/shell/fit_check.h"
#include "tests/support/PrivatePorts.h"
#include "viewer/app/GpsSetup.h"
#include "viewer/app/GpsViewer.h"
#include "viewer/app/resource.h"

namespace {

#ifdef GPS_HANDHELD
const char* const kClass = "GPSViewerClass";
const UINT kAboutCommand = IDM_ABOUT_PPC;
const UINT kAbout = IDD_ABOUT_PPC, kScan = IDD_SCAN_PPC;
// Findings still open, one per line, as the checks print them: delete a line once its finding is mended (a line
// whose finding is gone fails the test).
const std::vector<std::string> kOpen = {
};
const std::vector<fit::Exception> kExceptions = {
    {"main window/10110: outside the client area",
     "the tab control starts 3 px left of the window so that its left frame is not seen, as on the device"},
};
#else
const char* const kClass = "GpsViewerClass";
const UINT kAboutCommand = IDM_ABOUT;
const UINT kAbout = IDD_ABOUT, kScan = IDD_SCAN;
// Findings still open, one per line, as the checks print them: delete a line once its finding is mended (a line
// whose finding is gone fails the test).
const std::vector<std::string> kOpen = {
};
const std::vector<fit::Exception> kExceptions = {};
#endif

// In every desktop language: the program has English texts only, and they show as in English.
class TextFitViewer : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        fit::UseLocale(GetParam());
        ASSERT_EQ(1, viewer_.InitInstance(GetModuleHandle(nullptr), SW_SHOW));
    }
    void TearDown() override {
        fit::UseLocale(nullptr);
        if (IsWindow(viewer_.GetHwnd())) DestroyWindow(viewer_.GetHwnd());
        UnregisterClass(kClass, GetModuleHandle(nullptr));
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Opens a modal dialog through `command` sent to `to` and checks it as it shows.
    void CheckModal(HWND to, UINT command, UINT templateId, std::vector<fit::Finding>* found) {
        bool seen = false;
        zs::test::OnNextModalLoop([&](HWND dlg) {
            seen = true;
            zs::test::ProcessEvents();
            fit::CheckWindow(dlg, fit::Where(templateId), found);
#ifdef GPS_HANDHELD
            // The device's dialogs end through the title bar's Done button.
            if (HWND done = zs::ce::DoneButton(dlg)) {
                zs::test::Click(done);
                return;
            }
#endif
            PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        SendMessage(to, WM_COMMAND, command, 0);
        EXPECT_TRUE(seen) << templateId;
    }
    zs::test::PrivatePorts ports_{"zs-viewer-fit"};
    GpsViewerWnd viewer_;
};

TEST_P(TextFitViewer, EveryWindowLiesWholeAndItsTextsFit) {
    zs::test::ProcessEvents();
    std::vector<fit::Finding> found;
    fit::CheckWindow(viewer_.GetHwnd(), "main window", &found);
    HWND setup = viewer_.Setup().GetHwnd();
    fit::CheckWindow(setup, "setup panel", &found);
    fit::CheckWindow(viewer_.Status().GetHwnd(), "status panel", &found);
    // The open button's other state.
    fit::CheckText(GetDlgItem(setup, IDC_OPEN), "setup panel", "Close GPS", &found);
    CheckModal(viewer_.GetHwnd(), kAboutCommand, kAbout, &found);
    CheckModal(setup, IDC_SCAN, kScan, &found);
    EXPECT_EQ(fit::CheckEveryTemplate(viewer_.GetHwnd(), &found, {kAbout, kScan}), 0);
#ifndef GPS_HANDHELD
    // The menu bar shows every item whole inside the window.
    EXPECT_EQ(zs::test::MenuBarItemsCut(viewer_.GetHwnd()), std::vector<std::string>{});
#endif
    fit::ExpectOnly(found, kOpen, kExceptions);
}

INSTANTIATE_TEST_SUITE_P(Locales, TextFitViewer, testing::ValuesIn(fit::kDesktopLocales),
                         [](const testing::TestParamInfo<const char*>& i) { return fit::LocaleName(i.param); });

}  // namespace

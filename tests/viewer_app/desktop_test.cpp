// The desktop viewer through its windows: drawing (by the draw log), the setup panel's controls, the About box,
// the accelerators and the port scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/PrivateRuntime.h"
#include "tests/viewer_app/viewer_fixture.h"
#include "viewer/app/GpsViewer.h"
#include "viewer/app/resource.h"

namespace {

using zs::test::Contains;
using zs::test::Joined;

using zs::test::GdiRecording;

// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT common{};
    return IntersectRect(&common, &a, &b) != 0;
}

std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The width of `text` in `font` (nullptr: the window's own) as the platform lays it out in `window`.
int TextWidth(HWND window, HFONT font, const std::string& text) {
    HDC dc = GetDC(window);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (font) SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

// The texts drawn with DrawText in a draw log: rectangle and text.
struct DrawnText {
    RECT rect;
    std::string text;
};
std::vector<DrawnText> DrawnTexts(const std::vector<std::string>& lines) {
    std::vector<DrawnText> out;
    for (const std::string& l : lines) {
        DrawnText d{};
        int n = 0;
        if (std::sscanf(l.c_str(), "DrawText %d,%d,%d,%d \"%n", &d.rect.left, &d.rect.top, &d.rect.right,
                        &d.rect.bottom, &n) != 4 || n == 0)
            continue;
        const size_t end = l.rfind("\" format=");
        d.text = l.substr(static_cast<size_t>(n), end - static_cast<size_t>(n));
        out.push_back(d);
    }
    return out;
}

GpsFix AcceptanceFix() {
    GpsNmeaParser parser;
    GpsFix fix;
    for (const std::string s : {"$GPRMC,123519,A,2502.0380,N,12133.0000,E,022.4,084.4,230394,,*00\r",
                                "$GPGGA,123519,2502.0380,N,12133.0000,E,1,08,0.9,545.4,M,46.9,M,,*00\r",
                                "$GPGSA,A,3,14,,,,,,,,,,,,2.5,1.3,2.1*00\r",
                                "$GPGSV,2,1,05,14,90,000,50,20,00,000,43,21,00,090,25,22,00,180,00*00\r",
                                "$GPGSV,2,2,05,23,00,270,30*00\r"})
        parser.Parse(s.data(), static_cast<int>(s.size()), &fix);
    return fix;
}

// A window of the status panel's size to draw into.
class RendererTest : public testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 240, 250, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
        ASSERT_EQ(1, renderer_.Init(GetModuleHandle(nullptr), window_));
    }
    void TearDown() override {
        renderer_.Release();
        DestroyWindow(window_);
    }
    std::vector<std::string> Draw(const GpsFix* fix, int open = 1) {
        renderer_.SetPortOpen(open);
        renderer_.SetFix(fix);
        GdiRecording rec;
        renderer_.Render();
        return rec.Lines();
    }
    HWND window_ = nullptr;
    GpsStatusRenderer renderer_;
};

TEST_F(RendererTest, FixTextsInTheirRectangles) {
    const GpsFix fix = AcceptanceFix();
    const auto lines = Draw(&fix);
    const std::string all = Joined(lines);
    EXPECT_TRUE(Contains(lines, "DrawText 165,13,240,30 \"2094/03/23\"")) << all;
    EXPECT_TRUE(Contains(lines, "DrawText 165,37,240,50 \"12:35:19\"")) << all;
    EXPECT_TRUE(Contains(lines, "DrawText 160,70,240,85 \"N  25' 2'2.3\" \"")) << all;
    EXPECT_TRUE(Contains(lines, "DrawText 160,100,240,115 \"E 121'33'0.0\" \"")) << all;
    EXPECT_TRUE(Contains(lines, "\"Acquiring: 3D\"")) << all;
    EXPECT_TRUE(Contains(lines, "DrawText 65,207,120,225 \"NE84\"")) << all;
    EXPECT_TRUE(Contains(lines, "DrawText 175,207,240,225 \"41 km/hr\"")) << all;
    EXPECT_TRUE(Contains(lines, "DrawText 65,225,120,245 \"545 m\"")) << all;
    EXPECT_TRUE(Contains(lines, "DrawText 185,117,240,130 \"0.9 \"")) << all;
    EXPECT_TRUE(Contains(lines, "DrawText 175,225,240,245 \"2.5 \"")) << all;
}

TEST_F(RendererTest, ClosedPortOrNoRecordShowsOnlyTheBackground) {
    const GpsFix fix = AcceptanceFix();
    for (auto lines : {Draw(&fix, 0), Draw(nullptr, 1)}) {
        EXPECT_FALSE(Contains(lines, "DrawText")) << Joined(lines);
        EXPECT_TRUE(Contains(lines, "BitBlt 0,0,242,244")) << Joined(lines);
    }
}

TEST_F(RendererTest, SkyPlotAndBarGeometry) {
    const GpsFix fix = AcceptanceFix();
    const auto lines = Draw(&fix);
    const std::string all = Joined(lines);
    // Satellite 14: elevation 90, used: centred at (78, 73), blue; its bar (SNR 50) 34 pixels, RGB(0,0,200).
    EXPECT_TRUE(Contains(lines, "FillRect 2,151,16,185 brush=#0000C8")) << all;
    // 20: elevation 0, azimuth 0 at (78, 10), unused: red ball, white bar (SNR 43: 30 pixels) outlined red.
    EXPECT_TRUE(Contains(lines, "FillRect 22,155,36,185 brush=#FFFFFF")) << all;
    EXPECT_TRUE(Contains(lines, "FrameRect 22,155,36,185 brush=#C80000")) << all;
    // 21: azimuth 90 at (140, 73); SNR 25: 17 pixels.
    EXPECT_TRUE(Contains(lines, "FillRect 42,168,56,185")) << all;
    // 22: SNR 0 draws no bar.
    EXPECT_FALSE(Contains(lines, "FillRect 62,")) << all;
    int blue = 0, red = 0;
    for (auto& l : lines) {
        if (l.rfind("Ellipse", 0) != 0) continue;
        blue += l.find("brush=#0000FF") != std::string::npos;
        red += l.find("brush=#FF0000") != std::string::npos;
    }
    EXPECT_EQ(1, blue);
    EXPECT_EQ(4, red);
}

struct SkyCase {
    int elevation, azimuth, x, y;
};

class SkyTable : public RendererTest, public testing::WithParamInterface<SkyCase> {};

// The centre of a satellite's ball: the middle of its ellipse, whatever the label's size.
TEST_P(SkyTable, BallCentre) {
    GpsFix fix;
    fix.inView = 1;
    fix.sats[0] = GpsSatellite{7, GetParam().elevation, GetParam().azimuth, 0};
    const auto lines = Draw(&fix);
    int l = 0, t = 0, r = 0, b = 0;
    bool found = false;
    for (auto& line : lines)
        if (std::sscanf(line.c_str(), "Ellipse %d,%d,%d,%d", &l, &t, &r, &b) == 4) found = true;
    ASSERT_TRUE(found) << Joined(lines);
    EXPECT_EQ(GetParam().x, (l + r) / 2);
    EXPECT_EQ(GetParam().y, (t + b) / 2);
}

INSTANTIATE_TEST_SUITE_P(Positions, SkyTable,
                         testing::Values(SkyCase{90, 0, 78, 73}, SkyCase{0, 0, 78, 10}, SkyCase{0, 90, 140, 73},
                                         SkyCase{0, 180, 77, 135}, SkyCase{0, 270, 15, 72}),
                         [](const testing::TestParamInfo<SkyCase>& info) { return "case" + std::to_string(info.index); });

using ViewerWindowTest = zs::test::DesktopViewerTest;

TEST_F(ViewerWindowTest, StartsClosedWithTheSetupControls) {
    EXPECT_EQ("Orvex viewer", zs::test::Text(viewer_.GetHwnd()));
    EXPECT_EQ("Open GPS", zs::test::Text(Control(IDC_OPEN)));
    EXPECT_EQ("COM1:", zs::test::Text(Control(IDC_PORT)));
    EXPECT_EQ("4800", zs::test::Text(Control(IDC_BAUD)));
    EXPECT_EQ(25, SendMessage(Control(IDC_PORT), CB_GETCOUNT, 0, 0));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_HOT)));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_WAAS)));
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_SCAN)));
    RECT r{};
    GetWindowRect(viewer_.GetHwnd(), &r);
    EXPECT_EQ(500, r.right - r.left);
}

TEST_F(ViewerWindowTest, AbsentPortSaysSoAndStaysClosed) {
    zs::win::ScriptedDialogs dialogs;
    zs::test::Click(Control(IDC_OPEN));
    const auto asked = dialogs.Requests();
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ("Can not open COMPORT.", asked[0].text);
    EXPECT_EQ("Gps Viewer", asked[0].caption);
    EXPECT_STREQ("information", zs::win::MessageBoxIconName(asked[0].type));
    EXPECT_EQ("Open GPS", zs::test::Text(Control(IDC_OPEN)));
    EXPECT_FALSE(g_gpsManager->IsOpen());
}

// After a failed open the panel is turned off; whatever repaints it then, it shows the look of a closed port: the
// picture it showed at start, not a white square.
TEST_F(ViewerWindowTest, PanelKeepsItsClosedLookAfterAFailedOpen) {
    HWND status = viewer_.Status().GetHwnd();
    zs::test::ProcessEvents();
    const zs::test::Pixels before = zs::test::Grab(status);
    RECT all{0, 0, before.width, before.height};
    ASSERT_GT(before.width * before.height - before.Count(RGB(255, 255, 255), all), 5000) << "the globe shows";
    zs::win::ScriptedDialogs dialogs;
    zs::test::Click(Control(IDC_OPEN));
    ASSERT_EQ(1u, dialogs.Requests().size());
    zs::test::ProcessEvents();
    InvalidateRect(status, nullptr, TRUE);
    UpdateWindow(status);
    EXPECT_TRUE(zs::test::Grab(status).data == before.data);
}

TEST_F(ViewerWindowTest, AboutFromTheMenuShowsTitleAndBuild) {
    std::vector<std::string> drawn;
    zs::test::OnNextModalLoop([&](HWND about) {
        zs::test::GdiRecording rec;
        InvalidateRect(about, nullptr, TRUE);
        UpdateWindow(about);
        zs::test::ProcessEvents();
        drawn = rec.Lines(about);
        EXPECT_EQ("About", zs::test::Text(about));
        zs::test::Click(GetDlgItem(about, IDOK));
    });
    ASSERT_TRUE(zs::test::ChooseMenuItem(viewer_.GetHwnd(), IDM_ABOUT));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !drawn.empty(); }));
    EXPECT_TRUE(Contains(drawn, "DrawText 60,10,240,35 \"Orvex viewer V1.0 \"")) << Joined(drawn);
    EXPECT_TRUE(Contains(drawn, "DrawText 60,35,240,55 \"(Build 0829)\"")) << Joined(drawn);
    EXPECT_TRUE(Contains(drawn, "FillRect 0,61,240,62 brush=#000000")) << Joined(drawn);
}

// About's painted lines lie inside the dialog, each text fits its line in the font it is drawn in, and OK lies
// clear of them.
TEST_F(ViewerWindowTest, AboutHoldsEveryLineWholeAndOkApart) {
    std::vector<std::string> drawn;
    RECT client{}, ok{};
    std::vector<std::pair<std::string, int>> widths;
    zs::test::OnNextModalLoop([&](HWND about) {
        zs::test::GdiRecording rec;
        InvalidateRect(about, nullptr, TRUE);
        UpdateWindow(about);
        zs::test::ProcessEvents();
        drawn = rec.Lines(about);
        GetClientRect(about, &client);
        ok = ChildRect(GetDlgItem(about, IDOK));
        EXPECT_TRUE(zs::test::MeasureTextFit(GetDlgItem(about, IDOK), "OK").Fits());
        HDC dc = GetDC(about);
        HFONT title = MakeFont(dc, 14, false), small = MakeFont(dc, 10, false);
        ReleaseDC(about, dc);
        // A blank cut off at the end shows nothing: the glyphs up to the last one must fit.
        for (const DrawnText& t : DrawnTexts(drawn))
            widths.emplace_back(t.text, TextWidth(about, t.rect.top == 10 ? title : small,
                                                  t.text.substr(0, t.text.find_last_not_of(' ') + 1)));
        DeleteObject(title);
        DeleteObject(small);
        zs::test::Click(GetDlgItem(about, IDOK));
    });
    ASSERT_TRUE(zs::test::ChooseMenuItem(viewer_.GetHwnd(), IDM_ABOUT));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !drawn.empty(); }));
    const std::vector<DrawnText> texts = DrawnTexts(drawn);
    ASSERT_EQ(8u, texts.size()) << Joined(drawn);
    EXPECT_TRUE(Inside(client, ok)) << Show(ok) << " in " << Show(client);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].text);
        EXPECT_TRUE(Inside(client, texts[i].rect)) << Show(texts[i].rect) << " in " << Show(client);
        EXPECT_FALSE(Overlap(ok, texts[i].rect)) << Show(ok) << " and " << Show(texts[i].rect);
        EXPECT_LE(widths[i].second, texts[i].rect.right - texts[i].rect.left);
    }
    EXPECT_TRUE(Contains(drawn, "FillRect 0,61,240,62")) << Joined(drawn);
    EXPECT_LE(240, client.right);
}

// The scan dialog holds its list, its progress line (at its longest) and OK, none over another.
TEST_F(ViewerWindowTest, ScanDialogHoldsListProgressLineAndOk) {
    bool checked = false;
    zs::test::OnNextModalLoop([&](HWND scan) {
        RECT client{};
        GetClientRect(scan, &client);
        const RECT list = ChildRect(GetDlgItem(scan, IDC_SCAN_LIST));
        const RECT ok = ChildRect(GetDlgItem(scan, IDOK));
        const RECT progress{10, 220, 240, 240};
        EXPECT_EQ(230, list.right - list.left);
        // As tall as asked less what a line cut at its bottom would take: it shows whole lines only.
        const int line = zs::test::TextLineHeight(GetDlgItem(scan, IDC_SCAN_LIST), "Scan COM1...Found GPS!");
        EXPECT_LE(list.bottom - list.top, 205);
        EXPECT_LE(205 - (list.bottom - list.top), line);
        for (const RECT& r : {list, ok, progress}) EXPECT_TRUE(Inside(client, r)) << Show(r) << " in " << Show(client);
        EXPECT_FALSE(Overlap(ok, list)) << Show(ok);
        EXPECT_FALSE(Overlap(ok, progress)) << Show(ok);
        EXPECT_FALSE(Overlap(list, progress)) << Show(list);
        EXPECT_TRUE(zs::test::MeasureTextFit(GetDlgItem(scan, IDOK), "OK").Fits());
        for (const char* line : {"Baudrate 115200 Scanning COM9...", "Scanning finished"})
            EXPECT_LE(TextWidth(scan, nullptr, line), progress.right - progress.left) << line;
        checked = true;
        zs::test::Click(GetDlgItem(scan, IDOK));
    });
    zs::test::Click(Control(IDC_SCAN));
    EXPECT_TRUE(checked);
}

TEST(ViewerProgram, AltQuestionMarkOpensAboutAndExitEndsTheProgram) {
    // Viewer windows of test processes running alongside are published in the user's shared folder, and
    // FindWindow finds them while this program's own window does not exist yet: this run gets a folder of its own.
    zs::test::PrivateRuntime runtime;
    ASSERT_TRUE(runtime.Ok());
    bool aboutSeen = false;
    static UINT_PTR fallback;
    fallback = 0;
    static const TIMERPROC exitProgram = [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (fallback) KillTimer(nullptr, fallback);
        fallback = 0;
        zs::test::ChooseMenuItem(FindWindow("GpsViewerClass", nullptr), IDM_EXIT);
    };
    // Runs inside the program's own loop: the keys go through its accelerator table. "Exit" follows once the
    // About box has come and gone (a timer of its own could overtake the keys on a loaded machine).
    zs::test::OnNextModalLoop([&](HWND about) {
        aboutSeen = zs::test::Text(about) == "About";
        EndDialog(about, 0);
        SetTimer(nullptr, 0, 10, exitProgram);
    });
    UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND main = FindWindow("GpsViewerClass", nullptr);
        if (!main) return;   // the program is still starting: look again at the next tick
        KillTimer(nullptr, id);
        zs::test::PressKey(main, VK_OEM_2, zs::test::kAlt | zs::test::kShift);
        // Should the keys open nothing, the program still ends (and the test fails) instead of waiting for ever.
        fallback = SetTimer(nullptr, 0, 60000, exitProgram);
    });
    ASSERT_NE(0u, timer);
    EXPECT_EQ(0, GpsViewerMain(GetModuleHandle(nullptr), SW_SHOW));
    UnregisterClass("GpsViewerClass", GetModuleHandle(nullptr));   // the program leaves its class, as on Windows
    if (fallback) KillTimer(nullptr, fallback);
    fallback = 0;
    EXPECT_TRUE(aboutSeen);
    EXPECT_EQ(nullptr, g_gpsManager);
}

// ---- the keyboard after a dialog: Alt+? typed into the main window, where its focus is ----

HWND ViewerMain() { return FindWindow("GpsViewerClass", nullptr); }

// The setup panel's Scan button: a child of a panel of the main window.
HWND ViewerScanButton() {
    for (HWND panel = GetWindow(ViewerMain(), GW_CHILD); panel; panel = GetWindow(panel, GW_HWNDNEXT))
        if (HWND scan = GetDlgItem(panel, IDC_SCAN)) return scan;
    return nullptr;
}

struct ViewerDialogEnd {
    const char* name;
    bool scan;      // the port scan (opened by its button), else About (opened by Alt+?)
    bool byEnter;   // Enter typed into the dialog, else a click on its OK
};
const ViewerDialogEnd kViewerDialogEnds[] = {
    {"About, Enter", false, true},
    {"About, OK", false, false},
    {"Scan, Enter", true, true},
    {"Scan, OK", true, false},
};

struct ViewerAfterRun {
    const ViewerDialogEnd* end = nullptr;
    int step = 0;   // 0: open the dialog, 1: Alt+? once it has gone, 2: Exit once About has gone
    bool firstOpened = false;
    bool firstSeen = false;
    bool secondOpened = false;
    bool secondAboutSeen = false;
};
ViewerAfterRun g_viewerAfter;

void TypeAltQuestionMark() { zs::test::PressWindowKey(ViewerMain(), VK_OEM_2, zs::test::kAlt | zs::test::kShift); }

void ViewerAfterStep(HWND, UINT, UINT_PTR id, DWORD) {
    if (!ViewerMain() || !IsWindowVisible(ViewerMain())) return;   // the user types once the window is up
    const UINT dialog = g_viewerAfter.end->scan ? IDD_SCAN : IDD_ABOUT;
    switch (g_viewerAfter.step) {
    case 0:
        zs::test::OnNextModalLoop([](HWND d) {
            g_viewerAfter.firstOpened = true;
            g_viewerAfter.firstSeen = zs::test::FindDialog(g_viewerAfter.end->scan ? IDD_SCAN : IDD_ABOUT) == d;
            if (g_viewerAfter.end->byEnter) zs::test::PressWindowKey(d, VK_RETURN);
            else zs::test::Click(GetDlgItem(d, IDOK));
        });
        // The click serves the events itself while the scan runs: the next steps wait until it has returned to the
        // program's loop, where the program's accelerators see the keys.
        g_viewerAfter.step = -1;
        if (g_viewerAfter.end->scan) zs::test::Click(ViewerScanButton());
        else TypeAltQuestionMark();
        g_viewerAfter.step = 1;
        return;
    case 1:
        if (!g_viewerAfter.firstOpened || zs::test::FindDialog(dialog)) return;
        g_viewerAfter.step = 2;
        zs::test::OnNextModalLoop([](HWND about) {
            g_viewerAfter.secondOpened = true;
            g_viewerAfter.secondAboutSeen = zs::test::Text(about) == "About";
            zs::test::Click(GetDlgItem(about, IDOK));
        });
        TypeAltQuestionMark();
        return;
    case 2:
        if (!g_viewerAfter.secondOpened || zs::test::FindDialog(IDD_ABOUT)) return;
        KillTimer(nullptr, id);
        g_viewerAfter.step = 3;
        zs::test::ChooseMenuItem(ViewerMain(), IDM_EXIT);
        return;
    default: return;
    }
}

// When a dialog ends, by Enter or by its OK, the keyboard comes back to the main window at once: Alt+? typed into it
// opens About again, without a Tab or a click first.
TEST(ViewerProgram, TheShortcutWorksAtOnceAfterADialogEnds) {
    zs::test::PrivatePorts ports{"zs-viewer-keys"};   // no port opens: the scan's steps are quick
    for (const ViewerDialogEnd& end : kViewerDialogEnds) {
        SCOPED_TRACE(end.name);
        zs::test::PrivateRuntime runtime;   // FindWindow finds this run's viewer only, not the one before it
        ASSERT_TRUE(runtime.Ok());
        g_viewerAfter = ViewerAfterRun{};
        g_viewerAfter.end = &end;
        const UINT_PTR steps = SetTimer(nullptr, 0, 10, ViewerAfterStep);
        // Should a key be lost, the program still ends (and the test fails) instead of waiting for ever.
        const UINT_PTR fallback = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            for (UINT d : {IDD_SCAN, IDD_ABOUT})
                if (HWND open = zs::test::FindDialog(d)) zs::test::Click(GetDlgItem(open, IDOK));
            zs::test::ChooseMenuItem(ViewerMain(), IDM_EXIT);
        });
        EXPECT_EQ(0, GpsViewerMain(GetModuleHandle(nullptr), SW_SHOW));
        UnregisterClass("GpsViewerClass", GetModuleHandle(nullptr));   // the program leaves its class, as on Windows
        KillTimer(nullptr, steps);
        KillTimer(nullptr, fallback);
        EXPECT_TRUE(g_viewerAfter.firstSeen);
        EXPECT_TRUE(g_viewerAfter.secondAboutSeen) << "Alt+? opened nothing after the dialog";
    }
}

TEST_F(ViewerWindowTest, ScanWithoutReceiversListsEveryPortAndKeepsTheSelection) {
    SendMessage(Control(IDC_PORT), CB_SETCURSEL, 4, 0);
    std::vector<std::string> lines;
    zs::test::OnNextModalLoop([&](HWND scan) {
        EXPECT_EQ("GPS Scanning", zs::test::Text(scan));
        HWND list = GetDlgItem(scan, IDC_SCAN_LIST);
        // The dialog is always ended, so a scan that stalls fails the test instead of hanging it.
        EXPECT_TRUE(zs::test::WaitUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 10; }));
        lines = zs::test::ListLines(list);
        zs::test::Click(GetDlgItem(scan, IDOK));
    });
    zs::test::Click(Control(IDC_SCAN));
    ASSERT_EQ(10u, lines.size());
    EXPECT_EQ("Scan COM1...(Open failed)", lines[0]);
    EXPECT_EQ("Scan COM9...(Open failed)", lines[8]);
    EXPECT_EQ("Scan completed.", lines[9]);
    EXPECT_EQ("COM5:", zs::test::Text(Control(IDC_PORT)));
}

}  // namespace

// OrvexCE's windows under the handheld profile (240 x 320): the page base's scaling, the status page with a
// pty entered as COM6 in a private port map, the about page's query, the main dialog's tabs and trace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <poll.h>
#include <sstream>
#include <unistd.h>

#include "platform/sys/clock.h"
#include "platform/sys/module.h"
#include "platform/win/dialogs.h"
#include "platform/win/resources.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/AboutView.h"
#include "receiver/handheld/CnlView.h"
#include "receiver/handheld/CommandView.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/ReceiverToolApp.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/res/resource.h"
#include "receiver/nmea/NmeaText.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/PtyPeer.h"
#include "tools/receiver_sim/ReceiverSim.h"

namespace {

// Wraps a sentence body in the framing the receiver code uses, so the tests can build whole
// sentences from bodies such as "$GPZDA,...". Tests append "\r\n" themselves only where a body is
// sent without this helper.
std::string S(const std::string& body) { return rx::FrameCommand(body); }

// Drains the dialog log and keeps only the message boxes' texts, in the order they were requested.
// Each call empties the log, so a later call sees only boxes raised since this one.
std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (auto& r : zs::win::TakeDialogLog())
        if (r.kind == zs::win::DialogRequest::kMessageBox) texts.push_back(r.text);
    return texts;
}

// Message boxes with their icons, "text|icon".
std::vector<std::string> BoxesWithIcons() {
    // Same draining as Boxes(), but each entry joins the text and the icon's name with "|". A box
    // with no icon ends in a bare "|", as the command page's failure case expects.
    std::vector<std::string> texts;
    for (auto& r : zs::win::TakeDialogLog())
        if (r.kind == zs::win::DialogRequest::kMessageBox) texts.push_back(r.text + "|" + zs::win::MessageBoxIconName(r.type));
    return texts;
}

// Fixture for tests that need the status page and a serial link: a handheld screen profile, a
// private port map in its own folder, and a raw pty master that stands in for the receiver's end
// of the line.
class HandheldTool : public ::testing::Test {
protected:
    // The profile is set first so every window created later in the test is laid out for the 240 x
    // 320 screen.
    void SetUp() override {
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-hhui");
        // The test writes to and reads from this master; the program opens the matching slave
        // through the port map as COM6.
        m_master = zs::test::OpenRawPtyMaster();
        ASSERT_GE(m_master, 0);
        // One map line, "COM6 <slave path> uart", so that typing COM6 on the status page opens
        // this pty.
        std::ofstream(m_ports->MapFile()) << "COM6 " << ptsname(m_master) << " uart\n";
        // Points the program's folder at the private directory, so files the program looks for
        // there (the port map, the trace log) come from this test only.
        zs::sys::SetProgramFolderForTests(m_ports->Dir());
        // Called only to empty the dialog log, so boxes from earlier tests cannot show up in this
        // one.
        Boxes();
    }
    // Runs in reverse of what the tests build: link first, then pages, then the queued frame, the
    // NMEA text, the program folder, the pty and the profile.
    void TearDown() override {
        // The link's reader posts to the status page: it ends before the pages go, as the program's close does.
        theLink.Close();
        // Each page is destroyed only if a test created it; the pages are shared globals, so a
        // window left behind would make the next test's Create fail.
        if (theStatusView.m_hWnd) theStatusView.DestroyWindow();
        if (theAboutView.m_hWnd) theAboutView.DestroyWindow();
        if (theCnlView.m_hWnd) theCnlView.DestroyWindow();
        if (theCommandView.m_hWnd) theCommandView.DestroyWindow();
        // Flushes any frame still waiting, so none is carried into the next test's first wait on
        // QueuedFrames().
        theLinkView.ShowQueuedFrames();
        theNmeaText.SetPageExists(false);
        zs::sys::SetProgramFolderForTests("");
        // Skipped when a test already closed the master to simulate a hang-up and set it to -1.
        if (m_master >= 0) close(m_master);
        m_ports.reset();
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    }
    // Fails the test if the pty takes fewer bytes than given, so a short write cannot pass
    // unnoticed as a dropped sentence.
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads exactly n bytes the program wrote to the port; callers pass the expected wire length
    // so the comparison sees the whole frame and nothing more.
    std::string Received(size_t n) { return zs::test::ReceivedOn(m_master, n); }
    bool NothingReceived() { return zs::test::NothingWaitingOn(m_master); }
    // Returns the text of a control on a page, the way the screen shows it.
    std::string Item(CWnd& page, int id) { return zs::test::Text(::GetDlgItem(page.m_hWnd, id)); }
    // Creates the status page without a parent, outside the main dialog, and shows it.
    void OpenStatusPage() {
        ASSERT_TRUE(theStatusView.Create(IDD_STATUS, nullptr));
        theStatusView.ShowWindow(SW_SHOW);
    }
    // Opens COM6 from the status page the way a user would: port name in the box, then the Open
    // button.
    void OpenLink() {
        zs::test::TypeText(::GetDlgItem(theStatusView.m_hWnd, IDC_PORT), "");
        ::SetDlgItemText(theStatusView.m_hWnd, IDC_PORT, "COM6");
        zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN));
        // On failure the message prints the boxes raised, which carry the reason the open was
        // refused.
        ASSERT_TRUE(theLink.IsOpen()) << ::testing::PrintToString(Boxes());
    }
    // Kept for the whole test, so dialogs the program raises are answered and logged rather than
    // blocking.
    zs::win::ScriptedDialogs m_dialogs;
    // The fast clock is declared before the scope that installs it, so it is built first and
    // outlives that scope when the fixture is torn down.
    zs::sys::FastClock m_clock;
    zs::sys::ScopedClock m_useClock{&m_clock};
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    // -1 marks a closed master; TearDown closes it only when it is not negative.
    int m_master = -1;
};

}  // namespace

// Pins the page base's arithmetic for a 250 x 300 template on the 240 x 320 screen.
TEST(PageBase, ScalesToTheScreenWithBothScrollBarAllowances) {
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
    // The template is 300 high, more than fits, so a vertical bar takes 15 from the width: 240 -
    // 15 = 225. It is also 250 wide, more than 240, so a horizontal bar takes 15 more from the
    // height than in the 200 case below: 43 against 28.
    int w = AvailableWidth(nullptr, 300), h = AvailableHeight(250);
    EXPECT_EQ(w, 240 - 15);
    EXPECT_EQ(h, 320 - 26 - 43);
    // Scale is available over template per axis: 225 / 250 = 0.9 across and (320 - 26 - 43) / 300
    // = 251 / 300 down.
    ScaleFactors f = ComputeScale(250, 300, w, h);
    EXPECT_DOUBLE_EQ(f.horz, 0.9);
    EXPECT_DOUBLE_EQ(f.vert, 251.0 / 300);
    // A 200-wide, 200-high template fits both ways, so neither allowance is taken.
    EXPECT_EQ(AvailableWidth(nullptr, 200), 240);
    EXPECT_EQ(AvailableHeight(200), 320 - 26 - 28);
    RECT r{100, 100, 150, 130};
    // Positions and sizes scale and truncate: top 100 * 251 / 300 = 83.67 becomes 83, height 30 *
    // 0.837 = 25.1 becomes 25, left 90, width 45.
    RECT scaled = ScaleRect(r, f, false);
    EXPECT_EQ(scaled.left, 90);
    EXPECT_EQ(scaled.top, 83);
    EXPECT_EQ(scaled.right, 90 + 45);
    EXPECT_EQ(scaled.bottom, 83 + 25);
    // With the flag set the rectangle keeps its size of 50 x 30 rather than scaling it.
    RECT combo = ScaleRect(r, f, true);
    EXPECT_EQ(combo.right - combo.left, 50);
    EXPECT_EQ(combo.bottom - combo.top, 30);
    // Positions clamp to the 0..100 range: a line down at 100 stays at 100, a page up from 50
    // stops at 0, and thumb tracking takes the thumb's position, 70.
    EXPECT_EQ(ScrollPosition(SB_LINEDOWN, 100, 0, 0, 100), 100);
    EXPECT_EQ(ScrollPosition(SB_PAGEUP, 50, 0, 0, 100), 0);
    EXPECT_EQ(ScrollPosition(SB_THUMBTRACK, 50, 70, 0, 100), 70);
    // Restores the desktop profile, since this plain test has no fixture TearDown to do it.
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
}

// Bare dialog procedure: it reports only WM_INITDIALOG as handled, so the template is built with
// no scaling of its own and can be measured as it stands.
INT_PTR PlainPage(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Each page in the tab view, on the device and on a desktop: its reference control ends where the width its
// template leaves it in the tab view ends (to the pixel the scaling's truncation leaves), inside the page as the tab
// view shows it.
TEST_F(HandheldTool, EachPageScalesToTheWidthItsTabViewLeavesIt) {
    // The same checks run once under each profile; both templates and scaling differ between them.
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "device" : "desktop");
        zs::win::UseScreenProfile(device ? zs::sys::ScreenProfile::kHandheld : zs::sys::ScreenProfile::kDesktop);
        CReceiverToolDlg dlg;
        ASSERT_TRUE(dlg.Create(CReceiverToolDlg::IDD, nullptr));
        // Each entry names the page, the template the tab view chose for it, the control whose
        // right edge is measured and the control whose bottom sets the content height passed to
        // AvailableWidth.
        struct Page {
            CHVScrollDlg* page;
            UINT templateId;
            int reference, allowanceFrom;   // the control whose bottom decides the scroll bar's allowance
        } pages[] = {{&theStatusView, dlg.m_tab.m_templates[0], IDC_SNR_GROUP, IDC_OPEN},
                     {&theAboutView, dlg.m_tab.m_templates[6], IDC_FIRMWARE_GROUP, IDC_FIRMWARE_GROUP}};
        for (const Page& p : pages) {
            SCOPED_TRACE(p.templateId);
            // The page must already exist as a child of the tab view, as the main dialog's Create
            // makes it.
            ASSERT_TRUE(p.page->m_hWnd && ::GetParent(p.page->m_hWnd) == dlg.m_tab.m_hWnd);
            // The template unscaled where the page is placed in the tab view: the width it has there.
            HWND plain = ::CreateDialogParam(nullptr, MAKEINTRESOURCE(p.templateId), dlg.m_tab.m_hWnd, PlainPage, 0);
            ASSERT_NE(plain, nullptr);
            ::SetWindowPos(plain, nullptr, 0, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            RECT from;
            ::GetWindowRect(::GetDlgItem(plain, p.allowanceFrom), &from);
            // That bottom decides whether a vertical scroll bar's width is taken off the available
            // width.
            const int available = AvailableWidth(plain, from.bottom);
            ::DestroyWindow(plain);
            RECT ref, shown;
            ::GetWindowRect(::GetDlgItem(p.page->m_hWnd, p.reference), &ref);
            // Within one pixel because the scaling truncates each coordinate.
            EXPECT_NEAR(ref.right, available, 1);
            // Inside the page where the tab view shows it: its right border is not cut off.
            ::GetWindowRect(p.page->m_hWnd, &shown);
            // Also checked against the page's own rectangle, so the measured control is not merely
            // placed right but also shown whole.
            EXPECT_LE(ref.right, shown.right);
        }
        // Destroying the dialog ends its pages too, so the next profile's pass creates them
        // afresh.
        dlg.DestroyWindow();
    }
}

// Pins the texts the status page shows for position, fix and time, and where the sky plot puts a
// satellite.
TEST(StatusTexts, PositionFixAndSkyPlot) {
    // Zero counts as south; only positive latitudes get "N". The hemisphere letter comes with the
    // sign kept in the number.
    EXPECT_EQ(LatitudeText(0.0f), "S  0.00000");
    EXPECT_EQ(LatitudeText(-25.5f), "S  -25.50000");
    EXPECT_EQ(LatitudeText(25.5f), "N  25.50000");
    EXPECT_EQ(LongitudeText(121.5f), "E 121.50000");
    EXPECT_EQ(LongitudeText(-0.25f), "W -0.25000");
    // One decimal: 115.54 shows as 115.5.
    EXPECT_EQ(AltitudeText(115.54f), "115.5");
    // The first two arguments together choose the text; "NoFix " keeps its trailing space.
    EXPECT_EQ(FixText(0, 1), "NoFix ");
    EXPECT_EQ(FixText(2, 2), "3D DGPS");
    EXPECT_EQ(FixText(1, 6), "2D Est");
    EXPECT_EQ(FixText(3, 1), "SPS");
    // At elevation 0, azimuth 90 the mark lands 71 pixels right of the centre (90, 90); at
    // elevation 90 it lands on the centre.
    POINT east = SkyPlotPoint(180, 180, 0, 90);
    EXPECT_EQ(east.x, 161);
    EXPECT_EQ(east.y, 90);
    POINT zenith = SkyPlotPoint(180, 180, 90, 45);
    EXPECT_EQ(zenith.x, 90);
    EXPECT_EQ(zenith.y, 90);
    rx::TPositionInfo p{};
    p.Year = 2008;
    p.Month = 1;
    p.Day = 29;
    p.Hour = 8;
    p.Minute = 5;
    p.Second = 3.5f;
    // Date and time parts carry no leading zeros; only the seconds have three decimals.
    EXPECT_EQ(DateText(p), "2008/1/29");
    EXPECT_EQ(TimeText(p), "8:5:3.500");
}

// Checks the three restart buttons' wire text and the first-fix counter they reset.
TEST_F(HandheldTool, RestartsGoOutAndArmTheFirstFixCounter) {
    OpenStatusPage();
    // The restart buttons stay disabled while no port is open.
    EXPECT_FALSE(zs::test::WidgetEnabled(::GetDlgItem(theStatusView.m_hWnd, IDC_COLD)));
    EXPECT_EQ(Item(theStatusView, IDC_PORT), "COM1");
    EXPECT_EQ(Item(theStatusView, IDC_BAUD), "9600");
    OpenLink();
    // Opening swaps the Open button for Close.
    EXPECT_FALSE(zs::test::WidgetVisible(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN)));
    EXPECT_TRUE(zs::test::WidgetVisible(::GetDlgItem(theStatusView.m_hWnd, IDC_CLOSE)));
    struct Case { int button; const char* wire; } cases[] = {
        {IDC_COLD, "$PQZR103*3B\r\n"}, {IDC_WARM, "$PQZR102*3A\r\n"}, {IDC_HOT, "$PQZR101*39\r\n"},
    };
    for (const Case& c : cases) {
        ::SetDlgItemText(theStatusView.m_hWnd, IDC_TTFF, "7");
        zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, c.button));
        // Each button writes its own framed restart sentence, read back whole from the pty.
        EXPECT_EQ(Received(strlen(c.wire)), c.wire);
        EXPECT_EQ(Item(theStatusView, IDC_TTFF), "0");
    }
    // Each display update with a new second counts, until the first update with a fix after one without.
    const char* fixes[] = {"080503.000,,,,,0,00,,,M,,M,,0000", "080504.000,,,,,0,00,,,M,,M,,0000",
                           "080505.000,2503.0000,S,12130.0000,E,1,08,0.9,100.0,M,15.5,M,,0000",
                           "080506.000,2503.0000,S,12130.0000,E,1,08,0.9,100.0,M,15.5,M,,0000"};
    // The time each update should show, in the unpadded form TimeText gives.
    const char* times[] = {"8:5:3.000", "8:5:4.000", "8:5:5.000", "8:5:6.000"};
    // Counter trace: 8:5:3 without fix gives 1, 8:5:4 gives 2, 8:5:5 with a fix gives 3 and stops
    // it; 8:5:6 leaves it at 3.
    for (int i = 0; i < 4; ++i) {
        // A sentence is parsed once the next one has begun: the ZDA after it starts that one.
        Send(S(std::string("$GPGGA,") + fixes[i]) + "\r\n");
        // The ZDA reuses the GGA's "hhmmss.sss" part, the first 10 characters, so the second stays
        // the same.
        Send(S("$GPZDA," + std::string(fixes[i]).substr(0, 10) + ",29,12,2026,,"));
        // Waiting for both the time and an empty frame queue keeps each update apart, so every new
        // second is counted.
        ASSERT_TRUE(zs::test::WaitUntil([&] { return Item(theStatusView, IDC_TIME) == times[i] && theLinkView.QueuedFrames() == 0; }, 3000)) << i;
    }
    EXPECT_EQ(Item(theStatusView, IDC_TIME), "8:5:6.000");
    // 2503.0000 S is 25 degrees plus 3 minutes, 25.05, negated for south; 12130.0000 E is 121 plus
    // 30 / 60, 121.5.
    EXPECT_EQ(Item(theStatusView, IDC_LAT), "S  -25.05000");
    EXPECT_EQ(Item(theStatusView, IDC_LON), "E 121.50000");
    EXPECT_EQ(Item(theStatusView, IDC_TTFF), "3");
    // No box is raised for any of the sentences or restarts.
    EXPECT_TRUE(Boxes().empty());
    // Closing clears the shown position and brings Open back.
    zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_CLOSE));
    EXPECT_FALSE(theLink.IsOpen());
    EXPECT_EQ(Item(theStatusView, IDC_LAT), "");
    EXPECT_TRUE(zs::test::WidgetVisible(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN)));
}

// Feeds one full cycle (GSA, both GSV parts, then ZDA to start the next sentence) and checks what
// the page recorded to draw.
TEST_F(HandheldTool, SkyPlotAndBarsFromACompleteCycle) {
    OpenStatusPage();
    OpenLink();
    // Five satellites in view: 7, 2, 9, 30 and 12. GSA uses 7 and 2; 9 and 12 report SNR 0.
    Send(S("$GPGSA,A,3,07,02,,,,,,,,,,,1.8,0.9,1.5") + S("$GPGSV,2,1,05,07,00,090,40,02,90,000,35,09,45,180,00,30,10,270,20") +
         S("$GPGSV,2,2,05,12,20,045,0") + S("$GPZDA,080503.000,29,12,2026,,"));
    // m_plotted filling is the sign that the GSV cycle completed.
    bool plotted = zs::test::WaitUntil([&] { return !theStatusView.m_plotted.empty() && theLinkView.QueuedFrames() == 0; }, 3000);
    rx::TSentenceState st = theLink.State();
    // On failure prints the parsed state: satellites in view, whether GSV finished, the first PRN
    // and how many pieces the link handled.
    ASSERT_TRUE(plotted) << st.FPosition.InView << " " << int(st.FGsvDone) << " " << st.FSats[0].Prn << " " << theLink.PiecesHandled();
    // Sorted by PRN: 2, 7, 9, 12, 30.
    EXPECT_EQ(theStatusView.m_plotted.size(), 5u);
    // Bars for the satellites heard (2, 7, 30), in PRN order.
    EXPECT_EQ(theStatusView.m_bars.size(), 3u);
    // Channel mode draws only when a channel sentence arrives.
    zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_CH_LOW));
    // Channel mode is selected, then the bars from satellite mode are cleared so the wait below
    // sees only bars drawn for the channel sentence.
    ASSERT_TRUE(theStatusView.IsDlgButtonChecked(IDC_CH_LOW));
    theStatusView.m_bars.clear();
    Send(S("$PQZRCHN,07401,02352,09000,30202") + S("$GPZDA,080503.000,29,12,2026,,"));
    // The ZDA after the channel sentence starts the next sentence so the channel one is parsed.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !theStatusView.m_bars.empty(); }, 3000));
    // The low channel mode draws its 16 bars even though the sentence lists only four channels.
    EXPECT_EQ(theStatusView.m_bars.size(), 16u);
}

// A receiver that hangs up: the page closes the link (Open shown, the port free) and says the link was lost.
TEST_F(HandheldTool, AHungUpReceiverShowsThePageClosed) {
    // Two ZDAs are sent so the first one is complete and shown before the line goes away.
    OpenStatusPage();
    OpenLink();
    Send(S("$GPZDA,080503.000,29,12,2026,,") + S("$GPZDA,080504.000,29,12,2026,,"));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return Item(theStatusView, IDC_TIME) == "8:5:3.000"; }));
    // Closing the master hangs up the slave the link reads from; -1 stops TearDown from closing it
    // again.
    close(m_master);
    m_master = -1;
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !theLink.IsOpen(); }));
    // Exactly one box, the lost-link message.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Connection to the receiver lost!!"});
    EXPECT_TRUE(zs::test::WidgetVisible(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN)));
    EXPECT_FALSE(zs::test::WidgetVisible(::GetDlgItem(theStatusView.m_hWnd, IDC_CLOSE)));
    // The port box is enabled again and the restart buttons disabled, as before any open.
    EXPECT_TRUE(zs::test::WidgetEnabled(::GetDlgItem(theStatusView.m_hWnd, IDC_PORT)));
    EXPECT_FALSE(zs::test::WidgetEnabled(::GetDlgItem(theStatusView.m_hWnd, IDC_COLD)));
    // The shown time is cleared along with the link.
    EXPECT_EQ(Item(theStatusView, IDC_TIME), "");
}

// The status page against receiver-sim, as the screen shows it: the sky plot holds the satellites' marks and
// the bar area their bars, in each of the three bar modes, where the frame before the first sentence had none.
TEST_F(HandheldTool, SkyPlotMarksAndSignalBarsShowOnTheScreenInEveryBarMode) {
    // Runs the receiver simulator on its own port and checks the page's pixels, not its recorded
    // rectangles.
    zs::sim::PortOptions port;
    zs::sim::ReceiverOptions receiver;
    std::vector<zs::sim::Fault> faults;
    std::string error;
    // Parse failure prints the simulator's error message.
    ASSERT_TRUE(zs::sim::ParseReceiverArgs({"--baud", "9600", "--in-view", "24", "--fix-after", "0", "--period", "250",
                                            "--rates", "1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,1,1"},
                                           &port, &receiver, &faults, &error)) << error;
    // Places the simulator's port in the private map as COM7, beside the fixture's COM6.
    m_ports->Place(&port, 7);
    port.bridge = false;
    zs::sim::ReceiverSim sim(port, receiver, faults);
    ASSERT_TRUE(sim.Start(&error)) << error;
    OpenStatusPage();
    zs::test::ProcessEvents();
    // Returns a control's rectangle in the page's client coordinates, the coordinates Grab's
    // pixels use.
    auto area = [](int id) {
        RECT r;
        ::GetWindowRect(::GetDlgItem(theStatusView.m_hWnd, id), &r);
        ::MapWindowPoints(nullptr, theStatusView.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT plot = area(IDC_SKYPLOT);
    const RECT bars = area(IDC_SNR_GROUP);
    // The colours counted: heard and used-in-fix bars and marks, grey bars, teal, and red channel
    // bars.
    const COLORREF heard = RGB(0, 0, 250), grey = RGB(200, 200, 200), teal = RGB(0, 200, 200), red = RGB(250, 0, 0);
    auto count = [](const zs::test::Pixels& px, const RECT& r, std::initializer_list<COLORREF> colours) {
        int n = 0;
        for (COLORREF c : colours) n += px.Count(c, r);
        return n;
    };
    // Taken before the port opens: no marks and no bars of any counted colour may be drawn yet.
    zs::test::Pixels before = zs::test::Grab(theStatusView.m_hWnd);
    EXPECT_EQ(count(before, plot, {heard}), 0);
    EXPECT_EQ(count(before, bars, {heard, grey, teal, red}), 0);
    ::SetDlgItemText(theStatusView.m_hWnd, IDC_PORT, "COM7");
    zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN));
    // On failure prints the boxes raised, which carry why the open failed.
    ASSERT_TRUE(theLink.IsOpen()) << ::testing::PrintToString(Boxes());
    // Satellite bars: one per satellite heard, blue where used in the fix; each mark a filled circle of 16 pixels.
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        zs::test::Pixels px = zs::test::Grab(theStatusView.m_hWnd);
        // More than 500 heard-colour pixels in the plot means several marks are drawn; the bars
        // must show both the used colour and grey.
        return count(px, plot, {heard}) > 5 * 100 && count(px, bars, {heard}) > 0 && count(px, bars, {grey}) > 0;
    }));
    // Channels 1 to 16 (16 tracked), then 17 to 32 (8 tracked): red bars, as many as the mode has.
    zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_CH_LOW));
    ASSERT_TRUE(theStatusView.IsDlgButtonChecked(IDC_CH_LOW));
    // Kept from the low mode so the high mode can be compared with it.
    int low = 0;
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        zs::test::Pixels px = zs::test::Grab(theStatusView.m_hWnd);
        low = count(px, bars, {red});
        // In channel mode no satellite-coloured bar may remain in the bar area.
        return low > 0 && count(px, bars, {heard}) == 0;
    }));
    zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_CH_HIGH));
    ASSERT_TRUE(theStatusView.IsDlgButtonChecked(IDC_CH_HIGH));
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        int high = count(zs::test::Grab(theStatusView.m_hWnd), bars, {red});
        // 8 tracked channels against 16 should give about half the red; under three quarters of
        // the low count leaves room for bar heights to differ.
        return high > 0 && high < low * 3 / 4;
    }));
    // Back to the satellites.
    zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_VALID_SV));
    // Back in satellite mode the heard colour returns to the bars.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return count(zs::test::Grab(theStatusView.m_hWnd), bars, {heard}) > 0; }));
    std::string shot = m_ports->Dir() + "/sky.png";
    // The shot goes to the private folder, beside the port map.
    EXPECT_TRUE(zs::test::SaveScreenshot(theStatusView.m_hWnd, shot));
    // The link is closed before the simulator stops, so the link does not report the hang-up as a
    // lost connection.
    theLink.Close();
    sim.Stop();
}

// The signal bars, their levels and the satellite (or channel) numbers under them as the screen shows them, in
// each shape of the page: the main dialog's status page on the device screen (portrait) and on a desktop screen
// (landscape). Drawn once with every other control of the page hidden, then again with the controls shown: every
// pixel the bars and numbers put there is still there, so no control covers any of them, and each number has ink.
class BarNumbers : public HandheldTool, public ::testing::WithParamInterface<bool> {};

// Runs on the main dialog's own status page, so the page has the shape the tab view gives it on
// each screen.
TEST_P(BarNumbers, ShowWholeBesideEveryControlOfThePage) {
    const bool device = GetParam();
    // The fixture's SetUp already chose the handheld profile; only the landscape case changes it.
    if (!device) zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    // Starts from empty receiver state so bars from an earlier test are not drawn.
    theLink.ResetReceiverState();
    CReceiverToolDlg dlg;
    ASSERT_TRUE(dlg.Create(CReceiverToolDlg::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    zs::test::ProcessEvents();
    const HWND page = theStatusView.m_hWnd;
    ASSERT_TRUE(page && ::IsWindowVisible(page));
    RECT area;
    ::GetWindowRect(::GetDlgItem(page, IDC_SNR_GROUP), &area);
    ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
    // Where the bars and their labels are drawn: levels up to 13 pixels above the area, numbers 10 below it.
    const RECT band{area.left, area.top - 13, area.right, area.bottom + 10};
    RECT client;
    ::GetClientRect(page, &client);
    EXPECT_TRUE(band.left >= 0 && band.top >= 0 && band.right <= client.right && band.bottom <= client.bottom)
        << band.left << "," << band.top << " " << band.right << "," << band.bottom << " in " << client.right << "x"
        << client.bottom;
    POINT origin{0, 0};
    // On the device the grab is the whole screen, so page coordinates are shifted by the page's
    // screen origin; on a desktop Grab takes the page itself and the origin stays 0, 0.
    if (device) ::ClientToScreen(page, &origin);
    auto grab = [&] { return device ? zs::test::GrabDeviceScreen() : zs::test::Grab(page); };
    // Hands sentences straight to the link's parser, with no pty, and shows each queued frame
    // right away so drawing happens before the grab.
    auto feed = [&](const std::vector<std::string>& sentences) {
        for (const std::string& s : sentences) {
            theLink.HandlePiece(s.data(), s.size());
            theLinkView.ShowQueuedFrames();
        }
        zs::test::ProcessEvents();
    };
    std::string channels = "$PQZRCHN";
    // Thirty-two channel fields, each built as 100 * (i + 10) + 20 + i followed by "1": i = 1
    // gives "11211", i = 32 gives "42521".
    for (int i = 1; i <= 32; ++i) channels += "," + std::to_string(100 * (i + 10) + 20 + i) + "1";
    // The trailing ZDA makes the last real sentence complete, since a sentence is parsed once the
    // next has begun.
    const std::string end = S("$GPZDA,080503.000,29,12,2026,,");
    struct Mode {
        int radio;
        std::vector<std::string> sentences;
        size_t bars;
    } modes[] = {
        {IDC_VALID_SV,
         {S("$GPGSA,A,3,01,02,03,04,05,,,,,,,,1.8,0.9,1.5"),
          S("$GPGSV,2,1,08,01,10,010,40,02,20,060,38,03,30,110,44,04,40,160,36"),
          S("$GPGSV,2,2,08,05,50,210,42,06,60,260,30,07,70,310,25,08,80,350,33"), end},
         8},
        {IDC_CH_LOW, {S(channels), end}, 16},
        {IDC_CH_HIGH, {S(channels), end}, 16},
    };
    // The page's background colour; any other pixel in the band counts as ink.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (const Mode& m : modes) {
        zs::test::Click(::GetDlgItem(page, m.radio));
        ASSERT_TRUE(theStatusView.IsDlgButtonChecked(m.radio));
        std::vector<HWND> hidden;
        // Hides every visible child, remembering them so exactly those are shown again.
        for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
            if (::IsWindowVisible(c)) {
                ::ShowWindow(c, SW_HIDE);
                hidden.push_back(c);
            }
        zs::test::ProcessEvents();
        // Cleared so the size check below counts only the bars drawn for this mode's sentences.
        theStatusView.m_bars.clear();
        feed(m.sentences);
        ASSERT_EQ(theStatusView.m_bars.size(), m.bars) << m.radio;
        const std::vector<RECT> bars = theStatusView.m_bars;
        const zs::test::Pixels alone = grab();
        // Showing the controls repaints the page, so the sentences are fed again to draw the bars
        // over it.
        for (HWND c : hidden) ::ShowWindow(c, SW_SHOW);
        zs::test::ProcessEvents();
        feed(m.sentences);
        const zs::test::Pixels together = grab();
        ASSERT_EQ(alone.width, together.width);
        int covered = 0, ink = 0;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x) {
                const int sx = x + origin.x, sy = y + origin.y;
                // Every band pixel must fall inside the grab; on the device that also checks the
                // page sits inside the screen.
                ASSERT_TRUE(sx >= 0 && sy >= 0 && sx < alone.width && sy < alone.height) << x << "," << y;
                if (alone.At(sx, sy) == face) continue;
                ++ink;
                // A pixel counts as covered when it was ink with the controls hidden and differs
                // once they are shown.
                covered += together.At(sx, sy) != alone.At(sx, sy);
            }
        EXPECT_GT(ink, 0) << m.radio;
        EXPECT_EQ(covered, 0) << m.radio << ": pixels of the bars or their numbers covered by a control";
        // Each bar's number has ink of its own under the bar.
        for (const RECT& b : bars) {
            int numberInk = 0;
            // The number area is the 10 rows under the bar area, from the bar's left edge to 2
            // past its right, cut at the band.
            for (int y = area.bottom; y < area.bottom + 10; ++y)
                for (int x = b.left; x < b.right + 2 && x < band.right; ++x)
                    numberInk += alone.At(x + origin.x, y + origin.y) != face;
            EXPECT_GT(numberInk, 0) << m.radio << " bar at " << b.left;
        }
    }
    dlg.DestroyWindow();
}

// Runs the test for both values, named Portrait for the device and Landscape for the desktop.
INSTANTIATE_TEST_SUITE_P(Shapes, BarNumbers, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Portrait" : "Landscape"; });

// A stream far faster than the screen: however many pieces the reader handles before the interface runs, one
// frame waits (the newest state, the NMEA text's lines up to its cap) and one message carries it.
TEST_F(HandheldTool, AFloodLeavesOneFrameWaitingWithTheNewestState) {
    // No link is opened: pieces go straight to HandlePiece, the way the reader hands them over.
    OpenStatusPage();
    // Turns on keeping the NMEA text, so its cap on lines is tested too.
    theNmeaText.SetPageExists(true);
    constexpr int kPieces = 20000;
    for (int i = 0; i < kPieces; ++i) {
        char t[16];
        // Piece i carries time i seconds after midnight, wrapped at 24 hours; i = 3725 gives
        // "010205.000".
        std::snprintf(t, sizeof t, "%02d%02d%02d.000", i / 3600 % 24, i / 60 % 60, i % 60);
        std::string piece = S(std::string("$GPZDA,") + t + ",29,12,2026,,");
        theLink.HandlePiece(piece.data(), piece.size());
        // However many pieces arrive, at most one frame waits at any time.
        EXPECT_LE(theLinkView.QueuedFrames(), 1u);
    }
    EXPECT_EQ(theLinkView.QueuedFrames(), 1u);
    // The message posted with the first piece shows it all.
    zs::test::ProcessEvents();
    EXPECT_EQ(theLinkView.QueuedFrames(), 0u);
    // The newest complete sentence is the last but one (a sentence is parsed once the next one has begun).
    char t[16];
    // 20000 pieces were sent, but the last one is still waiting for a successor, so the newest
    // parsed is i = 19998.
    int i = kPieces - 2;
    // 19998 seconds is 5 h 33 min 18 s, shown unpadded as "5:33:18.000".
    std::snprintf(t, sizeof t, "%d:%d:%d.000", i / 3600 % 24, i / 60 % 60, i % 60);
    EXPECT_EQ(Item(theStatusView, IDC_TIME), std::string(t));
    // The text holds only its cap of lines, not all 19999 parsed sentences.
    EXPECT_EQ(theNmeaText.LineCount(), orvexce::kNmeaViewLines);
    std::snprintf(t, sizeof t, "%02d%02d%02d.000", i / 3600 % 24, i / 60 % 60, i % 60);
    // rfind at 0 tests that the text begins with sentence 19998, as newest comes first.
    EXPECT_EQ(theNmeaText.Text().rfind(S(std::string("$GPZDA,") + t + ",29,12,2026,,"), 0), 0u);
    // The next pieces are posted again.
    std::string piece = S("$GPZDA,235959.000,29,12,2026,,") + S("$GPZDA,000000.000,30,12,2026,,");
    theLink.HandlePiece(piece.data(), piece.size());
    // After the flush a new frame is queued again, so showing one frame does not stop later ones.
    EXPECT_EQ(theLinkView.QueuedFrames(), 1u);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return Item(theStatusView, IDC_TIME) == "23:59:59.000"; }));
    EXPECT_EQ(theLinkView.QueuedFrames(), 0u);
}

TEST_F(HandheldTool, AboutQueryAndItsReplyAlsoWhileHidden) {
    // The status page is created first because it holds the port controls the about page's query
    // depends on.
    OpenStatusPage();
    ASSERT_TRUE(theAboutView.Create(IDD_ABOUT, nullptr));
    theAboutView.ShowWindow(SW_SHOW);
    zs::test::Click(::GetDlgItem(theAboutView.m_hWnd, IDC_QUERY));
    // With no port open the query raises this box and writes nothing.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Com Port No Open!"});
    EXPECT_TRUE(NothingReceived());
    ::SetDlgItemText(theStatusView.m_hWnd, IDC_PORT, "COM9");
    zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Open COM Fail!"});
    EXPECT_FALSE(theLink.IsOpen());
    OpenLink();
    theAboutView.ShowWindow(SW_SHOW);
    zs::test::Click(::GetDlgItem(theAboutView.m_hWnd, IDC_QUERY));
    // 13 bytes: the 11-character query and its CR LF.
    EXPECT_EQ(Received(13), "$PQZR605*3A\r\n");
    // The page is hidden before the reply comes, so the reply is handled even when the page is not
    // shown.
    theAboutView.ShowWindow(SW_HIDE);
    Send("$PQZR705,1.24,0819*22\r\n" + S("$GPZDA,080503.000,29,12,2026,,"));
    // The reply's two fields show joined by a space.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return Item(theAboutView, IDC_FIRMWARE) == "1.24 0819"; }));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HandheldTool, TheNmeaTextIsKeptOnlyWhileItsPageExists) {
    OpenStatusPage();
    OpenLink();
    // The trailing "$GP" starts a sentence, so the ZDA before it is parsed, while the rest of the
    // GGA is still to come.
    Send(S("$GPZDA,080503.000,29,12,2026,,") + "$GP");
    ASSERT_TRUE(zs::test::WaitUntil([&] { return Item(theStatusView, IDC_TIME) == "8:5:3.000" && theLinkView.QueuedFrames() == 0; }, 3000));
    // With no NMEA page the text keeps nothing.
    EXPECT_EQ(theNmeaText.Text(), "");
    theNmeaText.SetPageExists(true);
    // Completes the "$GP" sentence sent above; its checksum is computed over the whole sentence,
    // including the part sent earlier.
    Send("GGA,080504.000,,,,,0,00,,,M,,M,,0000*" + rx::FormatChecksum("$GPGGA,080504.000,,,,,0,00,,,M,,M,,0000") + "\r\n" +
         S("$GPZDA,080505.000,29,12,2026,,") + "$GP");
    ASSERT_TRUE(zs::test::WaitUntil([&] { return Item(theStatusView, IDC_TIME) == "8:5:5.000" && theLinkView.QueuedFrames() == 0; }, 3000));
    // Newest first.
    EXPECT_EQ(theNmeaText.Text(), S("$GPZDA,080505.000,29,12,2026,,") + S("$GPGGA,080504.000,,,,,0,00,,,M,,M,,0000"));
    theNmeaText.SetPageExists(false);
    // Ending the page drops the kept text at once.
    EXPECT_EQ(theNmeaText.Text(), "");
}

TEST(CommandPage, TypedCommandsAreFramedOnlyWhenTheyFitTheBuffer) {
    // Lengths count the "$" too: up to 63 characters are framed, 64 or more are refused.
    struct Case { size_t length; bool sent; } cases[] = {{1, true}, {62, true}, {63, true}, {64, false}, {65, false}, {300, false}};
    for (const Case& c : cases) {
        std::string text = "$" + std::string(c.length - 1, 'A');
        // The out-text starts with a marker so a refusal can be seen to leave it untouched.
        std::string wire = "untouched";
        EXPECT_EQ(FrameTypedCommand(text, &wire), c.sent) << c.length;
        EXPECT_EQ(wire, c.sent ? text + "\r\n" : "untouched") << c.length;
    }
}

TEST(CommandPage, ExtractCommandTakesTheLastBracketedPart) {
    // The command is what lies in the last pair of brackets, nested brackets included. Empty
    // brackets, an unclosed or reversed pair, or brackets with nothing before them give no
    // command.
    struct Case { const char* line; bool found; const char* command; } cases[] = {
        {"Hot (C)", true, "C"},
        {"Cold (full) ($PQZR103*3B)", true, "$PQZR103*3B"},
        {"Rates (set,1(2))", true, "set,1(2)"},
        {"Empty ()", false, ""},
        {"no brackets", false, ""},
        {"Open (never closed", false, ""},
        {"Turned) (around", false, ""},
        {"(C)", false, ""},
    };
    for (const Case& c : cases) {
        // Starts with a marker so a failed extract can be seen to leave it unchanged.
        CString command("before");
        EXPECT_EQ(CCommandView::ExtractCommand(c.line, command), c.found ? TRUE : FALSE) << c.line;
        EXPECT_STREQ(command, c.found ? c.command : "before") << c.line;
    }
}

TEST(ChannelPage, ColumnWidthsFollowTheListWidth) {
    // The pinned widths for two list widths; the last column always takes the full width given.
    EXPECT_EQ(ChannelColumnWidths(200), (std::array<int, 4>{50, 40, 40, 200}));
    EXPECT_EQ(ChannelColumnWidths(233), (std::array<int, 4>{56, 46, 46, 233}));
}

TEST_F(HandheldTool, ChannelPageListsThe32ChannelsInFourColumns) {
    // The page table leaves the page out: it is created directly.
    ASSERT_TRUE(theCnlView.Create(IDD_CHANNEL, nullptr));
    theCnlView.ShowWindow(SW_SHOW);
    // Column widths are computed from the list's real width after scaling, so they match whatever
    // the scaling left it.
    CListCtrl& list = theCnlView.m_list;
    RECT r;
    list.GetWindowRect(&r);
    std::array<int, 4> widths = ChannelColumnWidths(r.right - r.left);
    const char* headings[] = {"Channel", "SVid", "SNR", "Status"};
    for (int c = 0; c < 4; ++c) {
        char text[32] = "";
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.pszText = text;
        col.cchTextMax = sizeof text;
        // LVM_GETCOLUMN fills the heading text into the buffer and the width and alignment into
        // the struct.
        ASSERT_TRUE(list.SendMessage(LVM_GETCOLUMN, c, reinterpret_cast<LPARAM>(&col))) << c;
        EXPECT_STREQ(text, headings[c]);
        EXPECT_EQ(col.cx, widths[c]) << c;
        EXPECT_EQ(col.fmt, LVCFMT_LEFT);
    }
    EXPECT_EQ(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT, DWORD(LVS_EX_FULLROWSELECT));
    // All 32 rows are present before any receiver data, numbered 1 to 32 with empty satellite ids.
    ASSERT_EQ(list.GetItemCount(), 32);
    for (int row = 0; row < 32; ++row) {
        EXPECT_EQ(std::string(list.GetItemText(row, 0)), std::to_string(row + 1));
        EXPECT_EQ(std::string(list.GetItemText(row, 1)), "");
    }
    // Scaled so the list ends at the usable edge of the screen (less what the truncated edges lose).
    RECT listRect;
    list.GetWindowRect(&listRect);
    // The list's right edge lands within a pixel of the 240-pixel screen width.
    EXPECT_NEAR(listRect.right, 240, 1);
}

TEST_F(HandheldTool, CommandPageSendsTheTypedCommandFramedAndReportsFailures) {
    // The status page is opened because sending needs its link, even though the command page is
    // its own window.
    OpenStatusPage();
    ASSERT_TRUE(theCommandView.Create(IDD_COMMAND, nullptr));
    theCommandView.ShowWindow(SW_SHOW);
    HWND edit = ::GetDlgItem(theCommandView.m_hWnd, IDC_COMMAND);
    HWND send = ::GetDlgItem(theCommandView.m_hWnd, IDC_SEND_COMMAND);
    // Clears the edit, then types into it as a user would, so the page's own text handling
    // applies.
    auto type = [&](const std::string& text) {
        ::SetWindowText(edit, "");
        zs::test::TypeText(edit, text);
    };
    // Nothing typed, and the port closed.
    type("   ");
    zs::test::Click(send);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The Command field can not be empty!"});
    type("$PQZR605*3A");
    zs::test::Click(send);
    // With the port closed, one send raises two boxes in this order.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Com Port No Open!", "Send Command Fail!"}));
    EXPECT_TRUE(NothingReceived());
    OpenLink();
    // Typed text loses its trailing blanks and gets CR LF; no checksum is checked or added. A "$"
    // with 62 more characters (63 in all) is the longest sent, 64 is refused.
    struct Case { std::string typed; std::string wire; } cases[] = {
        {"$PQZR605*3A  ", "$PQZR605*3A\r\n"},
        {"any text, no checksum", "any text, no checksum\r\n"},
        {"$" + std::string(61, '6'), "$" + std::string(61, '6') + "\r\n"},
        {"$" + std::string(62, '7'), "$" + std::string(62, '7') + "\r\n"},
        {"$" + std::string(63, '8'), ""},
        {"$" + std::string(99, '9'), ""},
    };
    for (const Case& c : cases) {
        type(c.typed);
        zs::test::Click(send);
        if (c.wire.empty()) {
            // A refused send shows a box with no icon and writes nothing.
            EXPECT_EQ(BoxesWithIcons(), std::vector<std::string>{"Send Command Fail!|"}) << c.typed.size();
            EXPECT_TRUE(NothingReceived()) << c.typed.size();
        } else {
            EXPECT_EQ(Received(c.wire.size()), c.wire);
            // A sent command shows a box with the information icon.
            EXPECT_EQ(BoxesWithIcons(), std::vector<std::string>{"Send Command Sucess.|information"}) << c.typed.size();
        }
    }
    // The device gone: the link closes as lost, and a send then finds no port.
    close(m_master);
    m_master = -1;
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !theLink.IsOpen(); }));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Connection to the receiver lost!!"});
    type("$PQZR605*3A");
    zs::test::Click(send);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Com Port No Open!", "Send Command Fail!"}));
}

TEST_F(HandheldTool, CommandPageKeepsNamedCommandsSortedAndADoubleClickPutsOneBack) {
    ASSERT_TRUE(theCommandView.Create(IDD_COMMAND, nullptr));
    theCommandView.ShowWindow(SW_SHOW);
    HWND command = ::GetDlgItem(theCommandView.m_hWnd, IDC_COMMAND);
    HWND name = ::GetDlgItem(theCommandView.m_hWnd, IDC_COMMAND_NAME);
    HWND add = ::GetDlgItem(theCommandView.m_hWnd, IDC_ADD_COMMAND);
    HWND list = ::GetDlgItem(theCommandView.m_hWnd, IDC_COMMAND_LIST);
    // Fills both the command and its name by typing, each field cleared first.
    auto fill = [&](const std::string& c, const std::string& n) {
        ::SetWindowText(command, "");
        zs::test::TypeText(command, c);
        ::SetWindowText(name, "");
        zs::test::TypeText(name, n);
    };
    // Each refusal lists the boxes one Add raises: both fields empty give both boxes, blanks count
    // as empty.
    struct Refused { const char* command; const char* name; std::vector<std::string> boxes; } refused[] = {
        {"", "", {"The Command field can not be empty!", "The Command Name field can not be empty!"}},
        {"  ", "Hot", {"The Command field can not be empty!"}},
        {"$PQZR101*39", " ", {"The Command Name field can not be empty!"}},
    };
    for (const Refused& r : refused) {
        fill(r.command, r.name);
        zs::test::Click(add);
        EXPECT_EQ(Boxes(), r.boxes) << r.command << "|" << r.name;
    }
    // No refused Add put anything in the list.
    EXPECT_EQ(theCommandView.m_list.GetCount(), 0);
    // Trailing blanks are dropped from both fields, giving "Hot (C)".
    fill("C  ", "Hot ");
    zs::test::Click(add);
    fill("$PQZR103*3B", "Cold (full)");
    zs::test::Click(add);
    fill("X", "Alpha");
    zs::test::Click(add);
    EXPECT_TRUE(Boxes().empty());
    std::vector<std::string> lines;
    for (int i = 0; i < theCommandView.m_list.GetCount(); ++i) {
        CString line;
        theCommandView.m_list.GetText(i, line);
        lines.push_back(static_cast<LPCTSTR>(line));
    }
    // The list is sorted by its lines, each "name (command)", whatever order the Adds came in.
    EXPECT_EQ(lines, (std::vector<std::string>{"Alpha (X)", "Cold (full) ($PQZR103*3B)", "Hot (C)"}));
    ::SetWindowText(command, "");
    // Item 1 is "Cold (full) ($PQZR103*3B)"; only the last bracketed part goes back into the
    // command field.
    zs::test::DoubleClickItem(list, 1);
    EXPECT_EQ(zs::test::Text(command), "$PQZR103*3B");
    zs::test::DoubleClickItem(list, 2);
    EXPECT_EQ(zs::test::Text(command), "C");
}

// Every page's landscape template holds the controls of its portrait one, laid out inside 208 x 120 dialog
// units without two controls on one spot (apart from the pairs meant to share it).
TEST(Templates, LandscapeLayoutsHoldThePortraitControlsInsideTheirShape) {
    // For each page: portrait template, landscape template and the control pairs allowed to sit on
    // the same spot.
    struct Pair { UINT portrait, landscape; std::vector<std::pair<int, int>> sharing; } pairs[] = {
        {IDD_STATUS, IDD_STATUS_LANDSCAPE, {{IDC_OPEN, IDC_CLOSE}}},
        {IDD_ABOUT, IDD_ABOUT_LANDSCAPE, {}},
        {IDD_CHANNEL, IDD_CHANNEL_LANDSCAPE, {}},
        {IDD_COMMAND, IDD_COMMAND_LANDSCAPE, {}},
    };
    // Builds each template's controls as "id class text"; a multiset, so repeated ids such as
    // unnamed statics are counted rather than merged.
    auto controls = [](const zs::win::DialogTemplate* t) {
        std::multiset<std::string> set;
        for (int i = 0; i < t->itemCount; ++i) {
            const zs::win::DialogItem& it = t->items[i];
            set.insert(std::to_string(it.id) + " " + it.className + " " + it.text);
        }
        return set;
    };
    auto isGroup = [](const zs::win::DialogItem& it) {
        // The low four bits of a button's style hold its type; group boxes are skipped for overlap
        // because they enclose other controls.
        return std::string(it.className) == "Button" && (it.style & 0xF) == BS_GROUPBOX;
    };
    for (const Pair& p : pairs) {
        const zs::win::DialogTemplate* portrait = zs::win::FindDialogTemplate(p.portrait);
        const zs::win::DialogTemplate* landscape = zs::win::FindDialogTemplate(p.landscape);
        ASSERT_TRUE(portrait && landscape) << p.portrait;
        EXPECT_EQ(portrait->cx, 158);
        EXPECT_EQ(portrait->cy, 175);
        EXPECT_EQ(landscape->cx, 208);
        EXPECT_EQ(landscape->cy, 120);
        EXPECT_EQ(controls(portrait), controls(landscape)) << p.landscape;
        std::vector<RECT> placed;
        std::vector<int> ids;
        for (int i = 0; i < landscape->itemCount; ++i) {
            const zs::win::DialogItem& it = landscape->items[i];
            // A combo box's height holds its drop-down list; its edit is 12 units high.
            int cy = std::string(it.className) == "ComboBox" ? 12 : it.cy;
            RECT r{it.x, it.y, it.x + it.cx, it.y + cy};
            // Every control must fit inside the 208 x 120 landscape shape.
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 208 && r.bottom <= 120) << p.landscape << " " << it.id << " " << it.text;
            if (isGroup(it)) continue;
            for (size_t k = 0; k < placed.size(); ++k) {
                // Two rectangles are apart when one ends at or before the other begins on either
                // axis; touching edges count as apart.
                bool apart = r.right <= placed[k].left || placed[k].right <= r.left || r.bottom <= placed[k].top ||
                             placed[k].bottom <= r.top;
                bool sharing = false;
                // A sharing pair is accepted in either order.
                for (auto& s : p.sharing) sharing |= (s.first == ids[k] && s.second == it.id) || (s.second == ids[k] && s.first == it.id);
                EXPECT_TRUE(apart || sharing) << p.landscape << ": " << ids[k] << " and " << it.id << " " << it.text;
            }
            // Positions are kept in step with ids so an overlap can be reported with both
            // controls' ids.
            placed.push_back(r);
            ids.push_back(it.id);
        }
    }
}

TEST(MainDialogStyle, ByCeVersionAndPlatformType) {
    // A style that marks when the function keeps the style it was given.
    const DWORD kept = 0x12345678;
    // The pinned cases: 3.0, 4.1 and 4.20 are captioned whatever the type; 5.0 and later
    // "PocketPC" or "Smartphone" are full screen. 4.0 "PocketPC", 2.0, a blank type at 5.1 and a
    // lower-case "pocketpc" keep the given style.
    struct Case { DWORD major, minor; const char* type; DWORD style; } cases[] = {
        {3, 0, "", kCaptionedDialogStyle},
        {4, 0, "PocketPC", kept},
        {4, 1, "", kCaptionedDialogStyle},
        {4, 20, "PocketPC", kCaptionedDialogStyle},
        {5, 1, "PocketPC", kFullScreenDialogStyle},
        {5, 0, "Smartphone", kFullScreenDialogStyle},
        {6, 0, "PocketPC", kFullScreenDialogStyle},
        {5, 1, "", kept},
        {5, 1, "pocketpc", kept},
        {2, 0, "PocketPC", kept},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CeDialogStyle(c.major, c.minor, c.type, kept), c.style) << c.major << "." << c.minor << " " << c.type;
    // The two styles are pinned as numbers so a change to either shows here.
    EXPECT_EQ(kCaptionedDialogStyle, 0x90C80080u);
    EXPECT_EQ(kFullScreenDialogStyle, 0x90000480u);
}

TEST_F(HandheldTool, MainDialogStyleAndTemplatesFollowTheDevice) {
    {
        // Under the fixture's handheld profile the main dialog takes the full-screen style.
        CReceiverToolDlg dlg;
        ASSERT_TRUE(dlg.Create(CReceiverToolDlg::IDD, nullptr));
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtr(dlg.m_hWnd, GWL_STYLE)), kFullScreenDialogStyle);
        dlg.DestroyWindow();
    }
    // Not on a CE device: the template's style stays.
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    CReceiverToolDlg dlg;
    ASSERT_TRUE(dlg.Create(CReceiverToolDlg::IDD, nullptr));
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(dlg.m_hWnd, GWL_STYLE));
    // On a desktop the template's caption, system menu, modal frame and popup bits all stay set.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_POPUP),
              DWORD(WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_POPUP));
    // A screen wider than high takes the landscape templates.
    ASSERT_GE(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(dlg.m_tab.m_templates[0], UINT(IDD_STATUS_LANDSCAPE));
    EXPECT_EQ(dlg.m_tab.m_templates[6], UINT(IDD_ABOUT_LANDSCAPE));
    // The port box starts at COM1, as on the handheld.
    EXPECT_EQ(Item(theStatusView, IDC_PORT), "COM1");
    dlg.DestroyWindow();
}

TEST_F(HandheldTool, MainDialogTabsTraceAndScreenshot) {
    // An empty log.txt in the program folder is what OpenTrace looks for to turn tracing on.
    std::ofstream(m_ports->Dir() + "/log.txt") << "";
    OpenTrace();
    // Finding the file raises this box, with its CR LF.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Find Test log file!\r\n"});
    CReceiverToolDlg dlg;
    ASSERT_TRUE(dlg.Create(CReceiverToolDlg::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    zs::test::ProcessEvents();
    RECT r;
    dlg.GetWindowRect(&r);
    // The dialog is placed 26 pixels down and takes the screen's full 240-pixel width.
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right - r.left, 240);
    // Two tabs are shown; the second is "About".
    ASSERT_EQ(dlg.m_tab.GetItemCount(), 2);
    TCITEM item{};
    char text[32] = "";
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    dlg.m_tab.GetItem(1, &item);
    EXPECT_STREQ(text, "About");
    EXPECT_TRUE(theStatusView.IsWindowVisible());
    EXPECT_FALSE(theAboutView.IsWindowVisible());
    dlg.m_tab.SetCurSel(1);
    dlg.m_tab.OnSelchange();
    // Selecting tab 1 makes page 6, the about page, current; the tab index is not the page index.
    EXPECT_EQ(dlg.m_tab.m_current, 6);
    EXPECT_TRUE(theAboutView.IsWindowVisible());
    dlg.m_tab.SetCurSel(0);
    // Back on the status page before the screenshot, so the shot shows it.
    dlg.m_tab.OnSelchange();
    std::string shot = m_ports->Dir() + "/status.png";
    ASSERT_TRUE(zs::test::SaveDeviceScreenshot(shot));
    // Over 1000 bytes shows an image was written, not an empty file.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    zs::test::Pixels px = zs::test::GrabDeviceScreen();
    EXPECT_EQ(px.width, 240);
    EXPECT_EQ(px.height, 320);
    // The tab row sits at the bottom of the tab control.
    RECT tab;
    dlg.m_tab.GetItemRect(0, &tab);
    RECT client;
    dlg.m_tab.GetClientRect(&client);
    // The tab row's top lies below the middle of the tab control's client area.
    EXPECT_GT(tab.top, client.bottom / 2);
    dlg.DestroyWindow();
    // The trace file records that all pages were created and shown, each line ending in CR LF.
    std::ifstream in(m_ports->Dir() + "/log.txt", std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "All Dialog Page Create ok!\r\nAll Dialog Page Show ok!\r\n");
    // Tracing is a global switch; it is turned off so later tests write no trace.
    g_TraceOn = 0;
}

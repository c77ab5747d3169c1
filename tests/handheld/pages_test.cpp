// OrvexCE's setup, test and NMEA-log pages, which the page table leaves out: the tests create them
// directly, under the handheld profile, with a pty entered as COM6 in a private port map. Commands are read
// from the pty; the test page's ticks are delivered by the tests (WM_TIMER) on the test clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/sys/clock.h"
#include "platform/sys/module.h"
#include "platform/sys/timezone.h"
#include "platform/win/dialogs.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/NemaView.h"
#include "receiver/handheld/PageValues.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/StpView.h"
#include "receiver/handheld/TestView.h"
#include "receiver/handheld/res/resource.h"
#include "receiver/nmea/NmeaText.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/PtyPeer.h"

namespace {

using orvexce::BandwidthLoad;

// Frames a command body for the wire. The tests compare FrameInBuffer against it, so both produce
// the body, then "*", two checksum digits, then CR LF.
std::string S(const std::string& body) { return rx::FrameCommand(body); }
// A sentence is handled once the next one has begun: this one starts it.
const std::string kTail = S("$GPZDA,080503.000,29,12,2026,,");

// Keeps only the message-box texts from the dialog log. The tests rely on each call returning only
// the boxes raised since the previous call, so an empty result means the last action raised no
// box.
std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (auto& r : zs::win::TakeDialogLog())
        if (r.kind == zs::win::DialogRequest::kMessageBox) texts.push_back(r.text);
    return texts;
}

// Reads the whole file in binary mode, so CR LF pairs and broken sentences compare byte for byte
// against what was sent.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------- values, apart from any window ----------------

TEST(PageValues, BandwidthEstimate) {
    // Each array holds the eight rate boxes. The defaults array leaves the last two at 0, which
    // are ZDA and MCHN as the setup page test below shows.
    const std::array<std::string, 8> all = {"1", "1", "1", "1", "1", "1", "1", "1"};
    const std::array<std::string, 8> defaults = {"1", "1", "1", "1", "1", "1", "0", "0"};
    const std::array<std::string, 8> none = {"0", "0", "0", "0", "0", "0", "0", "0"};
    // The estimate scales with fix rate over baud. All eight sentences at 9600 baud and 1 Hz give
    // 86.25%. At 2 Hz that doubles to 172.5%. At 115200 baud and 5 Hz it is 86.25 x 5 x 9600 /
    // 115200 = 35.94%.
    struct Case {
        std::array<std::string, 8> rates;
        const char *baud, *hz, *text;
        bool over;
    } cases[] = {
        {all, "9600", "1", "86.2%", false},        // 86.25 printed with the C library's rounding
        {all, "9600", "2", "172.5%", true},
        {defaults, "9600", "1", "59.9%", false},
        {{"5", "1", "1", "1", "1", "1", "0", "0"}, "9600", "1", "59.9%", false},   // the rate itself does not count
        {all, "115200", "5", "35.9%", false},
        {defaults, "9600", "0", "0.0%", false},
        {all, "5", "1", "inf%", true},             // no room on the line
        {none, "0", "1", "inf%", true},            // never NaN
        {none, "-9600", "1", "inf%", true},
        {all, "", "1", "inf%", true},
    };
    // A plain ratio would give 0/0 for no sentences at baud 0. The table expects "inf%" and over
    // the limit instead, so every case is also checked for NaN.
    for (const Case& c : cases) {
        float load = BandwidthLoad(c.rates, c.baud, c.hz);
        EXPECT_FALSE(std::isnan(load)) << c.baud;
        EXPECT_EQ(orvexce::BandwidthText(load), c.text) << c.baud << " " << c.hz;
        EXPECT_EQ(orvexce::OverLimit(load), c.over) << c.baud << " " << c.hz;
    }
}

// Rates accept plain integers 0 to 255, with surrounding spaces trimmed. Fix rates accept only 1
// to 5. Signs, commas, decimals, empty text and values past int32 are refused by both.
TEST(PageValues, TypedNumbersAreCheckedPlainIntegers) {
    struct Case { const char* text; bool rate; int32_t rateValue; bool fix; } cases[] = {
        {"0", true, 0, false},    {"255", true, 255, false}, {"256", false, 0, false}, {"-1", false, 0, false},
        {"1,2", false, 0, false}, {"", false, 0, false},     {" 5 ", true, 5, true},   {"abc", false, 0, false},
        {"1", true, 1, true},     {"6", true, 6, false},     {"3.5", false, 0, false}, {"2147483648", false, 0, false},
    };
    for (const Case& c : cases) {
        // The value is preset to -7 so that a success that never wrote the output still fails the
        // check. It is compared only when the text is accepted.
        int32_t v = -7;
        EXPECT_EQ(orvexce::ParseRateText(c.text, &v), c.rate) << c.text;
        if (c.rate) {
            EXPECT_EQ(v, c.rateValue) << c.text;
        }
        int32_t hz = -7;
        EXPECT_EQ(orvexce::ParseFixRateText(c.text, &hz), c.fix) << c.text;
    }
}

// "$PQZR999," is 9 bytes plus 85 ones, 94 in all. Framing adds 5 bytes for 99, and the zero makes
// 100. One more body byte cannot fit, and the function returns an empty string rather than a cut
// frame.
TEST(PageValues, CommandsFitTheCommandBufferOrAreRefused) {
    // The framed sentence ("*", two digits, CR LF) and its terminating zero in 100 bytes.
    std::string body94 = "$PQZR999," + std::string(85, '1');
    ASSERT_EQ(body94.size(), 94u);
    EXPECT_EQ(orvexce::FrameInBuffer(body94), S(body94));
    EXPECT_EQ(orvexce::FrameInBuffer(body94).size(), 99u);
    EXPECT_EQ(orvexce::FrameInBuffer(body94 + "1"), "");
    EXPECT_EQ(orvexce::FrameInBuffer("$PQZR251,9600"), "$PQZR251,9600*1C\r\n");
}

// The rate in Hz is 1000 divided by the interval, truncated. So 300 ms shows 3 and 2000 ms shows
// 0. An interval of zero or below shows nothing, and the output is left alone.
TEST(PageValues, FixRateRefreshElapsedTcxoAndNames) {
    struct Interval { int32_t ms; bool shown; int32_t hz; } intervals[] = {
        {200, true, 5}, {1000, true, 1}, {2000, true, 0}, {300, true, 3}, {0, false, 0}, {-5, false, 0},
    };
    for (const Interval& c : intervals) {
        int32_t hz = -1;
        EXPECT_EQ(orvexce::FixRateFromInterval(c.ms, &hz), c.shown) << c.ms;
        if (c.shown) {
            EXPECT_EQ(hz, c.hz) << c.ms;
        }
    }
    // The refresh period is 1000 divided by a valid fix rate: "5" gives 200 ms. Any text that is
    // not a positive number gives 0, which means no refresh.
    struct Refresh { const char* text; int32_t ms; } refresh[] = {
        {"1", 1000}, {"5", 200}, {"", 0}, {"0", 0}, {"-2", 0}, {"x", 0},
    };
    for (const Refresh& c : refresh) EXPECT_EQ(orvexce::RefreshPeriodMs(c.text), c.ms) << c.text;
    struct Elapsed { uint64_t ms; const char* text; } elapsed[] = {
        {5007, "5.007sec(s)"}, {0, "0.000sec(s)"}, {15000, "15.000sec(s)"}, {999999, "999.999sec(s)"}, {70, "0.070sec(s)"},
    };
    // TCXO accuracy multiplies the offset by one million with one decimal, so 2.5e-6 gives
    // "2.5ppm". Fix type 0 gives "No Fix", and an offset as large as 2e-4 (200 ppm) gives an empty
    // text. Default log names join day, hour, minute and second unpadded: 29, 14, 5, 9 gives
    // "291459".
    for (const Elapsed& c : elapsed) EXPECT_EQ(orvexce::ElapsedText(c.ms), c.text);
    EXPECT_EQ(orvexce::TcxoAccuracyText(0, 2.5e-6), "No Fix");
    EXPECT_EQ(orvexce::TcxoAccuracyText(1, 2.5e-6), "2.5ppm");
    EXPECT_EQ(orvexce::TcxoAccuracyText(2, -1.5e-6), "-1.5ppm");
    EXPECT_EQ(orvexce::TcxoAccuracyText(1, 2e-4), "");
    EXPECT_EQ(orvexce::DefaultLogName("/p/", 29, 14, 5, 9), "/p/291459.nma");
    EXPECT_EQ(orvexce::DefaultLogName("", 1, 0, 0, 0), "1000.nma");
    // The datum list has 183 entries, 0 to 182. Only the first entries carry names, later ones are
    // the bare number, and index 183 is past the end.
    EXPECT_EQ(orvexce::HandheldDatumItem(0), "(0) WGS1984-International");
    EXPECT_EQ(orvexce::HandheldDatumItem(3), "(3) User-Setting\tUser Setting");
    EXPECT_EQ(orvexce::HandheldDatumItem(15), "(15) Anna 1 Astro1965-Cocos Island");
    EXPECT_EQ(orvexce::HandheldDatumItem(16), "(16)");
    EXPECT_EQ(orvexce::HandheldDatumItem(182), "(182)");
    EXPECT_EQ(orvexce::HandheldDatumItem(183), "");
}

// ---------------- the pages ----------------

class HandheldPages : public ::testing::Test {
protected:
    // The handheld profile must be set before any page is created. The private map sends COM6 to
    // the pty's slave side. The program folder points at the map's directory, where default log
    // names also land. The status page is always created because SendAndShow watches its time
    // field.
    void SetUp() override {
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-hhpg");
        m_master = zs::test::OpenRawPtyMaster();
        ASSERT_GE(m_master, 0);
        std::ofstream(m_ports->MapFile()) << "COM6 " << ptsname(m_master) << " uart\n";
        zs::sys::SetProgramFolderForTests(m_ports->Dir());
        ASSERT_TRUE(theStatusView.Create(IDD_STATUS, nullptr));
        theStatusView.ShowWindow(SW_SHOW);
        Boxes();
    }
    // The pages are global objects shared by every test. So TearDown destroys only the windows
    // that exist and puts each field and counter the tests touch back to its start value. This
    // keeps the next test from inheriting timing modes, NMEA lines, queued frames or reopen state.
    void TearDown() override {
        // The link's reader posts to the status page: it ends before the pages go, as the program's close does.
        theLink.Close();
        for (CHVScrollDlg* page : std::initializer_list<CHVScrollDlg*>{&theStpView, &theTestView, &theNemaView, &theStatusView})
            if (page->m_hWnd) page->DestroyWindow();
        theTestView.m_manualTicks = false;
        theTestView.m_tickPeriod = 0;
        theTestView.m_startType = 0;
        theNmeaText.Clear();
        theLinkView.ShowQueuedFrames();
        theLink.ResetReceiverState();
        ResetTimerState();
        g_RefreshTicks = g_ClearTicks = g_ReopenTicks = 0;
        zs::sys::SetProgramFolderForTests("");
        if (m_master >= 0) close(m_master);
        m_ports.reset();
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    }
    // Everything written is also kept in m_sent, so the log test can check the file against the
    // exact bytes that went out.
    void Send(const std::string& bytes) {
        m_sent += bytes;
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Sends the bytes, then a time mark, and waits until the status page shows the mark: every frame before
    // it, the bytes' included, has then been shown.
    void SendAndShow(const std::string& bytes) {
        // The mark counts up from 1 in each test. The receiver time is "10" plus two-digit minutes
        // and seconds, so mark 1 sends "100001.000". The status page shows it unpadded as
        // "10:0:1.000".
        ++m_mark;
        char time[32];
        std::snprintf(time, sizeof time, "10%02d%02d.000", m_mark / 60, m_mark % 60);
        // kTail follows the mark so the mark itself is handled, since a sentence is taken only
        // once the next one begins.
        Send(bytes + S(std::string("$GPZDA,") + time + ",29,12,2026,,") + kTail);
        std::string shown = "10:" + std::to_string(m_mark / 60) + ":" + std::to_string(m_mark % 60) + ".000";
        // Waiting also for an empty frame queue means every earlier frame has reached its page
        // before the test reads any control.
        ASSERT_TRUE(zs::test::WaitUntil([&] {
            return Item(theStatusView, IDC_TIME) == shown && theLinkView.QueuedFrames() == 0;
        })) << bytes;
    }
    void Reply(const std::string& body) { SendAndShow(S(body)); }
    std::string Received(size_t n) { return zs::test::ReceivedOn(m_master, n); }
    bool NothingReceived() { return zs::test::NothingWaitingOn(m_master); }
    std::string Item(CWnd& page, int id) { return zs::test::Text(::GetDlgItem(page.m_hWnd, id)); }
    HWND Ctl(CWnd& page, int id) { return ::GetDlgItem(page.m_hWnd, id); }
    // The box is cleared and the text typed key by key, so the page gets the same edit
    // notifications a user would cause.
    void Type(CWnd& page, int id, const std::string& text) {
        ::SetDlgItemText(page.m_hWnd, id, "");
        zs::test::TypeText(Ctl(page, id), text);
    }
    int CurSel(CWnd& page, int id) { return int(::SendMessage(Ctl(page, id), CB_GETCURSEL, 0, 0)); }
    // Opening goes through the status page's own port box and Open button. On failure, the boxes
    // it raised are printed.
    void OpenLink() {
        ::SetDlgItemText(theStatusView.m_hWnd, IDC_PORT, "COM6");
        zs::test::Click(Ctl(theStatusView, IDC_OPEN));
        ASSERT_TRUE(theLink.IsOpen()) << ::testing::PrintToString(Boxes());
    }
    void CreateSetupPage() {
        ASSERT_TRUE(theStpView.Create(IDD_SETUP, nullptr));
        theStpView.ShowWindow(SW_SHOW);
    }
    // Manual ticks are set before Create, so the page's ticks come only from Tick() and follow the
    // test clock.
    void CreateTestPage() {
        theTestView.m_manualTicks = true;
        ASSERT_TRUE(theTestView.Create(IDD_TEST, nullptr));
        theTestView.ShowWindow(SW_SHOW);
    }
    // WM_TIMER is sent synchronously with the page's own timer id, so the tick's work has finished
    // when Tick returns.
    void Tick() { ::SendMessage(theTestView.m_hWnd, WM_TIMER, CTestView::kTimerId, 0); }
    std::string BarText(int part) {
        return static_cast<LPCTSTR>(theTestView.m_statusBar.GetText(part));
    }

    // Scripted dialogs live as long as the fixture. Message boxes are recorded instead of
    // blocking, and Boxes() reads them back.
    zs::win::ScriptedDialogs m_dialogs;
    // The fast clock is declared before the scope that installs it. It therefore exists when
    // installed and is destroyed only after the scope has removed it.
    zs::sys::FastClock m_clock;
    zs::sys::ScopedClock m_useClock{&m_clock};
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    int m_master = -1;
    // Starting at 0 in every test, the first mark is always "100001.000", which the NMEA page
    // tests look for.
    int m_mark = 0;
    std::string m_sent;   // every byte sent to the program
};

}  // namespace

TEST_F(HandheldPages, SetupPageStartsWithItsListsAndTheTemplateEstimate) {
    CreateSetupPage();
    // The estimate box keeps the dialog template's text until a box change makes the page compute
    // it.
    EXPECT_EQ(Item(theStpView, IDC_STP_LOAD), "15.0%");   // the template's text until the first change
    EXPECT_EQ(Item(theStpView, IDC_STP_FIX_RATE), "1");
    EXPECT_EQ(Item(theStpView, IDC_STP_BAUD), "9600");
    EXPECT_EQ(Item(theStpView, IDC_STP_RTCM_BAUD), "9600");
    EXPECT_EQ(Item(theStpView, IDC_STP_GLL), "1");
    EXPECT_EQ(Item(theStpView, IDC_STP_MCHN), "0");
    EXPECT_TRUE(theStpView.IsDlgButtonChecked(IDC_STP_DISABLE));
    HWND datum = Ctl(theStpView, IDC_STP_DATUM);
    // One item per datum, matching the range HandheldDatumItem gives text for.
    ASSERT_EQ(::SendMessage(datum, CB_GETCOUNT, 0, 0), 183);
    EXPECT_EQ(Item(theStpView, IDC_STP_DATUM), "(0) WGS1984-International");
    char item[64] = "";
    ::SendMessage(datum, CB_GETLBTEXT, 182, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "(182)");
    EXPECT_TRUE(zs::test::WidgetEnabled(Ctl(theStpView, IDC_STP_CONFIRM)));
}

TEST_F(HandheldPages, SetupPageEstimateFollowsTheBoxes) {
    CreateSetupPage();
    // Setting ZDA and MCHN to 1 turns the defaults into all eight sentences, the 86.25% case of
    // the value table.
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_ZDA), 1);
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_MCHN), 1);
    EXPECT_EQ(Item(theStpView, IDC_STP_LOAD), "86.2%");
    EXPECT_FALSE(theStpView.m_overLimit);
    EXPECT_TRUE(zs::test::WidgetEnabled(Ctl(theStpView, IDC_STP_CONFIRM)));
    // List item 1 is 2 Hz, which doubles the load past 100%, and Confirm is disabled while over
    // the limit.
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_FIX_RATE), 1);
    EXPECT_EQ(Item(theStpView, IDC_STP_FIX_HZ), "2");
    EXPECT_EQ(Item(theStpView, IDC_STP_LOAD), "172.5%");
    EXPECT_TRUE(theStpView.m_overLimit);   // drawn in red
    EXPECT_FALSE(zs::test::WidgetEnabled(Ctl(theStpView, IDC_STP_CONFIRM)));
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_FIX_RATE), 0);
    // Default restores the default rates, and the estimate returns to 59.9%.
    zs::test::Click(Ctl(theStpView, IDC_STP_DEFAULT));
    EXPECT_EQ(Item(theStpView, IDC_STP_ZDA), "0");
    EXPECT_EQ(Item(theStpView, IDC_STP_LOAD), "59.9%");
    EXPECT_TRUE(zs::test::WidgetEnabled(Ctl(theStpView, IDC_STP_CONFIRM)));
    // A baud rate under 10 leaves no room: over the limit, never a NaN.
    ::SetDlgItemText(theStpView.m_hWnd, IDC_STP_BAUD, "5");
    // Each choice makes the page recompute the estimate, now with the baud text "5". That gives
    // "inf%" and a disabled Confirm.
    for (int id : {IDC_STP_GLL, IDC_STP_RMC, IDC_STP_VTG, IDC_STP_GSA, IDC_STP_GSV, IDC_STP_GGA})
        zs::test::ChooseItem(Ctl(theStpView, id), 0);
    EXPECT_EQ(Item(theStpView, IDC_STP_LOAD), "inf%");
    EXPECT_FALSE(zs::test::WidgetEnabled(Ctl(theStpView, IDC_STP_CONFIRM)));
}

TEST_F(HandheldPages, SetupPageRefusesBadTextsAndSendsNothing) {
    CreateSetupPage();
    OpenLink();
    // Each case types one bad text into one box and presses the button that reads it. The message
    // says "less than 255", although 255 itself is accepted.
    struct Case { int box; const char* text; int button; const char* message; } cases[] = {
        {IDC_STP_GLL, "300", IDC_STP_CONFIRM, "Warning!! The NMEA frequency must less than 255."},
        {IDC_STP_GSV, "256", IDC_STP_CONFIRM, "Warning!! The NMEA frequency must less than 255."},
        {IDC_STP_RMC, "-1", IDC_STP_CONFIRM, "Warning!! The NMEA frequency must less than 255."},
        {IDC_STP_ZDA, "1,2", IDC_STP_CONFIRM, "Warning!! The NMEA frequency must less than 255."},
        {IDC_STP_MCHN, "", IDC_STP_CONFIRM, "Warning!! The NMEA frequency must less than 255."},
        {IDC_STP_FIX_RATE, "0", IDC_STP_FIX_SET, kTextFixRateWrong},
        {IDC_STP_FIX_RATE, "6", IDC_STP_FIX_SET, kTextFixRateWrong},
        {IDC_STP_FIX_RATE, "x", IDC_STP_FIX_SET, kTextFixRateWrong},
        {IDC_STP_BAUD, "abc", IDC_STP_BAUD_SET, kTextBaudWrong},
        {IDC_STP_BAUD, "-9600", IDC_STP_BAUD_SET, kTextBaudWrong},
        {IDC_STP_BAUD, "0", IDC_STP_BAUD_SET, kTextBaudWrong},
        {IDC_STP_RTCM_BAUD, "96OO", IDC_STP_DGPS_SET, kTextBaudWrong},
    };
    // With RTCM chosen, DGPS Set reads the RTCM baud box, which the last case spoils.
    theStpView.CheckRadioButton(IDC_STP_SBAS, IDC_STP_DISABLE, IDC_STP_RTCM);
    for (const Case& c : cases) {
        std::string before = Item(theStpView, c.box);
        Type(theStpView, c.box, c.text);
        zs::test::Click(Ctl(theStpView, c.button));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message}) << c.text;
        EXPECT_TRUE(NothingReceived()) << c.text;
        // A refused baud change must not arm the port reopen.
        EXPECT_EQ(g_ReopenPending, 0) << c.text;
        ::SetDlgItemText(theStpView.m_hWnd, c.box, before.c_str());
    }
}

TEST_F(HandheldPages, SetupPageCommands) {
    CreateSetupPage();
    OpenLink();
    // The cases build on each other: the 255 typed for GLL stays in the box when GSA is typed. A
    // fix rate of 3 goes out as 1000/3 = 333 ms. Query buttons send fixed frames, and DGPS Query
    // sends two.
    struct Case { int box; const char* text; int button; std::string wire; } cases[] = {
        {0, nullptr, IDC_STP_CONFIRM, S("$PQZR314,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0")},
        {IDC_STP_GLL, " 255 ", IDC_STP_CONFIRM, S("$PQZR314,255,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0")},
        {IDC_STP_GSA, "7", IDC_STP_CONFIRM, S("$PQZR314,255,1,1,1,7,1,0,0,0,0,0,0,0,0,0,0,0,0,0")},
        {0, nullptr, IDC_STP_NMEA_QUERY, "$PQZR414*38\r\n"},
        {IDC_STP_FIX_RATE, "5", IDC_STP_FIX_SET, S("$PQZR220,200")},
        {IDC_STP_FIX_RATE, "3", IDC_STP_FIX_SET, S("$PQZR220,333")},
        {0, nullptr, IDC_STP_FIX_QUERY, "$PQZR400*3D\r\n"},
        {0, nullptr, IDC_STP_DGPS_QUERY, std::string("$PQZR602*3D\r\n") + "$PQZR401*3C\r\n"},
        {0, nullptr, IDC_STP_DATUM_QUERY, "$PQZR430*3E\r\n"},
        {0, nullptr, IDC_STP_DATUM_SET, S("$PQZR330,0")},
    };
    for (const Case& c : cases) {
        if (c.box) Type(theStpView, c.box, c.text);
        zs::test::Click(Ctl(theStpView, c.button));
        EXPECT_EQ(Received(c.wire.size()), c.wire);
        EXPECT_TRUE(Boxes().empty()) << c.wire;
    }
    // Datum "(16)" is datum 16; with nothing selected the position -1 goes out.
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_DATUM), 16);
    zs::test::Click(Ctl(theStpView, IDC_STP_DATUM_SET));
    EXPECT_EQ(Received(S("$PQZR330,16").size()), S("$PQZR330,16"));
    ::SendMessage(Ctl(theStpView, IDC_STP_DATUM), CB_SETCURSEL, WPARAM(-1), 0);
    zs::test::Click(Ctl(theStpView, IDC_STP_DATUM_SET));
    EXPECT_EQ(Received(S("$PQZR330,-1").size()), S("$PQZR330,-1"));
    // Differential correction by the chosen button.
    struct Dgps { int radio; std::string wire; } dgps[] = {
        {IDC_STP_SBAS, std::string("$PQZR313,1*25\r\n") + "$PQZR301,2*25\r\n"},
        {IDC_STP_RTCM, S("$PQZR250,1,0,9600") + "$PQZR301,1*26\r\n"},
        {IDC_STP_DISABLE, std::string("$PQZR313,0*24\r\n") + "$PQZR301,0*27\r\n"},
    };
    for (const Dgps& d : dgps) {
        zs::test::Click(Ctl(theStpView, d.radio));
        ASSERT_TRUE(theStpView.IsDlgButtonChecked(d.radio));
        zs::test::Click(Ctl(theStpView, IDC_STP_DGPS_SET));
        EXPECT_EQ(Received(d.wire.size()), d.wire);
    }
    // With no radio checked, DGPS Set refuses and sends nothing.
    for (int id : {IDC_STP_SBAS, IDC_STP_RTCM, IDC_STP_DISABLE}) theStpView.CheckDlgButton(id, BST_UNCHECKED);
    zs::test::Click(Ctl(theStpView, IDC_STP_DGPS_SET));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No radio option select!"});
    EXPECT_TRUE(NothingReceived());
}

TEST_F(HandheldPages, BaudChangeArmsTheReopenOnlyWhenSent) {
    CreateSetupPage();
    // The typed baud stays in the box while the port is closed. So after OpenLink, the same click
    // sends 38400 and arms exactly one reopen.
    Type(theStpView, IDC_STP_BAUD, "38400");
    zs::test::Click(Ctl(theStpView, IDC_STP_BAUD_SET));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Com Port No Open!"});
    EXPECT_EQ(g_ReopenPending, 0);
    OpenLink();
    zs::test::Click(Ctl(theStpView, IDC_STP_BAUD_SET));
    EXPECT_EQ(Received(S("$PQZR251,38400").size()), S("$PQZR251,38400"));
    EXPECT_EQ(g_ReopenPending, 1);
}

TEST_F(HandheldPages, SetupPageShowsTheReceiversReplies) {
    CreateSetupPage();
    OpenLink();
    // A 200 ms interval shows fix rate 5 and 5 Hz. 2000 ms shows 0 Hz, so the estimate drops to
    // 0.0%.
    Reply("$PQZR500,200");
    EXPECT_EQ(Item(theStpView, IDC_STP_FIX_RATE), "5");
    EXPECT_EQ(Item(theStpView, IDC_STP_FIX_HZ), "5");
    Reply("$PQZR500,2000");
    EXPECT_EQ(Item(theStpView, IDC_STP_FIX_RATE), "0");
    EXPECT_EQ(Item(theStpView, IDC_STP_LOAD), "0.0%");
    Reply("$PQZR500,0");   // no interval: nothing shown
    EXPECT_EQ(Item(theStpView, IDC_STP_FIX_RATE), "0");
    // Rates: GLL, RMC, VTG, GGA, GSA, GSV, eleven others, ZDA, MCHN; a rate the list lacks keeps the box.
    Reply("$PQZR514,2,3,4,5,6,11,0,0,0,0,0,0,0,0,0,0,0,1,-1");
    // GSV's 11 and MCHN's -1 are not list items, so those boxes keep their earlier values of 1 and
    // 0.
    const std::pair<int, int> rates[] = {{IDC_STP_GLL, 2}, {IDC_STP_RMC, 3}, {IDC_STP_VTG, 4}, {IDC_STP_GGA, 5},
                                         {IDC_STP_GSA, 6}, {IDC_STP_GSV, 1}, {IDC_STP_ZDA, 1}, {IDC_STP_MCHN, 0}};
    for (auto [box, rate] : rates) {
        EXPECT_EQ(CurSel(theStpView, box), rate) << box;
        EXPECT_EQ(Item(theStpView, box), std::to_string(rate)) << box;
    }
    // Datum: a number outside the list keeps the earlier choice.
    Reply("$PQZR530,5");
    EXPECT_EQ(CurSel(theStpView, IDC_STP_DATUM), 5);
    Reply("$PQZR530,200");
    EXPECT_EQ(CurSel(theStpView, IDC_STP_DATUM), 5);
    Reply("$PQZR530,-3");
    EXPECT_EQ(CurSel(theStpView, IDC_STP_DATUM), 5);
    // RTCM port: only "1,0," replies carry the baud rate.
    ::SetDlgItemText(theStpView.m_hWnd, IDC_STP_RTCM_BAUD, "4800");
    Reply("$PQZR702,0,1,9600");
    EXPECT_EQ(Item(theStpView, IDC_STP_RTCM_BAUD), "4800");
    EXPECT_EQ(theLink.Replies().rtcmBaud, 0);
    // The RTCM button is checked only once a "1,0," reply has supplied an RTCM rate. Until then,
    // RTCM mode shows as Disable.
    Reply("$PQZR501,1");   // RTCM without a known RTCM rate shows "Disable"
    EXPECT_TRUE(theStpView.IsDlgButtonChecked(IDC_STP_DISABLE));
    Reply("$PQZR702,1,0,9600");
    EXPECT_EQ(Item(theStpView, IDC_STP_RTCM_BAUD), "9600");
    Reply("$PQZR501,1");
    EXPECT_TRUE(theStpView.IsDlgButtonChecked(IDC_STP_RTCM));
    Reply("$PQZR501,2");
    EXPECT_TRUE(theStpView.IsDlgButtonChecked(IDC_STP_SBAS));
    Reply("$PQZR501,0");
    EXPECT_TRUE(theStpView.IsDlgButtonChecked(IDC_STP_DISABLE));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HandheldPages, AcknowledgementsBecomeMessagesOnce) {
    CreateSetupPage();
    CreateTestPage();
    OpenLink();
    // Result 3 is done and 2 is failed. For 301 and 319, the checked radio picks the message.
    // Commands without a message of their own give "Unknown Cmd!!".
    struct Case { int command, result, radio; const char* text; } cases[] = {
        {188, 3, 0, "Wake UP!!"},
        {220, 3, 0, "Fix Update Rate Change!!"},
        {301, 3, IDC_STP_SBAS, "WAAS Enable!!"},
        {301, 3, IDC_STP_RTCM, "RTCM Enable!!"},
        {301, 3, IDC_STP_DISABLE, "Disable All DGPS Correction!!"},
        {314, 3, 0, "NMEA Setting OK!!"},
        {319, 3, IDC_TST_INTEGRITY, "WAAS Integrity Mode Enable!!"},
        {319, 3, IDC_TST_TEST, "WAAS Test Mode Enable!!"},
        {330, 3, 0, "Datum Change!!"},
        {390, 3, 0, "Write Settings into Flash OK!!"},
        {251, 3, 0, "Unknown Cmd!!"},
        {101, 3, 0, "Unknown Cmd!!"},
        {220, 2, 0, "Change Fix Update Rate Fail!!"},
        {251, 2, 0, "Change Baudrate Fail!!"},
        {314, 2, 0, "NMEA Setting Fail!!"},
        {390, 2, 0, "Write Settings into Flash Fail!!"},
        {400, 2, 0, "Unknown Cmd!!"},
    };
    for (const Case& c : cases) {
        if (c.radio) {
            // The two WAAS mode radios live on the test page, and the DGPS radios live on the
            // setup page.
            CHVScrollDlg& page = c.radio == IDC_TST_INTEGRITY || c.radio == IDC_TST_TEST
                                     ? static_cast<CHVScrollDlg&>(theTestView) : theStpView;
            zs::test::Click(Ctl(page, c.radio));
            ASSERT_TRUE(page.IsDlgButtonChecked(c.radio));
        }
        Reply("$PQZR001," + std::to_string(c.command) + "," + std::to_string(c.result));
        Tick();
        // The first tick after the reply shows the message once, and the second tick must raise
        // nothing.
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.text}) << c.command << "," << c.result;
        Tick();
        EXPECT_TRUE(Boxes().empty()) << c.text;
    }
    // A result other than done or failed changes nothing.
    Reply("$PQZR001,314,1");
    Tick();
    EXPECT_TRUE(Boxes().empty());
    // The test mode's acknowledgement.
    Reply("$PQZR001,160,3");
    Tick();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Item(theTestView, IDC_TST_CURRENT), "Enable");
    EXPECT_EQ(g_TestModeAcked, 1);
}

TEST_F(HandheldPages, BaudChangeReopensThePortOnTheFourthTickUnlessItFailed) {
    CreateSetupPage();
    CreateTestPage();
    OpenLink();
    Type(theStpView, IDC_STP_BAUD, "38400");
    zs::test::Click(Ctl(theStpView, IDC_STP_BAUD_SET));
    EXPECT_EQ(Received(S("$PQZR251,38400").size()), S("$PQZR251,38400"));
    ASSERT_EQ(g_ReopenPending, 1);
    // Arming the reopen puts the timer at one second, so the four ticks stand for four seconds.
    ASSERT_EQ(g_TimerInterval, 1000);
    // For three ticks the status page still shows the old baud. The fourth tick reopens at 38400
    // with the reader running again.
    for (int i = 0; i < 3; ++i) {
        Tick();
        EXPECT_EQ(Item(theStatusView, IDC_BAUD), "9600") << i;
    }
    Tick();
    EXPECT_EQ(g_ReopenPending, 0);
    EXPECT_EQ(Item(theStatusView, IDC_BAUD), "38400");
    EXPECT_TRUE(theLink.IsOpen());
    EXPECT_TRUE(theLink.ReaderRunning());
    EXPECT_TRUE(Boxes().empty());
    // A failure acknowledgement in between cancels the reopen.
    zs::test::Click(Ctl(theStpView, IDC_STP_BAUD_SET));
    EXPECT_EQ(Received(S("$PQZR251,38400").size()), S("$PQZR251,38400"));
    ASSERT_EQ(g_ReopenPending, 1);
    // One tick passes before the failure arrives. The next tick shows the failure, clears the
    // reopen, and the later ticks never count toward one.
    Tick();
    Reply("$PQZR001,251,2");
    Tick();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Change Baudrate Fail!!"});
    EXPECT_EQ(g_ReopenPending, 0);
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(g_ReopenTicks, 0);
}

TEST_F(HandheldPages, TimedStartShowsPaddedSecondsOnTheClock) {
    CreateTestPage();
    OpenLink();
    // The fix from before the restart is still reported.
    SendAndShow(S("$GPGGA,080503.000,2503.0000,N,12130.0000,E,1,08,0.9,100.0,M,15.5,M,,0000"));
    ASSERT_NE(theLink.State().FPosition.FixType, 0);
    // A timed start sends its restart frame, records the start type, and drops the timer to 100
    // ms.
    zs::test::Click(Ctl(theTestView, IDC_TST_HOT));
    EXPECT_EQ(Received(13), "$PQZR101*39\r\n");
    EXPECT_EQ(theTestView.m_startType, 1);
    EXPECT_EQ(g_TimerInterval, 100);
    EXPECT_EQ(theTestView.m_tickPeriod, 100u);
    // While the old fix is still reported, the bar shows the start name and "....." with no time.
    m_clock.Advance(3000);
    Tick();
    EXPECT_EQ(BarText(0), "Hot Start");
    EXPECT_EQ(BarText(1), ".....");
    // The old fix is gone: counting starts from the last "....." tick.
    SendAndShow(S("$GPRMC,080504.000,V,,,,,,,291226,,,N"));
    ASSERT_EQ(theLink.State().FPosition.FixType, 0);
    // The elapsed times run from the last "....." tick: 5007 ms shows 5.007, and 5007 + 10063 =
    // 15070 ms shows 15.070.
    m_clock.Advance(5007);
    Tick();
    EXPECT_EQ(BarText(1), "5.007sec(s)");
    m_clock.Advance(10063);
    Tick();
    EXPECT_EQ(BarText(1), "15.070sec(s)");
    // The new fix: the last time stays, the timer returns to one second.
    SendAndShow(S("$GPRMC,080520.000,A,2503.0000,N,12130.0000,E,0.0,0.0,291226,,,A"));
    // Once a fix arrives, the time is frozen, the start type returns to 0, and the timer returns
    // to one second.
    m_clock.Advance(2000);
    Tick();
    EXPECT_EQ(BarText(1), "15.070sec(s)");
    EXPECT_EQ(theTestView.m_startType, 0);
    EXPECT_EQ(g_TimerInterval, 1000);
    EXPECT_EQ(theTestView.m_tickPeriod, 1000u);
    // No fix within 1000 s.
    SendAndShow(S("$GPRMC,080521.000,V,,,,,,,291226,,,N"));
    zs::test::Click(Ctl(theTestView, IDC_TST_WARM));
    EXPECT_EQ(Received(13), "$PQZR102*3A\r\n");
    // One tick at the start time, then 1,000,000 ms (1000 s) before the next. The bar then reports
    // the timeout, and the timer stays at one second.
    Tick();
    m_clock.Advance(1000000);
    Tick();
    EXPECT_EQ(BarText(0), "Warm Start");
    EXPECT_EQ(BarText(1), "TimeOut 1000 sec(s)");
    EXPECT_EQ(g_TimerInterval, 1000);
    EXPECT_EQ(theTestView.m_tickPeriod, 1000u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HandheldPages, ReopenDuringATimedStartKeepsIntervalAndPeriodTogether) {
    CreateTestPage();
    OpenLink();
    zs::test::Click(Ctl(theTestView, IDC_TST_COLD));
    EXPECT_EQ(Received(13), "$PQZR103*3B\r\n");
    ASSERT_EQ(theTestView.m_tickPeriod, 100u);
    // Reopening the port puts the timer interval and the tick period back to one second together.
    zs::test::Click(Ctl(theStatusView, IDC_CLOSE));
    zs::test::Click(Ctl(theStatusView, IDC_OPEN));
    ASSERT_TRUE(theLink.IsOpen());
    EXPECT_EQ(g_TimerInterval, 1000);
    EXPECT_EQ(theTestView.m_tickPeriod, 1000u);
    // A restart with the port closed still arms the timing.
    zs::test::Click(Ctl(theStatusView, IDC_CLOSE));
    // The restart frame cannot go out, yet the timed start is armed as though it had.
    zs::test::Click(Ctl(theTestView, IDC_TST_HOT));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Com Port No Open!"});
    EXPECT_EQ(theTestView.m_startType, 1);
    EXPECT_EQ(g_TimerInterval, 100);
    EXPECT_EQ(theTestView.m_tickPeriod, 100u);
}

TEST_F(HandheldPages, RunningTimerFollowsTheTimedStart) {
    // The real timer: started by the first timed restart, at the period the interval says.
    ASSERT_TRUE(theTestView.Create(IDD_TEST, nullptr));
    theTestView.ShowWindow(SW_SHOW);
    zs::test::Click(Ctl(theTestView, IDC_TST_HOT));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Com Port No Open!"});
    EXPECT_EQ(theTestView.m_tickPeriod, 100u);
    // Without the setup page there is no fix rate: the ticks refresh nothing and divide by nothing.
    ASSERT_TRUE(theNemaView.Create(IDD_NMEA, nullptr));
    int before = g_ClearTicks;
    // The clear counter may wrap back below its start when the text is cleared. Either a rise of
    // two or a wrap proves the real timer ran, while the refresh counter staying 0 shows nothing
    // was refreshed.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return g_ClearTicks >= before + 2 || g_ClearTicks < before; }));
    EXPECT_EQ(g_RefreshTicks, 0);
    // The timer is stopped so it cannot fire after TearDown.
    theTestView.KillTimer(CTestView::kTimerId);
}

TEST_F(HandheldPages, NmeaRefreshFollowsTheFixRate) {
    CreateTestPage();
    ASSERT_TRUE(theNemaView.Create(IDD_NMEA, nullptr));
    theNemaView.ShowWindow(SW_SHOW);
    theNmeaText.Append({"$GPGGA,1*00\r\n"});
    // No setup page: no refresh at all.
    for (int i = 0; i < 3; ++i) Tick();
    // Pending events are processed before the edit is read, so a refresh delivered by message
    // would already show.
    zs::test::ProcessEvents();
    EXPECT_EQ(Item(theNemaView, IDC_NMEA_TEXT), "");
    // 1 Hz at the one-second interval: every second tick (2 x 1000 > 1000).
    CreateSetupPage();
    g_RefreshTicks = 0;
    Tick();
    zs::test::ProcessEvents();
    EXPECT_EQ(Item(theNemaView, IDC_NMEA_TEXT), "");
    Tick();
    zs::test::ProcessEvents();
    EXPECT_EQ(Item(theNemaView, IDC_NMEA_TEXT), "$GPGGA,1*00\r\n");
    // 5 Hz: every tick.
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_FIX_RATE), 4);
    theNmeaText.Append({"$GPRMC,2*00\r\n"});
    Tick();
    zs::test::ProcessEvents();
    EXPECT_EQ(Item(theNemaView, IDC_NMEA_TEXT), "$GPRMC,2*00\r\n$GPGGA,1*00\r\n");
    // A fix rate of 0 (a 500 reply above 1000 ms): no refresh.
    ::SetDlgItemText(theStpView.m_hWnd, IDC_STP_FIX_RATE, "0");
    theNmeaText.Append({"$GPVTG,3*00\r\n"});
    Tick();
    zs::test::ProcessEvents();
    EXPECT_EQ(Item(theNemaView, IDC_NMEA_TEXT), "$GPRMC,2*00\r\n$GPGGA,1*00\r\n");
    // The text is emptied when ten seconds' ticks have passed.
    g_ClearTicks = 10;
    Tick();
    EXPECT_EQ(theNmeaText.LineCount(), 0u);
}

TEST_F(HandheldPages, ProblemReportBlinksAndDisablesTheStarts) {
    CreateTestPage();
    OpenLink();
    std::vector<std::string> bars;
    // Each round repeats the problem report, and ticks blank the bar on every third tick. Three
    // ticks give exactly one blank.
    for (int i = 0; i < 3; ++i) {
        Reply("$PQZR001,-1,3");
        Tick();
        bars.push_back(BarText(0) + "|" + BarText(1));
    }
    int blank = 0;
    for (const std::string& b : bars) {
        if (b == "|") ++blank;
        else EXPECT_EQ(b, "Problem   IC|Please   Contact   QZR");
    }
    EXPECT_EQ(blank, 1);
    // While a problem is reported, all three start buttons stay disabled.
    for (int id : {IDC_TST_HOT, IDC_TST_WARM, IDC_TST_COLD}) EXPECT_FALSE(zs::test::WidgetEnabled(Ctl(theTestView, id)));
    EXPECT_TRUE(Boxes().empty());
}

// One problem report holds: every tick shows it (blank on every third), a timed start's texts included, until
// another acknowledgement replaces it.
TEST_F(HandheldPages, AProblemReportHoldsOnEveryTick) {
    CreateTestPage();
    OpenLink();
    // A hot start runs first, so the test shows the problem report overriding a timed start's bar
    // texts.
    zs::test::Click(Ctl(theTestView, IDC_TST_HOT));
    Received(S("$PQZR101").size());
    Reply("$PQZR001,-1,3");
    int blank = 0;
    // Six ticks mean two blanks, one on every third tick.
    for (int i = 0; i < 6; ++i) {
        Tick();
        std::string bar = BarText(0) + "|" + BarText(1);
        if (bar == "|") ++blank;
        else EXPECT_EQ(bar, "Problem   IC|Please   Contact   QZR") << i;
    }
    EXPECT_EQ(blank, 2);
    EXPECT_EQ(theLink.Replies().ackDone, -1);
    // Any other acknowledgement replaces the report: its message shows and ackDone leaves -1.
    Reply("$PQZR001,330,3");
    Tick();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Datum Change!!"});
    EXPECT_EQ(theLink.Replies().ackDone, 0);
}

TEST_F(HandheldPages, TestModeRepeatsOncePerSecondUntilAcknowledged) {
    CreateTestPage();
    OpenLink();
    // With the test mode box unticked, a tick sends nothing.
    Tick();
    EXPECT_TRUE(NothingReceived());   // the box is not ticked
    zs::test::Click(Ctl(theTestView, IDC_TST_TEST_MODE));
    Tick();
    EXPECT_EQ(Received(13), "$PQZR160*3E\r\n");
    Tick();
    EXPECT_EQ(Received(13), "$PQZR160*3E\r\n");
    // The acknowledgement arrives between ticks. The next tick still sends, and the ones after it
    // do not.
    Reply("$PQZR001,160,3");
    // The tick sends before it reads the acknowledgement; from the next one on nothing is sent.
    Tick();
    EXPECT_EQ(Received(13), "$PQZR160*3E\r\n");
    EXPECT_EQ(g_TestModeAcked, 1);
    Tick();
    Tick();
    EXPECT_TRUE(NothingReceived());
}

TEST_F(HandheldPages, TestPageCommandsAndReplies) {
    CreateTestPage();
    // Without the setup page the flash command has no values: refused, nothing sent.
    OpenLink();
    zs::test::Click(Ctl(theTestView, IDC_TST_FLASH_SET));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kTextFixRateWrong});
    EXPECT_TRUE(NothingReceived());
    CreateSetupPage();
    // The flash defaults, in order, are: write protect 0, fix rate 1, baud 9600, the rates, datum
    // 0, DGPS 0, RTCM baud 9600. SBAS Set uses the checked WAAS mode, which is 1 at the start.
    struct Case { int button; std::string wire; } cases[] = {
        {IDC_TST_WAKE_UP, "$PQZR188*38\r\n"},
        {IDC_TST_SBAS_SET, "$PQZR319,1*2F\r\n"},
        {IDC_TST_SBAS_QUERY, "$PQZR419*35\r\n"},
        {IDC_TST_FLASH_SET, S("$PQZR390,0,1,9600,1,1,1,1,1,1,0,0,0,0,9600")},
        {IDC_TST_FLASH_QUERY, "$PQZR490*34\r\n"},
        {IDC_TST_TCXO_QUERY, "$PQZR456*3E\r\n"},
    };
    for (const Case& c : cases) {
        zs::test::Click(Ctl(theTestView, c.button));
        EXPECT_EQ(Received(c.wire.size()), c.wire);
    }
    zs::test::Click(Ctl(theTestView, IDC_TST_TEST));
    zs::test::Click(Ctl(theTestView, IDC_TST_SBAS_SET));
    EXPECT_EQ(Received(15), "$PQZR319,0*2E\r\n");
    theTestView.CheckDlgButton(IDC_TST_TEST, BST_UNCHECKED);
    zs::test::Click(Ctl(theTestView, IDC_TST_SBAS_SET));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No Option Select!"});
    // The flash command takes the setup page's values as they stand.
    zs::test::Click(Ctl(theTestView, IDC_TST_WRITE_PROTECT));
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_FIX_RATE), 4);
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_GSV), 5);
    zs::test::ChooseItem(Ctl(theStpView, IDC_STP_DATUM), 16);
    zs::test::Click(Ctl(theStpView, IDC_STP_SBAS));
    Type(theStpView, IDC_STP_BAUD, "115200");
    std::string flash = S("$PQZR390,1,5,115200,1,1,1,1,5,1,0,0,16,2,9600");
    zs::test::Click(Ctl(theTestView, IDC_TST_FLASH_SET));
    EXPECT_EQ(Received(flash.size()), flash);
    // One bad rate box refuses the whole flash command, and nothing is sent.
    Type(theStpView, IDC_STP_MCHN, "1,2");
    zs::test::Click(Ctl(theTestView, IDC_TST_FLASH_SET));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kTextRateWarning});
    EXPECT_TRUE(NothingReceived());
    // Replies for the page.
    Reply("$PQZR519,0");
    EXPECT_TRUE(theTestView.IsDlgButtonChecked(IDC_TST_TEST));
    Reply("$PQZR519,1");
    EXPECT_TRUE(theTestView.IsDlgButtonChecked(IDC_TST_INTEGRITY));
    Reply("$PQZR590,3");
    EXPECT_EQ(Item(theTestView, IDC_TST_REMAIN), "Remain 3 times");
    // The field as the receiver wrote it.
    Reply("$PQZR590,007");
    EXPECT_EQ(Item(theTestView, IDC_TST_REMAIN), "Remain 007 times");
    // The same TCXO reply shows "No Fix" until an RMC fix has been reported, then 2.5 ppm.
    Reply("$PQZR556,1,0.0000025");
    EXPECT_EQ(Item(theTestView, IDC_TST_TCXO), "No Fix");
    SendAndShow(S("$GPRMC,080520.000,A,2503.0000,N,12130.0000,E,0.0,0.0,291226,,,A"));
    Reply("$PQZR556,1,0.0000025");
    EXPECT_EQ(Item(theTestView, IDC_TST_TCXO), "2.5ppm");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HandheldPages, TestPageStatusBarSitsAtItsPlace) {
    CreateTestPage();
    ASSERT_TRUE(theTestView.m_statusBar.m_hWnd);
    EXPECT_EQ(BarText(0), "Start type");
    EXPECT_EQ(BarText(1), "Time");
    // Part right edges are 120 and 239. The bar's top sits one pixel below the placeholder
    // control's top.
    int rights[2] = {};
    ASSERT_EQ(theTestView.m_statusBar.GetParts(2, rights), 2);
    EXPECT_EQ(rights[0], 120);
    EXPECT_EQ(rights[1], 239);
    RECT bar, place;
    theTestView.m_statusBar.GetWindowRect(&bar);
    ::GetWindowRect(Ctl(theTestView, IDC_TST_BAR_PLACE), &place);
    EXPECT_EQ(bar.top, place.top + 1);
}

// ---------------- the NMEA page ----------------

class NmeaPage : public HandheldPages {
protected:
    // The NMEA page exists for each of these tests before it starts.
    void SetUp() override {
        HandheldPages::SetUp();
        ASSERT_TRUE(theNemaView.Create(IDD_NMEA, nullptr));
        theNemaView.ShowWindow(SW_SHOW);
    }
    // Start Log, answering the file-name dialog with `name` (nullptr: its default) or cancelling it.
    std::string StartLog(const char* name, bool ok = true) {
        std::string shown;
        // The handler is registered before the click, because the file-name dialog runs its own
        // modal loop. The handler records the default name the dialog offered, then answers it.
        zs::test::OnNextModalLoop([&, name, ok](HWND dlg) {
            shown = zs::test::Text(::GetDlgItem(dlg, IDC_LOG_NAME));
            if (name) ::SetDlgItemText(dlg, IDC_LOG_NAME, name);
            zs::test::Click(::GetDlgItem(dlg, ok ? IDOK : IDCANCEL));
        });
        zs::test::Click(Ctl(theNemaView, IDC_NMEA_START_LOG));
        return shown;
    }
    // Both buttons are checked in each helper, so a state where both or neither show fails both
    // helpers.
    bool Logging() {
        return zs::test::WidgetVisible(Ctl(theNemaView, IDC_NMEA_STOP_LOG)) &&
               !zs::test::WidgetVisible(Ctl(theNemaView, IDC_NMEA_START_LOG));
    }
    bool NotLogging() {
        return !zs::test::WidgetVisible(Ctl(theNemaView, IDC_NMEA_STOP_LOG)) &&
               zs::test::WidgetVisible(Ctl(theNemaView, IDC_NMEA_START_LOG));
    }
};

TEST_F(NmeaPage, LogGetsExactlyTheReceivedBytesUnderTheDefaultName) {
    // Zone 0 makes the default name use UTC. The clock is set to 14:05:09.250 on the 29th, which
    // gives "291459" under the program folder.
    zs::sys::SetExportZone(0);
    zs::sys::CivilTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 29;
    t.hour = 14;
    t.minute = 5;
    t.second = 9;
    int64_t seconds = 0;
    ASSERT_TRUE(zs::sys::FromUtcTime(t, &seconds));
    m_clock.SetUtcNowMs(seconds * 1000 + 250);
    EXPECT_TRUE(NotLogging());
    OpenLink();
    std::string name = StartLog(nullptr);
    zs::sys::ClearExportZone();
    EXPECT_EQ(name, m_ports->Dir() + "/291459.nma");
    EXPECT_TRUE(Logging());
    EXPECT_TRUE(Boxes().empty());
    // Raw bytes, a broken sentence included, then the time mark: all of it is in the log, as it came.
    m_sent.clear();
    std::string bytes = S("$GPGGA,080503.000,,,,,0,00,,,M,,M,,0000") + "xy\r\n$GPRM\r\n";
    SendAndShow(bytes);
    // This is mark 1, the first SendAndShow of the test. It was shown before Stop, so it must be
    // in the log.
    std::string mark = S("$GPZDA,100001.000,29,12,2026,,");
    zs::test::Click(Ctl(theNemaView, IDC_NMEA_STOP_LOG));
    EXPECT_TRUE(NotLogging());
    EXPECT_FALSE(theLink.NmeaLogOpen());
    std::string logged = ReadFile(name);
    EXPECT_EQ(logged.substr(0, bytes.size() + mark.size()), bytes + mark);
    // The log may hold a few more bytes than bytes plus mark. Whatever it holds must be a prefix
    // of what was sent.
    EXPECT_EQ(m_sent.substr(0, logged.size()), logged);
    // After Stop, later traffic leaves the file unchanged.
    SendAndShow(S("$GPZDA,080600.000,29,12,2026,,"));
    EXPECT_EQ(ReadFile(name), logged);
}

TEST_F(NmeaPage, StartLogRefusals) {
    // Cancelled: nothing changes.
    StartLog("x.nma", false);
    EXPECT_TRUE(NotLogging());
    EXPECT_TRUE(Boxes().empty());
    // Port closed.
    StartLog((m_ports->Dir() + "/a.nma").c_str());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please Open Com port First"});
    EXPECT_TRUE(NotLogging());
    EXPECT_FALSE(std::filesystem::exists(m_ports->Dir() + "/a.nma"));
    OpenLink();
    // A file that cannot be opened: the page does not pretend to log.
    StartLog((m_ports->Dir() + "/missing/a.nma").c_str());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Open file fail!"});
    EXPECT_TRUE(NotLogging());
    EXPECT_FALSE(theLink.NmeaLogOpen());
    // A name needing more than 100 bytes with its terminating zero is refused; 99 bytes are taken.
    std::string base = m_ports->Dir() + "/";
    // The check keeps the filler lengths below positive. name99 plus its zero is exactly 100
    // bytes, and name100 needs 101.
    ASSERT_LT(base.size() + 4, 99u);
    std::string name99 = base + std::string(99 - base.size() - 4, 'n') + ".nma";
    std::string name100 = base + std::string(100 - base.size() - 4, 'n') + ".nma";
    ASSERT_EQ(name99.size(), 99u);
    StartLog(name100.c_str());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Open file fail!"});
    EXPECT_TRUE(NotLogging());
    EXPECT_FALSE(std::filesystem::exists(name100));
    StartLog(name99.c_str());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Logging());
    EXPECT_TRUE(std::filesystem::exists(name99));
    // Closing the port closes the log.
    zs::test::Click(Ctl(theStatusView, IDC_CLOSE));
    EXPECT_FALSE(theLink.NmeaLogOpen());
}

// The log closed under the page (the status page's Close, the reopen after a baud change): the page says it no
// longer logs, and its Start Log starts a new one.
TEST_F(NmeaPage, ThePageStopsLoggingWhenThePortClosesUnderIt) {
    OpenLink();
    std::string name = m_ports->Dir() + "/closed.nma";
    StartLog(name.c_str());
    ASSERT_TRUE(Logging());
    // The status page's Close shuts the log, and the page shows Start Log again.
    zs::test::Click(Ctl(theStatusView, IDC_CLOSE));
    EXPECT_FALSE(theLink.NmeaLogOpen());
    EXPECT_TRUE(NotLogging());
    OpenLink();
    StartLog(name.c_str());
    ASSERT_TRUE(Logging());
    CreateSetupPage();
    CreateTestPage();
    // The baud change reopens the port on the fourth tick, and the reopen shuts the log as well.
    Type(theStpView, IDC_STP_BAUD, "38400");
    zs::test::Click(Ctl(theStpView, IDC_STP_BAUD_SET));
    EXPECT_EQ(Received(S("$PQZR251,38400").size()), S("$PQZR251,38400"));
    for (int i = 0; i < 4; ++i) Tick();
    ASSERT_TRUE(theLink.IsOpen());
    EXPECT_FALSE(theLink.NmeaLogOpen());
    EXPECT_TRUE(NotLogging());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(NmeaPage, StopLogWhileTheReaderWritesIsSafe) {
    OpenLink();
    std::string sentence = S("$GPGGA,080503.000,2503.0000,N,12130.0000,E,1,08,0.9,100.0,M,15.5,M,,0000");
    std::string burst;
    // Thirty GGA sentences keep the reader busy, so Stop lands while it is still appending.
    for (int i = 0; i < 30; ++i) burst += sentence;   // about 25 reads of the reader
    std::string name = m_ports->Dir() + "/busy.nma";
    for (int i = 0; i < 20; ++i) {
        StartLog(name.c_str());
        ASSERT_TRUE(Logging()) << i;
        // Stop while the reader is still reading and appending the burst.
        Send(burst);
        zs::test::Click(Ctl(theNemaView, IDC_NMEA_STOP_LOG));
        ASSERT_TRUE(NotLogging()) << i;
        EXPECT_FALSE(theLink.NmeaLogOpen());
        // Waiting for an empty mark lets the reader catch up, so each round starts with no
        // leftover burst.
        SendAndShow("");
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(theLink.ReaderRunning());
}

TEST_F(NmeaPage, TextShowsTheNewestLinesFirstWhileThePageExists) {
    OpenLink();
    SendAndShow(S("$GPGGA,080503.000,,,,,0,00,,,M,,M,,0000") + S("$GPRMC,080503.000,V,,,,,,,291226,,,N"));
    ::SendMessage(theNemaView.m_hWnd, WM_UPDATE_NMEA, 0, 0);
    // Newest first: the time mark, then RMC, then GGA, each with its line end.
    std::string text = Item(theNemaView, IDC_NMEA_TEXT);
    size_t rmc = text.find(S("$GPRMC,080503.000,V,,,,,,,291226,,,N"));
    size_t gga = text.find(S("$GPGGA,080503.000,,,,,0,00,,,M,,M,,0000"));
    ASSERT_NE(rmc, std::string::npos) << text;
    ASSERT_NE(gga, std::string::npos) << text;
    // The newest line is mark 1, not kTail's ZDA, because kTail is handled only once a further
    // sentence begins.
    EXPECT_EQ(text.rfind("$GPZDA,100001.000", 0), 0u) << text;
    EXPECT_LT(rmc, gga);
    // Clear Log empties the edit at once.
    zs::test::Click(Ctl(theNemaView, IDC_NMEA_CLEAR_LOG));
    EXPECT_EQ(Item(theNemaView, IDC_NMEA_TEXT), "");
    EXPECT_EQ(theNmeaText.LineCount(), 0u);
    // Without the page nothing is kept.
    theNemaView.DestroyWindow();
    SendAndShow(S("$GPGGA,080504.000,,,,,0,00,,,M,,M,,0000"));
    EXPECT_EQ(theNmeaText.LineCount(), 0u);
}

TEST_F(HandheldPages, NoControlIsScaledPastTheScreensUsableEdge) {
    // The page base fits the reference control to the screen's usable edge; a control beyond it would
    // land off the screen.
    theTestView.m_manualTicks = true;
    struct Page { CHVScrollDlg* page; UINT id; int reference; } pages[] = {
        {&theStpView, IDD_SETUP, IDC_STP_DATUM_GROUP},
        {&theTestView, IDD_TEST, IDC_TST_BAR_PLACE},
        {&theNemaView, IDD_NMEA, IDC_NMEA_TEXT},
    };
    for (const Page& p : pages) {
        ASSERT_TRUE(p.page->Create(p.id, nullptr));
        RECT ref;
        ::GetWindowRect(::GetDlgItem(p.page->m_hWnd, p.reference), &ref);
        // Every child's right and bottom edge must lie within the reference control's.
        for (HWND c = ::GetWindow(p.page->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            RECT r;
            ::GetWindowRect(c, &r);
            EXPECT_LE(r.right, ref.right) << p.id << " control " << ::GetDlgCtrlID(c);
            EXPECT_LE(r.bottom, ref.bottom) << p.id << " control " << ::GetDlgCtrlID(c);
        }
        // Each page is destroyed after its check, so the next Create starts fresh.
        p.page->DestroyWindow();
    }
}

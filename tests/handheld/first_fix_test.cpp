// OrvexCE's test page times a Hot Start against receiver-sim while the "Unknown Cmd!!" box its first tick opened is
// left open: the page's own timer goes on ticking in the box's loop, so the time to first fix is measured to the fix.
// The box is the device's own (no dialog script); a second window's timer, served by the same loop, watches and
// finally presses OK.
// The page's clock starts when the command goes out, before the send's 500 ms hold of the reader and the page's own
// 500 ms pause, so its figure is the receiver's own time to first fix (from the command's arrival to the first burst
// with the fix) less the part of a tick by which the page sees the fix late. Both figures are printed (a figure of
// real time, not an assertion: load only delays the page's ticks); bench/first_fix_bench.sh compares them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/sys/clock.h"
#include "platform/sys/module.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/TestView.h"
#include "receiver/handheld/res/resource.h"
#include "tests/support/PrivatePorts.h"
#include "tools/receiver_sim/ReceiverSim.h"

namespace {

constexpr int kFixAfterMs = 3000;
constexpr int kPeriodMs = 200;

// What the watching timer saw while the box was open.
struct Watch {
    bool open = false;              // the box from the page's tick is up
    std::string boxText;
    int ticksAtOpen = 0, ticksWhileOpen = 0;
    std::string timeAtOpen;         // the page's time text when the box opened
    std::string finalTime;          // the page's time text once its timing ended, the box still open
    bool endedWhileOpen = false;
    bool closedByBound = false;
    uint64_t openedAt = 0;
} g_watch;

std::string BarText(int part) { return static_cast<LPCTSTR>(theTestView.m_statusBar.GetText(part)); }

// The page's ticks, counted by what every tick does: its clear counter moves on.
int g_lastClear = 0;

void WatchTick(HWND, UINT, UINT_PTR, DWORD) {
    std::string box = zs::test::OpenMessageBoxText();
    if (box.empty()) return;
    if (!g_watch.open) {
        g_watch.open = true;
        g_watch.boxText = box;
        g_watch.timeAtOpen = BarText(1);
        g_watch.openedAt = zs::sys::RealClock().NowMs();
        g_lastClear = g_ClearTicks;
    }
    if (g_ClearTicks != g_lastClear) {
        ++g_watch.ticksWhileOpen;
        g_lastClear = g_ClearTicks;
    }
    if (theTestView.m_startType == 0 && g_TimerInterval == 1000) {
        g_watch.endedWhileOpen = true;
        g_watch.finalTime = BarText(1);
        zs::test::PressMessageBoxButton();
    } else if (zs::sys::RealClock().NowMs() - g_watch.openedAt > 120000) {
        g_watch.closedByBound = true;   // never reached while ticks run: the timing ends within seconds
        zs::test::PressMessageBoxButton();
    }
}

class HandheldFirstFix : public ::testing::Test {
protected:
    void SetUp() override {
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
        zs::sys::SetProgramFolderForTests(m_ports.Dir());
        zs::sim::PortOptions port;
        zs::sim::ReceiverOptions receiver;
        std::vector<zs::sim::Fault> faults;
        std::string error;
        ASSERT_TRUE(zs::sim::ParseReceiverArgs({"--baud", "115200", "--period", std::to_string(kPeriodMs),
                                                "--fix-after", std::to_string(kFixAfterMs)},
                                               &port, &receiver, &faults, &error))
            << error;
        m_ports.Place(&port, 6);
        port.bridge = false;
        m_sim = std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults);
        ASSERT_TRUE(m_sim->Start(&error)) << error;
        ASSERT_TRUE(theStatusView.Create(IDD_STATUS, nullptr));
        theStatusView.ShowWindow(SW_SHOW);
        ASSERT_TRUE(theTestView.Create(IDD_TEST, nullptr));
        theTestView.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        theLink.Close();
        for (CHVScrollDlg* page : std::initializer_list<CHVScrollDlg*>{&theTestView, &theStatusView})
            if (page->m_hWnd) page->DestroyWindow();
        theTestView.m_tickPeriod = 0;
        theTestView.m_startType = 0;
        theLinkView.ShowQueuedFrames();
        theLink.ResetReceiverState();
        ResetTimerState();
        g_RefreshTicks = g_ClearTicks = g_ReopenTicks = 0;
        if (m_sim) m_sim->Stop();
        zs::sys::SetProgramFolderForTests("");
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    }
    HWND Ctl(CWnd& page, int id) { return ::GetDlgItem(page.m_hWnd, id); }

    zs::test::PrivatePorts m_ports{"zs-hhfix"};
    std::unique_ptr<zs::sim::ReceiverSim> m_sim;
};

}  // namespace

TEST_F(HandheldFirstFix, TheFirstFixIsTimedWhileTheUnknownCommandBoxStaysOpen) {
    g_watch = Watch{};
    // A line fast enough for five bursts a second: no burst waits behind another.
    ::SetDlgItemText(theStatusView.m_hWnd, IDC_PORT, "COM6");
    ::SetDlgItemText(theStatusView.m_hWnd, IDC_BAUD, "115200");
    zs::test::Click(Ctl(theStatusView, IDC_OPEN));
    ASSERT_TRUE(theLink.IsOpen());
    // The receiver has a fix before the restart.
    ASSERT_TRUE(zs::test::WaitUntil([] { return theLink.State().FPosition.FixType != 0; }));
    HWND watcher = ::CreateWindow("Static", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(watcher, nullptr);
    ::SetTimer(watcher, 1, 20, WatchTick);

    const uint64_t pressedAt = zs::sys::RealClock().NowMs();
    zs::test::Click(Ctl(theTestView, IDC_TST_HOT));
    const uint64_t handledAt = zs::sys::RealClock().NowMs();
    // The press has run its handler, both pauses included; the clock counts from before them, when the command went
    // out.
    EXPECT_GE(theTestView.m_startTime, pressedAt);
    EXPECT_GE(handledAt - theTestView.m_startTime, 1000u);
    const int64_t startAfterPress = static_cast<int64_t>(theTestView.m_startTime - pressedAt);
    ASSERT_TRUE(zs::test::WaitUntil([] { return g_watch.open && zs::test::OpenMessageBoxText().empty(); }));
    ::KillTimer(watcher, 1);
    ::DestroyWindow(watcher);

    EXPECT_EQ(g_watch.boxText, "Unknown Cmd!!");
    EXPECT_FALSE(g_watch.closedByBound);
    EXPECT_TRUE(g_watch.endedWhileOpen) << "the page's time froze at " << BarText(1);
    EXPECT_GE(g_watch.ticksWhileOpen, 3);
    EXPECT_EQ(BarText(0), "Hot Start");
    EXPECT_NE(g_watch.finalTime, g_watch.timeAtOpen);
    EXPECT_NE(g_watch.finalTime.find("sec(s)"), std::string::npos) << g_watch.finalTime;
    EXPECT_TRUE(m_sim->HasFix());

    // The simulator's own time to its first fix: from the restart's arrival to the first burst with the fix, which the
    // page has seen by now.
    bool restarted = false;
    for (const auto& c : m_sim->Commands()) restarted |= c.sentence.rfind("$PQZR101", 0) == 0;
    EXPECT_TRUE(restarted);
    const int64_t simulatorMs = m_sim->FirstFixAfterRestartMs();
    EXPECT_GE(simulatorMs, kFixAfterMs);
    const double shown = std::atof(g_watch.finalTime.c_str());
    std::printf("time to first fix: simulator %.3f s, page %.3f s, page clock started %.3f s after the press "
                "(page + start %.3f s)\n",
                simulatorMs / 1000.0, shown, startAfterPress / 1000.0, shown + startAfterPress / 1000.0);
    RecordProperty("simulator_seconds", std::to_string(simulatorMs / 1000.0));
    RecordProperty("page_start_seconds", std::to_string(startAfterPress / 1000.0));
    RecordProperty("page_seconds", g_watch.finalTime);
}

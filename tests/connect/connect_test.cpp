// The connection page against the logger simulator on a pseudo-terminal, driven through the GUI.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/LinkWait.h"
#include "logger/app/LoggerUtilityDlg.h"
#include "logger/pages/TrackLogPage.h"
#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tools/logger_sim/LoggerSim.h"

namespace {

using zs::sim::LoggerSim;

// The exact texts the tests match for the periodic keep-alive and for the sentence sent on
// disconnect.
const char kKeepAlive[] = "$ZARVO580,6*77";
const char kGoodbye[] = "$ZARVO580,2*73";

// Every sentence besides keep-alives that the logger receives during one connection, in order; the
// tests that compare against it use SettledClock so that no query is sent twice.
const std::vector<std::string> kHappyPath = {
    "$PQZR182,2,1*31", "$PQZR400*3D",   "$PQZR182,2,3*33", "$PQZR182,2,4*34",          "$PQZR182,2,6*36",
    "$PQZR182,2,8*38", "$ZARVO580,1*70", "$ZARVO580,3*72",  "$ZARVO580,7*76",           "$PQZR182,2,8*38",
    "$ZARVO580,5*74",  "$PQZR182,7,1F0000,10*5F",           "$ZARVO580,8*79",           "$ZARVO580,10*40",
    "$ZARVO580,11*41",
};

// Only exact matches are removed, so keep-alives arriving at any time leave the comparisons
// unchanged.
std::vector<std::string> WithoutKeepAlives(const std::vector<std::string>& sentences) {
    std::vector<std::string> out;
    for (const auto& s : sentences)
        if (s != kKeepAlive) out.push_back(s);
    return out;
}

// Real time until the simulator has hung up, then fast: after a hang-up no answer can come, so the long give-up
// paths run at once without changing what happens before.
class HangUpClock : public zs::sys::Clock {
public:
    explicit HangUpClock(const LoggerSim* sim) : m_sim(sim) {}
    // The skipped milliseconds are added to real time, so waits that returned at once still appear
    // to the program to have lasted their full length.
    uint64_t NowMs() override { return m_real.NowMs() + m_skipped; }
    void SleepMs(uint32_t ms) override {
        if (m_sim->HungUp()) {
            // The counter is atomic because the dialog's threads and the test thread can all sleep
            // at the same time.
            m_skipped += ms;
            std::this_thread::yield();
        } else {
            m_real.SleepMs(ms);
        }
    }

private:
    const LoggerSim* m_sim;
    zs::sys::RealClock m_real;
    std::atomic<uint64_t> m_skipped{0};
};

// Real time, but a pause of the program first lets the logger read and answer all it was asked (bounded): a
// loaded machine cannot then make a reply look late and have the same query sent again, so the exact list of
// sentences holds.
class SettledClock : public zs::sys::Clock {
public:
    // The simulator can be switched between connections while the dialog's threads are sleeping,
    // hence the atomic pointer; with nullptr a pause is a plain real sleep.
    void Follow(const LoggerSim* sim) { m_sim = sim; }
    uint64_t NowMs() override { return m_real.NowMs(); }
    void SleepMs(uint32_t ms) override {
        if (const LoggerSim* sim = m_sim.load()) {
            // Each wait is capped at 5 s, so a pause can grow by at most about 10 s.
            sim->WaitAllRead(5000);
            sim->WaitIdle(0, 5000);
        }
        m_real.SleepMs(ms);
    }

private:
    std::atomic<const LoggerSim*> m_sim{nullptr};
    zs::sys::RealClock m_real;
};

class ConnectTest : public testing::Test {
protected:
    // Locale and time zone are fixed so that page texts and time-zone values compare exactly; the
    // globals are reset and the thread count is taken as the baseline that later thread checks
    // compare against.
    void SetUp() override {
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "en_US.UTF-8", 1);
        setenv("TZ", "UTC", 1);
        tzset();
        SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-connect");
        m_dir = m_ports->Dir();
        theSettings = CAppSettings();
        g_PortOpen = 0;
        g_PageCount = 0;
        m_threadsBefore = AfxThreadCount();
    }
    void TearDown() override {
        // The dialog is closed first, keep-alive off, so no thread is still writing when the ports
        // and their simulators go.
        CloseDialog();
        m_sim = nullptr;
        m_ports.reset();
        g_PortOpen = 0;
    }
    LoggerSim& StartSim(std::vector<std::string> args = {}, int com = 12) {
        std::string error;
        m_sim = m_ports->StartLogger(args, com, &error);
        EXPECT_NE(m_sim, nullptr) << error;
        return *m_sim;
    }
    void OpenDialog() {
        m_dlg = std::make_unique<CLoggerUtilityDlg>();
        // ASSERT in a void helper returns only from the helper; the test goes on with no page set.
        ASSERT_TRUE(m_dlg->Create(CLoggerUtilityDlg::IDD));
        m_dlg->ShowWindow(SW_SHOW);
        // Events are processed so the dialog's pages exist before the page pointer is read.
        zs::test::ProcessEvents();
        m_page = m_dlg->m_pConnectPage;
    }
    void CloseDialog() {
        if (!m_dlg) return;
        // The keep-alive is stopped before the dialog is destroyed.
        m_dlg->EnableKeepAlive(0);
        m_dlg.reset();
        m_page = nullptr;
    }
    HWND Control(int id) { return zs::test::FindControl(CConnectPage::IDD, id); }
    std::string Text(int id) { return zs::test::Text(Control(id)); }
    void Click(int id) { zs::test::Click(Control(id)); }
    // The page's connection light: the picture without an id.
    HBITMAP Light() {
        // The first child with the bitmap style is taken; tests only compare its image handle with
        // the one it had before connecting.
        for (HWND c = GetWindow(m_page->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if ((GetWindowLongPtr(c, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
                return reinterpret_cast<HBITMAP>(SendMessage(c, STM_GETIMAGE, IMAGE_BITMAP, 0));
        return nullptr;
    }
    // Waits (bounded, on the simulator's events) until the logger received `n` sentences other than keep-alives.
    std::vector<std::string> Received(size_t n) {
        // At most 200 rounds of a 50 ms wait for one more sentence; fewer than n sentences are
        // returned as they are, and Received(0) skips straight to settling.
        for (int i = 0; i < 200; ++i) {
            auto all = m_sim->Sentences();
            auto some = WithoutKeepAlives(all);
            if (some.size() >= n) break;
            m_sim->WaitForSentences(all.size() + 1, 50);
        }
        // Idle counts from the last byte read: sentences written but not yet read would be missed without this.
        m_sim->WaitAllRead(10000);
        m_sim->WaitIdle(20, 2000);
        return WithoutKeepAlives(m_sim->Sentences());
    }
    void TypeUserName(const std::string& name) {
        // Control 1161 is the name edit; it is emptied first so the typed text replaces the old
        // name instead of joining it.
        HWND edit = Control(1161);
        SetWindowText(edit, "");
        zs::test::TypeText(edit, name);
    }
    void ExpectDisconnected() {
        EXPECT_EQ(Text(1002), "Connect");
        EXPECT_EQ(g_PortOpen, 0);
        EXPECT_EQ(m_page->m_hPort, nullptr);
        EXPECT_EQ(theSettings.m_deviceType, 0);
    }

    // Declared before the dialog, so it is destroyed after it, as members are destroyed in reverse
    // order.
    zs::sys::ClockKeeper m_clocks;   // outlives the dialog's threads, which TearDown stops
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    std::string m_dir;
    LoggerSim* m_sim = nullptr;
    std::unique_ptr<CLoggerUtilityDlg> m_dlg;
    CConnectPage* m_page = nullptr;
    int m_threadsBefore = 0;
};

TEST_F(ConnectTest, HappyPathIdentifiesTheLoggerAndShowsItsValues) {
    auto& sim = StartSim();
    // The clock follows the simulator before the dialog opens, so even the first pause settles it.
    m_clocks.Use<SettledClock>().Follow(&sim);
    OpenDialog();
    HBITMAP off = Light();
    Click(1002);
    EXPECT_EQ(Received(kHappyPath.size()), kHappyPath);
    EXPECT_EQ(Text(1003), "Device Connected!");
    EXPECT_EQ(Text(1011), "T-580");
    EXPECT_EQ(Text(1013), "[ V1.23 ][ V12]");
    EXPECT_EQ(Text(1007), "126412");
    EXPECT_EQ(Text(1161), "alice");
    EXPECT_EQ(Text(1002), "Disconnect");
    // Only a change of image is checked; which bitmap it is stays untested.
    EXPECT_NE(Light(), off);
    EXPECT_EQ(theSettings.m_logInterval, 50);
    EXPECT_EQ(theSettings.m_logDistance, 1000);
    EXPECT_EQ(theSettings.m_recordMethod, 2);
    EXPECT_EQ(theSettings.m_writeAddress, 0x00012340u);
    EXPECT_EQ(theSettings.m_recordsLeft, 126412);
    EXPECT_EQ(theSettings.m_memoryWrapped, 0);
    EXPECT_EQ(theSettings.m_userName, "alice");
    EXPECT_STREQ(theSettings.m_deviceTimeZone, "+8");
    EXPECT_EQ(theSettings.m_deviceTimeZoneKnown, 1);
    EXPECT_EQ(theSettings.m_distanceUnit, 0);
    EXPECT_EQ(theSettings.m_distanceUnitKnown, 1);
    EXPECT_EQ(theSettings.m_logByDistance, 0);
    EXPECT_EQ(theSettings.m_logByDistanceKnown, 1);
    EXPECT_EQ(theSettings.m_deviceType, 3);
    EXPECT_EQ(g_PortOpen, 1);
    EXPECT_TRUE(m_dlg->m_tab.IsTabEnabled(theSettings.m_trackLogTab));
    EXPECT_FALSE(m_dlg->m_tab.IsTabEnabled(theSettings.m_firmwareTab));
    EXPECT_EQ(theSettings.m_trackLogUsable, 1);
    auto line = sim.CurrentLine();
    EXPECT_EQ(line.baud, 38400u);
    EXPECT_EQ(line.bits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_TRUE(line.raw);
    // The keep-alive runs while connected.
    EXPECT_EQ(AfxThreadCount(), m_threadsBefore + 1);
}

TEST_F(ConnectTest, AFlagLeftFromAnEarlierAttemptDoesNotFailANewLink) {
    StartSim();
    OpenDialog();
    // Set before the click, so the connection has to clear or ignore it to come up.
    theSettings.m_linkFailed = 1;   // an unanswered command of an earlier attempt
    Click(1002);
    EXPECT_EQ(Text(1003), "Device Connected!");
    EXPECT_EQ(Text(1002), "Disconnect");
}

TEST_F(ConnectTest, SilentLoggerEndsAfter51ProbesWithThePortClosed) {
    // The fast clock lets every retry pause pass at once, so all 51 tries finish within the test's
    // waits.
    m_clocks.Use<zs::sys::FastClock>();
    auto& sim = StartSim({"--fault", "*:silent"});
    OpenDialog();
    Click(1002);
    ASSERT_TRUE(sim.WaitForSentences(51, 5000));
    // Waiting for quiet after the 51st shows that no 52nd follows.
    sim.WaitIdle(50, 2000);
    EXPECT_EQ(sim.Sentences(), std::vector<std::string>(51, "$PQZR182,2,1*31"));
    EXPECT_EQ(Text(1003), "Timeout. Device Disconnected!");
    EXPECT_EQ(Text(1011), "");
    EXPECT_EQ(Text(1013), "");
    EXPECT_EQ(Text(1007), "");
    ExpectDisconnected();
    EXPECT_EQ(theSettings.m_linkFailed, 0);
    // A failed connection also releases the track-log page's reply buffer.
    EXPECT_EQ(m_dlg->m_pTrackLogPage->m_pReplyBuffer, nullptr);
    EXPECT_EQ(AfxThreadCount(), m_threadsBefore);   // no keep-alive for a dead link
}

// A screen reader's "Press" of Connect answers before the connection runs: the call returns with nothing sent and no
// exchange begun, and the event loop then runs the whole connection as a click does.
TEST_F(ConnectTest, AnAccessiblePressOfConnectAnswersBeforeTheConnectionRuns) {
    m_clocks.Use<zs::sys::FastClock>();
    auto& sim = StartSim({"--fault", "*:silent"});
    OpenDialog();
    const std::string before = Text(1003);
    ASSERT_TRUE(zs::test::RequestAccessibleAction(Control(1002), "Press"));
    // Checked right after the call returns: no wait running, no port, nothing sent and the status
    // text unchanged.
    EXPECT_FALSE(LinkWait::Active());
    EXPECT_EQ(g_PortOpen, 0);
    EXPECT_TRUE(sim.Sentences().empty());
    EXPECT_EQ(Text(1003), before);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return Text(1003) == "Timeout. Device Disconnected!"; }));
    // The writes are done; the simulator may still be reading them.
    ASSERT_TRUE(sim.WaitForSentences(51, 5000));
    sim.WaitIdle(50, 2000);
    EXPECT_EQ(sim.Sentences(), std::vector<std::string>(51, "$PQZR182,2,1*31"));
    ExpectDisconnected();
}

struct MemoryCase {
    const char* address;
    const char* shown;
    uint32_t kept;
};

// gtest names each case by its address string instead of raw bytes.
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.address; }

class MemoryUsage : public ConnectTest, public testing::WithParamInterface<MemoryCase> {};

TEST_P(MemoryUsage, FreeRecordsFollowTheWriteAddress) {
    // The simulator starts with this write address; no fixed clock is used, as only final values
    // are checked.
    StartSim({"--address", GetParam().address});
    OpenDialog();
    Click(1002);
    EXPECT_EQ(Text(1003), "Device Connected!");
    EXPECT_EQ(Text(1007), GetParam().shown);
    EXPECT_EQ(theSettings.m_writeAddress, GetParam().kept);
    EXPECT_LE(theSettings.m_recordsLeft, 131072);
}

// The last three rows show that an address above 0x00200000 is kept as 0x00200000 and shows 0
// records.
INSTANTIATE_TEST_SUITE_P(Addresses, MemoryUsage,
                         testing::Values(MemoryCase{"0", "131072", 0}, MemoryCase{"0x001FFFC0", "4", 0x001FFFC0},
                                         MemoryCase{"0x001FFFF0", "0", 0x001FFFF0}, MemoryCase{"0x00200000", "0", 0x00200000},
                                         MemoryCase{"0x00300000", "0", 0x00200000},
                                         MemoryCase{"0xFFFFFFF0", "0", 0x00200000}));

// Faults the logger or the line may produce; every one still gives the happy path's result.
class FaultyLogger : public ConnectTest, public testing::WithParamInterface<const char*> {};

// Under faults only the final values are compared, not the exact list of sentences, since retries
// are allowed here.
TEST_P(FaultyLogger, StillGivesTheTrueValues) {
    StartSim({"--fault", GetParam()});
    OpenDialog();
    Click(1002);
    EXPECT_EQ(Text(1003), "Device Connected!");
    EXPECT_EQ(Text(1011), "T-580");
    EXPECT_EQ(Text(1013), "[ V1.23 ][ V12]");
    EXPECT_EQ(Text(1007), "126412");
    EXPECT_EQ(Text(1161), "alice");
    EXPECT_EQ(theSettings.m_writeAddress, 0x00012340u);
    EXPECT_EQ(theSettings.m_logInterval, 50);
    EXPECT_EQ(theSettings.m_logDistance, 1000);
    EXPECT_EQ(theSettings.m_recordMethod, 2);
    EXPECT_STREQ(theSettings.m_deviceTimeZone, "+8");
    EXPECT_EQ(theSettings.m_logByDistance, 0);
    EXPECT_EQ(theSettings.m_distanceUnit, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyLogger,
    testing::Values("PQZR182,2,8:split=20,20",       // inside the address: "$PQZR182,3,8,0001" + "2340*.."
                    "PQZR182,2,3:split=star", "PQZR182,2,4:split=crlf", "ZARVO580,5:split=15", "ZARVO580,3:split=star",
                    "*:echo", "*:echo-reply", "PQZR182,2,8#1:echo-only", "ZARVO580,3#1:echo-only",
                    "*:bad-checksum", "*:lower-checksum", "ZARVO580,3#1:garbage", "PQZR182,2,4:foreign-first",
                    "ZARVO580,8:stale-first", "ZARVO580,5:stale-first", "PQZR182,2,6:stale-first",
                    "ZARVO580,5#1:late=2500"));

// The data loss: a split address reply must never give a part of the address.
TEST_F(ConnectTest, SlowSplitAddressRepliesNeverGiveAPartOfTheAddress) {
    StartSim({"--fault", "PQZR182,2,8:split=20,100"});
    OpenDialog();
    Click(1002);
    EXPECT_EQ(Text(1003), "Device Connected!");
    EXPECT_EQ(theSettings.m_writeAddress, 0x00012340u);
    // The page's own short sender cannot wait for the second half: no value rather than a wrong one.
    std::string shown = Text(1007);
    // Either the true count or an empty field passes; a partial number fails.
    EXPECT_TRUE(shown == "126412" || shown.empty()) << shown;
}

TEST_F(ConnectTest, HangUpDuringTheVersionQueryEndsWithTheLinkTimeout) {
    // Real time up to the hang-up, then the give-up waits pass at once.
    m_clocks.Use<HangUpClock>(&StartSim({"--fault", "ZARVO580,3:hangup"}));
    OpenDialog();
    Click(1002);
    EXPECT_EQ(Text(1003), "Timeout. Device Disconnected!");
    ExpectDisconnected();
    // The version field stays empty, as the hang-up comes during its query.
    EXPECT_EQ(Text(1013), "");
}

TEST_F(ConnectTest, HangUpDuringTheSettingsQueriesEndsWithTheLinkTimeout) {
    m_clocks.Use<HangUpClock>(&StartSim({"--fault", "PQZR182,2,4:hangup"}));
    OpenDialog();
    Click(1002);
    EXPECT_EQ(Text(1003), "Timeout. Device Disconnected!");
    ExpectDisconnected();
    // No keep-alive thread is left after a failed link.
    EXPECT_EQ(AfxThreadCount(), m_threadsBefore);
}

TEST_F(ConnectTest, UnansweredNameQueryLeavesTheNameEmpty) {
    auto& clock = m_clocks.Use<HangUpClock>(&StartSim({"--fault", "ZARVO580,5:silent"}));
    // An old name in settings and in the edit shows that an unanswered query clears both instead
    // of keeping them.
    theSettings.m_userName = "olduser";
    OpenDialog();
    SetWindowText(Control(1161), "olduser");
    // 80 unanswered tries of 60 polls: run them on a fast clock once the name query starts.
    auto& fast = m_clocks.Keep<zs::sys::FastClock>();
    std::thread switcher([&] {
        // The switcher polls for at most 2000 rounds of 20 ms and switches clocks once the name
        // query is the latest sentence received.
        for (int i = 0; i < 2000; ++i) {
            auto s = m_sim->Sentences();
            if (!s.empty() && s.back() == "$ZARVO580,5*74") {
                zs::sys::SetClock(&fast);
                return;
            }
            m_sim->WaitForSentences(s.size() + 1, 20);
        }
    });
    Click(1002);
    switcher.join();
    auto sent = Received(0);
    // The name query is sent exactly 80 times before the page gives up on it.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "$ZARVO580,5*74"), 80);
    EXPECT_EQ(Text(1161), "");
    EXPECT_EQ(theSettings.m_userName, "");
    EXPECT_EQ(Text(1003), "Device Connected!");
    // The keep-alive is stopped before the hang-up clock is made current again.
    m_dlg->EnableKeepAlive(0);
    zs::sys::SetClock(&clock);
}

TEST_F(ConnectTest, WriteNameSendsValidNamesAndRefusesOthers) {
    auto& sim = StartSim();
    OpenDialog();
    Click(1002);
    ASSERT_EQ(Text(1002), "Disconnect");
    // The count after the full connection is the baseline for every later check.
    size_t before = Received(kHappyPath.size()).size();
    // Message boxes are caught here and recorded instead of shown.
    zs::win::ScriptedDialogs boxes;

    TypeUserName("bob");
    Click(1095);
    auto sent = Received(before + 1);
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back(), "$ZARVO580,4,bob*36");
    EXPECT_EQ(sim.User(), "bob");
    EXPECT_EQ(theSettings.m_userName, "bob");
    EXPECT_TRUE(boxes.Requests().empty());

    const struct {
        const char* name;
        UINT text;
    } refused[] = {{"a b", 390}, {"a*b", 390}, {"a.b", 390}, {"a,b", 416}, {"a$b", 416}, {"caf\xC3\xA9", 416}};
    for (const auto& r : refused) {
        TypeUserName(r.name);
        Click(1095);
        auto requests = boxes.Requests();
        ASSERT_FALSE(requests.empty()) << r.name;
        std::string expected;
        CString s;
        s.LoadString(r.text);
        EXPECT_EQ(requests.back().text, std::string(s)) << r.name;
        EXPECT_EQ(requests.back().caption, "Zarvo Logger Utility") << r.name;
        EXPECT_STREQ(zs::win::MessageBoxIconName(requests.back().type), "stop") << r.name;
        // A refused name must add no sentence, and the button must stay usable.
        EXPECT_EQ(Received(0).size(), before + 1) << r.name << ": nothing may be sent";
        EXPECT_TRUE(zs::test::WidgetEnabled(Control(1095)));
    }
    // Exactly one box for each refused name.
    EXPECT_EQ(boxes.Requests().size(), std::size(refused));
    EXPECT_EQ(sim.User(), "bob");
}

TEST_F(ConnectTest, WriteNameWithoutAPortOnlyKeepsTheText) {
    StartSim();
    OpenDialog();
    zs::win::ScriptedDialogs boxes;
    // Without a port even a name that would be refused gives no box; the last text typed is still
    // stored.
    TypeUserName("a b");
    Click(1095);
    TypeUserName("carol");
    Click(1095);
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_TRUE(m_sim->Sentences().empty());
    EXPECT_EQ(theSettings.m_userName, "carol");
}

TEST_F(ConnectTest, DisconnectSaysGoodbyeAfterTheKeepAliveStopped) {
    auto& sim = StartSim();
    OpenDialog();
    Click(1002);
    ASSERT_EQ(Text(1002), "Disconnect");
    // Wait for a keep-alive, so the test shows that none follows the goodbye.
    for (int i = 0; i < 100; ++i) {
        auto s = sim.Sentences();
        if (std::find(s.begin(), s.end(), kKeepAlive) != s.end()) break;
        sim.WaitForSentences(s.size() + 1, 100);
    }
    auto s = sim.Sentences();
    ASSERT_NE(std::find(s.begin(), s.end(), kKeepAlive), s.end());

    // Written by the watcher thread and read by the test thread, so it is atomic.
    std::atomic<int64_t> goodbyeAt{0};
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    std::thread watcher([&] {
        // The watcher stops after 1000 rounds of 20 ms or once it has seen the goodbye.
        for (int i = 0; i < 1000 && !goodbyeAt; ++i) {
            auto all = sim.Sentences();
            if (std::find(all.begin(), all.end(), kGoodbye) != all.end()) goodbyeAt = now();
            else sim.WaitForSentences(all.size() + 1, 20);
        }
    });
    int64_t clickedAt = now();
    Click(1002);
    watcher.join();
    ASSERT_NE(goodbyeAt.load(), 0);
    // The goodbye must come at least 1 s after the click.
    EXPECT_GE(goodbyeAt - clickedAt, 1000);
    sim.WaitIdle(50, 2000);
    auto all = sim.Sentences();
    EXPECT_EQ(all.back(), kGoodbye);
    // Exactly one goodbye, and it is the last sentence, so no keep-alive followed it.
    EXPECT_EQ(std::count(all.begin(), all.end(), kGoodbye), 1);

    EXPECT_EQ(Text(1003), "Device Disconnected!");
    for (int id : {1011, 1013, 1007, 1161}) EXPECT_EQ(Text(id), "") << id;
    ExpectDisconnected();
    EXPECT_EQ(theSettings.m_deviceTimeZoneKnown, 0);
    EXPECT_FALSE(m_dlg->m_tab.IsTabEnabled(theSettings.m_trackLogTab));
    // After disconnecting, the track-log tab is disabled and the firmware tab enabled, the reverse
    // of the connected state.
    EXPECT_TRUE(m_dlg->m_tab.IsTabEnabled(theSettings.m_firmwareTab));
    EXPECT_EQ(m_dlg->m_pTrackLogPage->m_pReplyBuffer, nullptr);
    EXPECT_EQ(AfxThreadCount(), m_threadsBefore);

    // A second connection works on the same page.
    Click(1002);
    EXPECT_EQ(Text(1003), "Device Connected!");
}

// The page shows "Disconnect" but its port is already gone: pressing it says "Device not connected!" and sends
// nothing.
TEST_F(ConnectTest, DisconnectWithoutAPortSaysSo) {
    auto& sim = StartSim();
    OpenDialog();
    Click(1002);
    ASSERT_EQ(Text(1002), "Disconnect");
    // The keep-alive is stopped first so that it cannot write while the port is removed by hand.
    m_dlg->EnableKeepAlive(0);
    size_t before = Received(kHappyPath.size()).size();
    m_page->ClosePort();
    m_page->m_hPort = nullptr;
    Click(1002);
    CString notConnected;
    notConnected.LoadString(384);
    EXPECT_EQ(Text(1003), std::string(notConnected));
    // The same text is checked both through string 384 and literally.
    EXPECT_EQ(Text(1003), "Device not connected!");
    EXPECT_EQ(Received(0).size(), before);   // no goodbye on a port that is not there
    EXPECT_EQ(sim.Sentences().back() == kGoodbye, false);
}

// A logger may carry a name with "*" (written elsewhere): it is read once, whole, and the link comes up.
TEST_F(ConnectTest, ANameHoldingAStarIsReadOnceAndWhole) {
    auto& clock = m_clocks.Use<SettledClock>();
    for (const char* name : {"a*b", "*", "**x"}) {
        // A fresh simulator for each name; the clock follows it.
        clock.Follow(&StartSim({"--user", name}));
        OpenDialog();
        Click(1002);
        auto sent = Received(kHappyPath.size());
        EXPECT_EQ(sent, kHappyPath) << name;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "$ZARVO580,5*74"), 1) << name;
        EXPECT_EQ(Text(1161), name);
        EXPECT_EQ(theSettings.m_userName, name);
        EXPECT_EQ(Text(1003), "Device Connected!");
        CloseDialog();
        // The clock stops following before the simulators stop, so no pause waits on a stopped
        // one.
        clock.Follow(nullptr);
        m_ports->StopSims();
        m_sim = nullptr;
    }
}

TEST_F(ConnectTest, ClosingTheWindowWhileConnectedSaysGoodbyeTwiceAndClosesThePort) {
    auto& sim = StartSim();
    int threads = 0;
    // It starts non-null, so the check after the dialog shows that the page cleared the handle.
    HANDLE portAfter = reinterpret_cast<HANDLE>(1);
    {
        CLoggerUtilityDlg dlg;
        // Inside the modal loop: connect, count threads while connected, then close the window.
        zs::test::OnNextModalLoop([&](HWND h) {
            zs::test::Click(zs::test::FindControl(CConnectPage::IDD, 1002));
            threads = AfxThreadCount();
            SendMessage(h, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        portAfter = dlg.m_pConnectPage->m_hPort;
    }
    EXPECT_EQ(threads, m_threadsBefore + 1);
    EXPECT_EQ(AfxThreadCount(), m_threadsBefore);
    EXPECT_EQ(portAfter, nullptr);
    EXPECT_EQ(g_PortOpen, 0);
    sim.WaitIdle(50, 2000);
    auto all = sim.Sentences();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 1], kGoodbye);
    EXPECT_EQ(all[all.size() - 2], kGoodbye);
    EXPECT_EQ(std::count(all.begin(), all.end(), kGoodbye), 2);
    // The port is free again: another opener gets it.
    HANDLE h = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// ---- port lists and discovery ----

TEST_F(ConnectTest, OpensWithTheBridgePortSelectedAndConnectsThroughItsLongName) {
    StartSim();
    OpenDialog();
    EXPECT_EQ(Text(1116), "COM12");
    EXPECT_EQ(Text(1117), "38400");
    // The baud box is disabled while the bridge port is selected.
    EXPECT_FALSE(zs::test::WidgetEnabled(Control(1117)));
    CString port;
    int baud = 0;
    theSettings.GetPort(&port, &baud);
    EXPECT_EQ(port, "COM12");
    EXPECT_EQ(baud, 38400);
    Click(1002);
    EXPECT_EQ(Text(1003), "Device Connected!");
    // The page opens the port through its long name form.
    EXPECT_EQ(m_page->m_portName, "//.//COM12");

    // "Default All" puts the list back to the bridge after another choice.
    zs::test::ChooseItem(Control(1116), 2);
    theSettings.GetPort(&port, &baud);
    EXPECT_EQ(port, "COM3");
    zs::test::Click(m_dlg->m_defaultAllButton.m_hWnd);
    EXPECT_EQ(Text(1116), "COM12");
}

TEST_F(ConnectTest, WithoutABridgeCom1IsSelectedAndAutoDetectFindsOneLater) {
    OpenDialog();
    EXPECT_EQ(Text(1116), "COM1");
    CString port;
    int baud = 0;
    theSettings.GetPort(&port, &baud);
    EXPECT_EQ(port, "COM1");
    EXPECT_EQ(baud, 38400);
    // The simulator starts only after the dialog has opened, so only Auto Detect can find it.
    StartSim();
    Click(1005);
    EXPECT_EQ(Text(1116), "COM12");
    theSettings.GetPort(&port, &baud);
    EXPECT_EQ(port, "COM12");
}

TEST_F(ConnectTest, APlainPortIsNoBridge) {
    StartSim({"--plain"});
    OpenDialog();
    EXPECT_EQ(Text(1116), "COM1");
}

TEST_F(ConnectTest, ABrokenDeviceTreeCountsAsNoBridge) {
    StartSim();
    // The device tree is pointed at a directory that does not exist.
    m_ports->UseSysfs(m_dir + "/missing");
    OpenDialog();
    EXPECT_EQ(Text(1116), "COM1");
}

TEST_F(ConnectTest, ABridgeAboveCom22GetsAnEntryAndConnects) {
    StartSim({}, 30);
    OpenDialog();
    EXPECT_EQ(Text(1116), "COM30");
    // The standard list holds 22 ports, so COM30 makes a 23rd entry.
    EXPECT_EQ(SendMessage(Control(1116), CB_GETCOUNT, 0, 0), 23);
    Click(1002);
    EXPECT_EQ(Text(1003), "Device Connected!");
    EXPECT_EQ(m_page->m_portName, "//.//COM30");
    Click(1005);   // detecting again adds no second entry
    EXPECT_EQ(SendMessage(Control(1116), CB_GETCOUNT, 0, 0), 23);
}

TEST_F(ConnectTest, PortThatCannotBeOpenedFailsTheConnection) {
    OpenDialog();   // COM1 exists nowhere here
    Click(1002);
    EXPECT_EQ(Text(1003), "Failed connecting to device!");
    ExpectDisconnected();
    EXPECT_EQ(AfxThreadCount(), m_threadsBefore);
}

TEST_F(ConnectTest, PageTextsComeFromTheStringTable) {
    OpenDialog();
    EXPECT_EQ(Text(1171), "COM Port");
    EXPECT_EQ(Text(1005), "Auto Detect");
    EXPECT_EQ(Text(1002), "Connect");
    EXPECT_EQ(Text(1003), "Connect Status Message");
    EXPECT_EQ(Text(1004), "Connect Status");
    EXPECT_EQ(Text(1009), "Device Information");
    EXPECT_EQ(Text(1010), "Device Type");
    EXPECT_EQ(Text(1012), "[FW] [HW] Version");
    EXPECT_EQ(Text(1014), "Memory Usage");
    EXPECT_EQ(Text(1170), "User Name");
    EXPECT_EQ(Text(1095), "Write Name");
    // 22 ports and 7 baud rates.
    EXPECT_EQ(SendMessage(Control(1116), CB_GETCOUNT, 0, 0), 22);
    EXPECT_EQ(SendMessage(Control(1117), CB_GETCOUNT, 0, 0), 7);
}

// ---- quiet connection (the download's) ----

TEST_F(ConnectTest, QuietConnectReadsTheAddressOnlyAndQuietDisconnectSaysGoodbye) {
    StartSim();
    OpenDialog();
    HBITMAP off = Light();
    m_page->ToggleConnectQuiet();
    // A quiet connection sends only these two sentences.
    auto sent = Received(2);
    EXPECT_EQ(sent, (std::vector<std::string>{"$PQZR400*3D", "$PQZR182,2,8*38"}));
    EXPECT_EQ(theSettings.m_writeAddress, 0x00012340u);
    EXPECT_EQ(theSettings.m_deviceType, 3);
    EXPECT_NE(Light(), off);
    EXPECT_EQ(AfxThreadCount(), m_threadsBefore);   // no keep-alive
    // The status text keeps its default from the string table.
    EXPECT_EQ(Text(1003), "Connect Status Message");
    m_page->ToggleConnectQuiet();
    // The second toggle sends the goodbye as the third sentence.
    EXPECT_EQ(Received(3).back(), kGoodbye);
    ExpectDisconnected();
}

TEST_F(ConnectTest, QuietConnectWithoutAddressStopsAndReleasesThePort) {
    m_clocks.Use<zs::sys::FastClock>();
    // Only the address query goes unanswered, and the fast clock runs its give-up at once.
    StartSim({"--fault", "PQZR182,2,8:silent"});
    OpenDialog();
    HBITMAP off = Light();
    zs::win::ScriptedDialogs boxes;
    m_page->ToggleConnectQuiet();
    auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Exactly one box with this text reports the timeout.
    EXPECT_EQ(requests[0].text, "read Address: Timeout!");
    EXPECT_EQ(m_page->m_hPort, nullptr);
    EXPECT_EQ(g_PortOpen, 0);
    EXPECT_EQ(Light(), off);
    EXPECT_EQ(m_dlg->m_pTrackLogPage->m_pReplyBuffer, nullptr);
    // Not connected: the next toggle connects again instead of disconnecting.
    EXPECT_EQ(m_page->m_connectOnClick, 1);
}

}  // namespace

// The desktop viewer against the receiver simulator on a pty: the stream reaching the status panel, the bytes
// each setup button sends, the port scan with receivers on some ports; and a second copy of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>


#include "platform/sys/clock.h"
#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tests/viewer_app/second_copy.h"
#include "tests/viewer_app/viewer_fixture.h"
#include "tools/receiver_sim/ReceiverSim.h"
#include "viewer/app/GpsViewer.h"
#include "viewer/app/resource.h"

namespace {

using zs::test::Contains;
using zs::test::Joined;

std::string WithChecksum(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

// A clock whose time moves only while the interface thread waits and `mayPass` allows it, so that a wait for a
// receiver that does answer can never run out, while one for a port that stays quiet passes at once. Should
// an answer never come, time passes anyway after a minute of real time (the test then fails, and ends).
class GatedClock : public zs::sys::Clock {
public:
    explicit GatedClock(std::function<bool()> mayPass) : mayPass_(std::move(mayPass)) {}
    uint64_t NowMs() override { return now_; }
    void SleepMs(uint32_t ms) override {
        const bool onInterfaceThread = std::this_thread::get_id() == interface_;
        if (onInterfaceThread && (mayPass_() || ++heldSlices_ > 60000)) {
            now_ += ms;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    uint64_t Elapsed() const { return now_ - kStart; }

private:
    static constexpr uint64_t kStart = 1000000;
    std::function<bool()> mayPass_;
    std::thread::id interface_ = std::this_thread::get_id();
    std::atomic<uint64_t> now_{kStart};
    int heldSlices_ = 0;
};

class ViewerStreamTest : public zs::test::DesktopViewerTest {
protected:
    void TearDown() override {
        DesktopViewerTest::TearDown();
        for (auto& s : sims_) s->Stop();
    }
    // A receiver on COMn; `args` as receiver-sim's command line.
    zs::sim::ReceiverSim* StartReceiver(int com, std::vector<std::string> args) {
        zs::sim::PortOptions port;
        zs::sim::ReceiverOptions receiver;
        std::vector<zs::sim::Fault> faults;
        std::string error;
        EXPECT_TRUE(zs::sim::ParseReceiverArgs(args, &port, &receiver, &faults, &error)) << error;
        ports_.Place(&port, com);
        port.bridge = false;
        sims_.push_back(std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults));
        EXPECT_TRUE(sims_.back()->Start(&error)) << error;
        return sims_.back().get();
    }
    // A file of sentences in the test's folder, for --replay.
    std::string ReplayFile(const std::vector<std::string>& bodies) {
        const std::string path = ports_.Dir() + "/replay.nmea";
        std::ofstream out(path, std::ios::binary);
        for (auto& b : bodies) out << WithChecksum(b) << "\r\n";
        return path;
    }

    void OpenCom(int index) {
        zs::test::ChooseItem(Control(IDC_PORT), index);
        zs::test::Click(Control(IDC_OPEN));
        ASSERT_TRUE(g_gpsManager->IsOpen());
    }
    // Everything the program wrote to the receiver so far.
    static std::string Received(const zs::sim::ReceiverSim* sim) {
        std::string all;
        for (auto& c : sim->Chunks()) all += c;
        return all;
    }

    std::vector<std::unique_ptr<zs::sim::ReceiverSim>> sims_;
};

TEST_F(ViewerStreamTest, StreamReachesTheStatusPanelAndTheLog) {
    const std::string replay = ReplayFile({
        "GPGGA,123519,2502.0380,N,12133.0000,E,1,08,0.9,545.4,M,46.9,M,,",
        "GPGSA,A,3,14,20,21,,,,,,,,,,2.5,1.3,2.1",
        "GPRMC,123519,A,2502.0380,N,12133.0000,E,022.4,084.4,230394,,",
    });
    StartReceiver(3, {"--baud", "4800", "--period", "100", "--replay", replay});
    OpenCom(2);
    EXPECT_EQ("Close GPS", zs::test::Text(Control(IDC_OPEN)));
    EXPECT_TRUE(Contains(LogLines(), "GPS Open..."));

    // The panel draws from its own copy, handed over by a posted update: draw until the whole fix has reached it.
    const std::vector<std::string> texts = {"\"2094/03/23\"", "\"12:35:19\"", "\"N  25' 2'2.3\" \"", "\"E 121'33'0.0\" \"",
                                            "\"Acquiring: 3D\"", "\"NE84\"", "\"41 km/hr\"", "\"545 m\""};
    HWND status = viewer_.Status().GetHwnd();
    std::vector<std::string> drawn;
    const auto allDrawn = [&] {
        zs::test::GdiRecording rec;
        InvalidateRect(status, nullptr, TRUE);
        UpdateWindow(status);
        drawn = rec.Lines();
        return std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return Contains(drawn, t); });
    };
    EXPECT_TRUE(zs::test::WaitUntil(allDrawn));
    for (const std::string& text : texts) EXPECT_TRUE(Contains(drawn, text)) << text << "\n" << Joined(drawn);
}

// The receiver hangs up after its third fix: the port is closed for the user as by "Close GPS", the log says why
// and shows its newest line, and the status panel is drawn closed.
TEST_F(ViewerStreamTest, HangUpShowsThePortClosed) {
    StartReceiver(3, {"--baud", "4800", "--period", "100", "--fault", "GPRMC#3:hangup"});
    HWND status = viewer_.Status().GetHwnd();
    const zs::test::Pixels closedLook = zs::test::Grab(status);
    OpenCom(2);
    // The panel showed the live fix before the line went.
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        zs::test::GdiRecording rec;
        InvalidateRect(status, nullptr, FALSE);
        UpdateWindow(status);
        return Contains(rec.Lines(), "km/hr");
    }));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return zs::test::Text(Control(IDC_OPEN)) == "Open GPS"; }));
    EXPECT_FALSE(g_gpsManager->IsOpen());
    const std::vector<std::string> log = LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("GPS Lost.. (port closed)", log.back()) << Joined(log);
    HWND list = Control(IDC_LOG);
    // The newest line is in view: the list is scrolled as far as it goes.
    const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    RECT box{};
    GetClientRect(list, &box);
    EXPECT_LE(static_cast<int>(log.size() - static_cast<size_t>(top)) * zs::test::ListLineHeight(list, 0),
              box.bottom - box.top);
    // The commands are off again and the panel shows the closed look, repainted or not.
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_HOT)));
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_SCAN)));
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        InvalidateRect(status, nullptr, FALSE);
        UpdateWindow(status);
        return zs::test::Grab(status).data == closedLook.data;
    }));
}

// Each button of the setup panel: the exact bytes on the line, and the log's lines for it.
TEST_F(ViewerStreamTest, EachButtonSendsItsCommandAndLogsItsEnd) {
    zs::sim::ReceiverSim* sim = StartReceiver(3, {"--baud", "4800", "--silent"});
    OpenCom(2);
    struct Case {
        int control;
        const char* bytes;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {IDC_HOT, "\r\n$PQZR101*39\r\n", {"$PQZR101*", "           ...Done"}},
        {IDC_WARM, "\r\n$PQZR102*3A\r\n", {"$PQZR102*", "           ...Done"}},
        {IDC_COLD, "\r\n$PQZR103*3B\r\n", {"$PQZR103*", "           ...Done"}},
        {IDC_FACTORY, "\r\n$PQZR104*3C\r\n", {"$PQZR104*", "           ...Done"}},
        {IDC_POWER_SAVE, "$PQZR320,1*25\r\n", {"$PQZR320,1*", "           ...Done"}},
        {IDC_POWER_SAVE, "$PQZR320,0*24\r\n", {"$PQZR320,0*", "           ...Done"}},
        // WAAS on is two sentences, the second sent once the first is done.
        {IDC_WAAS, "\r\n$PQZR301,2*25\r\n\r\n$PQZR313,1*25\r\n",
         {"$PQZR301,2*", "           ...Done", "$PQZR313,1*", "           ...Done"}},
        {IDC_WAAS, "\r\n$PQZR301,0*27\r\n", {"$PQZR301,0*", "           ...Done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log[0]);
        const size_t bytesBefore = Received(sim).size();
        const size_t logBefore = LogLines().size();
        zs::test::Click(Control(c.control));
        ASSERT_TRUE(zs::test::WaitUntil([&] {
            return LogLines().size() >= logBefore + c.log.size() && Received(sim).size() >= bytesBefore + std::string(c.bytes).size();
        }));
        ASSERT_TRUE(sim->WaitAllRead(10000));
        EXPECT_EQ(c.bytes, Received(sim).substr(bytesBefore));
        const std::vector<std::string> log = LogLines();
        EXPECT_EQ(c.log, std::vector<std::string>(log.begin() + static_cast<long>(logBefore), log.end()));
    }
}

// Receivers answer on COM3 and COM5; COM7 runs at 9600 and is scanned at 4800, COM8 never streams; the other
// ports do not exist. A port that opens but sends no sentence is given up after five seconds of the clock.
TEST_F(ViewerStreamTest, ScanFindsTheReceiversAndSelectsTheFirst) {
    StartReceiver(3, {"--baud", "4800", "--period", "100"});
    StartReceiver(5, {"--baud", "4800", "--period", "100"});
    StartReceiver(7, {"--baud", "9600", "--period", "100", "--check-speed"});
    StartReceiver(8, {"--baud", "4800", "--silent"});
    HWND list = nullptr;
    // The port being scanned is the one after the lines already listed; only quiet ports let time pass.
    GatedClock clock([&] {
        if (!list) return false;
        const LRESULT listed = SendMessage(list, LB_GETCOUNT, 0, 0);
        return listed != 2 && listed != 4;
    });
    zs::sys::ScopedClock useClock(&clock);
    std::vector<std::string> lines;
    zs::test::OnNextModalLoop([&](HWND scan) {
        list = GetDlgItem(scan, IDC_SCAN_LIST);
        EXPECT_TRUE(zs::test::WaitUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 10; }));
        lines = zs::test::ListLines(list);
        list = nullptr;
        zs::test::Click(GetDlgItem(scan, IDOK));
    });
    zs::test::Click(Control(IDC_SCAN));
    const std::vector<std::string> expected = {
        "Scan COM1...(Open failed)", "Scan COM2...(Open failed)", "Scan COM3...Found GPS!",
        "Scan COM4...(Open failed)", "Scan COM5...Found GPS!",    "Scan COM6...(Open failed)",
        "Scan COM7...(None)",        "Scan COM8...(None)",        "Scan COM9...(Open failed)",
        "Scan completed.",
    };
    EXPECT_EQ(expected, lines);
    EXPECT_EQ("COM3:", zs::test::Text(Control(IDC_PORT)));
    // Two quiet ports, each given up once its five seconds had passed.
    EXPECT_GE(clock.Elapsed(), 2u * 5000u);
    EXPECT_LT(clock.Elapsed(), 3u * 5000u);
}

// A second start of the program finds this one's window, brings it to the front and ends with 0, showing nothing.
TEST_F(ViewerStreamTest, ASecondStartRaisesTheFirstAndEnds) {
    EXPECT_EQ(0, zs::test::RunSecondCopy(ORVEX_VIEWER_EXE));
    EXPECT_TRUE(zs::test::WaitUntil([&] { return GetForegroundWindow() == viewer_.GetHwnd(); }));
}

}  // namespace

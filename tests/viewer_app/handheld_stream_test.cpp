// The handheld viewer against the receiver simulator on ptys: the full-screen port scan over COM1 to COM10.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ce/aygshell.h"
#include "platform/sys/clock.h"
#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tests/viewer_app/viewer_fixture.h"
#include "tools/receiver_sim/ReceiverSim.h"
#include "viewer/app/GpsViewer.h"
#include "viewer/app/resource.h"

namespace {

// A clock on which no time passes on the interface thread, so a step's wait for a receiver that streams can never
// run out before its sentence arrives. Should one never come, time passes after a minute of real time (the test
// then fails, and ends).
class HeldClock : public zs::sys::Clock {
public:
    uint64_t NowMs() override { return now_; }
    void SleepMs(uint32_t ms) override {
        if (std::this_thread::get_id() == interface_ && ++heldSlices_ > 60000) {
            now_ += ms;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::thread::id interface_ = std::this_thread::get_id();
    std::atomic<uint64_t> now_{1000000};
    int heldSlices_ = 0;
};

class HandheldScanTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, viewer_.InitInstance(GetModuleHandle(nullptr), SW_SHOW)); }
    void TearDown() override {
        if (IsWindow(viewer_.GetHwnd())) DestroyWindow(viewer_.GetHwnd());
        UnregisterClass("GPSViewerClass", GetModuleHandle(nullptr));
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        for (auto& s : sims_) s->Stop();
    }
    HWND Control(int id) { return GetDlgItem(viewer_.Setup().GetHwnd(), id); }
    void StartReceiver(int com, std::vector<std::string> args) {
        zs::sim::PortOptions port;
        zs::sim::ReceiverOptions receiver;
        std::vector<zs::sim::Fault> faults;
        std::string error;
        ASSERT_TRUE(zs::sim::ParseReceiverArgs(args, &port, &receiver, &faults, &error)) << error;
        ports_.Place(&port, com);
        port.bridge = false;
        sims_.push_back(std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults));
        ASSERT_TRUE(sims_.back()->Start(&error)) << error;
    }
    zs::test::PrivatePorts ports_{"zs-viewer-ppc-scan"};
    GpsViewerWnd viewer_;
    std::vector<std::unique_ptr<zs::sim::ReceiverSim>> sims_;
};

// Receivers on COM3 and COM10; the other ports do not exist. The scan fills the screen below the task bar, lists
// every port up to COM10 and "Scan completed!", ends with Done and selects the first receiver's port. It is opaque:
// between its list and its menu bar it shows its own background, not the setup page's log beneath.
TEST_F(HandheldScanTest, FullScreenScanOverTenPortsFindsTheReceivers) {
    StartReceiver(3, {"--baud", "4800", "--period", "100"});
    StartReceiver(10, {"--baud", "4800", "--period", "100"});
    HeldClock clock;
    zs::sys::ScopedClock useClock(&clock);
    std::vector<std::string> lines;
    RECT scanRect{};
    RECT listRect{};
    zs::test::Pixels px;
    zs::test::OnNextModalLoop([&](HWND scan) {
        HWND list = GetDlgItem(scan, IDC_SCAN_LIST_PPC);
        EXPECT_TRUE(zs::test::WaitUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 11; }));
        lines = zs::test::ListLines(list);
        GetWindowRect(scan, &scanRect);
        GetWindowRect(list, &listRect);
        px = zs::test::GrabDeviceScreen();
        zs::test::SaveDeviceScreenshot("viewer_handheld_scan.png");
        zs::test::Click(zs::ce::DoneButton(scan));
    });
    zs::test::Click(Control(IDC_SCAN));
    const std::vector<std::string> expected = {
        "Scan COM1...(Open failed)", "Scan COM2...(Open failed)", "Scan COM3...Found GPS!",
        "Scan COM4...(Open failed)", "Scan COM5...(Open failed)", "Scan COM6...(Open failed)",
        "Scan COM7...(Open failed)", "Scan COM8...(Open failed)", "Scan COM9...(Open failed)",
        "Scan COM10...Found GPS!",   "Scan completed!",
    };
    EXPECT_EQ(expected, lines);
    EXPECT_EQ("COM3:", zs::test::Text(Control(IDC_PORT)));
    EXPECT_EQ(0, scanRect.left);
    EXPECT_EQ(26, scanRect.top);
    EXPECT_EQ(240, scanRect.right);
    EXPECT_EQ(320, scanRect.bottom);
    EXPECT_EQ(40, listRect.left - scanRect.left);
    EXPECT_EQ(55, listRect.top - scanRect.top);
    ASSERT_EQ(320, px.height);
    const COLORREF face = GetSysColor(COLOR_WINDOW);   // the device's dialogs are white
    EXPECT_EQ(px.Count(face, RECT{0, listRect.bottom + 2, 240, 320 - 26}), 240 * (320 - 26 - listRect.bottom - 2));
    EXPECT_EQ(px.Count(face, RECT{0, listRect.top, listRect.left, listRect.bottom}),
              listRect.left * (listRect.bottom - listRect.top));
}

}  // namespace

// The viewer's port on a receiver whose pty is left as a fresh tty, and ports that will not open. Built twice:
// the desktop viewer and the Pocket PC build (GPS_HANDHELD), as each reaches its port through its own library.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <vector>

#include "platform/serial/comm.h"
#include "tests/support/ChildStderr.h"
#include "tests/support/FlowByteReceiver.h"
#include "tests/support/PrivatePorts.h"
#include "viewer/gps/GpsCmdSender.h"
#include "viewer/gps/GpsSerialPort.h"

namespace {

struct Seen {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lines;
    std::vector<DWORD> written;
    static void Line(const char* line, int length, void* owner);
    static void Done(const char*, DWORD n, void* user) {
        auto* s = static_cast<Seen*>(user);
        std::lock_guard<std::mutex> lock(s->m);
        s->written.push_back(n);
        s->cv.notify_all();
    }
    // The bound only ends a broken test.
    template <class Pred>
    bool WaitFor(Pred pred) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(30), pred);
    }
};
Seen* g_seen = nullptr;
void Seen::Line(const char* line, int length, void*) {
    std::lock_guard<std::mutex> lock(g_seen->m);
    g_seen->lines.emplace_back(line, static_cast<size_t>(length));
    g_seen->cv.notify_all();
}

// A line as the reader hands it over: up to and including its carriage return.
std::string AsHandedOver(const std::string& sentence) { return sentence.substr(0, sentence.size() - 1); }

// The XON and XOFF bytes inside the stream's sentences reach the line callback unchanged, and a command written
// after the XOFF reaches the receiver whole.
TEST(ViewerRawLine, XonAndXoffBytesReachTheReaderAndAnXoffStopsNoCommand) {
    zs::test::PrivatePorts ports("zs-viewer-raw");
    std::string error;
    auto sim = zs::test::StartFlowByteReceiver(ports, 4, &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(zs::test::LeftAsAFreshTty(sim->PortPath()));
    Seen seen;
    g_seen = &seen;
    GpsSerialPort port;
    port.SetName("COM4:");
    port.SetBaud(38400);
    port.SetLineCallback(&Seen::Line);
    ASSERT_EQ(1, port.Open());
    GpsCmdSender sender;
    sender.SetDoneCallback(&Seen::Done, &seen);
    auto send = [&](const std::string& command, size_t done) {
        sender.Clear();
        sender.Append(command.c_str(), false);
        ASSERT_EQ(1, sender.Start(port.GetHandle()));
        ASSERT_TRUE(seen.WaitFor([&] { return seen.written.size() >= done; }));
        EXPECT_EQ(seen.written[done - 1], command.size());
    };
    send(zs::test::WakeCommand(), 1);
    const std::vector<std::string> burst = zs::test::FlowByteLines();
    ASSERT_TRUE(seen.WaitFor([&] {
        return std::find(seen.lines.begin(), seen.lines.end(), AsHandedOver(burst.back())) != seen.lines.end();
    }));
    {
        std::lock_guard<std::mutex> lock(seen.m);
        const auto from = std::find(seen.lines.begin(), seen.lines.end(), AsHandedOver(burst[0]));
        ASSERT_NE(from, seen.lines.end());
        ASSERT_GE(seen.lines.end() - from, 3);
        EXPECT_EQ(*(from + 1), AsHandedOver(burst[1]));
        EXPECT_EQ(*(from + 2), AsHandedOver(burst[2]));
    }
    send(zs::test::HotStartCommand(), 2);
    ASSERT_TRUE(sim->WaitCommands(2, 10000));
    const auto commands = sim->Commands();
    EXPECT_EQ(commands[0].sentence + "\r\n", zs::test::WakeCommand());
    EXPECT_EQ(commands[1].sentence + "\r\n", zs::test::HotStartCommand());
    sender.Stop();
    port.Close();
    g_seen = nullptr;
}

// A port that does not open gives 0 as before (the window shows "Can not open COMPORT.") and says why on the
// standard error stream; a scan's probe of a missing port says so too.
TEST(ViewerOpenFailure, EveryPortThatWillNotOpenSaysWhy) {
    namespace fs = std::filesystem;
    zs::test::PrivatePorts ports("zs-viewer-fail");
    fs::permissions(ports.Dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const std::string locked = ports.Dir() + "/ttyLOCKED";
    std::ofstream(locked).put('x');
    fs::permissions(locked, fs::perms::none);
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string pts = ptsname(master);
    std::ofstream(ports.MapFile()) << "COM7 " << locked << " uart\nCOM8 " << pts << " uart\n";
    fs::permissions(ports.MapFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
    // The busy port's other user (a handle without a reader: the children are forked from a single thread).
    HANDLE holder = CreateFile("COM8", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    struct Case {
        const char* name;
        bool unprivileged;
        std::string said;
    } cases[] = {
        {"COM25:", false, "Cannot open COM25: no device has this name"},
        {"COM7:", true, "Cannot open COM7 (" + locked + "): permission denied; add your user to the 'dialout' group"},
        {"COM8:", false, "Cannot open COM8 (" + pts + "): the port is in use by another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto child = zs::test::StderrOfChild(
            [&] {
                GpsSerialPort port;
                port.SetName(c.name);
                _exit(port.Open() == 0 && !port.IsOpen() ? 0 : 1);
            },
            c.unprivileged);
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(child.stderrText.rfind(c.said, 0), 0u) << child.stderrText;
        EXPECT_EQ(std::count(child.stderrText.begin(), child.stderrText.end(), '\n'), 1) << child.stderrText;
    }
    CloseHandle(holder);
    close(master);
}

}  // namespace

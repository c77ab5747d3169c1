// The serial layer on a real pseudo-terminal with the simulator on its far end.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "logger/link/LoggerPort.h"
#include "platform/serial/comm.h"
#include "platform/serial/portmap.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/PrivatePorts.h"

namespace {

using SerialTest = SimTest;

// Joins the chunks the simulator recorded, so a sentence that arrived over several reads compares
// as one string.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x;
    return s;
}

// Reads until `want` bytes came or the bound of polls ran out (real time: the sim runs on real time).
std::string ReadSome(HANDLE h, size_t want) {
    // The loop stops after 500 reads. Each empty read is followed by a 2 ms sleep, so a port that
    // keeps returning nothing at once gives up after about a second or more. A failing read ends
    // the loop early and returns what came so far, so the caller's comparison shows the shortfall.
    std::string got;
    for (int i = 0; i < 500 && got.size() < want; ++i) {
        char buf[256];
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) break;
        got.append(buf, n);
        if (n == 0) usleep(2000);
    }
    return got;
}

// The simulator reports baud 0 until a sentence arrives, so the line settings it reports
// afterwards are the ones LoggerPort applied on opening.
TEST_F(SerialTest, OpensAsRaw8N1At38400AndPassesBytesUntouched) {
    auto& sim = StartSim();
    EXPECT_EQ(sim.CurrentLine().baud, 0u);   // nothing received yet
    LoggerPort port;
    port.m_portName = "COM12";
    port.m_baudRate = 38400;
    ASSERT_TRUE(port.OpenPort());
    const std::string probe = "$PQZR182,2,1*31\r\n";
    DWORD written = 0;
    ASSERT_TRUE(port.WritePort(probe.data(), static_cast<DWORD>(probe.size()), &written));
    EXPECT_EQ(written, probe.size());
    ASSERT_TRUE(sim.WaitForSentences(1, 5000));
    auto line = sim.CurrentLine();
    EXPECT_EQ(line.baud, 38400u);
    EXPECT_EQ(line.bits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_TRUE(line.raw);
    EXPECT_EQ(Joined(sim.Chunks()), probe);   // no CR/LF translation on the way out
    // The reply comes back byte for byte: no CR turned into LF, no echo of what we sent.
    std::string reply = ReadSome(port.m_hPort, 19);
    // The 19 bytes read above are the expected reply's length: 14 characters of sentence, then a
    // star, two checksum digits and CR LF, the same form the probe has.
    EXPECT_EQ(reply, zs::sim::LoggerSim::Checksummed("$PQZR182,3,1,0"));
    EXPECT_TRUE(port.ClosePort());
}

// Each rate, including 14400 and 56000, goes through m_baudRate and RestoreBaudRate. It is then
// read back from the line itself, not from the value that was set.
TEST_F(SerialTest, SetsEveryOfferedRateIncludingNonStandardOnes) {
    StartSim();
    LoggerPort port;
    port.m_portName = "COM12";
    ASSERT_TRUE(port.OpenPort());
    for (int baud : {4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200}) {
        port.m_baudRate = baud;
        port.RestoreBaudRate();
        EXPECT_EQ(zs::serial::CurrentLineSpeed(port.m_hPort), static_cast<DWORD>(baud));
    }
    // SetHighSpeed gives 921600 even though m_baudRate was last 115200, and the DCB reports 8N1 at
    // that speed.
    port.SetHighSpeed();
    EXPECT_EQ(zs::serial::CurrentLineSpeed(port.m_hPort), 921600u);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port.m_hPort, &dcb));
    EXPECT_EQ(dcb.BaudRate, 921600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.Flags & 0x7FFFu & ~0x0482u, 0x1011u);   // binary, DTR and RTS on, no flow control
    port.ClosePort();
}

// The simulator is started expecting 921600 and the port is named with forward slashes. This
// checks the far end sees the speed as well as this side.
TEST_F(SerialTest, SimSeesTheHighSpeedLine) {
    auto& sim = StartSim({"--logger-baud", "921600"});
    LoggerPort port;
    port.m_portName = "//.//COM12";
    ASSERT_TRUE(port.OpenPort());
    port.SetHighSpeed();
    const std::string s = "$ZARVO580,6*77\r\n";
    DWORD written = 0;
    // The write result is not checked here; the wait for the sentence below is what proves it went
    // out.
    port.WritePort(s.data(), static_cast<DWORD>(s.size()), &written);
    ASSERT_TRUE(sim.WaitForSentences(1, 5000));
    EXPECT_EQ(sim.CurrentLine().baud, 921600u);
    port.ClosePort();
}

// The simulator's reply is delayed, so the read made straight after the write finds nothing. It
// must return true with a count of 0 instead of blocking.
TEST_F(SerialTest, ReadRightAfterWriteReturnsAtOnceWithNothing) {
    StartSim({"--delay", "200"});
    LoggerPort port;
    port.m_portName = "COM12";
    ASSERT_TRUE(port.OpenPort());
    const std::string s = "$ZARVO580,6*77\r\n";
    DWORD n = 0;
    port.WritePort(s.data(), static_cast<DWORD>(s.size()), &n);
    char buf[80];
    // The count is primed with 99, so a read that leaves it untouched fails the check below.
    n = 99;
    EXPECT_TRUE(port.ReadPort(buf, sizeof buf, &n));
    EXPECT_EQ(n, 0u);
    port.ClosePort();
}

// Five spellings are opened and closed in turn: plain, lower case, both device prefixes, and the
// pty path itself. Each must close before the next opens, because the open is unshared.
TEST_F(SerialTest, AllNameFormsReachTheSamePort) {
    auto& sim = StartSim();
    for (const std::string& name : std::vector<std::string>{"COM12", "com12", "//.//COM12", "\\\\.\\COM12", sim.PortPath()}) {
        HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
        // Zero is checked as a failure value too, besides INVALID_HANDLE_VALUE, since the layer
        // treats a zero handle as no handle.
        EXPECT_NE(h, nullptr) << name;
        EXPECT_TRUE(CloseHandle(h)) << name;
    }
    HANDLE h = CreateFile("COM99", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Null, INVALID_HANDLE_VALUE and the small integer 1 are all refused by ReadFile, WriteFile and
// CloseHandle. A failed read still sets the count to 0.
TEST_F(SerialTest, HandlesZeroAndClosedNeverTouchAFileDescriptor) {
    char buf[8];
    DWORD n = 5;
    EXPECT_FALSE(ReadFile(nullptr, buf, sizeof buf, &n, nullptr));   // would be stdin if handles were descriptors
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(nullptr, "x", 1, &n, nullptr));
    EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "x", 1, &n, nullptr));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(1))));
    // A stale handle stays dead after its port closed and another opened.
    StartSim();
    HANDLE a = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(a));
    HANDLE b = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // Reopening the same port gives a new handle value, so the write on the closed handle below
    // fails instead of reaching the port that is now open.
    EXPECT_NE(a, b);
    EXPECT_FALSE(WriteFile(a, "x", 1, &n, nullptr));
    EXPECT_TRUE(CloseHandle(b));
}

// A fresh LoggerPort holds nullptr. ClosePort refuses it, and ReleasePort leaves it as it was.
TEST_F(SerialTest, ClosePortWithoutHandleFailsAndReleaseLeavesZero) {
    LoggerPort port;
    EXPECT_EQ(port.m_hPort, nullptr);
    EXPECT_FALSE(port.ClosePort());
    port.ReleasePort();
    EXPECT_EQ(port.m_hPort, nullptr);
}

TEST_F(SerialTest, ClosingClearsTheOpenFlagAndName) {
    StartSim();
    LoggerPort port;
    port.m_portName = "//.//COM12";
    // EnsurePortOpen's result is kept in the global open flag, as the program does. The test then
    // expects ClosePort to clear that flag.
    g_PortOpen = port.EnsurePortOpen();
    ASSERT_EQ(g_PortOpen, 1);
    EXPECT_TRUE(port.EnsurePortOpen());   // already open: no second open
    EXPECT_TRUE(port.ClosePort());
    // After ClosePort the handle is INVALID_HANDLE_VALUE, not null, and the name falls back to
    // COM1. Only ReleasePort turns the handle back into nullptr.
    EXPECT_EQ(port.m_hPort, INVALID_HANDLE_VALUE);
    EXPECT_EQ(port.m_portName, "COM1");
    EXPECT_EQ(g_PortOpen, 0);
    port.ReleasePort();
    EXPECT_EQ(port.m_hPort, nullptr);
}

// With a share mode of 0, a second open of the same port fails with ERROR_ACCESS_DENIED, both in
// this process and in a forked child. The port opens again once the first handle is closed.
TEST_F(SerialTest, UnsharedExcludesASecondOpenerInAndOutOfProcess) {
    StartSim();
    HANDLE a = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(b, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    pid_t child = fork();
    if (child == 0) {
        HANDLE c = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // The child reports through its exit status only. _exit ends it without running the
        // parent's copied exit handlers or flushing its copied stdio buffers.
        _exit(c == INVALID_HANDLE_VALUE ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opened the port";
    ASSERT_TRUE(CloseHandle(a));
    HANDLE c = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(c, INVALID_HANDLE_VALUE);
    CloseHandle(c);
}

TEST_F(SerialTest, SetPortNumberNamesThePort) {
    LoggerPort port;
    const struct {
        int n;
        const char* name;
    } cases[] = {{0, "COM1"}, {11, "COM12"}, {21, "COM22"}, {255, "COM0"}, {-2, "COM-1"}};
    for (auto& c : cases) {
        port.SetPortNumber(c.n);
        EXPECT_EQ(port.m_portName, c.name);
        EXPECT_EQ(port.m_hPort, nullptr);
    }
}

TEST_F(SerialTest, SwitchingThePortNumberReleasesTheOpenPort) {
    StartSim();
    LoggerPort port;
    port.m_portName = "COM12";
    ASSERT_TRUE(port.EnsurePortOpen());
    // Switching the number releases the open handle, leaving it null. The unshared open of COM12
    // just below succeeds only because the old handle was really closed.
    port.SetPortNumber(12);   // COM13
    EXPECT_EQ(port.m_hPort, nullptr);
    // The port is opened for one user at a time: a new open succeeds only when the old one was closed.
    HANDLE again = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    // A closed port is opened again before anything is sent on it.
    port.SetPortNumber(11);
    ASSERT_TRUE(port.EnsurePortOpen());
    EXPECT_TRUE(port.ClosePort());
    // ClosePort has reset the name to COM1, so the name is set again before EnsurePortOpen reopens
    // the port.
    port.m_portName = "COM12";
    EXPECT_TRUE(port.EnsurePortOpen());
    EXPECT_NE(port.m_hPort, INVALID_HANDLE_VALUE);
}

TEST_F(SerialTest, HangUpMakesReadsFail) {
    // The simulator hangs up when it sees this sentence. The loop below polls up to 1000 reads, 5
    // ms apart, until one of them fails.
    auto& sim = StartSim({"--fault", "ZARVO580,6:hangup"});
    LoggerPort port;
    port.m_portName = "COM12";
    ASSERT_TRUE(port.OpenPort());
    const std::string s = "$ZARVO580,6*77\r\n";
    DWORD n = 0;
    port.WritePort(s.data(), static_cast<DWORD>(s.size()), &n);
    bool failed = false;
    for (int i = 0; i < 1000 && !failed; ++i) {
        char buf[80];
        failed = !port.ReadPort(buf, sizeof buf, &n);
        if (!failed) usleep(5000);
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(sim.HungUp());
    port.ClosePort();
}

}  // namespace

namespace {

// A port that will not open: the window says "Failed connecting to device!", the standard error stream says why.
TEST(OpenFailure, ReasonNamesThePathAndWhatToDo) {
    struct Case {
        const char* path;
        unsigned long error;
        bool denied;
        const char* want;
    };
    // Error 5 reads as a permission problem when denied is set, and as a port in use otherwise.
    // Error 2 reads as no such device, and any other number is printed as it is, as 87 shows.
    const Case cases[] = {
        {"/dev/ttyUSB0", 5, true,
         "Cannot open COM3 (/dev/ttyUSB0): permission denied; add your user to the 'dialout' group "
         "(sudo usermod -aG dialout $USER) and log in again"},
        {"/dev/ttyUSB0", 5, false, "Cannot open COM3 (/dev/ttyUSB0): the port is in use by another program"},
        {"/dev/ttyUSB0", 2, false, "Cannot open COM3 (/dev/ttyUSB0): no such device"},
        {"/dev/ttyUSB0", 87, false, "Cannot open COM3 (/dev/ttyUSB0): error 87"},
    };
    for (const auto& c : cases) EXPECT_EQ(zs::serial::OpenFailureText("COM3", c.path, c.error, c.denied), c.want);
    // With an empty path, the parenthesised path is left out. Only the prefix is checked, because
    // rfind from position 0 matches only at the start, so whatever follows may vary.
    EXPECT_EQ(zs::serial::OpenFailureText("COM3", "", 2, false).rfind("Cannot open COM3: no device has this name", 0), 0u);
}

// A port that opens but takes no line settings tells the real reason, from the tty's refusal: a path that is no
// serial device, a device that stopped answering (a pty whose far end closed hangs up as an unplugged adapter does).
TEST(LineFailure, ThePortsRefusalNamesItsReason) {
    zs::test::PrivatePorts ports("zs-line-fail");
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string pts = ptsname(master);
    // The private map names COM5 as /dev/null and COM6 as the slave side of a fresh pty. Both open
    // as files, but only COM6 takes line settings until its master closes.
    std::ofstream(ports.MapFile()) << "COM5 /dev/null uart\nCOM6 " << pts << " uart\n";

    HANDLE notSerial = CreateFile("COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(notSerial, INVALID_HANDLE_VALUE);
    DCB dcb{};
    // /dev/null opens but refuses GetCommState. The error it leaves is what LineFailureText turns
    // into its no-serial-port reason.
    EXPECT_FALSE(GetCommState(notSerial, &dcb));
    const DWORD notSerialError = GetLastError();
    CloseHandle(notSerial);

    HANDLE gone = CreateFile("COM6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(gone, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GetCommState(gone, &dcb));
    close(master);   // the far end goes: the line hangs up
    dcb.BaudRate = 4800;
    // Once the master is closed, the slave refuses new settings. The error saved here maps to the
    // input/output error text below.
    EXPECT_FALSE(SetCommState(gone, &dcb));
    const DWORD goneError = GetLastError();
    CloseHandle(gone);

    EXPECT_EQ(zs::serial::LineFailureText("COM5", "/dev/null", 4800, notSerialError),
              "Cannot open COM5 (/dev/null): it is no serial port (the device takes no line settings)");
    EXPECT_EQ(zs::serial::LineFailureText("COM6", pts, 4800, goneError),
              "Cannot open COM6 (" + pts + "): the device does not answer (input/output error); was it unplugged?");
    // What a driver refuses outright (no pty refuses a speed) names the speed.
    EXPECT_EQ(zs::serial::LineFailureText("COM6", pts, 921600, ERROR_INVALID_PARAMETER),
              "Cannot open COM6 (" + pts + "): the port's driver refuses 921600 baud with these settings");
}

// COM40 has no mapping, so it fails with the no-device text. A second LoggerPort on COM12, while
// the first holds it, fails with the in-use text and the pty path. Standard error is captured
// around each OpenPort only.
TEST_F(SerialTest, AFailedOpenSaysWhyOnTheStandardErrorStream) {
    StartSim();
    LoggerPort unknown;
    unknown.m_portName = "COM40";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unknown.OpenPort());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot open COM40: no device has this name"),
              std::string::npos);

    LoggerPort first, second;
    first.m_portName = second.m_portName = "COM12";
    ASSERT_TRUE(first.OpenPort());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.OpenPort());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Cannot open COM12 (/dev/pts/"), std::string::npos) << said;
    EXPECT_NE(said.find("): the port is in use by another program"), std::string::npos) << said;
    first.ClosePort();
}

}  // namespace

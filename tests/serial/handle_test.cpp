// Serial handles on bare pseudo-terminals: port names, the mode text of BuildCommDCB, and a CloseHandle
// on another thread ending a blocked ReadFile without ever letting it read a later port's bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdlib.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/serial/comm.h"
#include "platform/serial/portmap.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/ReaderThread.h"

namespace {

// A pseudo-terminal pair: the test writes on the master, the code under test opens the slave's path.
class Pty {
public:
    Pty() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) m_path = ptsname(m_master);
    }
    ~Pty() {
        if (m_master >= 0) ::close(m_master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const std::string& Path() const { return m_path; }
    bool Send(const std::string& bytes) {
        return ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    int m_master = -1;
    std::string m_path;
};

HANDLE OpenPort(const std::string& name) {
    return CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Waits until the thread `tid` sleeps in poll (what a blocked ReadFile does), as the kernel reports it.
bool WaitUntilInPoll(pid_t tid) {
    return zs::test::Until([tid] {
        const long number = zs::test::SleepingIn(tid);
#ifdef SYS_poll
        if (number == SYS_poll) return true;
#endif
        return number == SYS_ppoll;
    });
}

// A read that waits: no total time-out, so only a byte or the close can end it.
void BlockingReads(HANDLE h) {
    COMMTIMEOUTS t{};
    ASSERT_TRUE(SetCommTimeouts(h, &t));
}

TEST(SerialNames, ComNamesInEveryFormTheProgramsUse) {
    struct Case {
        const char* name;
        int number;
    };
    const Case cases[] = {
        {"COM1:", 1},         {"COM12:", 12},    {"com3:", 3},   {"COM7", 7},   {"//.//COM10", 10},
        {"\\\\.\\COM3", 3},   {"COM:", 0},       {"COM1::", 0},  {"//.//COM3:", 0},
        {"COM1x:", 0},        {":", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(zs::serial::ComNumberOfName(c.name), c.number) << c.name;
}

TEST(SerialNames, AWindowsCeNameOpensThePortOfItsNumber) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    zs::test::PrivatePorts ports("zs-handle");
    std::ofstream(ports.MapFile()) << "COM7 " << pty.Path() << " usb\n";
    // The handheld programs open "COM7:" with the wide-character call.
    HANDLE h = CreateFileW(u"COM7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    dcb.BaudRate = 4800;
    ASSERT_TRUE(SetCommState(h, &dcb));   // raw: no CR turned into LF
    ASSERT_TRUE(pty.Send("$GPRMC\r\n"));
    COMMTIMEOUTS t{0, 0, 5000, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(h, &t));
    char buffer[8];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "$GPRMC\r\n");
    EXPECT_TRUE(CloseHandle(h));
}

TEST(SerialClose, CloseHandleOnAnotherThreadEndsABlockedRead) {
    Pty pty;
    HANDLE h = OpenPort(pty.Path());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BlockingReads(h);
    std::promise<pid_t> reading;
    auto result = std::async(std::launch::async, [&] {
        char buffer[16];
        DWORD n = 99;
        reading.set_value(gettid());
        const BOOL ok = ReadFile(h, buffer, sizeof buffer, &n, nullptr);
        return std::make_tuple(ok, n, GetLastError());
    });
    ASSERT_TRUE(WaitUntilInPoll(reading.get_future().get()));
    ASSERT_TRUE(CloseHandle(h));
    // Without the wake-up the read would wait for a byte that never comes; the future's bound only
    // keeps a broken build from hanging the suite.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [ok, n, error] = result.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    char buffer[4];
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));   // the handle is gone for good
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The reader's descriptor stays its own until it has returned, so the next port, opened at once and
// likely to get the same descriptor number, is never read by the old reader.
TEST(SerialClose, AReaderNeverSeesThePortOpenedAfterItsClose) {
    constexpr int kRounds = 1000;
    for (int round = 0; round < kRounds; ++round) {
        Pty first, second;
        HANDLE h = OpenPort(first.Path());
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        BlockingReads(h);
        std::atomic<pid_t> tid{0};
        std::string seen;
        std::thread reader([&] {
            char buffer[64];
            DWORD n = 0;
            tid = gettid();
            while (ReadFile(h, buffer, sizeof buffer, &n, nullptr)) seen.append(buffer, n);
        });
        while (tid == 0) std::this_thread::yield();
        ASSERT_TRUE(WaitUntilInPoll(tid));
        ASSERT_TRUE(CloseHandle(h));
        HANDLE next = OpenPort(second.Path());
        ASSERT_NE(next, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(second.Send("NEW PORT"));
        reader.join();
        ASSERT_EQ(seen.find("NEW"), std::string::npos) << "round " << round;
        EXPECT_TRUE(CloseHandle(next));
    }
}

// The same device opened without sharing again right after the close, while the old reader is still
// on its way out: the close gave the device up at once.
TEST(SerialClose, AnUnsharedPortCanBeOpenedAgainRightAfterItsClose) {
    Pty pty;
    for (int round = 0; round < 200; ++round) {
        HANDLE h = OpenPort(pty.Path());
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << "round " << round;
        BlockingReads(h);
        std::thread reader([h] {
            char buffer[8];
            DWORD n = 0;
            while (ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            }
        });
        ASSERT_TRUE(CloseHandle(h));
        HANDLE again = OpenPort(pty.Path());
        EXPECT_NE(again, INVALID_HANDLE_VALUE) << "round " << round;
        reader.join();
        if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
    }
}

// The port raw at `baud`, with the read and write time-outs `t`.
HANDLE OpenRaw(const Pty& pty, DWORD baud, COMMTIMEOUTS t) {
    HANDLE h = OpenPort(pty.Path());
    DCB dcb{};
    if (h == INVALID_HANDLE_VALUE || !GetCommState(h, &dcb)) return INVALID_HANDLE_VALUE;
    dcb.BaudRate = baud;
    if (!SetCommState(h, &dcb) || !SetCommTimeouts(h, &t)) return INVALID_HANDLE_VALUE;
    return h;
}

// The bytes waiting at the port, not yet taken by a read.
uint64_t Waiting(HANDLE h) {
    COMSTAT stat{};
    DWORD errors = 0;
    return ClearCommError(h, &errors, &stat) ? stat.cbInQue : 0;
}

struct ReadResult {
    BOOL ok = FALSE;
    std::string bytes;
    DWORD error = 0;
    uint64_t wakeups = 0;       // of the reading thread during the read
    uint64_t sleepsAtEnd = 0;   // how often the reading thread had gone to sleep when the read returned
};

// One ReadFile of `count` bytes on a thread of its own, which says its id first.
std::future<ReadResult> ReadOnThread(HANDLE h, DWORD count, std::promise<pid_t>* reading) {
    return std::async(std::launch::async, [h, count, reading] {
        std::vector<char> buffer(count);
        DWORD n = 0;
        ReadResult r;
        if (reading) reading->set_value(gettid());
        const uint64_t before = zs::test::SleepsOf(gettid());
        r.ok = ReadFile(h, buffer.data(), count, &n, nullptr);
        r.sleepsAtEnd = zs::test::SleepsOf(gettid());
        r.wakeups = r.sleepsAtEnd - before;
        r.error = GetLastError();
        r.bytes.assign(buffer.data(), n);
        return r;
    });
}

// A sentence that a slow line hands over byte by byte, each byte once the one before has reached the port and the
// reader sleeps again, comes in one read that wakes a few times, not once a byte: holding its first bytes, the read
// sleeps until the rest can have come at the line's speed instead of waking for each byte the line brings.
TEST(SerialRead, ASentenceTrickledByteByByteComesInOneReadThatWakesAFewTimes) {
    Pty pty;
    // Only a count or the total ends the read; the total is a bound for a broken build.
    HANDLE h = OpenRaw(pty, 300, COMMTIMEOUTS{0, 0, 60000, 0, 0});
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::string sentence = "$GPZDA,1,2,2007*00\r\n";
    std::promise<pid_t> reading;
    auto result = ReadOnThread(h, static_cast<DWORD>(sentence.size()), &reading);
    const pid_t reader = reading.get_future().get();
    std::vector<std::string> bytes;
    for (char byte : sentence) bytes.emplace_back(1, byte);
    ASSERT_TRUE(zs::test::Trickle(
        reader, bytes, [&](const std::string& byte) { return pty.Send(byte); }, [&] { return Waiting(h); }));
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const ReadResult r = result.get();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, sentence);
    EXPECT_LT(r.wakeups, sentence.size() / 2);
    EXPECT_TRUE(CloseHandle(h));
}

// A read bounded by an interval counts the quiet from the time its last byte came in, not from the wake that took
// it: a byte that follows the first at the line's speed while the read sleeps for the rest, found when the sleep
// ends an interval after the first, ends the read at that wake, not an interval later.
TEST(SerialRead, AnIntervalCountsFromTheLastByteComingInNotFromTheWakeThatTookIt) {
    constexpr DWORD kInterval = 500;
    constexpr DWORD kCount = 65536;   // at 115200 baud the rest takes seconds: the read sleeps the whole interval
    for (int attempt = 0; attempt < 3; ++attempt) {
        Pty pty;
        HANDLE h = OpenRaw(pty, 115200, COMMTIMEOUTS{kInterval, 0, 0, 0, 0});
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(pty.Send("$"));
        std::promise<pid_t> reading;
        auto result = ReadOnThread(h, kCount, &reading);
        const pid_t reader = reading.get_future().get();
        ASSERT_TRUE(WaitUntilInPoll(reader));   // holding "$", asleep for the rest
        const uint64_t sleeps = zs::test::SleepsOf(reader);
        ASSERT_TRUE(pty.Send("G"));
        ASSERT_TRUE(zs::test::Until([&] {
            return Waiting(h) > 0 || zs::test::SleepingIn(reader) < 0 || zs::test::SleepsOf(reader) != sleeps;
        }));
        const bool cameInTheSleep =
            Waiting(h) > 0 && zs::test::SleepingIn(reader) >= 0 && zs::test::SleepsOf(reader) == sleeps;
        ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const ReadResult r = result.get();
        EXPECT_TRUE(CloseHandle(h));
        if (!cameInTheSleep) continue;   // the machine held the test past the whole sleep: try again
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.bytes, "$G");
        EXPECT_EQ(r.sleepsAtEnd, sleeps) << "the read slept again after the byte came";
        return;
    }
    FAIL() << "the second byte never came while the read slept";
}

// A read holding fewer bytes than it asked for returns them once the line stays quiet for the interval, or when the
// total runs out; without any time-out, after a quiet second. A one-byte read returns with each byte.
TEST(SerialRead, AReadHoldingBytesReturnsThemWhenTheLineGoesQuiet) {
    struct Case {
        const char* name;
        COMMTIMEOUTS timeouts;
        DWORD count;
        std::vector<std::string> reads;   // what each read in turn returns
    };
    const Case cases[] = {
        {"interval", {20, 0, 0, 0, 0}, 100, {"$GPGGA,1"}},
        {"interval within long totals", {20, 10, 60000, 0, 0}, 100, {"$GPGGA,1"}},
        {"total only", {0, 0, 50, 0, 0}, 100, {"$GPGGA,1"}},
        {"no time-outs", {0, 0, 0, 0, 0}, 100, {"$GPGGA,1"}},
        {"one byte at a time, all five 100 ms", {100, 100, 100, 100, 100}, 1, {"$", "G", "P", "G", "G", "A", ",", "1"}},
    };
    for (const Case& c : cases) {
        Pty pty;
        HANDLE h = OpenRaw(pty, 4800, c.timeouts);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
        ASSERT_TRUE(pty.Send("$GPGGA,1"));
        for (const std::string& expected : c.reads) {
            auto result = ReadOnThread(h, c.count, nullptr);
            ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.name;
            const ReadResult r = result.get();
            EXPECT_TRUE(r.ok) << c.name;
            EXPECT_EQ(r.bytes, expected) << c.name;
        }
        EXPECT_TRUE(CloseHandle(h)) << c.name;
    }
}

// A read that holds the first bytes of a sentence and sleeps until the rest can have come still ends at the close.
TEST(SerialRead, CloseEndsAReadWaitingForTheRestOfASentence) {
    Pty pty;
    HANDLE h = OpenRaw(pty, 110, COMMTIMEOUTS{0, 0, 60000, 0, 0});   // the rest would take seconds at this speed
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(pty.Send("$GP"));
    std::promise<pid_t> reading;
    auto result = ReadOnThread(h, 100, &reading);
    ASSERT_TRUE(WaitUntilInPoll(reading.get_future().get()));
    ASSERT_TRUE(CloseHandle(h));
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const ReadResult r = result.get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(r.bytes, "");
}

// A write to a device that takes nothing more ends after its total time-out (multiplier x bytes + constant), as
// a success that reports the bytes written by then; a caller sees a short write, not a wait of its own length.
TEST(SerialWrite, TotalTimeOutsEndAWriteTheDeviceDoesNotTake) {
    Pty pty;   // nobody reads the master: the line's buffer fills and stays full
    HANDLE h = OpenPort(pty.Path());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    ASSERT_TRUE(SetCommState(h, &dcb));
    const std::string big(1 << 20, 'x');
    struct Case { DWORD multiplier, constant, count; };
    const Case cases[] = {{0, 150, static_cast<DWORD>(big.size())}, {1, 0, 150}, {1, 50, 100}};
    for (const Case& c : cases) {
        COMMTIMEOUTS t{0, 0, 0, c.multiplier, c.constant};
        ASSERT_TRUE(SetCommTimeouts(h, &t));
        auto start = std::chrono::steady_clock::now();
        DWORD n = 12345;
        EXPECT_TRUE(WriteFile(h, big.data(), c.count, &n, nullptr)) << c.multiplier << " " << c.constant;
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(n, c.count);
        EXPECT_GE(spent.count(), static_cast<long long>(c.multiplier) * c.count + c.constant);
    }
    EXPECT_TRUE(CloseHandle(h));
}

TEST(SerialModeText, BuildCommDcbReadsBothFormsOfTheModeCommand) {
    struct Case {
        const char* text;
        DWORD baud;
        BYTE parity, data, stop;
        DWORD flowBits;   // DCB_FINX | DCB_FOUTX | DCB_FOUTXCTSFLOW | DCB_FOUTXDSRFLOW as set
        DWORD dtr, rts;
    };
    const DWORD kX = DCB_FINX | DCB_FOUTX, kHw = DCB_FOUTXCTSFLOW | DCB_FOUTXDSRFLOW;
    const Case cases[] = {
        {"9600,n,8,1", 9600, NOPARITY, 8, ONESTOPBIT, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},
        {"115200,n,8,1", 115200, NOPARITY, 8, ONESTOPBIT, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},
        {"96,e,7,2", 9600, EVENPARITY, 7, TWOSTOPBITS, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},
        {"COM3: 48,o,8,1.5,x", 4800, ODDPARITY, 8, ONE5STOPBITS, kX, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},
        {"19,n,8,1,p", 19200, NOPARITY, 8, ONESTOPBIT, kHw, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_HANDSHAKE},
        {"110", 110, SPACEPARITY, 6, TWOSTOPBITS, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},
        {"baud=1200 parity=N data=8 stop=1", 1200, NOPARITY, 8, ONESTOPBIT, 0, DTR_CONTROL_DISABLE, RTS_CONTROL_TOGGLE},
        {"COM1: baud=38400 xon=on dtr=hs rts=off", 38400, SPACEPARITY, 6, ONESTOPBIT, kX, DTR_CONTROL_HANDSHAKE,
         RTS_CONTROL_DISABLE},
        {"baud=4800 octs=on odsr=on", 4800, SPACEPARITY, 6, ONESTOPBIT, kHw, DTR_CONTROL_DISABLE, RTS_CONTROL_TOGGLE},
    };
    for (const Case& c : cases) {
        // Members the text does not name keep what the block held.
        DCB dcb{};
        dcb.Parity = SPACEPARITY;
        dcb.ByteSize = 6;
        dcb.Flags = DCB_FBINARY | DCB_FINX | DCB_FOUTXCTSFLOW | (DTR_CONTROL_DISABLE << DCB_FDTRCONTROL_SHIFT) |
                    (RTS_CONTROL_TOGGLE << DCB_FRTSCONTROL_SHIFT);
        ASSERT_TRUE(BuildCommDCB(c.text, &dcb)) << c.text;
        EXPECT_EQ(dcb.BaudRate, c.baud) << c.text;
        EXPECT_EQ(dcb.Parity, c.parity) << c.text;
        EXPECT_EQ(dcb.ByteSize, c.data) << c.text;
        EXPECT_EQ(dcb.StopBits, c.stop) << c.text;
        EXPECT_EQ(dcb.Flags & (kX | kHw), c.flowBits) << c.text;
        EXPECT_EQ((dcb.Flags & DCB_FDTRCONTROL_MASK) >> DCB_FDTRCONTROL_SHIFT, c.dtr) << c.text;
        EXPECT_EQ((dcb.Flags & DCB_FRTSCONTROL_MASK) >> DCB_FRTSCONTROL_SHIFT, c.rts) << c.text;
        EXPECT_TRUE(dcb.Flags & DCB_FBINARY) << c.text;
    }
}

TEST(SerialModeText, TextThatIsNoModeSettingIsRefusedAndChangesNothing) {
    for (const char* text : {"", "fast", "9600,q,8,1", "9600,n,9,1", "9600,n,8,3", "9600,n,8,1,z", "0,n,8,1",
                             "baud=", "baud=9600 parity=x", "speed=9600", "9600,n,8,1,x,extra", "COMx: 9600",
                             "baud=9600 dtr=maybe"}) {
        DCB dcb{};
        dcb.BaudRate = 4800;
        dcb.ByteSize = 8;
        EXPECT_FALSE(BuildCommDCB(text, &dcb)) << text;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << text;
        EXPECT_EQ(dcb.BaudRate, 4800u) << text;
        EXPECT_EQ(dcb.ByteSize, 8) << text;
    }
}

}  // namespace

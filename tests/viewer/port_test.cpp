#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/ReaderThread.h"
#include "tools/receiver_sim/ReceiverSim.h"
#include "viewer/gps/GpsCmdSender.h"
#include "viewer/gps/GpsSerialPort.h"

namespace {

// A pty whose far end the test plays; the viewer opens the near end by its path.
class Pty {
public:
    Pty() {
        char name[64] = {};
        termios raw{};
        cfmakeraw(&raw);
        EXPECT_EQ(0, openpty(&master_, &slave_, name, &raw, nullptr));
        path_ = name;
    }
    ~Pty() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    const std::string& Path() const { return path_; }
    void Send(const std::string& bytes) { ASSERT_EQ(ssize_t(bytes.size()), write(master_, bytes.data(), bytes.size())); }
    std::string Receive(size_t count) {
        std::string out;
        char buf[256];
        while (out.size() < count) {
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
    void HangUp() {
        close(master_);
        master_ = -1;
        close(slave_);  // the near end stays open only through the viewer's own descriptor
        slave_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

struct Lines {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lines;
    std::vector<uint64_t> readerSleeps;   // how often the reader had gone to sleep as each line reached it
    static void Callback(const char* line, int length, void* owner);
    bool WaitFor(size_t n) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return lines.size() >= n; });
    }
};
Lines* g_lines = nullptr;
void Lines::Callback(const char* line, int length, void*) {
    std::lock_guard<std::mutex> lock(g_lines->m);
    g_lines->lines.emplace_back(line, size_t(length));
    g_lines->readerSleeps.push_back(zs::test::SleepsOf(gettid()));
    g_lines->cv.notify_all();
}

class GpsPortTest : public testing::Test {
protected:
    void SetUp() override { g_lines = &lines; }
    void TearDown() override { g_lines = nullptr; }
    Lines lines;
    Pty pty;
};

TEST_F(GpsPortTest, SentenceReachesTheCallbackOnceWithItsCarriageReturn) {
    GpsSerialPort port;
    port.SetName(pty.Path().c_str());
    port.SetLineCallback(&Lines::Callback);
    ASSERT_EQ(1, port.Open());
    pty.Send("$GPGGA,1,2*00\r\n$GPRMC,3*00\r\n");
    ASSERT_TRUE(lines.WaitFor(2));
    port.Close();
    ASSERT_EQ(2u, lines.lines.size());
    EXPECT_EQ("$GPGGA,1,2*00\r", lines.lines[0]);
    EXPECT_EQ("$GPRMC,3*00\r", lines.lines[1]);
}

TEST_F(GpsPortTest, LongRunWithoutLineEndIsCutAt513Bytes) {
    GpsSerialPort port;
    port.SetName(pty.Path().c_str());
    port.SetLineCallback(&Lines::Callback);
    ASSERT_EQ(1, port.Open());
    pty.Send("$" + std::string(599, 'x') + "\r\n$GPGGA*00\r\n");
    ASSERT_TRUE(lines.WaitFor(2));
    port.Close();
    EXPECT_EQ(513u, lines.lines[0].size());
    EXPECT_EQ("$GPGGA*00\r", lines.lines[1]);
}

// A line that hands a sentence over byte by byte, each byte once the one before has reached the port and the
// reader sleeps again: the sentence reaches the callback once and whole, after a few wakes of the reader, not one a
// byte (in the middle of a line with nothing waiting, the reader rests while the rest arrives instead of waiting
// on the line for its next byte); and a close while the reader rests in the middle of the next line ends it.
TEST_F(GpsPortTest, ASentenceTrickledInPiecesReachesTheCallbackOnceAndWhole) {
    GpsSerialPort port;
    port.SetName(pty.Path().c_str());
    port.SetLineCallback(&Lines::Callback);
    const std::vector<pid_t> before = zs::test::Threads();
    ASSERT_EQ(1, port.Open());
    const pid_t reader = zs::test::ThreadStartedSince(before);
    ASSERT_NE(0, reader);
    const std::string sentence = "$GPGGA,080503.000,2503.1234,N*00\r";
    std::vector<std::string> bytes;
    for (char byte : sentence + "\n$GPR") bytes.emplace_back(1, byte);
    ASSERT_TRUE(zs::test::Until([&] { return zs::test::SleepingIn(reader) >= 0; }));
    const uint64_t sleepsBefore = zs::test::SleepsOf(reader);
    const auto send = [&](const std::string& byte) {
        pty.Send(byte);
        return true;
    };
    const auto waiting = [&]() -> uint64_t {
        COMSTAT stat{};
        DWORD errors = 0;
        return ClearCommError(port.GetHandle(), &errors, &stat) ? stat.cbInQue : 0;
    };
    ASSERT_TRUE(zs::test::Trickle(reader, bytes, send, waiting));
    ASSERT_TRUE(lines.WaitFor(1));
    port.Close();
    EXPECT_FALSE(port.IsReading());
    ASSERT_EQ(1u, lines.lines.size());
    EXPECT_EQ(sentence, lines.lines[0]);
    EXPECT_LT(lines.readerSleeps[0] - sleepsBefore, sentence.size() / 2);
}

TEST_F(GpsPortTest, RatesOutsideTheListOpenAt4800) {
    for (DWORD rate : {DWORD(9600), DWORD(4807), DWORD(0)}) {
        GpsSerialPort port;
        port.SetName(pty.Path().c_str());
        port.SetBaud(rate);
        ASSERT_EQ(1, port.Open());
        EXPECT_EQ(rate == 9600 ? 9600u : 4800u, zs::serial::CurrentLineSpeed(port.GetHandle())) << rate;
        port.Close();
    }
}

TEST_F(GpsPortTest, CloseEndsTheReaderBeforeTheHandleGoes) {
    GpsSerialPort port;
    port.SetName(pty.Path().c_str());
    ASSERT_EQ(1, port.Open());
    EXPECT_TRUE(port.IsReading());
    port.Close();
    EXPECT_FALSE(port.IsReading());
    EXPECT_EQ(nullptr, port.GetHandle());
    EXPECT_EQ(1, port.Open());  // the same object opens again
}

TEST_F(GpsPortTest, HungUpDeviceEndsTheReader) {
    GpsSerialPort port;
    port.SetName(pty.Path().c_str());
    ASSERT_EQ(1, port.Open());
    pty.HangUp();
    for (int i = 0; i < 2000 && port.IsReading(); ++i) usleep(5000);
    EXPECT_FALSE(port.IsReading());
    port.Close();
}

// The reader says so when the receiver went away, and only then: a close of our own is no loss.
std::atomic<int> g_lost{0};
void CountLost(void*) { ++g_lost; }

TEST_F(GpsPortTest, HangUpIsReportedAndCloseIsNot) {
    g_lost = 0;
    {
        GpsSerialPort port;
        port.SetName(pty.Path().c_str());
        port.SetLostCallback(&CountLost);
        ASSERT_EQ(1, port.Open());
        port.Close();
        EXPECT_EQ(0, g_lost.load());
        ASSERT_EQ(1, port.Open());
        pty.HangUp();
        for (int i = 0; i < 2000 && port.IsReading(); ++i) usleep(5000);
        EXPECT_FALSE(port.IsReading());
        port.Close();
    }
    EXPECT_EQ(1, g_lost.load());
}

// The receiver simulator's stream as fast as the pty takes it (lines reach the reader in pieces that end anywhere,
// several lines in one piece): every sentence still reaches the callback whole and in the order sent.
TEST(GpsPortStream, EverySentenceOfAFastStreamArrivesWholeAndInOrder) {
    zs::test::PrivatePorts ports("zs-viewer-port");
    zs::sim::PortOptions portOptions;
    zs::sim::ReceiverOptions receiver;
    std::vector<zs::sim::Fault> faults;
    std::string error;
    ASSERT_TRUE(zs::sim::ParseReceiverArgs({"--baud", "115200", "--period", "10", "--in-view", "12", "--no-pacing"},
                                           &portOptions, &receiver, &faults, &error))
        << error;
    ports.Place(&portOptions, 3);
    portOptions.bridge = false;
    zs::sim::ReceiverSim sim(portOptions, receiver, faults);
    ASSERT_TRUE(sim.Start(&error)) << error;

    Lines lines;
    g_lines = &lines;
    constexpr size_t kWanted = 1000;
    {
        GpsSerialPort port;
        port.SetName("COM3");
        port.SetBaud(115200);
        port.SetLineCallback(&Lines::Callback);
        ASSERT_EQ(1, port.Open());
        EXPECT_TRUE(lines.WaitFor(kWanted));
        port.Close();
    }
    sim.Stop();
    g_lines = nullptr;

    // The sentences sent, one a line with its carriage return, as the reader hands them over.
    std::vector<std::string> sent;
    const std::string all = sim.Sent();
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find_first_of("\r\n", at);
        if (end == std::string::npos) break;
        if (all[at] == '$') sent.push_back(all.substr(at, end + 1 - at));
        at = end + 1;
    }
    ASSERT_GE(lines.lines.size(), kWanted);
    // The port opened while the stream ran: the lines received are a run of the lines sent, with none left out.
    const auto first = std::find(sent.begin(), sent.end(), lines.lines[0]);
    ASSERT_NE(sent.end(), first) << lines.lines[0];
    const size_t start = static_cast<size_t>(first - sent.begin());
    ASSERT_LE(start + lines.lines.size(), sent.size());
    for (size_t i = 0; i < lines.lines.size(); ++i)
        ASSERT_EQ(sent[start + i], lines.lines[i]) << "line " << i;
}

TEST_F(GpsPortTest, MissingPortFails) {
    GpsSerialPort port;
    port.SetName("/nonexistent");
    EXPECT_EQ(0, port.Open());
    EXPECT_FALSE(port.IsOpen());
}

TEST(GpsPortName, EmptyNameKeepsTheEarlierOneAndLongNamesAreCut) {
    GpsSerialPort port;
    EXPECT_STREQ("COM1:", port.GetName());
    port.SetName("");
    EXPECT_STREQ("COM1:", port.GetName());
    port.SetName("COM123456789012");
    EXPECT_EQ(std::string("COM123456789012").substr(0, kGpsPortNameSize - 1), port.GetName());
}

struct Done {
    std::mutex m;
    std::condition_variable cv;
    std::vector<DWORD> written;
    static void Callback(const char*, DWORD n, void* user) {
        auto* d = static_cast<Done*>(user);
        std::lock_guard<std::mutex> lock(d->m);
        d->written.push_back(n);
        d->cv.notify_all();
    }
    bool WaitFor(size_t n) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return written.size() >= n; });
    }
};

TEST(GpsCmdSender, AppendsUpperCaseChecksumOnlyAfterADollar) {
    GpsCmdSender s;
    s.Append("$PQZR101*", true);
    EXPECT_EQ("$PQZR101*39", std::string(s.GetBuffer(), size_t(s.GetLength())));
    s.Clear();
    s.Append("PQZR101*", true);
    EXPECT_EQ("PQZR101*", std::string(s.GetBuffer(), size_t(s.GetLength())));
    s.Clear();
    for (int i = 0; i < 1100; ++i) s.PutByte('x');
    EXPECT_EQ(1023, s.GetLength());
}

TEST_F(GpsPortTest, SenderWritesTheWholeBufferOnce) {
    HANDLE h = CreateFile(pty.Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    Done done;
    GpsCmdSender s;
    s.SetDoneCallback(&Done::Callback, &done);
    s.Append("\r\n", false);
    s.Append("$PQZR101*", true);
    s.Append("\r\n", false);
    ASSERT_EQ(1, s.Start(h));
    ASSERT_TRUE(done.WaitFor(1));
    EXPECT_EQ(15u, done.written[0]);
    EXPECT_EQ("\r\n$PQZR101*39\r\n", pty.Receive(15));
    s.Stop();
    EXPECT_FALSE(s.IsBusy());
    CloseHandle(h);
}

TEST(GpsCmdSender, FailingWritesGiveUpAfterTheirBound) {
    zs::sys::FastClock clock;
    zs::sys::ScopedClock scoped(&clock);
    Done done;
    GpsCmdSender s;
    s.SetDoneCallback(&Done::Callback, &done);
    s.Append("$PQZR101*", true);
    ASSERT_EQ(1, s.Start(reinterpret_cast<HANDLE>(0x7777)));  // no such port: every write fails
    ASSERT_TRUE(done.WaitFor(1));
    EXPECT_EQ(0u, done.written[0]);
    s.Stop();
    EXPECT_EQ(0, s.Start(nullptr));
}

}  // namespace

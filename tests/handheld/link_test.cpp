// The handheld tool's link on a pty entered as COM6 in a private port map: opening by name and baud text,
// the command sender and its hold on the reader, the display frames, the reply values and the raw log.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "receiver/handheld/CeLink.h"
#include "receiver/handheld/NmeaViewText.h"
#include "receiver/nmea/NmeaText.h"
#include "receiver/nmea/ReceiverCommands.h"
#include "tests/support/ChildStderr.h"
#include "tests/support/FlowByteReceiver.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/PtyPeer.h"

namespace {

std::string S(const std::string& body) { return rx::FrameCommand(body); }

class FakeView : public orvexce::LinkView {
public:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> messages;
    std::vector<orvexce::DisplayFrame> frames;
    void ShowMessage(const std::string& text) override {
        std::lock_guard<std::mutex> g(lock);
        messages.push_back(text);
    }
    void QueueFrame(orvexce::DisplayFrame frame) override {
        std::lock_guard<std::mutex> g(lock);
        frames.push_back(std::move(frame));
        changed.notify_all();
    }
    // The bound only ends a broken test.
    bool WaitFor(const std::function<bool()>& pred) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(30), pred);
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> g(lock);
        std::vector<std::string> all;
        for (auto& f : frames) all.insert(all.end(), f.nmeaLines.begin(), f.nmeaLines.end());
        return all;
    }
};

class HandheldLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-hh");
        m_master = zs::test::OpenRawPtyMaster();
        ASSERT_GE(m_master, 0);
        std::ofstream(m_ports->MapFile()) << "COM6 " << ptsname(m_master) << " uart\n";
    }
    void TearDown() override {
        if (m_master >= 0) close(m_master);
        m_ports.reset();
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    std::string Received(size_t n) { return zs::test::ReceivedOn(m_master, n); }
    bool NothingReceived() { return zs::test::NothingWaitingOn(m_master); }
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    int m_master = -1;
};

TEST_F(HandheldLinkTest, OpensTheNamedPortAtTheBaudText) {
    FakeView view;
    orvexce::CeLink link(view);
    ASSERT_TRUE(link.OpenComPort("COM6", "4800"));
    EXPECT_EQ(zs::serial::CurrentLineSpeed(link.Port()), 4800u);
    COMMTIMEOUTS t{};
    ASSERT_TRUE(GetCommTimeouts(link.Port(), &t));
    EXPECT_EQ(t.ReadTotalTimeoutConstant, orvexce::kReadPollMs);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(HandheldLinkTest, PortsAndBaudTextsThatDoNotOpen) {
    struct Case { const char* port; const char* baud; } cases[] = {
        {"COM25", "9600"}, {"COM6", "abc"}, {"COM6", "0"}, {"COM6", "-4800"}, {"COM6", "96 00"}, {"COM6", ""},
    };
    for (const Case& c : cases) {
        FakeView view;
        orvexce::CeLink link(view);
        EXPECT_FALSE(link.OpenComPort(c.port, c.baud)) << c.port << " " << c.baud;
        EXPECT_FALSE(link.IsOpen());
        EXPECT_EQ(view.messages, std::vector<std::string>{"Open COM Fail!"}) << c.port << " " << c.baud;
    }
    // The refused opens left the port free.
    FakeView view;
    orvexce::CeLink link(view);
    EXPECT_TRUE(link.OpenComPort("COM6", " 38400 "));
}

TEST_F(HandheldLinkTest, SendingWithoutAPortWritesNothing) {
    FakeView view;
    orvexce::CeLink link(view);
    EXPECT_FALSE(link.SendCommand(rx::kCmdQueryVersion));
    EXPECT_EQ(view.messages, std::vector<std::string>{"Com Port No Open!"});
    EXPECT_TRUE(NothingReceived());
}

// A clock on which the sender's 500 ms pause passes at once; while it lasts, the test feeds a sentence and
// looks whether the reader handles it.
class HoldWatchClock : public zs::sys::FastClock {
public:
    std::function<void(uint32_t)> onSleep;
    void SleepMs(uint32_t ms) override {
        if (onSleep) onSleep(ms);
        FastClock::SleepMs(ms);
    }
};

TEST_F(HandheldLinkTest, RestartCommandsGoOutWhileTheReaderIsHeld) {
    HoldWatchClock clock;   // outlives the link, whose reader may still be pausing on it
    FakeView view;
    orvexce::CeLink link(view);
    ASSERT_TRUE(link.OpenComPort("COM6", "38400"));
    link.StartReaderThread();
    bool heldDuringPause = false;
    uint64_t piecesInPause = 0;
    clock.onSleep = [&](uint32_t ms) {
        if (ms != orvexce::kSendPauseMs) return;
        heldDuringPause = link.ReaderHeld();
        uint64_t before = link.PiecesHandled();
        Send(S("$GPZDA,080503.000,29,12,2026,,"));
        // Time for a reader that is not held to take the piece (a held one never does).
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        piecesInPause = link.PiecesHandled() - before;
    };
    zs::sys::ScopedClock use(&clock);
    struct Case { const char* command; const char* wire; } cases[] = {
        {rx::kCmdColdStart, "$PQZR103*3B\r\n"}, {rx::kCmdWarmStart, "$PQZR102*3A\r\n"}, {rx::kCmdHotStart, "$PQZR101*39\r\n"},
    };
    for (const Case& c : cases) {
        size_t framesBefore;
        {
            std::lock_guard<std::mutex> g(view.lock);
            framesBefore = view.frames.size();
        }
        EXPECT_TRUE(link.SendCommand(c.command));
        EXPECT_EQ(Received(strlen(c.wire)), c.wire);
        EXPECT_TRUE(heldDuringPause);
        EXPECT_EQ(piecesInPause, 0u);
        // Let go, the reader takes what came meanwhile.
        ASSERT_TRUE(view.WaitFor([&] { return view.frames.size() > framesBefore; }));
    }
    EXPECT_TRUE(view.messages.empty());
    link.Close();
}

TEST_F(HandheldLinkTest, FramesCarryTheStateTheLinesAndTheReplies) {
    FakeView view;
    orvexce::CeLink link(view);
    ASSERT_TRUE(link.OpenComPort("COM6", "38400"));
    link.StartReaderThread();
    Send(S("$GPRMC,080503.000,A,2503.1234,S,12134.5678,E,10.0,45.0,311207,,,A") + S("$PQZR001,314,3") +
         S("$PQZR705,1.24,0819") + S("$PQZR702,1,0,9600") + S("$PQZR001,220,2") +
         S("$GPGGA,080503.000,2503.1234,S,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000") + "$GPGSA,");
    ASSERT_TRUE(view.WaitFor([&] { return !view.frames.empty() && view.frames.back().state.FPosition.Altitude == 115.5f; }));
    orvexce::ReplyValues r = link.Replies();
    EXPECT_EQ(r.ackDone, 314);
    EXPECT_EQ(r.ackFailed, 220);
    EXPECT_EQ(r.firmwareRelease, "1.24");
    EXPECT_EQ(r.firmwareBuild, "0819");
    EXPECT_EQ(r.rtcmBaud, 9600);
    std::vector<rx::ReplyKind> kinds;
    {
        std::lock_guard<std::mutex> g(view.lock);
        for (auto& f : view.frames)
            for (auto& rep : f.replies) kinds.push_back(rep.kind);
    }
    EXPECT_EQ(kinds, (std::vector<rx::ReplyKind>{rx::ReplyKind::Ack, rx::ReplyKind::Firmware, rx::ReplyKind::RtcmPort,
                                                 rx::ReplyKind::Ack}));
    std::vector<std::string> lines = view.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 7), "$GPRMC,");
    EXPECT_EQ(lines[1].substr(0, 7), "$GPGGA,");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), "\r\n");
    EXPECT_LT(link.State().FPosition.Latitude, -25.0f);
    link.ClearAcks();
    EXPECT_EQ(link.Replies().ackDone, 0);
    link.Close();
    // A fresh open starts from nothing.
    link.ResetReceiverState();
    EXPECT_EQ(link.State().FPosition.Altitude, 0.0f);
    EXPECT_EQ(link.Replies().firmwareRelease, "");
}

// A completed satellite cycle and a channel sentence reach the display once: the frames of later pieces carry
// them only when the receiver completes them again (each one would redraw the sky plot and the bars).
TEST(HandheldFrames, ACompletedCycleIsHandedOverOnce) {
    FakeView view;
    orvexce::CeLink link(view);
    const std::string pieces[] = {
        S("$GPGSV,2,1,05,07,00,090,40,02,90,000,35,09,45,180,00,30,10,270,20") + S("$GPGSV,2,2,05,12,20,045,0"),
        S("$PQZRCHN,07401,02352,09000,30202"),
        S("$GPZDA,080503.000,29,12,2026,,"),
        S("$GPZDA,080504.000,29,12,2026,,"),
    };
    for (const std::string& p : pieces) link.HandlePiece(p.data(), p.size());
    std::lock_guard<std::mutex> g(view.lock);
    ASSERT_EQ(view.frames.size(), 4u);
    // A sentence is parsed once the next one has begun: the cycle ends with the channel piece, the channels with
    // the first ZDA.
    const int gsvDone[] = {0, 1, 0, 0}, channelsReady[] = {0, 0, 1, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(view.frames[i].state.FGsvDone, gsvDone[i]) << i;
        EXPECT_EQ(view.frames[i].state.FChannelsReady, channelsReady[i]) << i;
    }
    EXPECT_EQ(view.frames[3].state.FSats[0].Prn, 7);
    EXPECT_EQ(view.frames[3].state.FPosition.InView, 5);
}

// Frames folded together before the screen shows them: the newest state, except that a completed cycle (or channel
// sentence) the newer pieces did not complete again stays with its table, a newer cycle's first half not drawn;
// each kind of reply keeps its newest, the NMEA text its newest lines up to its cap.
TEST(HandheldFrames, FoldingKeepsACompletedCycleWholeAndTheNewestOfEverythingElse) {
    auto frame = [](int second, int inView, int firstPrn, bool done, bool channels) {
        orvexce::DisplayFrame f;
        f.state.FPosition.Second = static_cast<float>(second);
        f.state.FPosition.InView = inView;
        f.state.FSats[0].Prn = firstPrn;
        f.state.FGsvDone = done;
        f.state.FChannels[0].Prn = firstPrn;
        f.state.FChannelsReady = channels;
        f.nmeaLines.assign(150, "$GPZDA," + std::to_string(second) + "\r\n");
        rx::ProprietaryReply r;
        r.kind = rx::ReplyKind::Datum;
        r.value = second;
        f.replies.push_back(r);
        return f;
    };
    struct Case {
        const char* name;
        bool olderDone, olderChannels, newerDone, newerChannels;
        int inView, satPrn, channelPrn;
    } cases[] = {
        {"nothing completed", false, false, false, false, 8, 20, 20},
        {"the older completed, the newer began again", true, true, false, false, 5, 10, 10},
        {"both completed", true, true, true, true, 8, 20, 20},
        {"only the newer completed", false, false, true, true, 8, 20, 20},
        {"the older's cycle, the newer's channels", true, false, false, true, 5, 10, 20},
    };
    for (const Case& c : cases) {
        orvexce::DisplayFrame older = frame(1, 5, 10, c.olderDone, c.olderChannels);
        orvexce::FoldFrame(older, frame(2, 8, 20, c.newerDone, c.newerChannels));
        const rx::TSentenceState& st = older.state;
        EXPECT_EQ(st.FPosition.Second, 2.0f) << c.name;
        EXPECT_EQ(st.FPosition.InView, c.inView) << c.name;
        EXPECT_EQ(st.FSats[0].Prn, c.satPrn) << c.name;
        EXPECT_EQ(st.FGsvDone, c.olderDone || c.newerDone) << c.name;
        EXPECT_EQ(st.FChannels[0].Prn, c.channelPrn) << c.name;
        EXPECT_EQ(st.FChannelsReady, c.olderChannels || c.newerChannels) << c.name;
        ASSERT_EQ(older.replies.size(), 1u) << c.name;
        EXPECT_EQ(older.replies[0].value, 2) << c.name;
        ASSERT_EQ(older.nmeaLines.size(), orvexce::kNmeaViewLines) << c.name;
        EXPECT_EQ(older.nmeaLines.front(), "$GPZDA,1\r\n") << c.name;
        EXPECT_EQ(older.nmeaLines.back(), "$GPZDA,2\r\n") << c.name;
    }
}

// The reader folds what it reads while the receiver talks into one frame, and hands it over before a command holds
// it and before it stops: every sentence and reply it has read reaches the view.
// The raw log as a named pipe the test fills: the reader, logging a piece before it parses it, waits inside that
// piece until the test drains the pipe, so the test can ask for a hold or a stop while the reader holds a piece
// read and not yet handed over.
class LogGate {
public:
    explicit LogGate(const std::string& path) : m_path(path) {
        ::signal(SIGPIPE, SIG_IGN);   // a log write after the gate closed fails instead of ending the test
        if (::mkfifo(path.c_str(), 0600) == 0) m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0) ::fcntl(m_fd, F_SETPIPE_SZ, 4096);
    }
    // Closing the only reading end lets a writer still waiting fail at once.
    ~LogGate() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }
    // Fills the pipe to its last byte: the next write of the log waits.
    void Close() {
        char block[4096] = {};
        while (::write(m_fd, block, sizeof block) > 0) {}
        while (::write(m_fd, block, 1) > 0) {}
    }
    // Empties the pipe: the waiting write goes through.
    void Open() {
        char block[4096];
        while (::read(m_fd, block, sizeof block) > 0) {}
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// Whether thread `tid` of this process waits inside system call `number` (seen in /proc, as the kernel has it).
bool WaitsIn(pid_t tid, long number) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long now = -1;
    return tid != 0 && f >> now && now == number;
}

// The thread of this process that named itself `name`; 0 when there is none.
pid_t ThreadNamed(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) return static_cast<pid_t>(std::stol(task.path().filename().string()));
    }
    return 0;
}

// Until `pred` holds; the bound only ends a broken test.
bool Eventually(const std::function<bool()>& pred) {
    for (int i = 0; i < 30000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Runs `call` on a thread of its own, whose thread id the test can watch.
class Caller {
public:
    explicit Caller(std::function<void()> call)
        : m_thread([this, call = std::move(call)] {
              m_tid = static_cast<pid_t>(::syscall(SYS_gettid));
              call();
          }) {}
    ~Caller() { Join(); }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }
    // Once the call sleeps in a lock, a condition or a join.
    bool WaitAsleep() {
        return Eventually([&] { return WaitsIn(m_tid, SYS_futex); });
    }

private:
    std::atomic<pid_t> m_tid{0};
    std::thread m_thread;
};

// A full piece (exactly one read's worth) of ZDA sentences from `second` on, with no reply in it: nothing in it
// makes the reader hand it over by itself. The last sentence is cut, so the one before it is parsed.
std::string FullPieceFrom(int second, std::string* lastParsed) {
    auto zda = [](int s) {
        char t[32];
        std::snprintf(t, sizeof t, "0805%02d.000", s);
        return S(std::string("$GPZDA,") + t + ",29,12,2026,,");
    };
    std::string piece;
    int s = second;
    while (piece.size() + zda(s).size() < orvexce::kReadPiece) piece += zda(s++);
    *lastParsed = zda(s - 1);
    piece += zda(s).substr(0, orvexce::kReadPiece - piece.size());
    return piece;
}

// The reader folds what it reads while the receiver talks into one frame, and hands it over before a command holds
// it and before it stops: every sentence it has read reaches the view. Here the last read before the hold and the
// stop is a full piece with no reply, read just before: only that hand-over can bring it to the view.
TEST_F(HandheldLinkTest, EverythingReadReachesTheViewBeforeAHoldAndAStop) {
    HoldWatchClock clock;   // outlives the link, whose reader may still be pausing on it
    FakeView view;
    auto shown = [&] {
        std::lock_guard<std::mutex> g(view.lock);
        return view.frames.empty() || view.frames.back().nmeaLines.empty() ? std::string()
                                                                           : view.frames.back().nmeaLines.back();
    };
    orvexce::CeLink link(view);
    const std::string logPath = m_ports->Dir() + "/log.nma";
    LogGate gate(logPath);   // destroyed before the link, it frees a reader still waiting in it
    ASSERT_TRUE(gate.Ok());
    ASSERT_TRUE(link.OpenComPort("COM6", "38400"));
    ASSERT_TRUE(link.OpenNmeaLog(logPath));
    link.StartReaderThread();
    std::string shownInPause;
    clock.onSleep = [&](uint32_t ms) {
        if (ms == orvexce::kSendPauseMs && link.ReaderHeld()) shownInPause = shown();
    };
    zs::sys::ScopedClock use(&clock);
    // Until the reader has read what was sent and waits in its log's write with it.
    auto taken = [&] { return Eventually([&] { return WaitsIn(ThreadNamed("RS232Thread"), SYS_write); }); };

    // Before a hold: the command's caller asks for the hold while the reader is inside its piece.
    std::string last;
    gate.Close();
    const std::string first = FullPieceFrom(0, &last);
    Send(first);
    ASSERT_TRUE(taken());
    {
        Caller command([&] { EXPECT_TRUE(link.SendCommand(rx::kCmdHotStart)); });
        const bool asking = command.WaitAsleep();
        gate.Open();
        ASSERT_TRUE(asking);
    }
    EXPECT_EQ(Received(strlen("$PQZR101*39\r\n")), "$PQZR101*39\r\n");
    EXPECT_EQ(shownInPause, last) << "the reader held with the piece unshown";

    // Before a stop.
    gate.Close();
    const std::string second = FullPieceFrom(30, &last);
    Send(second);
    ASSERT_TRUE(taken());
    {
        Caller stop([&] { link.StopReaderThread(); });
        const bool stopping = stop.WaitAsleep();
        gate.Open();
        ASSERT_TRUE(stopping);
    }
    EXPECT_EQ(shown(), last) << "the reader stopped with the piece unshown";
    link.Close();
}

TEST_F(HandheldLinkTest, TheLogGetsExactlyTheBytesReadAndClosesSafelyUnderTheReader) {
    std::string path = m_ports->Dir() + "/log.nma";
    FakeView view;
    orvexce::CeLink link(view);
    ASSERT_TRUE(link.OpenComPort("COM6", "38400"));
    ASSERT_TRUE(link.OpenNmeaLog(path));
    link.StartReaderThread();
    std::string stream = S("$GPZDA,080503.000,29,12,2026,,") + std::string("\0\xff$GP", 5) + "\r\n";
    Send(stream);
    ASSERT_TRUE(view.WaitFor([&] { return !view.frames.empty(); }));
    link.CloseNmeaLog();
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), stream);
    // Opening and closing the log over and over while pieces arrive (ASan watches the file).
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            std::string s = S("$GPZDA,080503.000,29,12,2026,,");
            if (write(m_master, s.data(), s.size()) < 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(link.OpenNmeaLog(path));
        link.CloseNmeaLog();
    }
    done = true;
    feeder.join();
    link.Close();
    EXPECT_FALSE(link.NmeaLogOpen());
}

// Every piece is in the file as soon as it is handled, with the log still open: a program that ends in any
// way loses nothing it read.
TEST_F(HandheldLinkTest, EveryPieceIsInTheLogFileWhileTheLogIsOpen) {
    std::string path = m_ports->Dir() + "/open.nma";
    FakeView view;
    orvexce::CeLink link(view);
    ASSERT_TRUE(link.OpenComPort("COM6", "38400"));
    ASSERT_TRUE(link.OpenNmeaLog(path));
    link.StartReaderThread();
    std::string sent;
    for (int i = 0; i < 3; ++i) {
        std::string s = S("$GPZDA,08050" + std::to_string(i) + ".000,29,12,2026,,");
        sent += s;
        Send(s);
        // The piece is logged before its frame is queued; a sentence may come in more than one piece.
        ASSERT_TRUE(view.WaitFor([&] { return std::filesystem::file_size(path) >= sent.size(); }));
        std::ifstream in(path, std::ios::binary);
        std::stringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), sent);
    }
    EXPECT_TRUE(link.NmeaLogOpen());
    link.Close();
}

TEST_F(HandheldLinkTest, AVanishedDeviceNeitherSpinsNorBlocksTheStop) {
    FakeView view;
    orvexce::CeLink link(view);
    ASSERT_TRUE(link.OpenComPort("COM6", "38400"));
    link.StartReaderThread();
    close(m_master);
    m_master = -1;
    link.StopReaderThread();
    EXPECT_FALSE(link.ReaderRunning());
    link.Close();
}

TEST(NmeaViewText, KeepsTheNewestLinesFirstOnlyWhileThePageExists) {
    auto numbered = [](int from, int count) {
        std::vector<std::string> lines;
        for (int i = from; i < from + count; ++i) lines.push_back("$GPZDA," + std::to_string(i) + "\r\n");
        return lines;
    };
    struct Case { bool pageExists; int lines; size_t kept; const char* newest; const char* oldest; } cases[] = {
        {false, 5, 0, "", ""},
        {true, 3, 3, "$GPZDA,2\r\n", "$GPZDA,0\r\n"},
        {true, 200, 200, "$GPZDA,199\r\n", "$GPZDA,0\r\n"},
        {true, 201, 200, "$GPZDA,200\r\n", "$GPZDA,1\r\n"},
        {true, 1000, 200, "$GPZDA,999\r\n", "$GPZDA,800\r\n"},
    };
    for (const Case& c : cases) {
        orvexce::NmeaViewText text;
        text.SetPageExists(c.pageExists);
        // In pieces of three lines, as frames bring them.
        for (int i = 0; i < c.lines; i += 3) text.Append(numbered(i, std::min(3, c.lines - i)));
        EXPECT_EQ(text.LineCount(), c.kept) << c.lines;
        std::string all = text.Text();
        EXPECT_EQ(all.substr(0, strlen(c.newest)), c.newest) << c.lines;
        ASSERT_GE(all.size(), strlen(c.oldest));
        EXPECT_EQ(all.substr(all.size() - strlen(c.oldest)), c.oldest) << c.lines;
    }
    orvexce::NmeaViewText text;
    text.SetPageExists(true);
    text.Append(numbered(0, 4));
    text.Clear();
    EXPECT_EQ(text.Text(), "");
    text.Append(numbered(7, 1));
    EXPECT_EQ(text.Text(), "$GPZDA,7\r\n");
    // The page gone, its text goes with it and nothing more is kept.
    text.SetPageExists(false);
    text.Append(numbered(8, 1));
    EXPECT_EQ(text.LineCount(), 0u);
}

// One second of a receiver's output at 1 Hz.
std::string Epoch(int second) {
    char t[40];
    std::snprintf(t, sizeof t, "%02d%02d%02d.000", 8 + second / 3600, second / 60 % 60, second % 60);
    std::string time = t;
    return S("$GPGGA," + time + ",2503.1234,N,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000") +
           S("$GPGSA,A,3,07,02,09,30,,,,,,,,,1.8,0.9,1.5") +
           S("$GPGSV,2,1,05,07,40,090,40,02,90,000,35,09,45,180,30,30,10,270,20") + S("$GPGSV,2,2,05,12,20,045,10") +
           S("$GPRMC," + time + ",A,2503.1234,N,12134.5678,E,10.0,45.0,291226,,,A") + S("$GPVTG,45.0,T,,M,10.0,N,18.5,K,A") +
           S("$GPZDA," + time + ",29,12,2026,,");
}

TEST_F(HandheldLinkTest, AnHourOfStreamKeepsTheNmeaTextUnderItsCap) {
    constexpr int kSeconds = 3600;
    // The view shows each frame's lines in the NMEA text, as the program does while its NMEA page exists.
    class TextView : public orvexce::LinkView {
    public:
        std::mutex lock;
        std::condition_variable changed;
        orvexce::NmeaViewText text;
        size_t most = 0;
        std::string lastLine;
        void ShowMessage(const std::string&) override {}
        void QueueFrame(orvexce::DisplayFrame frame) override {
            std::lock_guard<std::mutex> g(lock);
            text.Append(frame.nmeaLines);
            most = std::max(most, text.LineCount());
            if (!frame.nmeaLines.empty()) lastLine = frame.nmeaLines.back();
            changed.notify_all();
        }
    } view;
    view.text.SetPageExists(true);
    orvexce::CeLink link(view);
    ASSERT_TRUE(link.OpenComPort("COM6", "115200"));
    link.StartReaderThread();
    std::string lastZda = Epoch(kSeconds - 1).substr(Epoch(kSeconds - 1).rfind("$GPZDA"));
    std::thread feeder([&] {
        for (int s = 0; s < kSeconds; ++s) {
            std::string e = Epoch(s);
            // The start of one more sentence lets the last one through the assembly.
            if (s == kSeconds - 1) e += "$GP";
            size_t done = 0;
            while (done < e.size()) {
                pollfd p{m_master, POLLOUT, 0};
                if (poll(&p, 1, 30000) <= 0) return;
                ssize_t k = write(m_master, e.data() + done, e.size() - done);
                if (k <= 0) return;
                done += size_t(k);
            }
        }
    });
    bool all;
    {
        std::unique_lock<std::mutex> g(view.lock);
        all = view.changed.wait_for(g, std::chrono::seconds(300), [&] { return view.lastLine == lastZda; });
    }
    feeder.join();
    link.Close();
    ASSERT_TRUE(all) << view.lastLine;
    EXPECT_EQ(view.most, orvexce::kNmeaViewLines);
    EXPECT_EQ(view.text.LineCount(), orvexce::kNmeaViewLines);
    EXPECT_EQ(view.text.Text().substr(0, lastZda.size()), lastZda);
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    return got.str();
}

// The receiver's pty left as a fresh tty: the XON and XOFF bytes of its stream reach the reader (the raw log)
// byte for byte, and a restart sent after the XOFF reaches the receiver at once.
TEST(HandheldRawLine, XonAndXoffBytesReachTheReaderAndAnXoffStopsNoCommand) {
    zs::test::PrivatePorts ports("zs-hh-raw");
    std::string error;
    auto sim = zs::test::StartFlowByteReceiver(ports, 6, &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(zs::test::LeftAsAFreshTty(sim->PortPath()));
    const std::string log = ports.Dir() + "/raw.nma";
    FakeView view;
    orvexce::CeLink link(view);
    ASSERT_TRUE(link.OpenComPort("COM6", "38400"));
    ASSERT_TRUE(link.OpenNmeaLog(log));
    link.StartReaderThread();
    ASSERT_TRUE(link.SendCommand(zs::test::WakeCommand()));
    // The burst ends with the fix after the XOFF line; the log holds every byte the receiver sent.
    const std::string fix = zs::test::FlowByteLines().back();
    ASSERT_TRUE(view.WaitFor([&] {
        const std::string sent = sim->Sent();
        return sent.find(fix) != std::string::npos && FileText(log) == sent;
    })) << zs::sim::Printable(FileText(log));
    EXPECT_NE(FileText(log).find(zs::test::FlowByteLines()[0]), std::string::npos);
    EXPECT_NE(FileText(log).find(zs::test::FlowByteLines()[1]), std::string::npos);

    EXPECT_TRUE(link.SendCommand(rx::kCmdHotStart));
    ASSERT_TRUE(sim->WaitCommands(2, 10000));
    const auto commands = sim->Commands();
    EXPECT_EQ(commands[0].sentence + "\r\n", zs::test::WakeCommand());
    EXPECT_EQ(commands[1].sentence + "\r\n", zs::test::HotStartCommand());
    link.Close();
    EXPECT_TRUE(view.messages.empty());   // no "Command Send Fail!"
}

// A port that does not open shows "Open COM Fail!" and says why on the standard error stream.
TEST(HandheldOpenFailure, EveryPortThatWillNotOpenSaysWhy) {
    zs::test::PrivatePorts ports("zs-hh-fail");
    std::filesystem::permissions(ports.Dir(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
    const std::string locked = ports.Dir() + "/ttyLOCKED";
    std::ofstream(locked).put('x');
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string pts = ptsname(master);
    std::ofstream(ports.MapFile()) << "COM7 " << locked << " uart\nCOM8 " << pts << " uart\nCOM9 /dev/null uart\n";
    std::filesystem::permissions(ports.MapFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    FakeView holderView;
    orvexce::CeLink holder(holderView);
    ASSERT_TRUE(holder.OpenComPort("COM8", "9600"));   // the busy port's other user

    struct Case {
        const char* port;
        const char* baud;
        bool unprivileged;
        std::string said;
    } cases[] = {
        {"COM25", "9600", false, "Cannot open COM25: no device has this name"},
        {"COM7", "9600", true, "Cannot open COM7 (" + locked + "): permission denied; add your user to the 'dialout' group"},
        {"COM8", "9600", false, "Cannot open COM8 (" + pts + "): the port is in use by another program"},
        {"COM9", "9600", false, "Cannot open COM9 (/dev/null): it is no serial port"},
        {"COM8", "abc", false, "Cannot open COM8: \"abc\" is no line speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port + std::string(" ") + c.baud);
        if (std::string(c.baud) == "abc") holder.Close();   // free: the port opens, the baud text fails
        const auto child = zs::test::StderrOfChild(
            [&] {
                FakeView view;
                orvexce::CeLink link(view);
                const bool opened = link.OpenComPort(c.port, c.baud);
                _exit(!opened && view.messages == std::vector<std::string>{"Open COM Fail!"} ? 0 : 1);
            },
            c.unprivileged);
        EXPECT_EQ(child.status, 0) << "the box is still \"Open COM Fail!\" alone";
        EXPECT_EQ(child.stderrText.rfind(c.said, 0), 0u) << child.stderrText;
        EXPECT_EQ(std::count(child.stderrText.begin(), child.stderrText.end(), '\n'), 1) << child.stderrText;
    }
    close(master);
}

}  // namespace

// The desktop reader on a serial port (a pty entered as COM5 in a private port map) and on a TCP link:
// what reaches the form, the acknowledgements, the log's bytes, the bounded waits and the loss of the link.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/serial/comm.h"
#include "receiver/desktop/NMEAThread.h"
#include "receiver/nmea/NmeaText.h"
#include "tests/support/PrivatePorts.h"

namespace {

// Unlike S in the parser tests, this keeps "\r\n", so the framed sentences can be joined into one
// stream.
std::string S(const std::string& body) { return rx::FrameCommand(body); }

// Stands in for the form. Every callback records under one mutex and notifies `changed`, which
// lets the test thread wait in WaitFor for what the reader thread delivers.
class FakeView : public orvex::ReaderView {
public:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::vector<rx::DisplayStep> steps;
    std::vector<std::pair<int, int>> acks;
    int updates = 0;
    bool lost = false;
    // What the display would show, read inside the synchronised call as the form does.
    std::atomic<orvex::TNMEAThread*> reader{nullptr};
    float altitude = 0;
    int datum = 0;
    // While busy the interface serves no synchronised call: the reader waits until it is told to stop (as when the
    // user's click that stops it is being handled), and its call is then skipped.
    bool busy = false;
    // The busy branch releases the lock once Terminated() is true or 30 s have passed, and it
    // never runs the call. Otherwise the call runs outside the lock, because the callbacks it
    // reaches take the same lock themselves.
    void Synchronize(orvex::TNMEAThread& reader, const std::function<void()>& call) override {
        {
            std::unique_lock<std::mutex> g(lock);
            if (busy) {
                changed.wait_for(g, std::chrono::seconds(30), [&] { return reader.Terminated(); });
                return;
            }
        }
        if (!reader.Terminated()) call();
    }
    // Terminate and notify happen under the lock, so a reader waiting in the busy branch cannot
    // miss the change.
    void Stop(orvex::TNMEAThread& reader) {
        std::lock_guard<std::mutex> g(lock);
        reader.Terminate();
        changed.notify_all();
    }
    void AppendToNmeaView(const std::vector<std::string>& l) override {
        std::lock_guard<std::mutex> g(lock);
        lines.insert(lines.end(), l.begin(), l.end());
        changed.notify_all();
    }
    void ShowReply(rx::DisplayStep s) override {
        std::lock_guard<std::mutex> g(lock);
        steps.push_back(s);
        changed.notify_all();
    }
    void UpdateDisplay() override {
        std::lock_guard<std::mutex> g(lock);
        ++updates;
        if (reader) {
            // Altitude and datum are read from the reader while the update call is running. A test
            // therefore sees what the display would have shown at that moment.
            altitude = reader.load()->State().FPosition.Altitude;
            datum = reader.load()->Replies().FDatum;
        }
        changed.notify_all();
    }
    void Acknowledged(int32_t c, int32_t r) override {
        std::lock_guard<std::mutex> g(lock);
        acks.emplace_back(c, r);
        changed.notify_all();
    }
    void LinkLost() override {
        std::lock_guard<std::mutex> g(lock);
        lost = true;
        changed.notify_all();
    }
    // Waits for the condition; the bound only ends a broken test.
    bool WaitFor(const std::function<bool()>& pred) {
        // Returns false when 30 s pass without the predicate holding; tests assert on the result.
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(30), pred);
    }
};

// Collects the raw bytes the reader hands to its log. The reader thread appends while the test
// thread reads, hence the lock.
class MemoryLog : public orvex::PieceLog {
public:
    std::mutex lock;
    std::string bytes;
    void Append(const char* b, size_t n) override {
        std::lock_guard<std::mutex> g(lock);
        bytes.append(b, n);
    }
    std::string Bytes() {
        std::lock_guard<std::mutex> g(lock);
        return bytes;
    }
};

class SerialReaderTest : public ::testing::Test {
protected:
    // The test owns the pty master end. grantpt and unlockpt make the slave usable, and raw mode
    // passes bytes unchanged. The map line names the slave as COM5 so SerialLink::Open can find
    // it.
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-rx");
        m_dir = m_ports->Dir();
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        grantpt(m_master);
        unlockpt(m_master);
        termios t{};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        std::ofstream(m_ports->MapFile()) << "COM5 " << ptsname(m_master) << " uart\n";
    }
    void TearDown() override {
        // The master is closed before the port map is removed; a test that has already closed it
        // sets m_master to -1.
        if (m_master >= 0) close(m_master);
        m_ports.reset();
    }
    void Send(const std::string& bytes) { ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    std::string m_dir;
    int m_master = -1;
};

TEST_F(SerialReaderTest, OpensWithTheReceiversSettings) {
    orvex::SerialLink link;
    std::string error;
    ASSERT_TRUE(link.Open("COM5", 38400, &error)) << error;
    DCB dcb{};
    ASSERT_TRUE(GetCommState(link.Handle(), &dcb));
    EXPECT_EQ(dcb.BaudRate, 38400u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    // None of the CTS, DSR or XON/XOFF flow control flags may be set.
    EXPECT_EQ(dcb.Flags & (DCB_FOUTXCTSFLOW | DCB_FOUTXDSRFLOW | DCB_FOUTX | DCB_FINX), 0u);
    COMMTIMEOUTS t{};
    ASSERT_TRUE(GetCommTimeouts(link.Handle(), &t));
    // Read waits at most 30 ms and write at most 100 ms.
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 30u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 100u);
    EXPECT_EQ(zs::serial::CurrentLineSpeed(link.Handle()), 38400u);
}

TEST_F(SerialReaderTest, PortThatDoesNotOpenGivesTheText) {
    orvex::SerialLink link;
    std::string error;
    // COM77 is not in the map, so Open fails with the fixed text and the link stays closed.
    EXPECT_FALSE(link.Open("COM77", 38400, &error));
    EXPECT_EQ(error, "Can't Open ComPort!!");
    EXPECT_FALSE(link.IsOpen());
    // A baud of 0 fails at the settings step, and the error text starts with the code prefix.
    EXPECT_FALSE(link.Open("COM5", 0, &error));
    EXPECT_EQ(error.rfind("ComPort Setting Error!! Err_Code:", 0), 0u) << error;
    EXPECT_FALSE(link.IsOpen());
    // The failed open left the port free for the next one.
    EXPECT_TRUE(link.Open("COM5", 9600, &error)) << error;
}

TEST_F(SerialReaderTest, SentencesRepliesAcknowledgementsAndTheLog) {
    orvex::SerialLink link;
    std::string error;
    ASSERT_TRUE(link.Open("COM5", 38400, &error)) << error;
    FakeView view;
    MemoryLog log;
    orvex::TNMEAThread reader(link, view, &log);
    // Set after construction; UpdateDisplay checks for null before reading through it.
    view.reader = &reader;
    // Zero bytes end a piece's text for the parsers (they come last here), but the log keeps them.
    std::string stream = S("$GPRMC,080503.000,A,2503.1234,S,12134.5678,E,10.0,45.0,311207,,,A") +
                         S("$PQZR001,314,3") + S("$PQZR530,220") + S("$PQZR001,220,2") +
                         S("$GPGGA,080503.000,2503.1234,S,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000") +
                         "$GPGSA," + std::string("\0\0\xff", 3);
    // The stream contains the RMC, an ack of 314, a datum reply of 220, an ack of 220 with result
    // 2, the GGA, and an unfinished GSA followed by two zero bytes and 0xFF.
    Send(stream);
    // 115.5 is the GGA altitude 100.0 plus separation 15.5, seen inside UpdateDisplay.
    ASSERT_TRUE(view.WaitFor([&] { return view.altitude == 115.5f; }));
    EXPECT_EQ(view.datum, 220);
    // PQZR001 replies arrive only as acknowledgements, as (command, result) pairs. Only the 530
    // datum reply produces a display step.
    ASSERT_EQ(view.acks.size(), 2u);
    EXPECT_EQ(view.acks[0], std::make_pair(314, 3));
    EXPECT_EQ(view.acks[1], std::make_pair(220, 2));
    EXPECT_EQ(view.steps, std::vector<rx::DisplayStep>{rx::DisplayStep::Datum});
    // The RMC and GGA are the two lines; the GSA never gets its line end.
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[1].substr(0, 7), "$GPGGA,");
    // The log must match the stream byte for byte, including the two zeros and 0xFF that the
    // parsers never see.
    ASSERT_TRUE(view.WaitFor([&] { return log.Bytes().size() == stream.size(); }));
    EXPECT_EQ(log.Bytes(), stream);
    reader.Terminate();
    reader.WaitFor();
}

// A reader stopped while what it read waits to be shown hands it over: the lines and replies of its last burst, and a
// reply that came last (held back until a next sentence start that never comes); the log has every byte.
TEST_F(SerialReaderTest, WhatAStoppedReaderReadIsHandedOver) {
    orvex::SerialLink link;
    std::string error;
    ASSERT_TRUE(link.Open("COM5", 38400, &error)) << error;
    FakeView view;
    // While busy, every synchronised call blocks, so lines and replies pile up in the reader.
    view.busy = true;
    MemoryLog log;
    orvex::TNMEAThread reader(link, view, &log);
    const std::string zda = S("$GPZDA,080503.00,31,12,2007,,");
    const std::string stream = zda + S("$PQZR500,200") + S("$PQZR001,430,3") + S("$PQZR530,84");
    // The whole stream fits in one read piece, so it arrives as a single burst.
    ASSERT_LE(stream.size(), orvex::kReadPiece);
    Send(stream);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polling the log tells the test when the reader has taken in the whole burst, since the view
    // receives nothing while busy.
    while (log.Bytes().size() < stream.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(log.Bytes(), stream);
    view.Stop(reader);
    reader.WaitFor();
    // Returns the lines and steps that were never shown: the ZDA line without "\r\n", then FixRate
    // and Datum. The datum reply came last and was held back, yet it is still in Replies.
    orvex::TNMEAThread::Kept kept = reader.TakeKept();
    EXPECT_TRUE(kept.any);
    EXPECT_EQ(kept.lines, std::vector<std::string>{zda.substr(0, zda.size() - 2)});
    EXPECT_EQ(kept.steps, (std::vector<rx::DisplayStep>{rx::DisplayStep::FixRate, rx::DisplayStep::Datum}));
    // A fix rate reply of 200 gives 5 Hz, i.e. 1000 / 200.
    EXPECT_EQ(reader.Replies().FFixRateHz, 5);
    EXPECT_EQ(reader.Replies().FDatum, 84);
    // The acknowledgement reached the view even though the synchronised calls were blocked.
    EXPECT_EQ(view.acks, (std::vector<std::pair<int, int>>{{430, 3}}));
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(view.steps.empty());
    // Taken once.
    EXPECT_FALSE(reader.TakeKept().any);
    EXPECT_EQ(log.Bytes(), stream);
}

TEST_F(SerialReaderTest, SilenceWaitsInTheReadAndAHangUpEndsTheReader) {
    orvex::SerialLink link;
    std::string error;
    ASSERT_TRUE(link.Open("COM5", 38400, &error)) << error;
    FakeView view;
    orvex::TNMEAThread reader(link, view);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // 30 ms reads give about 33 passes a second; a spinning loop would give hundreds of thousands.
    uint64_t silent = reader.Wakeups();
    // One second of silence should give roughly 33 passes through the read loop.
    EXPECT_GE(silent, 1u);
    EXPECT_LE(silent, 100u);
    // Closing the master hangs up the slave. The reader must report LinkLost and exit, after which
    // Wakeups stops changing.
    close(m_master);
    m_master = -1;
    ASSERT_TRUE(view.WaitFor([&] { return view.lost; }));
    reader.WaitFor();
    uint64_t after = reader.Wakeups();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(reader.Wakeups(), after);
}

class Listener {
public:
    // sin_port is left at 0, so the kernel picks a free loopback port, which getsockname reads
    // back.
    Listener() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_fd, 4);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() {
        if (peer >= 0) close(peer);
        close(m_fd);
    }
    void Accept() { peer = accept(m_fd, nullptr, nullptr); }
    int port = 0;
    int peer = -1;

private:
    int m_fd;
};

TEST(SocketReaderTest, CommandsAndStreamOverTcpAndAClosedPeer) {
    Listener server;
    orvex::SocketLink link;
    int code = 0;
    // Connect reports a failure code through `code`; it is printed if the connection fails.
    ASSERT_TRUE(link.Connect("127.0.0.1", server.port, &code)) << code;
    server.Accept();
    ASSERT_GE(server.peer, 0);
    FakeView view;
    orvex::TNMEAThread reader(link, view);
    // Eight queries of 13 bytes each, e.g. "$PQZR605" + "*3A" + "\r\n", so the loop reads until
    // 104 bytes have arrived.
    rx::SendStartupQueries(link);
    std::string got;
    char buf[256];
    while (got.size() < 8 * 13) {
        ssize_t n = recv(server.peer, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "$PQZR605*3A\r\n$PQZR414*38\r\n$PQZR400*3D\r\n$PQZR602*3D\r\n"
                   "$PQZR401*3C\r\n$PQZR419*35\r\n$PQZR490*34\r\n$PQZR430*3E\r\n");
    // The trailing "$GP" is the next sentence start that lets the acknowledgement be dispatched.
    std::string reply = S("$PQZR001,605,3") + "$GP";
    send(server.peer, reply.data(), reply.size(), 0);
    ASSERT_TRUE(view.WaitFor([&] { return view.acks.size() == 1; }));
    // The peer's close must end the reader through LinkLost, as the hang-up did on the serial
    // port.
    close(server.peer);
    server.peer = -1;
    ASSERT_TRUE(view.WaitFor([&] { return view.lost; }));
    reader.WaitFor();
    link.Close();
    EXPECT_FALSE(link.IsOpen());
}

TEST(SocketReaderTest, RefusedConnectionGivesItsCode) {
    int port;
    {
        // The listener is destroyed at the end of this block, so its port is free and nothing
        // listens on it.
        Listener closed;
        port = closed.port;
    }
    orvex::SocketLink link;
    int code = 0;
    EXPECT_FALSE(link.Connect("127.0.0.1", port, &code));
    // Connecting to the freed port must fail with 10061.
    EXPECT_EQ(code, 10061);
    EXPECT_FALSE(link.Connect("127.0.0.1", 0, &code));
    EXPECT_NE(code, 0);
}

}  // namespace

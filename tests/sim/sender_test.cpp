// The command senders against the simulated logger: exact sentences on the wire, replies found
// despite echoes, stale or split replies, and bounded waits when the logger is silent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "logger/link/LoggerPort.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/link/LoggerSender.h"
#include "platform/sys/clock.h"
#include "tests/sim/sim_fixture.h"

namespace {

// Fixture for the sender tests: each test first starts the simulated logger with its own
// arguments, then calls Connect, and m_sender is built over m_port, so port and sender share one
// opened line and the global state they touch (g_PortOpen, theSettings).
class SenderTest : public SimTest {
protected:
    // Opens the port at 38400 and stores the result in the global g_PortOpen; the reply buffer is
    // allocated only once the port is known to be open, and a failure here aborts the test before
    // any command is sent.
    void Connect() {
        m_port.m_portName = "COM12";
        m_port.m_baudRate = 38400;
        g_PortOpen = m_port.EnsurePortOpen();
        ASSERT_EQ(g_PortOpen, 1);
        ASSERT_TRUE(m_sender.AllocReplyBuffer());
    }
    // ClosePort runs only while a valid handle is held; NoPortMeansNotConnectedWithoutWriting, for
    // one, ends with a null handle.
    void TearDown() override {
        if (m_port.m_hPort && m_port.m_hPort != INVALID_HANDLE_VALUE) m_port.ClosePort();
        SimTest::TearDown();
    }
    // Everything the logger received, after a marker sentence proves the line has been read to its end.
    std::vector<std::string> SentencesSoFar() {
        // A sentence is returned only once the marker has been received after it, so nothing still
        // in transit is missed. For example, two commands and then the marker match at want = 3,
        // and the result is cut to those two. A timeout yields the single entry "timeout", so any
        // comparison with the expected list fails visibly.
        const std::string marker = FrameSentence("$END");
        DWORD n = 0;
        m_port.WritePort(marker.data(), static_cast<DWORD>(marker.size()), &n);
        for (size_t want = 1;; ++want) {
            if (!m_sim->WaitForSentences(want, 10000)) return {"timeout"};
            auto all = m_sim->Sentences();
            // Sentences are stored without their line ending, whereas the framed marker carries
            // "\r\n", so it is appended before comparing.
            if (all.size() >= want && all[want - 1] + "\r\n" == marker) {
                all.resize(want - 1);
                return all;
            }
        }
    }
    LoggerPort m_port;
    LoggerSender m_sender{&m_port};
};

TEST_F(SenderTest, IdentificationQueriesGoOutOnceEachAndGiveTheValues) {
    StartSim();
    Connect();
    // Each answered query appears exactly once in the expected list below, so a retrying send that
    // gets an answer does not send again.
    char* r = m_sender.SendLogCommandRetry(2, 1, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(FindLogReply(r, 80), nullptr);
    m_sender.SendLogCommand(400, 0, 0);
    // These are the values the simulator answers with when no memory or fault is given; item 8
    // alone is parsed with flag 1, as in EchoTest.
    EXPECT_EQ(m_sender.ParseReplyValue(m_sender.SendLogCommandRetry(2, 3, 0), 0), 50);
    EXPECT_EQ(m_sender.ParseReplyValue(m_sender.SendLogCommandRetry(2, 4, 0), 0), 1000);
    EXPECT_EQ(m_sender.ParseReplyValue(m_sender.SendLogCommandRetry(2, 6, 0), 0), 2);
    EXPECT_EQ(m_sender.ParseReplyValue(m_sender.SendLogCommandRetry(2, 8, 0), 1), 0x12340);
    const std::vector<std::string> expected = {"$PQZR182,2,1*31", "$PQZR400*3D",     "$PQZR182,2,3*33",
                                               "$PQZR182,2,4*34", "$PQZR182,2,6*36", "$PQZR182,2,8*38"};
    EXPECT_EQ(SentencesSoFar(), expected);
    EXPECT_EQ(theSettings.m_linkFailed, 0);
}

// The set command must reach the logger twice, and the simulator's interval changes to the value
// that was sent.
TEST_F(SenderTest, SetCommandReachesTheLoggerTwice) {
    auto& sim = StartSim();
    Connect();
    char* r = m_sender.SendLogCommandRetry(1, 3, 10);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::strncmp(r, "$PQZR001", 8), 0);
    EXPECT_EQ(SentencesSoFar(), std::vector<std::string>(2, "$PQZR182,1,3,10*1D"));
    EXPECT_EQ(sim.Interval(), 10);
}

TEST_F(SenderTest, SilentLoggerGetsExactly51ProbesThenNotConnected) {
    StartSim({"--fault", "*:silent"});
    Connect();
    // The fast clock, installed for this scope, lets the retry bound elapse without real waiting:
    // 51 identical probes go out, then the not-connected result, with m_linkFailed set to 1.
    zs::sys::FastClock fast;
    zs::sys::ScopedClock scoped(&fast);
    char* r = m_sender.SendLogCommandRetry(2, 1, 0);
    EXPECT_TRUE(IsNotConnected(r));
    EXPECT_EQ(theSettings.m_linkFailed, 1);
    EXPECT_EQ(SentencesSoFar(), std::vector<std::string>(51, "$PQZR182,2,1*31"));
}

TEST_F(SenderTest, NoPortMeansNotConnectedWithoutWriting) {
    auto& sim = StartSim();
    Connect();
    // Clearing g_PortOpen after a real connect makes every sender refuse to write; the simulator's
    // log is read directly, since SentencesSoFar would itself write a marker.
    g_PortOpen = 0;
    zs::sys::FastClock fast;
    zs::sys::ScopedClock scoped(&fast);
    EXPECT_TRUE(IsNotConnected(m_sender.SendLogCommandRetry(2, 1, 0)));
    EXPECT_EQ(theSettings.m_linkFailed, 1);
    EXPECT_EQ(m_port.m_hPort, nullptr);   // purged and released
    EXPECT_TRUE(IsNotConnected(m_sender.SendZarvoCommand(3, "")));
    EXPECT_TRUE(IsNotConnected(m_port.SendLogCommand(2, 8, 0)));
    EXPECT_TRUE(sim.Sentences().empty());
}

// A fault argument for the simulator, the item queried and the value it must still yield.
struct EchoCase {
    const char* fault;
    int item;
    int value;
};

class EchoTest : public SenderTest, public ::testing::WithParamInterface<EchoCase> {};

// Whatever comes around the reply, the value is the one of the item asked for.
TEST_P(EchoTest, QueryValueSurvives) {
    const EchoCase& c = GetParam();
    StartSim({"--fault", c.fault});
    Connect();
    char* r = m_sender.SendLogCommandRetry(2, c.item, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(IsNotConnected(r));
    EXPECT_EQ(m_sender.ParseReplyValue(r, c.item == 8), c.value) << c.fault;
}

// Cases are named by index because the fault strings hold commas and colons, which gtest does not
// allow in test names.
INSTANTIATE_TEST_SUITE_P(Faults, EchoTest,
                         ::testing::Values(EchoCase{"PQZR182,2,3:echo", 3, 50}, EchoCase{"PQZR182,2,3:echo-reply", 3, 50},
                                           EchoCase{"PQZR182,2,3#1:echo-only", 3, 50},
                                           EchoCase{"PQZR182,2,4:stale-first", 4, 1000},
                                           EchoCase{"PQZR182,2,4:unrelated", 4, 1000},
                                           EchoCase{"PQZR182,2,4:foreign-first", 4, 1000},
                                           EchoCase{"PQZR182,2,6:garbage", 6, 2},
                                           EchoCase{"PQZR182,2,8:split=star,100", 8, 0x12340},
                                           EchoCase{"PQZR182,2,8:split=crlf,100", 8, 0x12340},
                                           EchoCase{"PQZR182,2,8:split=17,100", 8, 0x12340},
                                           EchoCase{"PQZR182,2,8#1:damage-head", 8, 0x12340},
                                           EchoCase{"PQZR182,2,3:lower-checksum", 3, 50},
                                           EchoCase{"PQZR182,2,3#1:late=2500", 3, 50}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(SenderTest, EchoOnlyLoggerIsNotTakenForAnAnswer) {
    StartSim({"--fault", "PQZR182,2,1:echo-only"});
    Connect();
    zs::sys::FastClock fast;
    zs::sys::ScopedClock scoped(&fast);
    // Every read holds only our own sentence: no answer, so the link fails after its bound.
    char* r = m_sender.SendLogCommandRetry(2, 1, 0);
    EXPECT_TRUE(IsNotConnected(r));
    EXPECT_EQ(theSettings.m_linkFailed, 1);
}

// The stale user-name reply arrives ahead of the version reply, yet the version query still gets
// its own answer.
TEST_F(SenderTest, ZarvoReplyMustNameTheCommand) {
    StartSim({"--fault", "ZARVO580,3:stale-first"});
    Connect();
    char* user = m_sender.SendZarvoCommand(5, "");
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(IsReplyComplete(user, 256));
    EXPECT_EQ(std::strncmp(user, "$ZARVO001,5,alice*", 18), 0);
    char* version = m_sender.SendZarvoCommand(3, "");   // the stale user-name reply comes first
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(IsReplyComplete(version, 256));
    EXPECT_EQ(std::strncmp(version, "$ZARVO001,3,123*", 16), 0);
}

TEST_F(SenderTest, WriteNameCarriesTheText) {
    auto& sim = StartSim();
    Connect();
    m_sender.SendZarvoCommand(4, "bob");
    // Command 6 sends no text: its sentence ends right after the command number.
    m_sender.SendZarvoCommand(6, "ignored");
    EXPECT_EQ(SentencesSoFar(), (std::vector<std::string>{"$ZARVO580,4,bob*36", "$ZARVO580,6*77"}));
    EXPECT_EQ(sim.User(), "bob");
}

TEST_F(SenderTest, ShortSenderFindsTheWriteAddress) {
    // Each fault gets a fresh simulator that reports the write address given by --address.
    for (const char* fault : {"PQZR182,2,8:none", "PQZR182,2,8:echo-reply", "PQZR182,2,8:garbage",
                              "PQZR182,2,8:zeros"}) {
        StartSim({"--fault", fault, "--address", "0x001FFFD0"});
        Connect();
        char* r = nullptr;
        // The port-level sender may return null on a single try, so it is tried up to 20 times.
        for (int i = 0; i < 20 && !r; ++i) r = m_port.SendLogCommand(2, 8, 0);
        ASSERT_NE(r, nullptr) << fault;
        char* value = LoggerPort::CutLogReply(r, 14, 8);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(HexToInt(value), 0x1FFFD0u) << fault;
        EXPECT_LT(std::strlen(m_port.m_shortReply), static_cast<size_t>(LoggerPort::kShortReplySize));
        // The port is released and the simulator stopped so that the next fault starts from a
        // closed port and a new simulator.
        m_port.ReleasePort();   // a closed port still counts as open until released
        m_sim->Stop();
    }
}

// A clock whose sleeps end only once the logger has read everything written so far, so the
// pieces of a high-speed command arrive as separate reads without any real waiting.
class PieceClock : public zs::sys::FastClock {
public:
    // SleepMs advances the fast clock, then waits in real time, up to about 2000 ms, until the
    // simulator has received m_written bytes, so each piece is read before the next is written.
    explicit PieceClock(zs::sim::LoggerSim& sim) : m_sim(sim) {}
    void SleepMs(uint32_t ms) override {
        FastClock::SleepMs(ms);
        for (int i = 0; i < 2000 && Received() < m_written; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    size_t Received() {
        size_t n = 0;
        for (const auto& c : m_sim.Chunks()) n += c.size();
        return n;
    }
    size_t m_written = 0;

private:
    zs::sim::LoggerSim& m_sim;
};

TEST_F(SenderTest, HighSpeedWritesSixteenBytePieces) {
    auto& sim = StartSim({"--fault", "*:silent"});
    Connect();
    PieceClock clock(sim);
    zs::sys::ScopedClock scoped(&clock);
    theSettings.m_highSpeed = 1;
    // The full sentence is 20 bytes: a 16-byte first piece, "$PQZR182,1,3,50*", and a 4-byte rest.
    // The silent fault keeps replies from mixing into the chunks.
    clock.m_written = std::strlen("$PQZR182,1,3,50*19\r\n");
    m_sender.SendLogCommand(1, 3, 50);
    // The flag is cleared before the assertions so that a failing ASSERT cannot leave high speed
    // on for later tests.
    theSettings.m_highSpeed = 0;
    auto chunks = sim.Chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], "$PQZR182,1,3,50*");
    EXPECT_EQ(chunks[1], "19\r\n");
}

TEST_F(SenderTest, SpeedSwitchIsAcknowledgedAtTheOldSpeed) {
    auto& sim = StartSim();
    Connect();
    char* ack = m_sender.SendLogCommand(14, 921600, 0);
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(std::strncmp(ack, "$PQZR001", 8), 0);
    // The port switches to the new speed only after the simulator has gone idle at the old one;
    // the query that follows checks the link at the new speed.
    ASSERT_TRUE(sim.WaitIdle(20, 5000));
    EXPECT_EQ(sim.LoggerBaud(), 921600u);
    m_port.SetHighSpeed();
    EXPECT_EQ(m_sender.ParseReplyValue(m_sender.SendLogCommandRetry(2, 3, 0), 0), 50);
}

struct WrapCase {
    std::vector<std::string> args;
    int wrapped;
};

class WrapTest : public SenderTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, Probe) {
    StartSim(GetParam().args);
    Connect();
    EXPECT_EQ(m_sender.ProbeMemoryWrap(), GetParam().wrapped);
}

// The probe reads 16 bytes from 0x1F0000 (the sentence's 10 is hex). A byte written at 0x1F000F
// lies inside that range and reports a wrap, while one at 0x1F0010 is just outside it and reports
// none.
INSTANTIATE_TEST_SUITE_P(
    Memories, WrapTest,
    ::testing::Values(WrapCase{{}, 0}, WrapCase{{"--memory", "log 10 from 0x1F0000"}, 1},
                      WrapCase{{"--memory", "bytes 0x1F000F 00"}, 1}, WrapCase{{"--memory", "bytes 0x1F0010 00"}, 0},
                      WrapCase{{"--fault", "PQZR182,7:split=30,150"}, 0},
                      WrapCase{{"--fault", "PQZR182,7#1:echo"}, 0},
                      WrapCase{{"--fault", "PQZR182,7#1:bad-checksum", "--memory", "log 10 from 0x1F0000"}, 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(SenderTest, WrapProbeGivesUpAfterThreeRoundsAndAssumesWrapped) {
    // Every answer arrives whole but with bytes lost inside its data: no round gives 16 bytes.
    StartSim({"--fault", "data:drop-bytes=30"});
    Connect();
    EXPECT_EQ(m_sender.ProbeMemoryWrap(), 1);
    // Three rounds; a round sends again only while nothing came back at all.
    auto sent = SentencesSoFar();
    EXPECT_GE(sent.size(), 3u);
    EXPECT_LE(sent.size(), 3u * 51);
    for (const auto& s : sent) EXPECT_EQ(s, "$PQZR182,7,1F0000,10*5F");
    EXPECT_GE(m_sim->DataRepliesSent(), 3);
}

// With every probe unanswered, the fast clock lets the 51-probe bound run out; the probe then
// assumes a wrap and marks the link failed.
TEST_F(SenderTest, WrapProbeOnASilentLoggerEndsWithTheLinkTimeout) {
    StartSim({"--fault", "PQZR182,7:silent"});
    Connect();
    zs::sys::FastClock fast;
    zs::sys::ScopedClock scoped(&fast);
    EXPECT_EQ(m_sender.ProbeMemoryWrap(), 1);
    EXPECT_EQ(theSettings.m_linkFailed, 1);
    EXPECT_EQ(SentencesSoFar(), std::vector<std::string>(51, "$PQZR182,7,1F0000,10*5F"));
}

TEST_F(SenderTest, MemoryReadIsAnsweredIn2KChunksInAddressOrder) {
    auto& sim = StartSim({"--logger-baud", "921600", "--memory", "log 300 from 0"});
    Connect();
    m_port.SetHighSpeed();
    ASSERT_TRUE(m_sender.SendReadCommand(7, 0, 0x10000));
    std::string text;
    // Each reply is 4121 characters: a 20-character head "$PQZR182,8,XXXXXXXX,", 2048 bytes as
    // 4096 hex digits, then "*", two checksum digits and "\r\n". The 0x10000 bytes asked for
    // therefore make 32 replies.
    const size_t kReply = 4121;
    // Reads are bounded at 20000, with 2 ms naps on empty reads, so a short answer ends the loop
    // instead of hanging.
    for (int i = 0; i < 20000 && text.size() < 32 * kReply; ++i) {
        char buf[4096];
        DWORD n = 0;
        ASSERT_TRUE(m_port.ReadPort(buf, sizeof buf, &n));
        text.append(buf, n);
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(text.size(), 32 * kReply);
    for (int k = 0; k < 32; ++k) {
        std::string reply = text.substr(k * kReply, kReply);
        char head[32];
        std::snprintf(head, sizeof head, "$PQZR182,8,%08X,", k * 2048);
        EXPECT_EQ(reply.substr(0, 20), head);
        EXPECT_EQ(reply.substr(kReply - 2), "\r\n");
        // The checksum is verified by framing the body again, without its last five characters,
        // and comparing the result with the reply as received.
        EXPECT_EQ(reply.substr(0, reply.size() - 5) + "*" + reply.substr(kReply - 4, 2) + "\r\n",
                  FrameSentence(reply.substr(0, reply.size() - 5)));
        BYTE bytes[2048];
        HexToBytes(reply.c_str() + 20, bytes, 2048);
        // Reply k must hold the simulator's memory from address k * 2048, which proves the replies
        // arrive in address order.
        EXPECT_EQ(std::memcmp(bytes, sim.Memory().data() + k * 2048, 2048), 0) << k;
    }
}

}  // namespace

// receiver-sim on its own: answers, acknowledgements and their faults, the baud switch, the wake-up, restarts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "receiver/desktop/ReceiverLink.h"
#include "platform/win/testing.h"
#include "receiver/nmea/NmeaText.h"
#include "tests/support/PrivatePorts.h"
#include "tools/receiver_sim/ReceiverSim.h"
#include "tools/sim_base/SignalFile.h"

namespace {

// Each test starts its own simulator on COM7 of a private port map and opens the program side at
// 38400. TearDown closes the link before stopping the simulator.
class ReceiverSimTest : public ::testing::Test {
protected:
    zs::test::PrivatePorts ports{"zs-rxsim"};
    std::unique_ptr<zs::sim::ReceiverSim> sim;
    orvex::SerialLink link;

    void Start(std::vector<std::string> args) {
        zs::sim::PortOptions port;
        zs::sim::ReceiverOptions receiver;
        std::vector<zs::sim::Fault> faults;
        std::string error;
        ASSERT_TRUE(zs::sim::ParseReceiverArgs(args, &port, &receiver, &faults, &error)) << error;
        // Place assigns the simulator's port options to COM7 in this fixture's map; the bridge is
        // turned off on the next line.
        ports.Place(&port, 7);
        port.bridge = false;
        sim = std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults);
        ASSERT_TRUE(sim->Start(&error)) << error;
        ASSERT_TRUE(link.Open("COM7", 38400, &error)) << error;
    }
    void TearDown() override {
        link.Close();
        if (sim) sim->Stop();
    }
    // Reads until `want` has arrived (bounded); what came.
    std::string ReadUntil(const std::string& want, int maxMs = 10000) {
        // Reads 128-byte chunks until `want` appears, the time runs out or the link is lost. It
        // returns everything read, so callers search the result rather than trust the return.
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
            char buf[128];
            size_t n = 0;
            if (link.Read(buf, sizeof buf, &n) == orvex::ReadResult::Lost) break;
            got.append(buf, n);
        }
        return got;
    }
};

TEST_F(ReceiverSimTest, QueriesAreAnsweredAndCommandsAcknowledged) {
    // --datum 84 and --flash-remain 3 set the answers to the 430 and 490 queries. Unknown 999 is
    // acknowledged with result 2.
    Start({"--silent", "--datum", "84", "--flash-remain", "3"});
    struct Case {
        const char* command;
        std::string reply;
    } cases[] = {
        {"$PQZR400", rx::FrameCommand("$PQZR500,1000")},
        {"$PQZR430", rx::FrameCommand("$PQZR530,84")},
        {"$PQZR490", rx::FrameCommand("$PQZR590,3")},
        {"$PQZR602", rx::FrameCommand("$PQZR702,1,0,9600")},
        {"$PQZR605", rx::FrameCommand("$PQZR705,R130,B2007,M1,S2")},
        {"$PQZR456", rx::FrameCommand("$PQZR556,0,0.0000025")},
        {"$PQZR330,12", rx::FrameCommand("$PQZR001,330,3")},
        {"$PQZR999", rx::FrameCommand("$PQZR001,999,2")},
    };
    for (const Case& c : cases) {
        link.Write(rx::FrameCommand(c.command));
        EXPECT_NE(ReadUntil(c.reply).find(c.reply), std::string::npos) << c.command;
    }
    // The earlier "$PQZR330,12" was acknowledged, and the datum query now answers 12 instead of
    // 84.
    link.Write(rx::FrameCommand("$PQZR430"));
    std::string datum = rx::FrameCommand("$PQZR530,12");
    EXPECT_NE(ReadUntil(datum).find(datum), std::string::npos);
    // A command with a bad checksum is logged and not answered.
    link.Write("$PQZR400*00\r\n");
    // The eight cases plus the datum query make nine commands, so the bad-checksum one is the
    // tenth.
    ASSERT_TRUE(sim->WaitCommands(10, 10000));
    EXPECT_EQ(sim->Commands().back().sentence, "$PQZR400*00");
}

TEST_F(ReceiverSimTest, AcknowledgementFaults) {
    // 220 is acknowledged with result 2, 330 is acknowledged twice, and 319 gets no
    // acknowledgement.
    Start({"--silent", "--fault", "PQZR220:ack=failed", "--fault", "PQZR330:dup", "--fault", "PQZR319:ack=none"});
    link.Write(rx::FrameCommand("$PQZR220,200"));
    std::string failed = rx::FrameCommand("$PQZR001,220,2");
    EXPECT_NE(ReadUntil(failed).find(failed), std::string::npos);
    link.Write(rx::FrameCommand("$PQZR330,5"));
    std::string ack = rx::FrameCommand("$PQZR001,330,3");
    std::string got = ReadUntil(ack + ack);
    EXPECT_NE(got.find(ack + ack), std::string::npos);
    // The 400 that follows is a marker: once its ack has arrived, a 319 ack sent in order would
    // have come before it.
    link.Write(rx::FrameCommand("$PQZR319,1"));
    link.Write(rx::FrameCommand("$PQZR400"));
    got = ReadUntil(rx::FrameCommand("$PQZR001,400,3"));
    EXPECT_EQ(got.find("$PQZR001,319"), std::string::npos);
}

TEST_F(ReceiverSimTest, WakeUpStartsTheStreamAndARestartDropsTheFix) {
    // --hold-output keeps the simulator silent until it is woken, which the 200 ms sleep and the
    // empty Sent() check confirm.
    Start({"--hold-output", "--period", "50", "--fix-after", "100000"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(sim->Sent().empty());
    link.Write(rx::FrameCommand("$PQZR188"));
    EXPECT_NE(ReadUntil("$GPRMC,").find("$GPRMC,"), std::string::npos);
    EXPECT_TRUE(sim->HasFix());
    // After the 103 restart HasFix turns false, and the RMC status becomes V.
    link.Write(rx::FrameCommand("$PQZR103"));
    EXPECT_TRUE(sim->WaitUntil([&] { return !sim->HasFix(); }, 10000));
    std::string got = ReadUntil(",V,", 5000);
    EXPECT_NE(got.find(",V,"), std::string::npos);
}

TEST_F(ReceiverSimTest, BaudSwitchAfterItsAcknowledgement) {
    Start({"--silent"});
    link.Write(rx::FrameCommand("$PQZR251,115200"));
    std::string ack = rx::FrameCommand("$PQZR001,251,3");
    EXPECT_NE(ReadUntil(ack).find(ack), std::string::npos);
    // Waits until the simulator has logged the 251 command, then polls for up to one second for
    // the baud to change.
    ASSERT_TRUE(sim->WaitCommands(1, 10000));
    for (int i = 0; i < 100 && sim->ReceiverBaud() != 115200u; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sim->ReceiverBaud(), 115200u);
}

TEST_F(ReceiverSimTest, StreamFaults) {
    // These rates leave RMC, GGA, GSA, GSV, GLL and ZDA among the sentences sent. The faults set a
    // GSV message number to 0 and another's count to -3, end ZDA with a bare LF, put zero bytes
    // before a GLL and stretch a GGA.
    Start({"--period", "50", "--in-view", "24", "--rates", "1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,1,1",
           "--fault", "GPGSV#1:number=0", "--fault", "GPGSV#2:count=-3",
           "--fault", "GPZDA:lf", "--fault", "GPGLL#1:nul", "--fault", "GPGGA#1:long"});
    // The stream starts once the program has set its line (seen with its first command).
    link.Write(rx::FrameCommand("$PQZR605"));
    std::string got = ReadUntil("$GPZDA", 10000);
    // Also reads to the next "\n", so the whole ZDA line has been sent before Sent() is checked.
    got += ReadUntil("\n", 2000);
    std::string sent = sim->Sent();
    // 24 satellites in view are sent as 6 GSV messages of 4.
    EXPECT_NE(sent.find("$GPGSV,6,0,24,"), std::string::npos);
    // Each fault counts the sentences it has seen: the second one it sees is the third GSV.
    EXPECT_NE(sent.find("$GPGSV,6,3,-3,"), std::string::npos);
    // The nul fault puts two zero bytes right before the GLL's "$".
    EXPECT_NE(sent.find(std::string("\0\0$GPGLL", 8)), std::string::npos);
    EXPECT_NE(sent.find(std::string(300, '9')), std::string::npos);
    size_t zda = sent.find("$GPZDA");
    ASSERT_NE(zda, std::string::npos);
    size_t end = sent.find('\n', zda);
    // The byte before the ZDA's "\n" is not "\r"; the LF-only line end comes from the lf fault.
    EXPECT_NE(sent[end - 1], '\r');
}

}  // namespace

namespace {

// Beside the signal generator's simulator: its one satellite is the sky while its test mode is on, acquired after a
// restart only down to the acquisition limit and kept down to the tracking limit.
TEST_F(ReceiverSimTest, TheGeneratorsSatelliteIsTheSkyWhileItsTestModeIsOn) {
    std::string signal = ports.Dir() + "/signal";
    // Starts with an empty signal file, so the generator's satellite is not yet the sky.
    ASSERT_TRUE(zs::sim::WriteSignalFile(signal, {}));
    // With --signal-offset 115 the SNR is the level plus 115: -85 gives 30, -95 gives 20 and -105
    // gives 10. Acquisition needs at least -100, and tracking holds down to -110.
    Start({"--period", "50", "--no-pacing", "--fix-after", "0", "--signal-file", signal, "--signal-offset", "115", "--acquire-limit",
           "-100", "--track-limit", "-110"});
    struct Case {
        zs::sim::RadiatedSignal radiated;
        bool restart;
        int snr;
        const char* gsv;
    } cases[] = {
        {{true, 14, -85}, false, 30, "$GPGSV,1,1,01,14,45,090,30"},
        {{true, 14, -105}, false, 10, "$GPGSV,1,1,01,14,45,090,10"},   // tracked below the acquisition limit
        {{true, 14, -105}, true, 0, "$GPGSV,1,1,01,14,45,090,"},      // but not found again after a restart
        {{true, 14, -95}, false, 20, "$GPGSV,1,1,01,14,45,090,20"},
        {{true, 14, -111}, false, 0, "$GPGSV,1,1,01,14,45,090,"},     // lost below the tracking limit
        {{true, 15, -85}, false, 30, "$GPGSV,1,1,01,15,45,090,30"},
    };
    // The cases run in order, and each depends on the tracking state left by the one before.
    for (const Case& c : cases) {
        ASSERT_TRUE(zs::sim::WriteSignalFile(signal, c.radiated));
        if (c.restart) {
            // 103 restarts the simulated receiver. WaitAllRead holds the test until the command
            // has been read, so the next check sees the state after the restart.
            ASSERT_TRUE(link.Write("$PQZR103*3B\r\n"));
            ASSERT_TRUE(sim->WaitAllRead(10000));   // the restart handled
        }
        // (Sky() takes the simulator's lock, which its own WaitUntil holds while it asks.)
        ASSERT_TRUE(zs::test::WaitUntil([&] {
            zs::sim::GeneratorSky sky = sim->Sky();
            // Two bursts since the change mean the GSV read next was built from the new signal,
            // not the old one.
            return sky.level == c.radiated.level && sky.sv == c.radiated.sv && sky.burstsSinceChange >= 2;
        })) << c.gsv;
        zs::sim::GeneratorSky sky = sim->Sky();
        EXPECT_TRUE(sky.active);
        // An SNR of 0 leaves the GSV's SNR field empty, as the expected sentence shows.
        EXPECT_EQ(sky.snr, c.snr) << c.gsv;
        std::string frame = rx::FrameCommand(c.gsv);
        EXPECT_NE(ReadUntil(frame).find(frame), std::string::npos) << c.gsv;
    }
    // Out of test mode the scripted sky comes back.
    ASSERT_TRUE(zs::sim::WriteSignalFile(signal, {false, 15, -85}));
    // With test mode off the scripted sky returns, sent as two GSV messages for 8 satellites.
    EXPECT_NE(ReadUntil("$GPGSV,2,1,08").find("$GPGSV,2,1,08"), std::string::npos);
    EXPECT_FALSE(sim->Sky().active);
}

}  // namespace

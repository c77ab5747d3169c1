// Orvex against receiver-sim: on a pty entered as COM5 in a private port map at 38400, and over TCP to 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/serial/comm.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "receiver/desktop/MainForm.h"
#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/NmeaText.h"
#include "receiver/nmea/SentenceAssembly.h"
#include "receiver/nmea/SentenceDispatch.h"
#include "tests/support/PrivatePorts.h"
#include "tools/receiver_sim/ReceiverSim.h"

namespace {

const std::vector<std::string> kStartupQueries = {"$PQZR605*3A", "$PQZR414*38", "$PQZR400*3D", "$PQZR602*3D",
                                                  "$PQZR401*3C", "$PQZR419*35", "$PQZR490*34", "$PQZR430*3E"};

class SimFormTest : public ::testing::Test {
protected:
    zs::test::PrivatePorts ports{"zs-orvex-sim"};
    zs::win::ScriptedDialogs dialogs;
    std::unique_ptr<zs::sim::ReceiverSim> sim;
    std::unique_ptr<TMainForm> form;

    void TearDown() override {
        form.reset();
        if (sim) sim->Stop();
    }
    zs::sim::ReceiverSim& StartSim(std::vector<std::string> args, bool tcp = false) {
        zs::sim::PortOptions port;
        zs::sim::ReceiverOptions receiver;
        std::vector<zs::sim::Fault> faults;
        std::string error;
        if (tcp) args.insert(args.end(), {"--tcp", "0"});
        EXPECT_TRUE(zs::sim::ParseReceiverArgs(args, &port, &receiver, &faults, &error)) << error;
        ports.Place(&port, 5);
        port.bridge = false;
        sim = std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults);
        EXPECT_TRUE(sim->Start(&error)) << error;
        form = std::make_unique<TMainForm>();
        form->ShowForm();
        return *sim;
    }
    void OpenCom5() {
        form->CmbCom->SetText("COM5");
        zs::test::Click(form->BtnOpen->Handle());
        ASSERT_TRUE(form->FComHandle.IsOpen());
    }
    void ConnectTcp() {
        form->HandleKey('W', true, true, false);
        form->EditSocket->SetText(std::to_string(sim->TcpPort()));
        zs::test::Click(form->BtnConnect->Handle());
        ASSERT_TRUE(form->ClientSocket1.IsOpen());
    }
    std::vector<std::string> CommandTexts() {
        std::vector<std::string> out;
        for (auto& c : sim->Commands()) out.push_back(c.sentence);
        return out;
    }
    int SatsInTable() {
        std::lock_guard<std::mutex> g(form->FThread->Lock());
        return rx::SatCount(form->FThread->State().FPosition);
    }
};

TEST_F(SimFormTest, OpeningCom5SendsTheEightQueriesOnA38400Line) {
    StartSim({});
    OpenCom5();
    ASSERT_TRUE(sim->WaitCommands(8, 20000));
    EXPECT_EQ(CommandTexts(), kStartupQueries);
    zs::sim::DeviceSim::Line line = sim->CurrentLine();
    EXPECT_EQ(line.baud, 38400u);
    EXPECT_EQ(line.bits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_TRUE(line.raw);
    // The answers land in the form.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->Caption() == "Orvex (f/w: R130 B2007)"; }));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelLat->Caption() == "N   25.05206"; }));
    EXPECT_EQ(form->LabelLon->Caption(), "E 121.57610");
}

// A screen reader writes the port and the host's port into their boxes (EditableText): Open and Connect use what the
// boxes show, as after typing.
TEST_F(SimFormTest, PortsWrittenThroughTheAccessibleInterfaceAreTheOnesOpened) {
    StartSim({});
    form->CmbCom->SetText("COM9");
    ASSERT_TRUE(zs::test::SetAccessibleText(form->CmbCom->Handle(), "COM5"));
    zs::test::Click(form->BtnOpen->Handle());
    EXPECT_TRUE(form->FComHandle.IsOpen());
    EXPECT_TRUE(dialogs.Requests().empty()) << dialogs.Requests().front().text;
}

TEST_F(SimFormTest, AHostPortWrittenThroughTheAccessibleInterfaceIsTheOneConnected) {
    StartSim({}, true);
    form->HandleKey('W', true, true, false);
    form->EditSocket->SetText("1");
    ASSERT_TRUE(zs::test::SetAccessibleText(form->EditSocket->Handle(), std::to_string(sim->TcpPort())));
    zs::test::Click(form->BtnConnect->Handle());
    EXPECT_TRUE(form->ClientSocket1.IsOpen());
}

TEST_F(SimFormTest, TheSameQueriesArriveOverTcp) {
    StartSim({}, true);
    ConnectTcp();
    ASSERT_TRUE(sim->WaitCommands(8, 20000));
    EXPECT_EQ(CommandTexts(), kStartupQueries);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelVersion->Caption() == "R130   B2007"; }));
}

TEST_F(SimFormTest, TheLogHoldsExactlyTheBytesTheReceiverSent) {
    StartSim({"--period", "100", "--fault", "GPGLL:nul", "--fault", "GPVTG:garbage"});
    OpenCom5();
    std::string path = ports.Dir() + "/stream.nma";
    dialogs.AnswerPath(path);
    form->BtnLog->Click();
    ASSERT_TRUE(form->FLogFile.IsOpen());
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        std::error_code ec;
        return std::filesystem::file_size(path, ec) > 2000;
    }));
    zs::test::Click(form->BtnClose->Handle());
    std::ifstream in(path, std::ios::binary);
    std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find('\0'), std::string::npos);
    EXPECT_NE(sim->Sent().find(logged), std::string::npos);
}

TEST_F(SimFormTest, FaultsLeaveTheFormResponsiveAndTheTableWithin20) {
    StartSim({"--period", "50", "--in-view", "24", "--fault", "GPGSV#3:number=0", "--fault", "GPGSV#7:count=-3",
              "--fault", "GPGGA#2:long", "--fault", "GPRMC#3:split", "--fault", "GPZDA:badsum"});
    OpenCom5();
    ASSERT_TRUE(zs::test::WaitUntil([&] { return sim->Sent().size() > 20000; }));
    EXPECT_LE(SatsInTable(), 20);
    EXPECT_EQ(form->LabelLat->Caption(), "N   25.05206");
    zs::test::Click(form->BtnClose->Handle());
    EXPECT_FALSE(form->FComHandle.IsOpen());
}

TEST_F(SimFormTest, CapturedLogsReplayWithoutHarm) {
    const char* logs[] = {"beidou-bd.log", "bt451.log", "et-332.log", "gp-320fw-2019-04-07-coldboot.log",
                          "myguide-3100.log", "polarx2.log", "ublox-lea-5h.log"};
    for (const char* name : logs) {
        std::string file = std::string(ZS_NMEA_FIXTURES) + "/" + name;
        StartSim({"--period", "20", "--replay", file});
        OpenCom5();
        size_t size = std::filesystem::file_size(file);
        ASSERT_TRUE(zs::test::WaitUntil([&] { return sim->Sent().size() > size; })) << name;
        EXPECT_LE(SatsInTable(), 20) << name;
        zs::test::Click(form->BtnClose->Handle());
        form.reset();
        sim->Stop();
        sim.reset();
    }
}

TEST_F(SimFormTest, AHangUpShowsTheLinkClosed) {
    StartSim({"--period", "100", "--fault", "GPRMC#3:hangup"});
    form->CmbCom->SetText("COM5");
    zs::test::Click(form->BtnOpen->Handle());
    ASSERT_TRUE(sim->WaitCommands(1, 20000));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !form->FComHandle.IsOpen(); }));
    EXPECT_FALSE(form->BtnClose->Visible());
    EXPECT_TRUE(form->BtnOpen->Enabled());
    EXPECT_FALSE(form->BtnHot->Enabled());
    auto requests = dialogs.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().text, TMainForm::kTextLinkLost);
}

TEST_F(SimFormTest, AClosedTcpPeerShowsTheLinkClosed) {
    StartSim({"--period", "100"}, true);
    ConnectTcp();
    ASSERT_TRUE(sim->WaitCommands(8, 20000));
    sim->Stop();
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !form->ClientSocket1.IsOpen(); }));
    EXPECT_FALSE(form->BtnDisconnect->Visible());
    EXPECT_TRUE(form->BtnOpen->Enabled());
}

// The reader waits in its read: over a silent second it wakes at the pace of its 30 ms time-out.
TEST_F(SimFormTest, ASilentReceiverCostsTensOfWakeupsASecond) {
    StartSim({"--silent"});
    OpenCom5();
    ASSERT_TRUE(sim->WaitCommands(8, 20000));
    uint64_t before = form->FThread->Wakeups();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    uint64_t woke = form->FThread->Wakeups() - before;
    EXPECT_LE(woke, 100u);
}

TEST_F(SimFormTest, AcknowledgementsReachTheForm) {
    StartSim({"--fault", "PQZR430:ack=failed"});
    OpenCom5();
    ASSERT_TRUE(sim->WaitCommands(8, 20000));
    // The form's timer takes the failure as soon as it ticks and shows it ("Unknown Cmd!!" for this command): either
    // is the acknowledgement arriving, whichever the test sees first.
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        if (form->FAckFail == 430) return true;
        for (const auto& r : dialogs.Requests())
            if (r.text == "Unknown Cmd!!") return true;
        return false;
    }));
}


// Ten fixes a second of a captured receiver on the Setup page: the NMEA text, read through the real loop, holds every
// "$GP" sentence the receiver sent since the port opened, in order, up to one that arrived a moment ago; and the
// position labels show the newest fix of those lines, not an older one.
TEST_F(SimFormTest, AtTenFixesASecondTheTextHoldsEverySentenceInOrderAndTheLabelsTheNewestFix) {
    StartSim({"--period", "100", "--replay", std::string(ZS_NMEA_FIXTURES) + "/myguide-3100.log"});
    ASSERT_NO_FATAL_FAILURE(OpenCom5());
    form->HandleKey('S', true, true, false);
    form->PageControl1->SetActivePage(form->TabSheet2);
    // About three seconds of the stream: well inside the ten seconds after which the timer clears the text.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return sim->Sent().size() > 9000; }));
    // The last sentence begun is held back until the next one starts; the one before it must show.
    std::vector<std::string> sentLines = rx::NmeaViewLines(sim->Sent());
    ASSERT_GE(sentLines.size(), 2u);
    const std::string recent = sentLines[sentLines.size() - 2];
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        std::vector<std::string> shown = form->MemoNMEA->Lines();
        return std::find(shown.end() - std::min<size_t>(shown.size(), 40), shown.end(), recent) != shown.end();
    }));
    // The text and the labels as they are at one moment (nothing is served in between).
    std::vector<std::string> shown = form->MemoNMEA->Lines();
    std::string time = form->LabelTime->Caption(), lat = form->LabelLat->Caption();
    sentLines = rx::NmeaViewLines(sim->Sent());
    ASSERT_GT(shown.size(), 50u);
    bool contiguous = false;
    for (size_t at = 0; !contiguous && at + shown.size() <= sentLines.size(); ++at)
        contiguous = std::equal(shown.begin(), shown.end(), sentLines.begin() + static_cast<long>(at));
    EXPECT_TRUE(contiguous) << "the text is not the stream's sentences in order, without a gap";
    // The newest fix among the lines shown, as the parsers read it.
    std::string work;
    for (const std::string& l : shown) work += l + "\r\n";
    rx::TSentenceState st{};
    rx::DispatchSentences(work, st, [](const rx::ProprietaryReply&) {});
    const rx::TPositionInfo& p = st.FPosition;
    EXPECT_EQ(time, std::to_string(p.Hour) + ":" + std::to_string(p.Minute) + ":" + rx::FormatFixed(p.Second, 3));
    EXPECT_EQ(lat, (p.Latitude > 0 ? "N   " : "S   ") + rx::FormatFixed(std::fabs(p.Latitude), 5));
}


// The close box of the main form while the receiver streams into a log: the application's loop ends, the form's
// clean-up stops the reader and closes the port and the log, and the log holds what was read, byte for byte.
TMainForm* g_closingForm = nullptr;
bool g_closeStuck = false;
void CALLBACK_PressCloseBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    zs::test::PressCloseBox(g_closingForm->Handle());
}
// Only a broken close gets here: the loop would otherwise wait for ever.
void CALLBACK_CloseStuck(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_closeStuck = true;
    PostQuitMessage(0);
}

TEST_F(SimFormTest, TheCloseBoxEndsTheApplicationAfterTheFormsCleanUp) {
    StartSim({"--period", "100"});
    OpenCom5();
    std::string path = ports.Dir() + "/closing.nma";
    dialogs.AnswerPath(path);
    form->BtnLog->Click();
    ASSERT_TRUE(form->FLogFile.IsOpen());
    auto logged = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(zs::test::WaitUntil([&] { return logged().size() > 2000; }));
    // Everything sent by now reaches the log before the close.
    std::string sentBefore = sim->Sent();
    size_t offset = sentBefore.find(logged());
    ASSERT_NE(offset, std::string::npos);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return logged().size() >= sentBefore.size() - offset; }));
    ASSERT_TRUE(IsWindowEnabled(form->Handle()));

    g_closingForm = form.get();
    g_closeStuck = false;
    SetTimer(nullptr, 0, 1, CALLBACK_PressCloseBox);
    UINT_PTR guard = SetTimer(nullptr, 0, 120000, CALLBACK_CloseStuck);
    Application->Run(form.get());
    KillTimer(nullptr, guard);
    EXPECT_FALSE(g_closeStuck);
    EXPECT_FALSE(zs::test::WidgetVisible(form->Handle()));
    // The owner destroys the form, as the program's entry does after the loop: the clean-up runs.
    form.reset();
    std::string log = logged();
    std::string sent = sim->Sent();
    ASSERT_GE(log.size(), sentBefore.size() - offset);
    EXPECT_TRUE(sent.compare(offset, log.size(), log) == 0) << "the log is not the stream as sent";
    // The port is free again.
    HANDLE again = CreateFile("\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
}

}  // namespace

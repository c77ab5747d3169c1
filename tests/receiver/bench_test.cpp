// The sensitivity test bench: Orvex with receiver-sim on COM5 and the signal generator's simulator on COM6, both on
// ptys of a private port map, the generator telling the receiver which satellite to show at what level. The test
// steps the bench's timer itself, one tick at a time, on a clock whose pauses pass at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "receiver/desktop/MainForm.h"
#include "tests/support/PrivatePorts.h"
#include "tools/receiver_sim/ReceiverSim.h"
#include "tools/siggen_sim/SigGenSim.h"

namespace {

constexpr int kWaitMs = 20000;
// Ticks come from the test alone: the real timer is set far beyond any test's length.
constexpr UINT kNoRealTicks = 24u * 3600u * 1000u;

// The fast clock, telling the test of each pause of the interface thread as it begins.
class WatchedClock : public zs::sys::FastClock {
public:
    std::function<void(uint32_t)> onPause;
    std::thread::id ui = std::this_thread::get_id();
    void SleepMs(uint32_t ms) override {
        if (onPause && std::this_thread::get_id() == ui) onPause(ms);
        FastClock::SleepMs(ms);
    }
};

class BenchTest : public ::testing::Test {
protected:
    WatchedClock clock;
    zs::sys::ScopedClock scoped{&clock};
    zs::test::PrivatePorts ports{"zs-orvex-bench"};
    zs::win::ScriptedDialogs dialogs;
    std::unique_ptr<zs::sim::ReceiverSim> receiver;
    std::unique_ptr<zs::sim::SigGenSim> generator;
    std::unique_ptr<TMainForm> form;
    bool commanded = true;   // the form has written to a device since the last sync

    void TearDown() override {
        form.reset();
        if (receiver) receiver->Stop();
        if (generator) generator->Stop();
    }

    // The receiver (its SNR is the generator's level + offset) and the generator; the form shown.
    void StartSims(std::vector<std::string> receiverArgs, bool tcp = false) {
        std::string signal = ports.Dir() + "/signal";
        std::string error;
        zs::sim::SigGenOptions g;
        ports.Place(&g, 6);
        g.bridge = false;
        g.logFile = ports.Dir() + "/siggen.log";
        g.signalFile = signal;
        generator = std::make_unique<zs::sim::SigGenSim>(g);
        ASSERT_TRUE(generator->Start(&error)) << error;

        std::vector<std::string> args = {"--no-pacing", "--period", "40", "--rates", "0,1,0,0,0,1", "--fix-after", "0",
                                         "--signal-file", signal};
        args.insert(args.end(), receiverArgs.begin(), receiverArgs.end());
        if (tcp) args.insert(args.end(), {"--tcp", "0"});
        zs::sim::PortOptions port;
        zs::sim::ReceiverOptions options;
        std::vector<zs::sim::Fault> faults;
        ASSERT_TRUE(zs::sim::ParseReceiverArgs(args, &port, &options, &faults, &error)) << error;
        ports.Place(&port, 5);
        port.bridge = false;
        receiver = std::make_unique<zs::sim::ReceiverSim>(port, options, faults);
        ASSERT_TRUE(receiver->Start(&error)) << error;

        form = std::make_unique<TMainForm>();
        form->ShowForm();
        form->Timer2->SetInterval(kNoRealTicks);
    }
    void OpenReceiver() {
        form->CmbCom->SetText("COM5");
        zs::test::Click(form->BtnOpen->Handle());
        ASSERT_TRUE(form->FComHandle.IsOpen());
        ASSERT_TRUE(receiver->WaitCommands(8, kWaitMs));
    }
    void ShowBenchPage() {
        form->TabSheet5->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheet5);
    }
    void OpenGenerator() {
        form->Cmb101Com->SetText("COM6");
        zs::test::Click(form->Btn101Open->Handle());
        ASSERT_NE(form->FInstrumentHandle, nullptr);
        ASSERT_TRUE(generator->WaitCommands(2, kWaitMs));
    }
    // Receiver open, bench page shown, generator open: ready for a test button.
    void Ready(std::vector<std::string> receiverArgs) {
        StartSims(std::move(receiverArgs));
        OpenReceiver();
        ShowBenchPage();
        OpenGenerator();
    }

    int32_t TableSnr(int32_t sv) {
        if (!form->FThread) return 0;
        std::lock_guard<std::mutex> g(form->FThread->Lock());
        const rx::TSentenceState& st = form->FThread->State();
        for (const rx::TSatInfo& s : st.FSats)
            if (s.Prn == sv) return s.Snr;
        return 0;
    }
    // After a command to either device: both have handled it, the receiver has sent the sky that follows from it,
    // and the reader's table shows that sky.
    void Sync() {
        ASSERT_TRUE(generator->WaitAllRead(kWaitMs));
        ASSERT_TRUE(receiver->WaitAllRead(kWaitMs));
        commanded = false;
        zs::sim::RadiatedSignal s = generator->Signal();
        ASSERT_TRUE(zs::test::WaitUntil([&] {
            zs::sim::GeneratorSky sky = receiver->Sky();
            return sky.active == s.test && sky.sv == s.sv && sky.level == s.level && sky.burstsSinceChange >= 1 &&
                   TableSnr(sky.sv) == sky.snr;
        })) << "level " << s.level;
    }
    // One tick of the bench's timer, once the receiver shows what the last commands asked for. A tick writes to a
    // device when it sets a new level or cold-starts the receiver.
    void Tick() {
        if (commanded) Sync();
        if (HasFatalFailure()) return;
        int32_t level = form->FRfLevel;
        bool coldStart = form->FTestKind == 1 && form->FTestTick == 0;
        form->Timer2Timer(nullptr);
        commanded = form->FRfLevel != level || coldStart;
    }
    void Press(TButton* button) {
        zs::test::Click(button->Handle());
        commanded = true;
    }
    // Ticks until the timer stops (at most `limit`); the number of ticks.
    int RunToEnd(int limit = 2000) {
        int n = 0;
        while (form->Timer2->Enabled() && n < limit) {
            Tick();
            if (HasFatalFailure()) return n;
            ++n;
        }
        return n;
    }
    std::vector<std::string> Levels() {
        EXPECT_TRUE(generator->WaitAllRead(kWaitMs));
        std::vector<std::string> out;
        for (const std::string& c : generator->Commands())
            if (c.rfind("MAIN:RFLVL ", 0) == 0) out.push_back(c.substr(11));
        return out;
    }
    int ColdStarts() {
        EXPECT_TRUE(receiver->WaitAllRead(kWaitMs));
        int n = 0;
        for (const auto& c : receiver->Commands()) n += c.sentence == "$PQZR103*3B";
        return n;
    }
    std::string LastMessage() {
        auto r = dialogs.Requests();
        return r.empty() ? std::string() : r.back().text;
    }
    std::vector<TControl*> TestControls() {
        return {form->CmbAcqCNR, form->CmbAcqTime, form->CmbTrackCNR, form->CmbTrackDur,
                form->BtnTestAcq, form->BtnTestTrack, form->BtnTestAll};
    }
    bool AllEnabled(const std::vector<TControl*>& controls, bool enabled) {
        return std::all_of(controls.begin(), controls.end(), [&](TControl* c) { return c->Enabled() == enabled; });
    }
};

bool HasTab(TMainForm& form, const std::string& caption) {
    auto tabs = form.PageControl1->VisibleTabs();
    return std::find(tabs.begin(), tabs.end(), caption) != tabs.end();
}

TEST_F(BenchTest, ThePageStaysHiddenAndItsButtonsActOnlyOnceShown) {
    StartSims({});
    OpenReceiver();
    EXPECT_FALSE(HasTab(*form, "RFS-880"));
    // None of the hidden keyboard actions shows it, pressed once or twice.
    for (int key : {'S', 'F', 'W', 'T', 'V'}) {
        for (int i = 0; i < 2; ++i) {
            form->HandleKey(key, true, true, false);
            EXPECT_FALSE(HasTab(*form, "RFS-880")) << char(key);
        }
    }
    form->Cmb101Com->SetText("COM6");
    zs::test::Click(form->Btn101Open->Handle());
    EXPECT_EQ(form->FInstrumentHandle, nullptr);
    ShowBenchPage();
    EXPECT_TRUE(HasTab(*form, "RFS-880"));
    zs::test::Click(form->Btn101Open->Handle());
    EXPECT_NE(form->FInstrumentHandle, nullptr);
}

TEST_F(BenchTest, OpeningTheGeneratorSetsTestModeThenItsSatellite) {
    StartSims({});
    OpenReceiver();
    ShowBenchPage();
    EXPECT_FALSE(form->BtnTestAcq->Enabled());
    EXPECT_FALSE(form->BtnTestStop->Enabled());
    // At each pause of the opening, what had the generator received?
    std::vector<std::pair<uint32_t, std::vector<std::string>>> pauses;
    clock.onPause = [&](uint32_t ms) {
        EXPECT_TRUE(generator->WaitAllRead(kWaitMs));
        pauses.push_back({ms, generator->Commands()});
    };
    form->Cmb101Com->SetText("COM6");
    zs::test::Click(form->Btn101Open->Handle());
    clock.onPause = nullptr;
    using V = std::vector<std::string>;
    std::vector<std::pair<uint32_t, V>> expected = {
        {500, V{}}, {400, V{"MAIN:TEST 1"}}, {400, V{"MAIN:TEST 1", "MAIN:SV 14"}}};
    EXPECT_EQ(pauses, expected);
    std::string bytes;
    for (const std::string& c : generator->Chunks()) bytes += c;
    EXPECT_EQ(bytes, "MAIN:TEST 1\r\nMAIN:SV 14\r\n");
    zs::sim::DeviceSim::Line line = generator->CurrentLine();
    EXPECT_EQ(line.baud, 19200u);
    EXPECT_EQ(line.bits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_TRUE(form->Btn101Close->Visible());
    for (TControl* c : std::vector<TControl*>{form->Cmb101Com, form->Cmb101Baud, form->Cmb101SV, form->CmbDegrade})
        EXPECT_FALSE(c->Enabled()) << c->Name;
    EXPECT_TRUE(AllEnabled(TestControls(), true));
    EXPECT_FALSE(form->BtnTestStop->Enabled());
    zs::test::SaveScreenshot(form->Handle(), "orvex_bench_page.png");
}

TEST_F(BenchTest, AGeneratorPortThatCannotBeOpenedOrSetLeavesThePageClosed) {
    StartSims({});
    OpenReceiver();
    ShowBenchPage();
    struct Case {
        const char* port;
        const char* baud;
        const char* message;
    };
    const Case cases[] = {
        {"COM77", "19200", "Can't Open ComPort!!"},
        {"COM6", "fast", "ComPort Setting Error!!"},
        {"COM6", "0", "ComPort Setting Error!!"},
    };
    for (const Case& c : cases) {
        form->Cmb101Com->SetText(c.port);
        form->Cmb101Baud->SetText(c.baud);
        ::testing::internal::CaptureStderr();
        zs::test::Click(form->Btn101Open->Handle());
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(LastMessage(), c.message) << c.port << " " << c.baud;
        // Why the port did not open goes to the standard error stream.
        if (std::string(c.port) == "COM77") {
            EXPECT_NE(err.find("Cannot open COM77: no device has this name"), std::string::npos) << err;
        }
        EXPECT_EQ(form->FInstrumentHandle, nullptr);
        EXPECT_FALSE(form->Btn101Close->Visible());
        EXPECT_TRUE(AllEnabled(TestControls(), false));
    }
    EXPECT_TRUE(generator->Commands().empty());
    // The port refused its settings was closed again: it opens now.
    form->Cmb101Baud->SetText("19200");
    OpenGenerator();
}

TEST_F(BenchTest, AcquisitionLowersTheLevelAfterElevenSightingsInARow) {
    Ready({"--signal-offset", "115"});   // SNR 30 at -85 dBm
    Press(form->BtnTestAcq);
    ASSERT_TRUE(generator->WaitCommands(3, kWaitMs));
    EXPECT_EQ(generator->Commands().back(), "MAIN:RFLVL -85");
    EXPECT_TRUE(form->Timer2->Enabled());
    EXPECT_TRUE(form->BtnTestStop->Enabled());
    EXPECT_TRUE(AllEnabled(TestControls(), false));
    EXPECT_EQ(form->LabelAcqResult->Caption(), "?");
    Tick();   // the cold start
    ASSERT_TRUE(receiver->WaitCommands(9, kWaitMs));
    EXPECT_EQ(receiver->Commands().back().sentence, "$PQZR103*3B");
    for (int i = 0; i < 10; ++i) {
        Tick();
        EXPECT_EQ(Levels(), std::vector<std::string>{"-85"}) << "sighting " << i + 1;
    }
    Tick();   // the eleventh sighting at SNR 30 over the threshold 20: 5 dB lower
    EXPECT_EQ(Levels(), (std::vector<std::string>{"-85", "-90"}));
    EXPECT_EQ(form->FRfLevel, -90);
    EXPECT_EQ(ColdStarts(), 1);
    Tick();   // and a cold start at the new level
    EXPECT_EQ(ColdStarts(), 2);
    EXPECT_EQ(form->FTestTick, 1);
}

// The cold start waits for the old reader while serving the interface; a tick delivered meanwhile is dropped.
TEST_F(BenchTest, ATickArrivingDuringTheColdStartIsDropped) {
    Ready({});
    Press(form->BtnTestAcq);
    int nested = 0;
    clock.onPause = [&](uint32_t ms) {
        if (ms != 800 || nested++) return;
        form->Timer2Timer(nullptr);
        EXPECT_EQ(form->FTestTick, 0);
    };
    Tick();
    clock.onPause = nullptr;
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(form->FTestTick, 1);
    EXPECT_EQ(ColdStarts(), 1);
    ASSERT_NE(form->FThread, nullptr);
}

// The window is served while the cold start waits for the old reader: a click on the receiver's Close landing then
// closes everything once, and the tick starts no reader on the closed port.
TEST_F(BenchTest, CloseClickedWhileTheColdStartWaitsForTheReader) {
    StartSims({"--silent"});
    OpenReceiver();
    ShowBenchPage();
    OpenGenerator();
    Press(form->BtnTestAcq);
    HWND close = form->BtnClose->Handle();
    PostMessage(GetParent(close), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(close));
    form->Timer2Timer(nullptr);
    EXPECT_FALSE(form->FComHandle.IsOpen());
    EXPECT_EQ(form->FThread, nullptr);
    EXPECT_EQ(form->FInstrumentHandle, nullptr);
    EXPECT_FALSE(form->Timer2->Enabled());
    // The port opens again with a reader of its own: the start-up queries go out once more.
    form->PageControl1->SetActivePage(form->TabSheet1);
    zs::test::Click(form->BtnOpen->Handle());
    ASSERT_NE(form->FThread, nullptr);
    ASSERT_TRUE(receiver->WaitCommands(16, kWaitMs));
    EXPECT_EQ(ColdStarts(), 0);
}

TEST_F(BenchTest, AcquisitionGivesUpWhenTheSatelliteIsNeverSeenInTime) {
    Ready({"--acquire-limit", "-80"});   // -85 dBm is never acquired
    form->CmbAcqTime->SetItemIndex(0);   // 10 s
    Press(form->BtnTestAcq);
    for (int i = 0; i < 21; ++i) Tick();
    EXPECT_TRUE(form->Timer2->Enabled());
    EXPECT_EQ(form->FTestTick, 21);
    Tick();   // tick 21 is past the time-out and its 10 s of grace
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->LabelAcqResult->Caption(), "-125");   // -85 - 40
    EXPECT_EQ(LastMessage(), "Acquisition Sensitivity Test Finish!");
    EXPECT_TRUE(AllEnabled(TestControls(), true));
    EXPECT_EQ(ColdStarts(), 1);
}

TEST_F(BenchTest, AcquisitionEndsOneStepBelowTheLowestLevelAcquired) {
    Ready({"--signal-offset", "115", "--acquire-limit", "-100"});
    form->CmbAcqTime->SetItemIndex(0);
    Press(form->BtnTestAcq);
    RunToEnd();
    const std::vector<std::string> levels = {"-85", "-90", "-92", "-93", "-94", "-95", "-96",
                                             "-97", "-98", "-99", "-100", "-101"};
    EXPECT_EQ(Levels(), levels);
    EXPECT_EQ(ColdStarts(), 12);   // one for each level
    EXPECT_EQ(form->LabelAcqResult->Caption(), "-141");
    EXPECT_EQ(LastMessage(), "Acquisition Sensitivity Test Finish!");
}

TEST_F(BenchTest, TrackingLowersTheLevelAtTick31OfEachPeriodDownToTheLowest) {
    Ready({"--signal-offset", "175", "--track-limit", "-150"});   // never lost above -145 dBm
    Press(form->BtnTestTrack);
    EXPECT_EQ(form->LabelTrackResult->Caption(), "?");
    std::vector<int> stepsAt;   // the ticks at which a new level was set
    for (int tick = 1; tick <= 200 && form->Timer2->Enabled(); ++tick) {
        int32_t level = form->FRfLevel;
        Tick();
        if (form->FRfLevel != level) stepsAt.push_back(tick);
    }
    EXPECT_EQ(Levels(), (std::vector<std::string>{"-85", "-122", "-141", "-145"}));
    EXPECT_EQ(stepsAt, (std::vector<int>{32, 63, 94}));
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->LabelTrackResult->Caption(), "-185");   // the next period at -145 ends it
    EXPECT_EQ(LastMessage(), "Tracking Sensitivity Test Finish!");
    EXPECT_TRUE(AllEnabled(TestControls(), true));
    EXPECT_EQ(ColdStarts(), 0);
}

TEST_F(BenchTest, TrackingReportsTheLevelAtWhichTheSatelliteWasLost) {
    Ready({"--signal-offset", "135", "--track-limit", "-119"});
    Press(form->BtnTestTrack);
    RunToEnd();
    EXPECT_EQ(Levels(), (std::vector<std::string>{"-85", "-102", "-111", "-115", "-117", "-118", "-119", "-120"}));
    EXPECT_EQ(form->LabelTrackResult->Caption(), "-160");   // -120 - 40
    EXPECT_EQ(LastMessage(), "Tracking Sensitivity Test Finish!");
}

TEST_F(BenchTest, TestAllTracksFirstThenAcquiresWithoutAColdStartFirst) {
    Ready({"--signal-offset", "135", "--track-limit", "-90", "--acquire-limit", "-90"});
    form->LabelAcqResult->SetCaption("-1");
    EXPECT_EQ(zs::test::ToolTip(form->BtnTestAll->Handle()), "Tracking test first, and then Acq test");
    Press(form->BtnTestAll);
    EXPECT_EQ(form->LabelTrackResult->Caption(), "?");
    EXPECT_EQ(form->LabelAcqResult->Caption(), "-1");   // until the acquisition test begins
    while (form->FTestKind != 1 && form->Timer2->Enabled()) Tick();
    EXPECT_EQ(form->LabelTrackResult->Caption(), "-142");   // lost at -102
    EXPECT_EQ(form->LabelAcqResult->Caption(), "?");
    EXPECT_EQ(Levels(), (std::vector<std::string>{"-85", "-102", "-85"}));
    EXPECT_EQ(form->FTestTick, 1);
    EXPECT_TRUE(dialogs.Requests().empty());
    RunToEnd();
    EXPECT_EQ(Levels(), (std::vector<std::string>{"-85", "-102", "-85", "-100"}));
    EXPECT_EQ(ColdStarts(), 1);   // only at -100
    EXPECT_EQ(form->LabelAcqResult->Caption(), "-140");
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(LastMessage(), "Acquisition Sensitivity Test Finish!");
}

TEST_F(BenchTest, StopAndTheTwoClosesPutThePageBack) {
    Ready({});
    Press(form->BtnTestAcq);
    Tick();
    zs::test::Click(form->BtnTestStop->Handle());
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_FALSE(form->BtnTestStop->Enabled());
    EXPECT_TRUE(AllEnabled(TestControls(), true));
    // The generator's own Close.
    Press(form->BtnTestTrack);
    zs::test::Click(form->Btn101Close->Handle());
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->FInstrumentHandle, nullptr);
    EXPECT_FALSE(form->Btn101Close->Visible());
    EXPECT_TRUE(AllEnabled({form->Cmb101Com, form->Cmb101Baud, form->Cmb101SV, form->CmbDegrade}, true));
    EXPECT_TRUE(AllEnabled(TestControls(), false));
    EXPECT_FALSE(form->BtnTestStop->Enabled());
    // A start without the generator does nothing.
    form->BtnTestAcqClick(nullptr);
    EXPECT_FALSE(form->Timer2->Enabled());
    // The receiver's Close closes the generator too.
    OpenGenerator();
    Press(form->BtnTestTrack);
    form->PageControl1->SetActivePage(form->TabSheet1);
    zs::test::Click(form->BtnClose->Handle());
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->FInstrumentHandle, nullptr);
    EXPECT_FALSE(form->Btn101Close->Visible());
    EXPECT_TRUE(AllEnabled(TestControls(), false));
    EXPECT_FALSE(form->BtnTestStop->Enabled());
}

// Over TCP the receiver is not cold-started; once the link is gone the running bench sees no satellite and ends.
TEST_F(BenchTest, WithoutAReaderTheBenchSeesNothingAndEnds) {
    StartSims({}, true);
    form->HandleKey('W', true, true, false);
    form->EditSocket->SetText(std::to_string(receiver->TcpPort()));
    zs::test::Click(form->BtnConnect->Handle());
    ASSERT_TRUE(form->ClientSocket1.IsOpen());
    ASSERT_TRUE(receiver->WaitCommands(8, kWaitMs));
    ShowBenchPage();
    OpenGenerator();
    Press(form->BtnTestAcq);
    form->Timer2Timer(nullptr);
    ASSERT_TRUE(receiver->WaitAllRead(kWaitMs));
    EXPECT_EQ(receiver->Commands().size(), 8u);   // no cold start over TCP
    form->PageControl1->SetActivePage(form->TabSheet1);
    zs::test::Click(form->BtnDisconnect->Handle());
    ASSERT_EQ(form->FThread, nullptr);
    form->PageControl1->SetActivePage(form->TabSheet5);
    EXPECT_FALSE(form->Timer2->Enabled());
    // The generator stays open: "Stop !" gives the test buttons back, and a test starts with no reader at all.
    zs::test::Click(form->BtnTestStop->Handle());
    Press(form->BtnTestAcq);
    ASSERT_TRUE(form->Timer2->Enabled());
    for (int i = 0; i < 200 && form->Timer2->Enabled(); ++i) form->Timer2Timer(nullptr);
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->FTestTick, 71);
    EXPECT_EQ(form->LabelAcqResult->Caption(), "-125");
    EXPECT_EQ(LastMessage(), "Acquisition Sensitivity Test Finish!");
    Press(form->BtnTestTrack);
    form->Timer2Timer(nullptr);
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->LabelTrackResult->Caption(), "-125");
    EXPECT_EQ(LastMessage(), "Tracking Sensitivity Test Finish!");
}

}  // namespace

namespace {

// The generator's simulator alone: what it takes, what it ignores, and what it tells the receiver.
TEST(SigGenSimTest, CommandsSetTheRadiatedSignalAndAnythingElseIsIgnored) {
    zs::test::PrivatePorts ports{"zs-siggen-sim"};
    zs::sim::SigGenOptions o;
    ports.Place(&o, 6);
    o.signalFile = ports.Dir() + "/signal";
    zs::sim::SigGenSim sim(o);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    zs::sim::RadiatedSignal signal;
    ASSERT_TRUE(zs::sim::ReadSignalFile(o.signalFile, &signal));
    EXPECT_EQ(signal, zs::sim::RadiatedSignal{});   // nothing radiated before the first command
    int fd = open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    struct Case {
        const char* line;
        zs::sim::RadiatedSignal after;
    };
    const Case cases[] = {
        {"MAIN:TEST 1", {true, 0, -130}},
        {"MAIN:SV 14", {true, 14, -130}},
        {"MAIN:RFLVL -85", {true, 14, -85}},
        {"MAIN:RFLVL -85.5", {true, 14, -85}},   // not a whole number: ignored
        {"MAIN:LEVEL -90", {true, 14, -85}},     // not a command of the generator
        {"MAIN:RFLVL", {true, 14, -85}},
        {"MAIN:RFLVL -145", {true, 14, -145}},
        {"MAIN:TEST 0", {false, 14, -145}},
    };
    for (const Case& c : cases) {
        std::string bytes = std::string(c.line) + "\r\n";
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ASSERT_TRUE(sim.WaitAllRead(kWaitMs));
        EXPECT_EQ(sim.Commands().back(), c.line);
        EXPECT_EQ(sim.Signal(), c.after) << c.line;
        ASSERT_TRUE(zs::sim::ReadSignalFile(o.signalFile, &signal));
        EXPECT_EQ(signal, c.after) << c.line;
    }
    close(fd);
    sim.Stop();
}

}  // namespace

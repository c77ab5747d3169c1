// The older loggers' pages through their windows against the older-logger simulator on a pty, entered
// as a bridge port COM12 in a private port map: uploads, the waypoint file, settings, a device that falls
// silent, and closing the program during an upload.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "logger/app/LoggerUtilityDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/OldLoggerPage.h"
#include "logger/pages/WaypointPage.h"
#include "logger/res/resource.h"
#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tools/old_logger_sim/OldLoggerSim.h"

namespace {

// A round count large enough for the slower transfers; it is passed to WaitUntil.
constexpr int kRounds = 2000000;

// Real time, plus jumps the test makes once it knows the line is silent (the 10 s silence limit).
class JumpClock : public zs::sys::Clock {
public:
    // Adds the test's jumps to real time. The offset is atomic because the dialog's threads read
    // it while the test thread jumps. Sleeps still take real time.
    uint64_t NowMs() override { return m_real.NowMs() + m_offset; }
    void SleepMs(uint32_t ms) override { m_real.SleepMs(ms); }
    void Jump(uint64_t ms) { m_offset += ms; }

private:
    zs::sys::RealClock m_real;
    std::atomic<uint64_t> m_offset{0};
};

// Returns an empty string for a missing file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string AsText(const oldsim::Bytes& b) { return std::string(b.begin(), b.end()); }

// Every text a static control is given, in order.
struct TextLog {
    // Function-local statics let Proc, a plain window procedure with no per-window data, reach the
    // log. Old is shared, so only one TextLog works at a time.
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> seen;
        return seen;
    }
    static WNDPROC& Old() {
        static WNDPROC old = nullptr;
        return old;
    }
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        // Records WM_SETTEXT calls with non-null text, then passes every message on to the
        // previous procedure.
        if (m == WM_SETTEXT && l) Seen().push_back(reinterpret_cast<const char*>(l));
        return CallWindowProc(Old(), h, m, w, l);
    }
    explicit TextLog(HWND h) : hwnd(h) {
        Seen().clear();
        // Clears the log and subclasses the control by swapping its window procedure. The
        // destructor puts the old procedure back.
        Old() = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    ~TextLog() { SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Old())); }
    HWND hwnd;
};

class OlderSim : public ::testing::Test {
protected:
    void SetUp() override {
        theSettings = CAppSettings();
        g_PortOpen = 0;
    }
    void TearDown() override {
        // Ends both pages' transfers before the port closes and the dialog is destroyed. The port
        // is closed only if it holds a valid handle.
        if (dlg) {
            dlg->m_pOldLoggerPage->EndTransferForClose();
            dlg->m_pWaypointPage->EndTransferForClose();
            if (dlg->m_pConnectPage->m_hPort && dlg->m_pConnectPage->m_hPort != INVALID_HANDLE_VALUE)
                dlg->m_pConnectPage->ClosePort();
        }
        dlg.reset();
        g_PortOpen = 0;
    }

    // Starts the simulator as port 12 in the private port map. It then creates and shows the
    // dialog and opens COM12 the way the connection page does. EnsurePortOpen must return 1.
    oldsim::OldLoggerSim* Start(oldsim::DeviceOptions device) {
        oldsim::OldSimOptions o;
        o.device = std::move(device);
        std::string error;
        sim = ports.Start<oldsim::OldLoggerSim>(o, 12, &error);
        EXPECT_NE(sim, nullptr) << error;
        dlg = std::make_unique<CLoggerUtilityDlg>();
        EXPECT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        dlg->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
        // What a connection leaves behind: the connection page's port open on the bridge.
        dlg->m_pConnectPage->m_portName = "COM12";
        g_PortOpen = dlg->m_pConnectPage->EnsurePortOpen();
        EXPECT_EQ(g_PortOpen, 1);
        return sim;
    }
    // The older pages' tabs stay hidden for every logger the utility identifies: the test shows the page.
    void Show(CDialog* page) {
        // Also enables the page so that its buttons accept clicks.
        dlg->m_pConnectPage->ShowWindow(SW_HIDE);
        page->ShowWindow(SW_SHOW);
        page->EnableWindow(TRUE);
        zs::test::ProcessEvents();
    }
    HWND Old(int id) { return zs::test::FindControl(COldLoggerPage::IDD, id); }
    HWND Wpt(int id) { return zs::test::FindControl(CWaypointPage::IDD, id); }
    bool WaitOldIdle() { return zs::test::WaitUntil([&] { return !dlg->m_pOldLoggerPage->IsBusy(); }, kRounds); }
    bool WaitWptIdle() { return zs::test::WaitUntil([&] { return !dlg->m_pWaypointPage->IsTransferRunning(); }, kRounds); }
    // Output files go into the private port map's directory.
    std::string Path(const std::string& name) const { return ports.Dir() + "/" + name; }

    zs::sys::ClockKeeper clocks;   // outlives the dialog's threads, which TearDown stops
    zs::test::PrivatePorts ports{"zs-older"};
    zs::win::ScriptedDialogs dialogs;
    oldsim::OldLoggerSim* sim = nullptr;
    std::unique_ptr<CLoggerUtilityDlg> dlg;
};

oldsim::Bytes Pattern(size_t size) {
    oldsim::Bytes b(size);
    // Adding i / 512 makes each 512-byte block differ: byte 0 is 0, while byte 512 is (3584 + 1) &
    // 0xFF = 1.
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 512);
    return b;
}

TEST_F(OlderSim, UploadAnswersEveryBlockAndWritesTheMemoryImage) {
    oldsim::DeviceOptions o;
    // 1536 bytes are three 512-byte blocks. With badOnce set to {1}, the expected traffic holds
    // one block reply more than there are blocks, and the saved file must still equal the memory.
    o.memory = Pattern(1536);
    o.badOnce = {1};
    Start(o);
    Show(dlg->m_pOldLoggerPage);
    TextLog status(Old(IDC_OLD_STATUS));
    dialogs.AnswerPath(Path("memory.trl"));
    zs::test::Click(Old(IDC_OLD_UPLOAD));
    // Checked right after the click: the upload button is disabled while the transfer runs.
    EXPECT_FALSE(IsWindowEnabled(Old(IDC_OLD_UPLOAD)));   // one transfer at a time
    ASSERT_TRUE(WaitOldIdle());
    zs::test::ProcessEvents();
    EXPECT_EQ(AsText(sim->Received()), "$PQZR182,5*2B\r\n$TLG\r\n!\r\n@\r\n!\r\n!\r\n$END\r\n");
    EXPECT_EQ(ReadAll(Path("memory.trl")), AsText(o.memory));
    // Every status text, in the order it was set.
    EXPECT_EQ(TextLog::Seen(), (std::vector<std::string>{"Waiting for Starting...", "Uploading...", "Waiting for Finishing...",
                                                         "Upload Successfully. Please power off and then power on device."}));
    EXPECT_EQ(zs::test::Text(Old(IDC_OLD_UPLOAD_PERCENT)), "100%");
    EXPECT_TRUE(IsWindowEnabled(Old(IDC_OLD_UPLOAD)));
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);   // the save dialog, no message
    EXPECT_EQ(requests[0].kind, zs::win::DialogRequest::kSaveFile);
}

// A memory of one block with three records (the rest empty), as the KML golden file was made from.
oldsim::Bytes ThreeRecords() {
    // One 512-byte block filled with 0xFF. Three 16-byte records each hold four int32 fields,
    // written little-endian byte by byte. As the text output shows, 1215000000 prints as
    // 121.5000000, 10000 as 100.00, and 60 as 00:01:00 after 1970-01-01.
    oldsim::Bytes block(512, 0xFF);
    const int32_t records[3][4] = {{1215000000, 250000000, 10000, 0}, {1000000, 2000000, 0, 60},
                                   {1215000001, 250000002, 12345, 120}};
    for (int r = 0; r < 3; ++r)
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 4; ++i)
                block[static_cast<size_t>(r * 16 + f * 4 + i)] =
                    static_cast<uint8_t>((static_cast<uint32_t>(records[r][f]) >> (8 * i)) & 0xFF);
    return block;
}

TEST_F(OlderSim, TextAndKmlModesDecodeTheRecords) {
    oldsim::DeviceOptions o;
    o.memory = ThreeRecords();
    Start(o);
    Show(dlg->m_pOldLoggerPage);
    // Mode 1 writes text lines, and mode 2 writes KML, which is compared with the golden file
    // under OLDER_GOLDEN_DIR.
    dlg->m_pOldLoggerPage->m_outputMode = 1;
    dialogs.AnswerPath(Path("points.txt"));
    zs::test::Click(Old(IDC_OLD_UPLOAD));
    ASSERT_TRUE(WaitOldIdle());
    EXPECT_EQ(ReadAll(Path("points.txt")), "121.5000000,25.0000000,100.00,Thu Jan  1 00:00:00 1970\n"
                                           "0.1000000,0.2000000,0.00,Thu Jan  1 00:01:00 1970\n"
                                           "121.5000001,25.0000002,123.45,Thu Jan  1 00:02:00 1970\n");
    dlg->m_pOldLoggerPage->m_outputMode = 2;
    dialogs.AnswerPath(Path("points.kml"));
    zs::test::Click(Old(IDC_OLD_UPLOAD));
    ASSERT_TRUE(WaitOldIdle());
    EXPECT_EQ(ReadAll(Path("points.kml")), ReadAll(std::string(OLDER_GOLDEN_DIR) + "/three_points.kml"));
    auto requests = dialogs.Requests();
    // Each upload made one save request, with the extension and filter of its mode.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].defExt, "txt");
    EXPECT_EQ(requests[0].filter, "Track Log (*.txt)|*.txt");
    EXPECT_EQ(requests[1].defExt, "kml");
    EXPECT_EQ(requests[1].text, "*.kml");
}

TEST_F(OlderSim, WaypointFileGoesOutLineByLineWithItsNameAndDate) {
    Start({});
    Show(dlg->m_pWaypointPage);
    std::string file = Path("route.mpt");
    // The file is exactly 512 bytes: 4 bytes of "AB\r\n" and 508 of 'x'.
    std::string text = "AB\r\n" + std::string(508, 'x');
    std::ofstream(file, std::ios::binary) << text;
    TextLog status(Wpt(IDC_WPT_STATUS));
    dialogs.AnswerPath(file);
    zs::test::Click(Wpt(IDC_WPT_DOWNLOAD));
    ASSERT_TRUE(WaitWptIdle());
    zs::test::ProcessEvents();
    // The exact bytes the logger receives, including the binary bytes of the header. FileReceived
    // must then equal the file's own text.
    std::string expected = std::string("$PQZR182*21\r\n$BEG\r\n") + std::string("$WRT\x00\x02\x00\x00\r\n", 10) +
                           std::string("\x01\x10" "AB\r\r\n") + "\x01\x2A\n" + std::string(508, 'x') + "\r\n" + "$END\r\n";
    EXPECT_EQ(AsText(sim->Received()), expected);
    EXPECT_EQ(AsText(sim->FileReceived()), text);
    // The name field shows the file name without its folder, the date field shows FileDateText,
    // and the version stays at its default.
    EXPECT_EQ(zs::test::Text(Wpt(IDC_WPT_NAME)), "route.mpt");
    EXPECT_EQ(zs::test::Text(Wpt(IDC_WPT_DATE)), CWaypointPage::FileDateText(file));
    EXPECT_EQ(zs::test::Text(Wpt(IDC_WPT_VERSION)), "Default File Version");
    EXPECT_EQ(TextLog::Seen(), (std::vector<std::string>{"Waiting for Starting...", "Downloading...", "Waiting for Finishing...",
                                                         "Download Successfully. Please power off and then power on device."}));
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, zs::win::DialogRequest::kOpenFile);
    EXPECT_EQ(requests[0].filter, "Waypoint File (*.mpt)|*.mpt");
}

TEST_F(OlderSim, ThousandByteWaypointFileAnnounces1024) {
    Start({});
    Show(dlg->m_pWaypointPage);
    std::string file = Path("big.mpt");
    std::ofstream(file, std::ios::binary) << std::string(1000, 'w');
    dialogs.AnswerPath(file);
    zs::test::Click(Wpt(IDC_WPT_DOWNLOAD));
    ASSERT_TRUE(WaitWptIdle());
    // 1000 bytes are rounded up to the next multiple of 512, which is 1024. The extra 24 bytes are
    // sent as 0xFF.
    EXPECT_EQ(sim->AnnouncedLength(), 1024u);
    std::string padded = std::string(1000, 'w') + std::string(24, '\xFF');
    EXPECT_EQ(AsText(sim->FileReceived()), padded);
}

// A file that cannot be opened or read, and one longer than the transfer header can announce (sparse,
// so nothing is read into memory first): each is refused with its message before the logger hears anything.
TEST_F(OlderSim, WaypointFilesThatCannotBeSentAreRefusedBeforeAnyTraffic) {
    Start({});
    Show(dlg->m_pWaypointPage);
    const std::string huge = Path("huge.mpt");
    { std::ofstream(huge, std::ios::binary) << "x"; }
    // resize_file makes a sparse file of 0xFFFFFE01 bytes. That rounds up to 0x100000000, which
    // the header cannot announce.
    std::filesystem::resize_file(huge, 0xFFFFFFFFull - 510);   // padded: 4 GiB
    std::filesystem::create_directory(Path("folder.mpt"));
    struct Case {
        std::string path, message;
    } cases[] = {
        {Path("missing.mpt"), "Cannot read the waypoint file:\n" + Path("missing.mpt")},
        {Path("folder.mpt"), "Cannot read the waypoint file:\n" + Path("folder.mpt")},
        {huge, "Insufficient Memory Card Space!!"},
    };
    // Each case adds two requests, the open dialog and then a stop message box, so the message is
    // at index asked + 1.
    size_t asked = 0;
    for (const Case& c : cases) {
        dialogs.AnswerPath(c.path);
        zs::test::Click(Wpt(IDC_WPT_DOWNLOAD));
        ASSERT_TRUE(WaitWptIdle());
        zs::test::ProcessEvents();
        auto requests = dialogs.Requests();
        ASSERT_EQ(requests.size(), asked + 2) << c.path;
        EXPECT_EQ(requests[asked + 1].text, c.message);
        EXPECT_STREQ(zs::win::MessageBoxIconName(requests[asked + 1].type), "stop");
        asked = requests.size();
        EXPECT_EQ(zs::test::Text(Wpt(IDC_WPT_STATUS)), "") << c.path;
        // After each refusal the status stays empty and the button is enabled again. The logger
        // receives nothing in any case.
        EXPECT_TRUE(IsWindowEnabled(Wpt(IDC_WPT_DOWNLOAD)));
    }
    EXPECT_EQ(AsText(sim->Received()), "");
    std::vector<BYTE> bytes;
    // The same checks called directly return Unreadable and TooLarge.
    EXPECT_EQ(CWaypointPage::ReadWaypointFile(Path("missing.mpt"), &bytes), CWaypointPage::FileRead::Unreadable);
    EXPECT_EQ(CWaypointPage::ReadWaypointFile(huge, &bytes), CWaypointPage::FileRead::TooLarge);
    // 0xFFFFFFFF - 511 is 0xFFFFFE00, already a multiple of 512, so it is the largest length that
    // is sent.
    EXPECT_EQ(CWaypointPage::PaddedLength(0xFFFFFFFFull - 511), 0xFFFFFE00ull);   // the largest that is sent
    std::filesystem::remove(huge);
}

TEST_F(OlderSim, RefusedWaypointFileKeepsTheStatusOfItsMessage) {
    oldsim::DeviceOptions o;
    // The simulator answers the type query with '#'. The page shows the space message and leaves
    // the status at "Downloading...".
    o.typeAnswer = '#';
    Start(o);
    Show(dlg->m_pWaypointPage);
    std::string file = Path("full.mpt");
    std::ofstream(file, std::ios::binary) << "x";
    dialogs.AnswerPath(file);
    zs::test::Click(Wpt(IDC_WPT_DOWNLOAD));
    ASSERT_TRUE(WaitWptIdle());
    zs::test::ProcessEvents();
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].text, "Insufficient Memory Card Space!!");
    EXPECT_STREQ(zs::win::MessageBoxIconName(requests[1].type), "stop");
    EXPECT_EQ(zs::test::Text(Wpt(IDC_WPT_STATUS)), "Downloading...");
}

TEST_F(OlderSim, DeviceThatFallsSilentEndsWith104AndThePortStaysUsable) {
    // The dialog's threads read this clock through the ClockKeeper.
    auto& clock = clocks.Use<JumpClock>();
    oldsim::DeviceOptions o;
    o.memory = Pattern(2048);
    o.silentAfterBlocks = 1;
    Start(o);
    Show(dlg->m_pOldLoggerPage);
    dialogs.AnswerPath(Path("cut.trl"));
    zs::test::Click(Old(IDC_OLD_UPLOAD));
    // Once the first block is answered the device says nothing more: the silence limit passes at once.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return AsText(sim->Received()).find("!\r\n") != std::string::npos; }, kRounds));
    ASSERT_TRUE(sim->WaitIdle(200, 10000));
    clock.Jump(11000);
    ASSERT_TRUE(WaitOldIdle());
    zs::test::ProcessEvents();
    auto requests = dialogs.Requests();
    // The second request is the connection message. The file holds only the one block that arrived
    // before the silence.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].text, "Checking the COM port connection.");
    EXPECT_NE(zs::test::Text(Old(IDC_OLD_STATUS)), "Upload Successfully. Please power off and then power on device.");
    EXPECT_EQ(ReadAll(Path("cut.trl")).size(), 512u);
    // The same port still talks: a settings read goes through.
    zs::test::Click(Old(IDC_OLD_READ));
    ASSERT_TRUE(WaitOldIdle());
    zs::test::ProcessEvents();
    EXPECT_EQ(zs::test::Text(Old(IDC_OLD_READ_STATUS)), "Update Setting Successfully.");
}

TEST_F(OlderSim, ReadShowsTheLoggersSettings) {
    oldsim::DeviceOptions o;
    // Interval 0, distance 250 and record mode 2 show as by-distance and record-once, with the
    // distance and interval in their fields. The traffic is five framed queries, built with
    // FrameSentence.
    o.interval = 0;
    o.distance = 250;
    o.recordMode = 2;
    Start(o);
    Show(dlg->m_pOldLoggerPage);
    zs::test::Click(Old(IDC_OLD_READ));
    ASSERT_TRUE(WaitOldIdle());
    zs::test::ProcessEvents();
    EXPECT_EQ(zs::test::Text(Old(IDC_OLD_READ_STATUS)), "Update Setting Successfully.");
    EXPECT_EQ(zs::test::Text(Old(IDC_OLD_DISTANCE)), "250");
    EXPECT_EQ(zs::test::Text(Old(IDC_OLD_INTERVAL)), "0");
    EXPECT_EQ(SendMessage(Old(IDC_OLD_BY_DISTANCE), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(Old(IDC_OLD_RECORD_ONCE), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(AsText(sim->Received()), FrameSentence("$PQZR182,2") + FrameSentence("$PQZR182,2,6") +
                                           FrameSentence("$PQZR182,2,3") + FrameSentence("$PQZR182,2,4") +
                                           FrameSentence("$PQZR182,10"));
}

TEST_F(OlderSim, ApplyInFeetSendsTheMetresWithField5) {
    Start({});
    Show(dlg->m_pOldLoggerPage);
    zs::test::Click(Old(IDC_OLD_BY_DISTANCE));
    zs::test::Click(Old(IDC_OLD_FOOT));
    zs::test::ProcessEvents();
    // 656 ft is sent as 200 m (656 x 0.3048 = 199.95), together with the by-distance setting.
    SetWindowText(Old(IDC_OLD_DISTANCE), "656");
    dlg->m_pOldLoggerPage->SendMessage(WM_USER + 100, 2, 0);
    ASSERT_TRUE(WaitOldIdle());
    EXPECT_EQ(AsText(sim->Received()), FrameSentence("$PQZR182,1,1,3") + FrameSentence("$PQZR182,1,5,200"));
    EXPECT_EQ(sim->Settings().distance, 200);
    // Unchanged feet send nothing more.
    dlg->m_pOldLoggerPage->SendMessage(WM_USER + 100, 2, 0);
    ASSERT_TRUE(WaitOldIdle());
    EXPECT_EQ(AsText(sim->Received()), FrameSentence("$PQZR182,1,1,3") + FrameSentence("$PQZR182,1,5,200"));
}

TEST_F(OlderSim, ApplyToALoggerThatNeverAnswersStopsAfter50Sendings) {
    // Nothing comes back, so the waits may pass at once.
    clocks.Use<zs::sys::FastClock>();
    oldsim::DeviceOptions o;
    o.answerCommands = false;
    Start(o);
    Show(dlg->m_pOldLoggerPage);
    zs::test::Click(Old(IDC_OLD_BY_DISTANCE));
    dlg->m_pOldLoggerPage->SendMessage(WM_USER + 100, 2, 0);
    ASSERT_TRUE(WaitOldIdle());
    // Waits until the simulator has read every byte before comparing. The same sentence must
    // appear exactly kMaxRepeats times, and the read status says the device is not connected.
    ASSERT_TRUE(sim->WaitAllRead(10000));
    std::string one = FrameSentence("$PQZR182,1,1,3");
    std::string expected;
    for (int i = 0; i < COldLoggerPage::kMaxRepeats; ++i) expected += one;
    EXPECT_EQ(AsText(sim->Received()), expected);
    zs::test::ProcessEvents();
    EXPECT_EQ(zs::test::Text(Old(IDC_OLD_READ_STATUS)), "Device not connected!");
}

TEST_F(OlderSim, ClosingDuringAnUploadEndsCleanlyAndReleasesThePort) {
    oldsim::DeviceOptions o;
    // 200 blocks keep the upload running when WM_CLOSE arrives.
    o.memory = Pattern(512 * 200);
    Start(o);
    Show(dlg->m_pOldLoggerPage);
    dialogs.AnswerPath(Path("long.trl"));
    zs::test::Click(Old(IDC_OLD_UPLOAD));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return AsText(sim->Received()).find("!\r\n") != std::string::npos; }, kRounds));
    dlg->SendMessage(WM_CLOSE);
    zs::test::ProcessEvents();
    // After the close the page is idle, and no message box was requested. Opening COM12 with share
    // mode 0 succeeds, so the dialog has released the port.
    EXPECT_FALSE(dlg->m_pOldLoggerPage->IsBusy());
    EXPECT_EQ(dialogs.Requests().size(), 1u);   // the save dialog only: no message on the way out
    // The port is free for another opener.
    HANDLE again = CreateFile("COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
}

}  // namespace

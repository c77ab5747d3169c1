// The firmware page through its window, the way a user runs an update: "..." answered by a scripted open
// dialog, "Download" clicked, the main dialog asked to close while the update runs and after it.
#include <gtest/gtest.h>

#include "logger/app/LoggerUtilityDlg.h"
#include "logger/pages/FirmwarePage.h"
#include "logger/res/resource.h"
#include "platform/sys/module.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "tests/firmware/UpdateHarness.h"
#include "tests/support/SmallDisk.h"

using namespace fwtest;

namespace {

// The nine body bytes followed by four trailing bytes that the update's image check accepts.
// Changing any of those four bytes, as DownloadAWrongImage does, makes the image wrong.
const std::string kGoodImage = std::string("123456789") + "\x26\x39\xF4\xCB";

// Records every text a static control is given, in order.
struct TextLog {
    // Both accessors keep their state in function statics, shared by every TextLog. So only one
    // control can be logged at a time, and a new TextLog wipes what an earlier one recorded.
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> t;
        return t;
    }
    static WNDPROC& Old() {
        static WNDPROC o;
        return o;
    }
    // Sees each WM_SETTEXT before the control does and records its text unless it equals the last
    // one recorded. A status repainted with the same words therefore appears once, which lets
    // tests compare the log with an exact sequence. Every message is then passed on to the
    // control's own procedure.
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_SETTEXT && l) {
            std::string text = reinterpret_cast<const char*>(l);
            if (Texts().empty() || Texts().back() != text) Texts().push_back(text);
        }
        return CallWindowProc(Old(), h, m, w, l);
    }
    // Subclasses the control by swapping its window procedure and keeps the old one so Proc can
    // forward to it. The destructor puts it back, so a TextLog must be destroyed while the control
    // still exists. Locals in a test body are, because the dialog is destroyed only in TearDown.
    explicit TextLog(HWND h) : hwnd(h) {
        Texts().clear();
        Old() = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    ~TextLog() { SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Old())); }
    HWND hwnd;
};

class FirmwarePageTest : public UpdateTest {
protected:
    // The order matters. The dialog must exist and be shown, with its pending messages processed,
    // before the page pointer is read and the firmware tab clicked. The port is set last, as the
    // connection page would leave it; COM12 is the number the trace later shows as "0=12".
    void SetUp() override {
        UpdateTest::SetUp();
        dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        dlg->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
        page = dlg->m_pFirmwarePage;
        ASSERT_NE(page, nullptr);
        ClickTab(theSettings.m_firmwareTab);
        // The port the connection page chose.
        theSettings.SetPort("COM12", 38400);
    }
    // The dialog, and with it the page and any flash thread it owns, goes before the program
    // folder is reset and the harness tears down the simulator and the files.
    void TearDown() override {
        dlg.reset();
        zs::sys::SetProgramFolderForTests("");
        UpdateTest::TearDown();
    }
    HWND Control(int id) { return zs::test::FindControl(CFirmwarePage::IDD, id); }
    std::string Text(int id) { return zs::test::Text(Control(id)); }
    bool Enabled(HWND h) { return IsWindowEnabled(h) != 0; }
    // Asks the tab control for the item's rectangle and clicks its centre. The page is switched
    // the way a user would switch it, through the tab control's own notifications, rather than by
    // selecting the tab directly.
    void ClickTab(int index) {
        HWND tab = dlg->m_tab.m_hWnd;
        RECT r;
        ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        zs::test::ClickAt(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        zs::test::ProcessEvents();
    }
    // "..." answered with `path`.
    void Browse(const std::string& path) {
        m_dialogs.AnswerPath(path);
        zs::test::Click(Control(IDC_FW_BROWSE));
        zs::test::ProcessEvents();
    }
    // An image whose CRC is wrong chosen with "...", then "Download" clicked: the page refuses it.
    void DownloadAWrongImage() {
        std::string wrong = kGoodImage;
        wrong.back() = '\x00';
        WriteBytes(m_images + "/bad.bin", wrong);
        Browse(m_images + "/bad.bin");
        zs::test::Click(Control(IDC_FW_DOWNLOAD));
        zs::test::ProcessEvents();
    }
    bool TabEnabled(int index) { return dlg->m_tab.IsTabEnabled(index) != 0; }
    // Polls the page until no update runs. It returns WaitUntil's verdict, so callers assert it
    // rather than hang on a stuck update.
    bool WaitForEnd() {
        return zs::test::WaitUntil([this] { return !page->IsUpdateRunning(); });
    }

    zs::win::ScriptedDialogs m_dialogs;
    std::unique_ptr<CLoggerUtilityDlg> dlg;
    CFirmwarePage* page = nullptr;
};

}  // namespace

TEST_F(FirmwarePageTest, CaptionsAndTheOpenDialog) {
    EXPECT_EQ(Text(IDC_FW_GROUP), "Download and Update Firmware");
    EXPECT_EQ(Text(IDC_FW_FILE_LABEL), "Update Firmware File(*.bin):");
    EXPECT_EQ(Text(IDC_FW_DOWNLOAD), "Download and Update");
    EXPECT_EQ(Text(IDC_FW_STATUS), "Download and Update Status");
    EXPECT_EQ(Text(IDC_FW_WARNING).substr(0, 9), "[Warning]");
    EXPECT_EQ(g_FirmwarePage, page);
    const std::string image = m_images + "/T580.bin";
    WriteBytes(image, kGoodImage);
    Browse(image);
    // Browsing produced exactly one request, an open-file dialog. Its default extension, initial
    // text and filter are checked as the page passes them.
    const auto requests = m_dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, zs::win::DialogRequest::kOpenFile);
    EXPECT_EQ(requests[0].defExt, "Zarvo T-580 Firmware");
    EXPECT_EQ(requests[0].text, "*.bin");
    EXPECT_EQ(requests[0].filter, "Zarvo T-580 Firmware (*.bin)|*.bin");
    EXPECT_EQ(Text(IDC_FW_FILE), image);
    // The temporary image has a fixed name and sits in the folder of the chosen image, not in the
    // program folder.
    EXPECT_EQ(page->Update().TemporaryPath(), m_images + "/Zarvo_FW_Temp.bin");
}

TEST_F(FirmwarePageTest, DownloadWithoutImageOrWithAWrongOneTellsWhy) {
    zs::test::Click(Control(IDC_FW_DOWNLOAD));
    zs::test::ProcessEvents();
    DownloadAWrongImage();
    const auto requests = m_dialogs.Requests();
    // Three requests: the "select a file" message, the open dialog from Browse, and the
    // wrong-content message. Indices 0 and 2 are therefore the two messages.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, "Please select firmware file(*.bin)");
    EXPECT_EQ(requests[2].text,
              "The firmware file content is wrong, please select correct firmware file and then download again.");
    for (int i : {0, 2}) {
        EXPECT_EQ(requests[i].caption, "Zarvo Logger Utility");
        EXPECT_STREQ(zs::win::MessageBoxIconName(requests[i].type), "stop");
    }
    // A refused image leaves neither a temporary copy nor a trace file, so the flash library was
    // never called.
    EXPECT_FALSE(fs::exists(m_images + "/Zarvo_FW_Temp.bin"));
    EXPECT_FALSE(fs::exists(m_trace));
}

TEST_F(FirmwarePageTest, PortFailureThroughTheWindowUnlocksEverythingAgain) {
    WriteBytes(m_images + "/fw.bin", kGoodImage);
    Browse(m_images + "/fw.bin");
    TextLog status(Control(IDC_FW_STATUS));
    // No simulator answers, so the fast clock lets the update's waits end without real waiting.
    m_clocks.Use<zs::sys::FastClock>();
    zs::test::Click(Control(IDC_FW_DOWNLOAD));
    ASSERT_TRUE(WaitForEnd());
    zs::test::ProcessEvents();
    // Only two statuses appear. The failure to open the port replaces the first status before any
    // agent step starts, and the bar stays at 0% below.
    EXPECT_EQ(TextLog::Texts(), (std::vector<std::string>{"Initialize Download...",
                                                          "Open COM Port failed! Please select correct COM Port and "
                                                          "then download again."}));
    EXPECT_EQ(Text(IDC_FW_PERCENT), "0%");
    // After the failure every control the run disabled, including the connection tab and the main
    // dialog's OK button, is enabled again.
    EXPECT_TRUE(Enabled(Control(IDC_FW_DOWNLOAD)));
    EXPECT_TRUE(Enabled(Control(IDC_FW_BROWSE)));
    EXPECT_TRUE(TabEnabled(theSettings.m_connectTab));
    EXPECT_TRUE(Enabled(zs::test::FindControl(CLoggerUtilityDlg::IDD, IDOK)));
    EXPECT_FALSE(fs::exists(m_images + "/Zarvo_FW_Temp.bin"));
}

TEST_F(FirmwarePageTest, AWholeUpdateThroughTheWindow) {
    auto& sim = StartSim({"--bt-address", "0A1B2C3D4E5F"});
    WriteBytes(m_images + "/fw.bin", kGoodImage);
    Browse(m_images + "/fw.bin");
    TextLog status(Control(IDC_FW_STATUS));
    m_clocks.Use<PacedClock>(sim);
    zs::test::Click(Control(IDC_FW_DOWNLOAD));
    // Checked straight after the click without processing events. Starting the update and locking
    // the controls happen inside the click itself, before the flash thread ends.
    EXPECT_TRUE(page->IsUpdateRunning());
    EXPECT_FALSE(Enabled(Control(IDC_FW_DOWNLOAD)));
    EXPECT_FALSE(Enabled(Control(IDC_FW_BROWSE)));
    EXPECT_FALSE(TabEnabled(theSettings.m_connectTab));
    EXPECT_FALSE(Enabled(zs::test::FindControl(CLoggerUtilityDlg::IDD, IDOK)));
    ASSERT_TRUE(WaitForEnd());
    zs::test::ProcessEvents();
    EXPECT_EQ(TextLog::Texts(),
              (std::vector<std::string>{"Initialize Download...", "Initialize Download Agent(DA)...",
                                        "Download Download Agent(DA)...", "Initialize Download Firmware...",
                                        "Download and Update Firmware...", "Process Finish Procedure...",
                                        "Download and Update Successfully"}));
    EXPECT_EQ(Text(IDC_FW_PERCENT), "100%");
    EXPECT_EQ(SendMessage(Control(IDC_FW_PROGRESS), PBM_GETPOS, 0, 0), 100);
    EXPECT_TRUE(Enabled(Control(IDC_FW_DOWNLOAD)));
    EXPECT_TRUE(TabEnabled(theSettings.m_connectTab));
    // The registry holds the address the simulator reported, in registry order, "0A1B2C3D4E5F"
    // read last-first.
    EXPECT_EQ(Registry(), "5F:4E:3D:2C:1B:0A");
    EXPECT_EQ(sim.ImagesVerified(), 1);
    EXPECT_NE(ReadText(m_trace).find("port{ 0=12 "), std::string::npos);
}

// While the flash runs (held at 50 % by the library), closing the program does nothing; once it has ended,
// the program closes and no flash thread is left.
TEST_F(FirmwarePageTest, ClosingWaitsForTheUpdate) {
    const std::string release = m_dir + "/release";
    // The library holds the flash at 50 % until the release file exists. The trace gains a "stall"
    // line once it is held, which the wait below looks for before trying to close.
    setenv("TARNEL_FAULT", "stall=50", 1);
    setenv("TARNEL_STALL_FILE", release.c_str(), 1);
    auto& sim = StartSim();
    WriteBytes(m_images + "/fw.bin", kGoodImage);
    Browse(m_images + "/fw.bin");
    m_clocks.Use<PacedClock>(sim);
    zs::test::Click(Control(IDC_FW_DOWNLOAD));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return ReadText(m_trace).find("\nstall") != std::string::npos; }));
    // Both ways a user closes the window are tried while the flash is held. Neither may hide the
    // window or end the update.
    dlg->SendMessage(WM_CLOSE);
    dlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    zs::test::ProcessEvents();
    EXPECT_TRUE(IsWindowVisible(dlg->m_hWnd));
    EXPECT_TRUE(page->IsUpdateRunning());
    // Creating the release file lets the held flash finish. The same close request then succeeds,
    // and the flash thread is gone by the time the page is checked.
    WriteBytes(release, "");
    ASSERT_TRUE(WaitForEnd());
    zs::test::ProcessEvents();
    EXPECT_EQ(sim.ImagesVerified(), 1);
    dlg->SendMessage(WM_CLOSE);
    zs::test::ProcessEvents();
    EXPECT_FALSE(page->Update().HasFlashThread());
    EXPECT_FALSE(IsWindowVisible(dlg->m_hWnd));
}

// After an update, a newly chosen image that is then refused leaves no trace of the earlier result beside it:
// choosing the image puts the status line, the bar and its percentage back as they were before any update.
TEST_F(FirmwarePageTest, ANewImageClearsTheEarlierResult) {
    auto& sim = StartSim();
    WriteBytes(m_images + "/fw.bin", kGoodImage);
    Browse(m_images + "/fw.bin");
    m_clocks.Use<PacedClock>(sim);
    zs::test::Click(Control(IDC_FW_DOWNLOAD));
    ASSERT_TRUE(WaitForEnd());
    zs::test::ProcessEvents();
    ASSERT_EQ(Text(IDC_FW_STATUS), "Download and Update Successfully");
    ASSERT_EQ(SendMessage(Control(IDC_FW_PROGRESS), PBM_GETPOS, 0, 0), 100);
    DownloadAWrongImage();
    ASSERT_EQ(m_dialogs.Requests().back().text,
              "The firmware file content is wrong, please select correct firmware file and then download again.");
    EXPECT_EQ(Text(IDC_FW_FILE), m_images + "/bad.bin");
    EXPECT_EQ(Text(IDC_FW_STATUS), "Download and Update Status");
    EXPECT_EQ(Text(IDC_FW_PERCENT), "0%");
    EXPECT_EQ(SendMessage(Control(IDC_FW_PROGRESS), PBM_GETPOS, 0, 0), 0);
    // An open dialog that is cancelled chooses nothing and changes nothing.
    m_dialogs.Cancel();
    zs::test::Click(Control(IDC_FW_BROWSE));
    zs::test::ProcessEvents();
    EXPECT_EQ(Text(IDC_FW_FILE), m_images + "/bad.bin");
}

// After an update that went well, a run refused before it starts (the image's content changed since, or its folder
// turned read-only so that the temporary image cannot be written) shows its message with the status line, the bar
// and its percentage as they were before any update, as a newly chosen image does: never the earlier success.
TEST_F(FirmwarePageTest, ARefusedRunAfterASuccessClearsTheEarlierResult) {
    // A small filesystem of 256 KiB gives a real folder that can be made read-only. Where one
    // cannot be mounted, the test is skipped with the reason SmallDisk gives.
    zs::test::SmallDisk card(m_images + "/card", 256 * 1024);
    if (!card.Ready()) GTEST_SKIP() << card.Why();
    auto& sim = StartSim();
    m_clocks.Use<PacedClock>(sim);
    // What the user sees of the result: the status line, the bar and its percentage, as painted.
    const int shown[] = {IDC_FW_STATUS, IDC_FW_PROGRESS, IDC_FW_PERCENT};
    // Three rounds of event processing let the controls repaint. Their shown pixels are then
    // grabbed, so the comparison covers what is drawn and not only the control texts and
    // positions.
    auto paint = [&] {
        for (int i = 0; i < 3; ++i) zs::test::ProcessEvents();
        std::vector<std::vector<COLORREF>> pixels;
        for (int id : shown) pixels.push_back(zs::test::GrabShown(Control(id)).data);
        return pixels;
    };
    const auto beforeAnyUpdate = paint();
    const std::string image = card.Path("fw.bin");
    const struct {
        const char* what;
        std::function<void()> refuse;
        std::string message;
    } cases[] = {
        {"the image changed", [&] { WriteBytes(image, ImageOf("987654321") + "x"); },
         "The firmware file content is wrong, please select correct firmware file and then download again."},
        {"its folder turned read-only", [&] { ASSERT_TRUE(card.ReadOnly()); },
         "The temporary firmware file cannot be written beside the firmware file, please select a firmware file in a "
         "writable folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(image, kGoodImage);
        Browse(image);
        zs::test::Click(Control(IDC_FW_DOWNLOAD));
        // A successful run first, so each refusal is checked against a page that shows the earlier
        // success.
        ASSERT_TRUE(WaitForEnd());
        ASSERT_EQ(Text(IDC_FW_STATUS), "Download and Update Successfully");
        ASSERT_EQ(SendMessage(Control(IDC_FW_PROGRESS), PBM_GETPOS, 0, 0), 100);
        ASSERT_FALSE(paint() == beforeAnyUpdate) << "the success is drawn as the page before any update";
        // The image is refused only at the second click, without choosing it again. The reset of
        // the status line, bar and percentage must come from the refused run itself, not from
        // browsing.
        c.refuse();
        zs::test::Click(Control(IDC_FW_DOWNLOAD));
        zs::test::ProcessEvents();
        ASSERT_FALSE(page->IsUpdateRunning());
        EXPECT_EQ(m_dialogs.Requests().back().text, c.message);
        EXPECT_EQ(Text(IDC_FW_FILE), image);
        EXPECT_EQ(Text(IDC_FW_STATUS), "Download and Update Status");
        EXPECT_EQ(Text(IDC_FW_PERCENT), "0%");
        EXPECT_EQ(SendMessage(Control(IDC_FW_PROGRESS), PBM_GETPOS, 0, 0), 0);
        EXPECT_TRUE(paint() == beforeAnyUpdate) << "the status line, bar or percentage differs from before any update";
    }
    // Only the two successful runs reached the logger. Neither refused run sent an image.
    EXPECT_EQ(sim.ImagesVerified(), 2);
}

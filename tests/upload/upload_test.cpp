// "Upload" as the user meets it: the main dialog connected to the logger simulator (a CP210x bridge on a
// pseudo-terminal), the "Transform to File" dialog answered by the test, the status dialog, the interrupt
// message and closing the window while a download runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "logger/pages/FileStatusDlg.h"
#include "tests/photos/PhotoTestSupport.h"
#include "tests/support/SmallDisk.h"
#include "tests/upload/UploadFixture.h"

using namespace uploadtest;

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

size_t Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

bool Contains(const std::vector<std::string>& v, const std::string& prefix) {
    return std::any_of(v.begin(), v.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

TEST_F(Upload, WritesTheTrackFilesAndListsThemInTheStatusDialog) {
    Connect(0x400);
    ClickUpload(ChooseFolderAndOk());
    ASSERT_TRUE(WaitDownloadEnd());
    zs::test::ProcessEvents();

    EXPECT_EQ(Files(), (std::vector<std::string>{kFirstTrack + ".kml", kFirstTrack + ".trl", kSecondTrack + ".kml",
                                                 kSecondTrack + ".trl"}));
    EXPECT_EQ(PageText(IDC_TRK_STATUS), "Upload Succeed!");
    EXPECT_EQ(PageText(IDC_TRK_PERCENT), "100%");
    EXPECT_EQ(SendMessage(zs::test::FindControl(CTrackLogPage::IDD, IDC_TRK_PROGRESS), PBM_GETPOS, 0, 0), 100);

    std::vector<std::string> lines = StatusLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(EndsWith(lines[0], kFirstTrack + ".trl")) << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], kSecondTrack + ".trl")) << lines[1];
    EXPECT_TRUE(EndsWith(lines[2], kFirstTrack + ".kml")) << lines[2];
    EXPECT_TRUE(EndsWith(lines[3], kSecondTrack + ".kml")) << lines[3];
    for (const auto& l : lines) EXPECT_EQ(l.rfind("Create File OK ", 0), 0u) << l;
    HWND statusDlg = zs::test::FindDialog(kStatusDlg);
    EXPECT_TRUE(zs::test::WidgetVisible(statusDlg));
    EXPECT_TRUE(zs::test::WidgetEnabled(zs::test::FindControl(kStatusDlg, IDOK)));

    // The interface is free again; the logger is back at its normal speed.
    EXPECT_TRUE(zs::test::WidgetEnabled(zs::test::FindControl(CTrackLogPage::IDD, IDC_TRK_UPLOAD)));
    EXPECT_TRUE(zs::test::WidgetEnabled(dlg->m_okButton.m_hWnd));
    EXPECT_TRUE(dlg->m_tab.IsTabEnabled(theSettings.m_connectTab));
    std::vector<std::string> s = logger->Sentences();
    EXPECT_EQ(Count(s, "$PQZR182,14,921600*3B"), 1u);
    EXPECT_EQ(Count(s, "$PQZR182,7,0,10000*28"), 1u);
    EXPECT_EQ(logger->LoggerBaud(), 38400u);
    EXPECT_EQ(theSettings.m_highSpeed, 0);
    EXPECT_TRUE(MessageBoxes().empty());
    // The keep-alive runs again, at the normal speed.
    const size_t ended = s.size();
    ASSERT_TRUE(zs::test::WaitUntil([&] { return logger->Sentences().size() > ended; }, kRounds));
    EXPECT_EQ(logger->Sentences().back(), "$ZARVO580,6*77");
    EXPECT_EQ(logger->LinesSeen().back().baud, 38400u);
}

// The status dialog's "OK": the dialog goes once its own handler has returned; the next "Upload" starts a
// new, empty one.
TEST_F(Upload, StatusDialogOkClosesItAndTheNextUploadStartsAFreshOne) {
    Connect(0x400);
    ClickUpload(ChooseFolderAndOk());
    ASSERT_TRUE(WaitDownloadEnd());
    zs::test::ProcessEvents();
    HWND first = zs::test::FindDialog(kStatusDlg);
    ASSERT_NE(first, nullptr);
    zs::test::Click(zs::test::FindControl(kStatusDlg, IDOK));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !IsWindow(first); }, 500));
    EXPECT_EQ(dlg->m_pTrackLogPage->m_pStatusDlg, nullptr);

    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    ClickUpload(ChooseFolderAndOk());
    ASSERT_TRUE(WaitDownloadEnd());
    zs::test::ProcessEvents();
    HWND second = zs::test::FindDialog(kStatusDlg);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(StatusLines().size(), 4u);
    EXPECT_EQ(Files().size(), 4u);
}

TEST_F(Upload, CancelInTransformToFileRestoresTheSpeedAndReadsNothing) {
    Connect(0x400);
    const size_t before = logger->Sentences().size();
    const int repliesBefore = logger->DataRepliesSent();   // the wrap probe's
    ClickUpload([](HWND) { zs::test::Click(zs::test::FindControl(kTransformDlg, IDCANCEL)); });
    ASSERT_TRUE(WaitDownloadEnd());
    zs::test::ProcessEvents();

    std::vector<std::string> s = logger->Sentences();
    std::vector<std::string> during(s.begin() + static_cast<std::ptrdiff_t>(before), s.end());
    EXPECT_EQ(Count(during, "$PQZR182,14,38400*08"), 1u);
    EXPECT_FALSE(Contains(during, "$PQZR182,14,921600"));
    EXPECT_FALSE(Contains(during, "$PQZR182,7,"));
    EXPECT_EQ(logger->DataRepliesSent(), repliesBefore);
    EXPECT_EQ(logger->LinesSeen().back().baud, 38400u);
    EXPECT_EQ(PageText(IDC_TRK_STATUS), "Upload/Clear Status Message");
    EXPECT_TRUE(Files().empty());
    // Hidden, empty, and its "OK" enabled.
    EXPECT_FALSE(zs::test::WidgetVisible(zs::test::FindDialog(kStatusDlg)));
    EXPECT_TRUE(StatusLines().empty());
    EXPECT_TRUE(zs::test::WidgetEnabled(zs::test::FindControl(kStatusDlg, IDOK)));
    EXPECT_TRUE(zs::test::WidgetEnabled(zs::test::FindControl(CTrackLogPage::IDD, IDC_TRK_UPLOAD)));
}

TEST_F(Upload, SilenceMidDownloadShowsTheInterruptAndReturnsToTheConnectionPage) {
    auto& clock = clocks.Use<dltest::JumpClock>();
    zs::sim::Fault f;
    ASSERT_TRUE(f.Parse("PQZR182,7#2:stall=10"));   // the first memory read is the wrap probe at connection
    sim.faults = {f};
    // The rest of the sector, asked for again, goes unanswered: the logger has fallen silent. (A request matched by
    // one fault is not counted by the faults after it, so each of these takes the next request.)
    for (int n = 0; n <= TrackLogDownload::kMaxResumes; ++n) {
        zs::sim::Fault silent;
        ASSERT_TRUE(silent.Parse("PQZR182,7#2:silent"));
        sim.faults.push_back(silent);
    }
    Connect(0x400);
    ClickUpload(ChooseFolderAndOk());
    ASSERT_TRUE(zs::test::WaitUntil([&] { return logger->DataRepliesSent() >= 11; }, kRounds));
    ASSERT_TRUE(zs::test::WaitUntil([&] { return logger->WaitIdle(300, 50); }, kRounds));
    for (int jumps = 0; jumps < 10 && dlg->m_pTrackLogPage->IsDownloading(); ++jumps) {
        zs::test::WaitUntil([&] { return logger->WaitIdle(300, 50); }, kRounds);
        clock.Jump(TrackLogDownload::kSilenceLimitMs);
        zs::test::WaitUntil([&] { return !dlg->m_pTrackLogPage->IsDownloading(); }, 200);
    }
    ASSERT_TRUE(WaitDownloadEnd());
    zs::test::ProcessEvents();
    logger->WaitIdle(300, 10000);   // the logger has taken the speed change it was told

    std::vector<zs::win::DialogRequest> boxes = MessageBoxes();
    std::string said;
    for (const auto& x : logger->Sentences()) said += x + " ";
    ASSERT_EQ(boxes.size(), 1u) << said << " files " << Files().size() << " status " << PageText(IDC_TRK_STATUS);
    EXPECT_EQ(boxes[0].text, "Transmission interrupt !");
    EXPECT_EQ(boxes[0].caption, "Zarvo Logger Utility");
    EXPECT_EQ(std::string(zs::win::MessageBoxIconName(boxes[0].type)), "");

    std::vector<std::string> s = logger->Sentences();
    auto restore = std::find(s.begin(), s.end(), "$PQZR182,14,38400*08");
    auto goodbye = std::find(s.begin(), s.end(), "$ZARVO580,2*73");
    ASSERT_NE(restore, s.end());
    ASSERT_NE(goodbye, s.end());
    EXPECT_LT(restore, goodbye);
    EXPECT_EQ(logger->LinesSeen().back().baud, 38400u);
    EXPECT_EQ(logger->LoggerBaud(), 38400u);
    EXPECT_TRUE(Files().empty());

    EXPECT_EQ(CurSel(), theSettings.m_connectTab);
    EXPECT_EQ(TabText(CurSel()), "Device Setting");
    EXPECT_TRUE(zs::test::WidgetVisible(dlg->m_pConnectPage->m_hWnd));
    EXPECT_FALSE(dlg->m_tab.IsTabEnabled(theSettings.m_trackLogTab));
    EXPECT_EQ(dlg->m_pConnectPage->m_connectOnClick, 1);
    EXPECT_EQ(PageText(IDC_TRK_STATUS), "Start Uploading...");
    EXPECT_TRUE(zs::test::WidgetEnabled(zs::test::FindControl(kStatusDlg, IDOK)));
}

// Closing the window while sectors arrive at 921600: the threads end, no message box, the logger is put back
// to 38400 before the goodbye, and nothing is written.
TEST_F(Upload, ClosingDuringADownloadEndsCleanly) {
    Connect(0x00200000);
    ClickUpload(ChooseFolderAndOk());
    ASSERT_TRUE(zs::test::WaitUntil([&] { return logger->DataRepliesSent() >= 40; }, kRounds));
    ASSERT_EQ(theSettings.m_highSpeed, 1);
    const size_t before = logger->Sentences().size();
    dlg->SendMessage(WM_CLOSE);
    EXPECT_FALSE(dlg->m_pTrackLogPage->IsDownloading());
    EXPECT_EQ(AfxThreadCount(), 0);
    EXPECT_TRUE(MessageBoxes().empty());
    std::vector<std::string> s = logger->Sentences();
    std::vector<std::string> after(s.begin() + static_cast<std::ptrdiff_t>(before), s.end());
    auto restore = std::find(after.begin(), after.end(), "$PQZR182,14,38400*08");
    auto goodbye = std::find(after.begin(), after.end(), "$ZARVO580,2*73");
    ASSERT_NE(restore, after.end());
    ASSERT_NE(goodbye, after.end());
    EXPECT_LT(restore, goodbye);
    // The goodbye goes out with the port back at 38400.
    EXPECT_EQ(logger->LinesSeen().back().baud, 38400u);
    EXPECT_EQ(theSettings.m_highSpeed, 0);
    EXPECT_TRUE(Files().empty());
    dlg.reset();
    EXPECT_EQ(AfxThreadCount(), 0);
}

// Every way the link can end during a download brings the logger back to 38400 before the goodbye, as the close
// box does: a logger left at 921600 does not answer the next Connect. Enter and Escape press nothing while OK and
// Cancel are disabled, so the download runs on; the window then ends by its close box.
TEST_F(Upload, EveryEndingDuringADownloadRestoresTheSpeedBeforeTheGoodbye) {
    struct Case {
        const char* what;
        std::function<void(CLoggerUtilityDlg&)> end;
        bool keyOnly;   // the key does nothing: the close box ends the window afterwards
    };
    const Case cases[] = {
        {"close box", [](CLoggerUtilityDlg& d) { zs::test::PressCloseBox(d.m_hWnd); }, false},
        {"OK", [](CLoggerUtilityDlg& d) { d.SendMessage(WM_COMMAND, IDOK); }, false},
        {"Cancel", [](CLoggerUtilityDlg& d) { d.SendMessage(WM_COMMAND, IDCANCEL); }, false},
        {"Escape", [](CLoggerUtilityDlg& d) { zs::test::PressKey(d.m_hWnd, VK_ESCAPE); }, true},
        {"Enter", [](CLoggerUtilityDlg& d) { zs::test::PressKey(d.m_hWnd, VK_RETURN); }, true},
    };
    for (const auto& c : cases) {
        SetUp();
        Connect(0x00200000);
        ClickUpload(ChooseFolderAndOk());
        ASSERT_TRUE(zs::test::WaitUntil([&] { return logger->DataRepliesSent() >= 40; }, kRounds)) << c.what;
        ASSERT_EQ(theSettings.m_highSpeed, 1) << c.what;
        const size_t before = logger->Sentences().size();
        c.end(*dlg);
        if (c.keyOnly) {
            EXPECT_TRUE(dlg->m_pTrackLogPage->IsDownloading()) << c.what;
            EXPECT_TRUE(IsWindowVisible(dlg->m_hWnd)) << c.what;
            zs::test::PressCloseBox(dlg->m_hWnd);
        }
        EXPECT_FALSE(dlg->m_pTrackLogPage->IsDownloading()) << c.what;
        std::vector<std::string> s = logger->Sentences();
        std::vector<std::string> after(s.begin() + static_cast<std::ptrdiff_t>(before), s.end());
        auto restore = std::find(after.begin(), after.end(), "$PQZR182,14,38400*08");
        auto goodbye = std::find(after.begin(), after.end(), "$ZARVO580,2*73");
        ASSERT_NE(restore, after.end()) << c.what;
        ASSERT_NE(goodbye, after.end()) << c.what;
        EXPECT_LT(restore, goodbye) << c.what;
        EXPECT_EQ(logger->LinesSeen().back().baud, 38400u) << c.what;
        EXPECT_EQ(theSettings.m_highSpeed, 0) << c.what;
        TearDown();
    }
}

}  // namespace

// Photos on a card that takes none of their GPS copies (read-only) or only the first (full): the status dialog
// tells, below each photo KML, every copy that is missing and why, and the page does not end in plain success.
TEST_F(Upload, GpsCopiesThatCannotBeWrittenAreToldWithTheirReason) {
    theSettings.m_writeGpsToPhoto = 1;
    Connect(0x400);
    const struct {
        const char* card;
        bool readOnly;   // else full: room for one copy only
        const char* reason;
        const char* status;
    } cases[] = {
        {"read-only", true, "The media is write protected.", "Converted, but GPS photo copies failed: 2"},
        {"full", false, "There is not enough space on the disk.", "Converted, but GPS photo copies failed: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        zs::test::SmallDisk card(dir + "/" + c.card, 1024 * 1024);   // room for the two photos of about 128 KB
        if (!card.Ready()) GTEST_SKIP() << card.Why();
        // One photo inside each track.
        phototest::WritePhoto(card.Path("p1.jpg"), T + 5);
        phototest::WritePhoto(card.Path("p2.jpg"), T + 105);
        if (c.readOnly) {
            ASSERT_EQ(::mount(nullptr, card.Dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
        } else {
            // Everything to the last byte, then room for one copy again but not for two.
            card.Fill();
            const uintmax_t room = std::filesystem::file_size(card.Path("p1.jpg")) + 64 * 1024;
            std::filesystem::resize_file(card.Path("filler"), std::filesystem::file_size(card.Path("filler")) - room);
        }
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        ClickUpload(ChooseFoldersWithPhotosAndOk(card.Dir()));
        ASSERT_TRUE(WaitDownloadEnd());
        zs::test::ProcessEvents();

        const std::string ok = "Create File OK " + out + "/";
        const std::string copy = "Cannot write the track log record into a copy of this photo:" + card.Dir() + "/";
        std::vector<std::string> expected = {ok + kFirstTrack + ".trl", ok + kSecondTrack + ".trl",
                                             ok + kFirstTrack + ".kml"};
        if (c.readOnly) expected.push_back(copy + "p1.jpg;" + c.reason);
        expected.push_back(ok + kSecondTrack + ".kml");
        expected.push_back(copy + "p2.jpg;" + c.reason);
        EXPECT_EQ(StatusLines(), expected);
        EXPECT_EQ(PageText(IDC_TRK_STATUS), c.status);
        EXPECT_TRUE(MessageBoxes().empty());
        // Only whole copies are on the card.
        std::vector<std::string> copies;
        if (std::filesystem::is_directory(card.Path("GPS")))
            for (const auto& e : std::filesystem::directory_iterator(card.Path("GPS")))
                copies.push_back(e.path().filename().string());
        EXPECT_EQ(copies, c.readOnly ? std::vector<std::string>{} : std::vector<std::string>{"p1_GPS.jpg"});
    }
}

// The utility's main dialog connected to the logger simulator (a CP210x bridge on a pseudo-terminal) with two
// tracks in its memory, ready for "Upload": the "Transform to File" dialog answered by the test, the status dialog.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "logger/app/LoggerUtilityDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/TrackLogPage.h"
#include "logger/res/resource.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "tests/download/DownloadHarness.h"
#include "tests/support/PrivatePorts.h"

namespace uploadtest {

using dltest::Jan2Noon;
using dltest::Marker;
using dltest::Point;
using dltest::RecordLine;
using dltest::TrackName;

constexpr UINT kTransformDlg = 144;
constexpr UINT kStatusDlg = 146;
constexpr int kBrowseTrackLogFolder = 1098;
constexpr int kWriteTotal = 1105;
constexpr int kStatusList = 1156;
constexpr int kRounds = 15000;   // GUI waits of about 20 ms each

// Y is the current UTC year, and T is noon of January 2 in that year; every record time below is
// an offset from T.
inline const int Y = MemoryRecords::CurrentUtcYear();
inline const uint32_t T = Jan2Noon(Y);

// One sector, two tracks.
inline std::vector<std::string> TwoTrackSector() {
    // Each Marker starts a track and the Points after it belong to that track. So the first track
    // runs from T to T+20 with three points, and the second runs from T+100 to T+110 with two
    // points.
    return {RecordLine(0x200, Marker()),       RecordLine(0x210, Point(T)),       RecordLine(0x220, Point(T + 10)),
            RecordLine(0x230, Point(T + 20)),  RecordLine(0x250, Marker()),       RecordLine(0x260, Point(T + 100)),
            RecordLine(0x270, Point(T + 110))};
}

// These names are the base names of the files the tests expect. They are built from each track's
// first and last time, matching TwoTrackSector.
inline const std::string kFirstTrack = TrackName(T, T + 20);
inline const std::string kSecondTrack = TrackName(T + 100, T + 110);

class Upload : public testing::Test {
protected:
    // SetUp resets the shared settings object and the global counters so each run starts fresh.
    // The loop test calls SetUp and TearDown again for each case. LANG and the thread locale are
    // fixed before any window is created.
    void SetUp() override {
        ports = std::make_unique<zs::test::PrivatePorts>("zs-upload");
        dir = ports->Dir();
        out = dir + "/out";
        std::filesystem::create_directory(out);
        sim.bridge = true;
        sim.user = "alice";
        sim.memoryScript = TwoTrackSector();
        setenv("LANG", "en_US.UTF-8", 1);
        SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
        theSettings = CAppSettings();
        g_PageCount = 0;
        g_PortOpen = 0;
        g_ReaderEnabled = 0;
    }
    // TearDown disables the keep-alive before the dialog is destroyed, then processes pending
    // events. logger is a raw pointer obtained from ports->Start, so it is cleared before ports is
    // released.
    void TearDown() override {
        if (dlg) {
            dlg->EnableKeepAlive(0);
            dlg.reset();
        }
        zs::test::ProcessEvents();
        logger = nullptr;
        ports.reset();
    }

    // The simulator started, the main dialog opened and "Connect" clicked on the bridge's port.
    void Connect(uint32_t writeAddress) {
        sim.writeAddress = writeAddress;
        std::string error;
        // On failure, Start returns null and fills error, and the assertion then prints that text.
        logger = ports->Start<zs::sim::LoggerSim>(sim, 12, &error);
        ASSERT_NE(logger, nullptr) << error;
        dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        dlg->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
        zs::test::Click(zs::test::FindControl(CConnectPage::IDD, IDC_CONN_CONNECT));
        // Connect counts as done once theSettings.m_deviceType reads 3 and the connect page's
        // m_connectOnClick is back at 0.
        ASSERT_TRUE(zs::test::WaitUntil([&] { return theSettings.m_deviceType == 3; }, kRounds));
        ASSERT_EQ(dlg->m_pConnectPage->m_connectOnClick, 0);
        dlg->SelectPage(theSettings.m_trackLogTab);
        zs::test::ProcessEvents();
    }

    // "Upload" clicked; the next modal loop ("Transform to File") is handled by `answer`.
    void ClickUpload(std::function<void(HWND)> answer) {
        // The handler is registered before the click because the click is what enters the modal
        // loop it answers.
        zs::test::OnNextModalLoop(std::move(answer));
        zs::test::Click(zs::test::FindControl(CTrackLogPage::IDD, IDC_TRK_UPLOAD));
    }
    // "Transform to File": the folder chosen through the browse button, then OK.
    std::function<void(HWND)> ChooseFolderAndOk(bool total = false) {
        // AnswerPath is queued before the browse click so the folder request that click raises
        // receives out. With total set, kWriteTotal is also clicked before OK.
        return [this, total](HWND) {
            dialogs.AnswerPath(out);
            zs::test::Click(zs::test::FindControl(kTransformDlg, kBrowseTrackLogFolder));
            if (total) zs::test::Click(zs::test::FindControl(kTransformDlg, kWriteTotal));
            zs::test::Click(zs::test::FindControl(kTransformDlg, IDOK));
        };
    }
    // "Transform to File": the folder, "Combine JPG" and the photo folder chosen through their buttons, then OK.
    std::function<void(HWND)> ChooseFoldersWithPhotosAndOk(const std::string& photos) {
        return [this, photos](HWND) {
            dialogs.AnswerPath(out);
            zs::test::Click(zs::test::FindControl(kTransformDlg, kBrowseTrackLogFolder));
            zs::test::Click(zs::test::FindControl(kTransformDlg, IDC_XF_COMBINE_JPG));
            // Answers are queued one request at a time. The first answer was taken by the
            // track-log browse, so this one goes to the photo browse.
            dialogs.AnswerPath(photos);
            zs::test::Click(zs::test::FindControl(kTransformDlg, IDC_XF_BROWSE_PHOTO));
            zs::test::Click(zs::test::FindControl(kTransformDlg, IDOK));
        };
    }
    bool WaitDownloadEnd() {
        // Join is only attempted after IsDownloading turns false, and it is given 10000 as its
        // bound. A false result from either step fails the wait.
        return zs::test::WaitUntil([&] { return !dlg->m_pTrackLogPage->IsDownloading(); }, kRounds) &&
               dlg->m_pTrackLogPage->JoinDownload(10000);
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out)) names.push_back(e.path().filename().string());
        // Sorting makes the result independent of the directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> StatusLines() const {
        HWND list = zs::test::FindControl(kStatusDlg, kStatusList);
        std::vector<std::string> lines;
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[1024] = {};
            // An item whose length leaves no room for the terminator in the 1024-byte buffer is
            // skipped, so the returned list can be shorter than the list box count.
            if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof text)) continue;
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            lines.push_back(text);
        }
        return lines;
    }
    std::vector<zs::win::DialogRequest> MessageBoxes() const {
        std::vector<zs::win::DialogRequest> boxes;
        // Only message-box requests are kept; other scripted dialog requests, such as folder
        // answers, are dropped.
        for (const auto& r : dialogs.Requests())
            if (r.kind == zs::win::DialogRequest::kMessageBox) boxes.push_back(r);
        return boxes;
    }
    std::string PageText(int id) const { return zs::test::Text(zs::test::FindControl(CTrackLogPage::IDD, id)); }
    std::string TabText(int index) const {
        char buf[256] = {};
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = buf;
        // The buffer size is passed as the limit, so a longer tab label comes back cut to fit and
        // terminated.
        item.cchTextMax = sizeof buf;
        SendMessage(dlg->m_tab.m_hWnd, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buf;
    }
    // The result is the tab control's selected index, which the tests compare against the
    // settings' tab indices.
    int CurSel() const { return static_cast<int>(SendMessage(dlg->m_tab.m_hWnd, TCM_GETCURSEL, 0, 0)); }

    zs::sys::ClockKeeper clocks;   // outlives the dialog's threads, which TearDown stops
    std::string dir, out;
    zs::sim::SimOptions sim;
    zs::win::ScriptedDialogs dialogs;
    std::unique_ptr<zs::test::PrivatePorts> ports;
    zs::sim::LoggerSim* logger = nullptr;
    std::unique_ptr<CLoggerUtilityDlg> dlg;
};

}  // namespace uploadtest

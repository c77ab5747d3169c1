// The main dialog opened modeless with a logger simulator on a pty as COM12, and a stand-in for the
// connection page's reading of the logger (the same queries, through the track-log page's senders).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "logger/pages/ConvertPage.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/link/LoggerPort.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/app/LoggerUtilityDlg.h"
#include "logger/pages/TrackLogPage.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "platform/sys/clock.h"
#include "tests/support/PrivatePorts.h"
#include "tools/logger_sim/LoggerSim.h"

namespace pages_test {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The sentence without its checksum and line end.
inline std::string Body(const std::string& s) { return s.substr(0, s.find('*')); }

// Records every text a static control is given, in order (status lines change inside one handler).
struct TextLog {
    static std::map<HWND, std::vector<std::string>>& Texts() {
        static std::map<HWND, std::vector<std::string>> t;
        return t;
    }
    static std::map<HWND, WNDPROC>& Old() {
        static std::map<HWND, WNDPROC> o;
        return o;
    }
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_SETTEXT && l) Texts()[h].push_back(reinterpret_cast<const char*>(l));
        return CallWindowProc(Old()[h], h, m, w, l);
    }
    explicit TextLog(HWND h) : hwnd(h) {
        Texts()[h].clear();
        Old()[h] = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    ~TextLog() { SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Old()[hwnd])); }
    std::vector<std::string> Seen() const { return Texts()[hwnd]; }
    HWND hwnd;
};

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-pages", zs::test::PrivatePorts::Sysfs::Missing);
        m_dir = m_ports->Dir();
        theSettings = CAppSettings();
        g_PortOpen = 0;
        dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        dlg->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
        page = dlg->m_pTrackLogPage;
        convert = dlg->m_pConvertPage;
    }
    void TearDown() override {
        page->SetPort(nullptr);
        if (m_port.m_hPort && m_port.m_hPort != INVALID_HANDLE_VALUE) m_port.ClosePort();
        page->FreeReplyBuffer();
        dlg->EnableKeepAlive(0);
        dlg.reset();
        m_sim = nullptr;
        m_ports.reset();
        g_PortOpen = 0;
    }

    zs::sim::LoggerSim& StartSim(std::vector<std::string> args = {}) {
        std::string error;
        m_sim = m_ports->StartLogger(args, 12, &error);
        EXPECT_NE(m_sim, nullptr) << error;
        return *m_sim;
    }

    // What the connection page reads from a logger before it refreshes the pages.
    void Connect() {
        m_port.m_portName = "COM12";
        g_PortOpen = m_port.EnsurePortOpen();
        ASSERT_EQ(g_PortOpen, 1);
        page->SetPort(&m_port);
        ASSERT_TRUE(page->AllocReplyBuffer());
        theSettings.m_logInterval = page->ParseReplyValue(page->SendLogCommandRetry(2, 3, 0), 0);
        theSettings.m_logDistance = page->ParseReplyValue(page->SendLogCommandRetry(2, 4, 0), 0);
        theSettings.m_recordMethod = page->ParseReplyValue(page->SendLogCommandRetry(2, 6, 0), 0);
        theSettings.m_writeAddress = m_sim->WriteAddress();
        theSettings.m_recordsLeft = static_cast<int>(FreeRecordsForAddress(theSettings.m_writeAddress));
        theSettings.m_deviceType = 3;
        if (char* r = page->SendZarvoCommand(8, ""); r && !IsNotConnected(r) && IsReplyComplete(r, 256)) {
            theSettings.m_logByDistance = r[12] - '0';
            theSettings.m_logByDistanceKnown = 1;
        }
        if (char* r = page->SendZarvoCommand(10, ""); r && !IsNotConnected(r) && IsReplyComplete(r, 256)) {
            std::string zone(r + 13);
            zone = zone.substr(0, std::min<size_t>(zone.find('*'), 3));
            std::snprintf(theSettings.m_deviceTimeZone, sizeof theSettings.m_deviceTimeZone, "%s", zone.c_str());
            theSettings.m_deviceTimeZoneKnown = 1;
        }
        if (char* r = page->SendZarvoCommand(11, ""); r && !IsNotConnected(r) && IsReplyComplete(r, 256)) {
            theSettings.m_distanceUnit = r[13] - '0';
            theSettings.m_distanceUnitKnown = 1;
        }
        dlg->ShowDeviceModel();
        page->ShowDeviceSettings();
        convert->RefreshTimeZone();
        zs::test::ProcessEvents();
    }

    // Clicks a tab of the main dialog the way a user does.
    void ClickTab(int index) {
        HWND tab = dlg->m_tab.m_hWnd;
        RECT r;
        ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        zs::test::ClickAt(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        zs::test::ProcessEvents();
    }

    // What the logger received since `from`, once it has read everything the program wrote (an event of the
    // simulator, not a guess of quiet time: sentences still unread would be missed).
    std::vector<std::string> ReceivedSince(size_t from) const {
        EXPECT_TRUE(m_sim->WaitAllRead(kAllReadBoundMs));
        return SentSince(from);
    }
    static constexpr int kAllReadBoundMs = 10000;
    // How many sentences the logger has received, once it has read everything the program wrote.
    size_t ReceivedCount() const {
        EXPECT_TRUE(m_sim->WaitAllRead(kAllReadBoundMs));
        return m_sim->Sentences().size();
    }

    std::vector<std::string> SentSince(size_t from) const {
        std::vector<std::string> all = m_sim->Sentences(), out;
        for (size_t i = from; i < all.size(); ++i) out.push_back(Body(all[i]));
        return out;
    }

    HWND Control(UINT dialog, int id) { return zs::test::FindControl(dialog, id); }
    HWND Page(int id) { return Control(CTrackLogPage::IDD, id); }
    std::string PageText(int id) { return zs::test::Text(Page(id)); }
    static std::string Selected(HWND combo) {
        int i = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
        if (i < 0) return "";
        char buf[64] = {};
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        return buf;
    }
    bool Checked(HWND button) { return SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void ClickMain(int id) { zs::test::Click(Control(CLoggerUtilityDlg::IDD, id)); }

    zs::sys::ClockKeeper m_clocks;   // outlives the dialog's threads, which TearDown stops
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    std::string m_dir;
    zs::sim::LoggerSim* m_sim = nullptr;
    LoggerPort m_port;
    std::unique_ptr<CLoggerUtilityDlg> dlg;
    CTrackLogPage* page = nullptr;
    CConvertPage* convert = nullptr;
};

}  // namespace pages_test

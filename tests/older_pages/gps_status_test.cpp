// The GPS status page shows its fixed sample when it opens; its reset panel sends and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "logger/app/LoggerUtilityDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/GpsStatusPage.h"
#include "logger/pages/OldLoggerPage.h"
#include "logger/pages/WaypointPage.h"
#include "logger/res/resource.h"
#include "platform/win/testing.h"

namespace {

class GpsStatusPageTest : public ::testing::Test {
protected:
    // The dialog is created but not shown; its pages and their controls exist once Create returns.
    void SetUp() override {
        theSettings = CAppSettings();
        g_PortOpen = 0;
        dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        zs::test::ProcessEvents();
    }
    // Looks up a control by the page's dialog template id and the control id.
    HWND Control(int id) { return zs::test::FindControl(CGpsStatusPage::IDD, id); }
    std::string Text(int id) { return zs::test::Text(Control(id)); }
    std::unique_ptr<CLoggerUtilityDlg> dlg;
};

TEST_F(GpsStatusPageTest, OpensWithTheSample) {
    // The fixed sample shows local time eight hours ahead of UTC, which matches the selected zone
    // "+8".
    const struct { int id; const char* text; } fields[] = {
        {IDC_GPS_UTC, "2006/12/04 04:00:00"}, {IDC_GPS_LOCAL_TIME, "2006/12/04 12:00:00"},
        {IDC_GPS_LATITUDE, "24.997132 N"},    {IDC_GPS_LONGITUDE, "121.485058 E"},
        {IDC_GPS_ALTITUDE, "127.9 m"},        {IDC_GPS_SPEED, "0.00 km/h"},
    };
    for (auto& f : fields) EXPECT_EQ(Text(f.id), f.text) << f.id;
    HWND zone = Control(IDC_GPS_TIME_ZONE);
    // 25 zone entries run from "+12" at index 0, through "0" at index 12, to "-12" at index 24.
    // Selection 4 is "+8".
    ASSERT_EQ(SendMessage(zone, CB_GETCOUNT, 0, 0), 25);
    std::vector<std::string> entries;
    for (int i = 0; i < 25; ++i) {
        // 16 bytes are enough for each short zone label.
        char buf[16] = {};
        SendMessage(zone, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        entries.push_back(buf);
    }
    EXPECT_EQ(entries.front(), "+12");
    EXPECT_EQ(entries[12], "0");
    EXPECT_EQ(entries.back(), "-12");
    EXPECT_EQ(SendMessage(zone, CB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(entries[4], "+8");
    // Hot start is the only reset choice checked at first.
    EXPECT_EQ(SendMessage(Control(IDC_GPS_HOT_START), BM_GETCHECK, 0, 0), BST_CHECKED);
    for (int id : {IDC_GPS_WARM_START, IDC_GPS_COLD_START, IDC_GPS_FACTORY_RESET})
        EXPECT_EQ(SendMessage(Control(id), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(GpsStatusPageTest, ResetAndPageCommandsChangeNothing) {
    // Shows the page first so that the click reaches a visible window.
    dlg->m_pGpsStatusPage->ShowWindow(SW_SHOW);
    zs::test::ProcessEvents();
    zs::test::Click(Control(IDC_GPS_RESET));
    // Sends the page command message WM_USER + 100 with each code from 0 to 3. Afterwards the
    // sample, the zone and the main window must all be unchanged.
    for (WPARAM code = 0; code < 4; ++code) dlg->m_pGpsStatusPage->SendMessage(WM_USER + 100, code, 0);
    zs::test::ProcessEvents();
    EXPECT_EQ(Text(IDC_GPS_UTC), "2006/12/04 04:00:00");
    EXPECT_EQ(SendMessage(Control(IDC_GPS_TIME_ZONE), CB_GETCURSEL, 0, 0), 4);
    EXPECT_TRUE(::IsWindow(dlg->m_hWnd));
}

}  // namespace

namespace {

// The older models' tab sets hold the real pages (no identification sets these types; the tabs stay as
// the main dialog builds them).
TEST(OlderTabSets, HoldTheOlderPages) {
    // The settings are reset once. Each device type then gets a fresh dialog, and ShowDeviceModel
    // fills m_pageByTab, which is read over g_PageCount entries.
    theSettings = CAppSettings();
    g_PortOpen = 0;
    for (int type : {1, 2}) {
        auto dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        theSettings.m_deviceType = type;
        dlg->ShowDeviceModel();
        zs::test::ProcessEvents();
        std::vector<CDialog*> pages(dlg->m_pageByTab, dlg->m_pageByTab + g_PageCount);
        auto has = [&](CDialog* p) { return std::find(pages.begin(), pages.end(), p) != pages.end(); };
        // Type 1 holds the GPS status and waypoint pages but not the old logger page. Type 2 holds
        // the old logger page but not the waypoint page.
        if (type == 1) {
            EXPECT_TRUE(has(static_cast<CDialog*>(dlg->m_pGpsStatusPage)));
            EXPECT_TRUE(has(static_cast<CDialog*>(dlg->m_pWaypointPage)));
            EXPECT_FALSE(has(static_cast<CDialog*>(dlg->m_pOldLoggerPage)));
        } else {
            EXPECT_TRUE(has(static_cast<CDialog*>(dlg->m_pOldLoggerPage)));
            EXPECT_FALSE(has(static_cast<CDialog*>(dlg->m_pWaypointPage)));
        }
        // Puts the type back to 0 so that the next dialog and later tests start from the default
        // model.
        theSettings.m_deviceType = 0;
    }
}

}  // namespace

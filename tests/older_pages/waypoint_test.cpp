// The waypoint page through its window: what it shows when it opens, the file's date as it shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/time.h>
#include <unistd.h>

#include "logger/app/LoggerUtilityDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/WaypointPage.h"
#include "logger/res/resource.h"
#include "platform/win/testing.h"

namespace {

class WaypointPageTest : public ::testing::Test {
protected:
    // Only creates the dialog; the waypoint page's controls exist without the page being shown.
    void SetUp() override {
        theSettings = CAppSettings();
        g_PortOpen = 0;
        dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        zs::test::ProcessEvents();
    }
    HWND Control(int id) { return zs::test::FindControl(CWaypointPage::IDD, id); }
    std::string Text(int id) { return zs::test::Text(Control(id)); }
    std::unique_ptr<CLoggerUtilityDlg> dlg;
};

TEST_F(WaypointPageTest, OpensWithTheDefaultTexts) {
    EXPECT_EQ(Text(IDC_WPT_NAME), "Default File Name");
    EXPECT_EQ(Text(IDC_WPT_VERSION), "Default File Version");
    EXPECT_EQ(Text(IDC_WPT_DATE), "Default File Date");
    EXPECT_EQ(Text(IDC_WPT_PERCENT), "0%");
    EXPECT_EQ(Text(IDC_WPT_STATUS), "");
    // All three file-information fields are read-only edit controls.
    for (int id : {IDC_WPT_NAME, IDC_WPT_VERSION, IDC_WPT_DATE})
        EXPECT_TRUE(GetWindowLong(Control(id), GWL_STYLE) & ES_READONLY) << id;
}

TEST(WaypointDate, LocalTimeWithTwelveHourClock) {
    // A file of its own: process ids repeat across pid namespaces that share /tmp.
    std::string path = (std::filesystem::temp_directory_path() / "wpt_date_XXXXXX.mpt").string();
    const int fd = ::mkstemps(path.data(), 4);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(path) << "x";
    struct tm local {};
    // Builds 13:05 on 2008-05-01 in local time; tm_mon counts from 0, so 4 is May. tm_isdst of -1
    // lets mktime decide daylight saving.
    local.tm_year = 2008 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 1;
    local.tm_hour = 13;
    local.tm_min = 5;
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    struct timeval times[2] = {{t, 0}, {t, 0}};
    // Sets both the access and modification times to that moment.
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    // The 13:05 modification time shows as "01:05 PM".
    EXPECT_EQ(CWaypointPage::FileDateText(path), "2008/05/01 01:05 PM");
    std::filesystem::remove(path);
    // Once the file is removed, its date text is empty.
    EXPECT_EQ(CWaypointPage::FileDateText(path), "");
}

}  // namespace

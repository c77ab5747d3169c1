// The logger utility's numbers, the same texts on every desktop: the logger's firmware version on the connection
// page, the older loggers' text and KML outputs, and a waypoint file's date.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "logger/app/LoggerUtilityDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/WaypointPage.h"
#include "logger/tracks/OldTrackOutput.h"
#include "platform/win/testing.h"
#include "tests/support/DesktopLocales.h"
#include "tests/support/PrivatePorts.h"

namespace {

// The simulated logger runs in this test's own port set. The version text is reported so that a
// run under each desktop can show it.
TEST(DesktopNumbers, TheUtilityShowsTheVersionAsTheLoggerSentIt) {
    zs::test::PrivatePorts ports{"zs-utility-numbers"};
    std::string error;
    // StartLogger gives null on failure and fills `error`, which the assertion prints.
    ASSERT_NE(ports.StartLogger({}, 12, &error), nullptr) << error;
    // Replaces the shared settings object with a default-constructed one, so no values from an
    // earlier test remain.
    theSettings = CAppSettings();
    auto dlg = std::make_unique<CLoggerUtilityDlg>();
    ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
    dlg->ShowWindow(SW_SHOW);
    const HWND version = zs::test::FindControl(CConnectPage::IDD, 1013);
    zs::test::Click(zs::test::FindControl(CConnectPage::IDD, 1002));
    // Waiting only for "V1" lets the logger's reply arrive first. The exact text is checked after
    // the report, so a wrong text is still reported before the test fails.
    EXPECT_TRUE(zs::test::WaitUntil([&] { return zs::test::Text(version).find("V1") != std::string::npos; }));
    zs::test::ReportValue("version", zs::test::Text(version));
    EXPECT_EQ(zs::test::Text(version), "[ V1.23 ][ V12]");
    dlg->EnableKeepAlive(0);
    dlg.reset();
}

// The file the older loggers' upload writes in `mode` from one block holding one record.
std::string WrittenFrom(const BYTE (&record)[kOldRecordSize], int mode) {
    // The process id in the name keeps test processes running at the same time from writing to one
    // file. The file is removed once it has been read.
    const std::string path = testing::TempDir() + "old_output_" + std::to_string(::getpid()) + ".out";
    OldTrackWriter writer;
    EXPECT_TRUE(writer.Open(path, mode));
    writer.StoreBlock(record, kOldRecordSize, 0);
    EXPECT_TRUE(writer.WriteKml());
    writer.Close();
    EXPECT_TRUE(writer.Good());
    // The file is read byte for byte, so the text is compared exactly as the writer left it.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return text;
}

TEST(DesktopNumbers, TheOlderLoggersOutputsWriteThePositionAsRecorded) {
    // Longitude 121.5761, latitude 25.05206 (x 10,000,000), altitude 115.50 m (x 100), 2026-12-15 06:49:51 UTC.
    const BYTE record[kOldRecordSize] = {0x68, 0x0A, 0x77, 0x48, 0x18, 0xA4, 0xEE, 0x0E,
                                         0x1E, 0x2D, 0x00, 0x00, 0x0F, 0xE3, 0x20, 0x6B};
    const std::string text = WrittenFrom(record, OldTrackWriter::kText);
    const std::string kml = WrittenFrom(record, OldTrackWriter::kKml);
    std::vector<std::string> coordinates;
    // Collects the content of each coordinates element. Adding 13 skips the opening tag: a tag
    // found at 40 gives content starting at 53.
    for (size_t at = 0; (at = kml.find("<coordinates>", at)) != std::string::npos;) {
        at += 13;
        coordinates.push_back(kml.substr(at, kml.find("</coordinates>", at) - at));
    }
    zs::test::ReportValue("text-line", text.substr(0, text.find('\n')));
    for (size_t i = 0; i < coordinates.size(); ++i) zs::test::ReportValue("kml-coordinates-" + std::to_string(i), coordinates[i]);
    EXPECT_EQ(text, "121.5761000,25.0520600,115.50,Tue Dec 15 06:49:51 2026\n");
    // The KML holds two coordinates elements for the one record, and only the first ends with a
    // space.
    EXPECT_EQ(coordinates, (std::vector<std::string>{"121.5761000,25.0520600,115.50 ", "121.5761000,25.0520600,115.50"}));
}

// A Windows program's C library writes the 12-hour clock's AM and PM whatever the desktop's language.
TEST(DesktopNumbers, AWaypointFilesDateKeepsItsHalfOfTheDay) {
    // The suffix length of 4 keeps ".mpt" at the end, while mkstemps replaces the six X before it.
    std::string path = testing::TempDir() + "wpt_date_XXXXXX.mpt";
    const int fd = ::mkstemps(path.data(), 4);
    ASSERT_GE(fd, 0);
    // 2008-05-01 13:05 in UTC, the tests' time zone.
    const struct timespec times[2] = {{1209647100, 0}, {1209647100, 0}};
    // Access and modification times are set to the same instant.
    EXPECT_EQ(::futimens(fd, times), 0);
    ::close(fd);
    // 13:05 must come out as 01:05 PM, with the English half-day marker whatever the desktop.
    const std::string date = CWaypointPage::FileDateText(path);
    std::remove(path.c_str());
    zs::test::ReportValue("waypoint-date", date);
    EXPECT_EQ(date, "2008/05/01 01:05 PM");
}

// Each named test is run again under every desktop, and its reported texts must match.
TEST(DesktopNumbers, TheUtilityShowsTheSameTextsOnEveryDesktop) {
    zs::test::ExpectTheSameUnderEveryDesktop("DesktopNumbers.TheUtilityShowsTheVersionAsTheLoggerSentIt");
    zs::test::ExpectTheSameUnderEveryDesktop("DesktopNumbers.TheOlderLoggersOutputsWriteThePositionAsRecorded");
    zs::test::ExpectTheSameUnderEveryDesktop("DesktopNumbers.AWaypointFilesDateKeepsItsHalfOfTheDay");
}

}  // namespace

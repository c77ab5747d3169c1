// OrvexCE's status page of one replayed fix, the same texts on every desktop.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/sys/module.h"
#include "platform/win/dialogs.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/res/resource.h"
#include "tests/locales/replay.h"
#include "tests/support/DesktopLocales.h"

namespace {

TEST(DesktopNumbers, OrvexCeShowsTheFixAsTheReceiverSentIt) {
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
    zs::test::PrivatePorts ports{"zs-orvexce-numbers"};
    zs::win::ScriptedDialogs dialogs;
    zs::sys::SetProgramFolderForTests(ports.Dir());
    auto sim = zs::test::ReplayOneFix(ports, 6, {"--baud", "9600"});
    ASSERT_TRUE(theStatusView.Create(IDD_STATUS, nullptr));
    theStatusView.ShowWindow(SW_SHOW);
    ::SetDlgItemText(theStatusView.m_hWnd, IDC_PORT, "COM6");
    zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN));
    EXPECT_TRUE(theLink.IsOpen());
    const std::map<int, std::string> names = {{IDC_DATE, "date"}, {IDC_TIME, "time"}, {IDC_LAT, "lat"},
                                              {IDC_LON, "lon"},   {IDC_ALT, "alt"},   {IDC_FIX, "fix"}};
    // The altitude shown is the sum of the height above the sea and the geoid's (115.5 + 15.0 m).
    const std::map<std::string, std::string> expected = {
        {"date", "2026/12/15"}, {"time", "6:49:51.250"}, {"lat", "N  25.05206"},
        {"lon", "E 121.57610"}, {"alt", "130.5"},        {"fix", "3D SPS"}};
    std::map<std::string, std::string> shown;
    const auto read = [&] {
        for (auto& [id, name] : names) shown[name] = zs::test::Text(::GetDlgItem(theStatusView.m_hWnd, id));
        return shown == expected;
    };
    EXPECT_TRUE(zs::test::WaitUntilShown(*sim, read));
    for (auto& [key, text] : shown) zs::test::ReportValue("orvexce-" + key, text);
    EXPECT_EQ(shown, expected);
    // The reader posts to the page: it ends before the page goes, as the program's close does.
    theLink.Close();
    theStatusView.DestroyWindow();
    theLinkView.ShowQueuedFrames();
    sim->Stop();
    zs::sys::SetProgramFolderForTests("");
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
}

TEST(DesktopNumbers, OrvexCeShowsTheSameTextsOnEveryDesktop) {
    zs::test::ExpectTheSameUnderEveryDesktop("DesktopNumbers.OrvexCeShowsTheFixAsTheReceiverSentIt");
}

}  // namespace

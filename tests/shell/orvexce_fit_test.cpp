// OrvexCE's dialogs as the platform lays them out: on the handheld screen (the portrait templates) and on a desktop
// screen wider than high (the landscape templates), every page the main dialog makes and every other template; the
// values the status and test pages show at their widest.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "platform/sys/module.h"
#include "platform/win/dialogs.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "receiver/handheld/res/resource.h"
#include "tests/shell/fit_check.h"
#include "tests/support/PrivatePorts.h"

namespace {

// Findings still open, one per line, as the checks print them: delete a line once its finding is mended (a line
// whose finding is gone fails the test). On the handheld screen:
const std::vector<std::string> kOpenHandheld = {
    "dialog 131/1070: outside the client area",
    "dialog 131/1074: outside the client area",
};
// On a desktop screen (the landscape templates):
const std::vector<std::string> kOpenDesktop = {
    "dialog 138/1065: outside the client area",
    "dialog 138/1095 and 1064 overlap",
    "dialog 138/1096 and 1064 overlap",
    "dialog 101/1070: outside the client area",
    "dialog 101/1074: outside the client area",
    "dialog 142/Static \"Command Name\": \"Command Name\" does not fit",
    "dialog 137/Static \"RMC\": \"RMC\" does not fit",
    "dialog 137/Static \"GGA\": \"GGA\" does not fit",
    "dialog 137/Static \"ZDA\": \"ZDA\" does not fit",
    "dialog 137/Static \"MCHN\": \"MCHN\" does not fit",
    "dialog 137/Button \"DGPS\": outside the client area",
    "dialog 137/1045: outside the client area",
    "dialog 137/1045: \"SBAS(WASS..)\" does not fit",
    "dialog 137/1046: outside the client area",
    "dialog 137/1047: outside the client area",
    "dialog 137/Static \"RTCM Baud:\": outside the client area",
    "dialog 137/Static \"RTCM Baud:\": \"RTCM Baud:\" does not fit",
    "dialog 137/1022: outside the client area",
    "dialog 137/1020: outside the client area",
    "dialog 137/1021: outside the client area",
    "dialog 137/1083: outside the client area",
    "dialog 137/1023: outside the client area",
    "dialog 137/1024: outside the client area",
    "dialog 137/1025: outside the client area",
    "dialog 137/Button \"DGPS\" and 1022 overlap",
    "dialog 137/1046 and 1020 overlap",
    "dialog 137/1047 and 1020 overlap",
    "dialog 137/1047 and 1021 overlap",
    "dialog 139/1026: \"Test mode\" does not fit",
    "dialog 139/1017: \"Integrity\" does not fit",
    "dialog 139/Button \"TCXO\": outside the client area",
    "dialog 139/Static \"Accuracy:\": outside the client area",
    "dialog 139/1061: outside the client area",
    "dialog 139/1060: outside the client area",
    "dialog 139/1055: outside the client area",
    "dialog 139/1056: outside the client area",
    "dialog 139/1057: outside the client area",
    "dialog 139/1078: outside the client area",
    "dialog 136/1058: outside the client area",
};

// The widest texts the program puts into controls as it runs.
struct Runtime {
    UINT dialog;
    int control;
    std::vector<std::string> texts;
};
const Runtime kRuntimeTexts[] = {
    {IDD_STATUS, IDC_DATE, {"2026/12/31"}},
    {IDD_STATUS, IDC_TIME, {"23:59:59.999"}},
    {IDD_STATUS, IDC_LAT, {"S  -89.99999"}},
    {IDD_STATUS, IDC_LON, {"W -179.99999"}},
    {IDD_STATUS, IDC_FIX, {"3D DGPS", "NoFix "}},
    {IDD_STATUS, IDC_TTFF, {"9999"}},
    {IDD_STATUS_LANDSCAPE, IDC_DATE, {"2026/12/31"}},
    {IDD_STATUS_LANDSCAPE, IDC_TIME, {"23:59:59.999"}},
    {IDD_STATUS_LANDSCAPE, IDC_LAT, {"S  -89.99999"}},
    {IDD_STATUS_LANDSCAPE, IDC_LON, {"W -179.99999"}},
    {IDD_STATUS_LANDSCAPE, IDC_FIX, {"3D DGPS", "NoFix "}},
    {IDD_STATUS_LANDSCAPE, IDC_TTFF, {"9999"}},
    {IDD_TEST, IDC_TST_REMAIN, {"Remain 100 times"}},
    {IDD_TEST, IDC_TST_CURRENT, {"Enable"}},
    {IDD_TEST, IDC_TST_TCXO, {"-99.9ppm"}},
    {IDD_TEST_LANDSCAPE, IDC_TST_REMAIN, {"Remain 100 times"}},
    {IDD_TEST_LANDSCAPE, IDC_TST_CURRENT, {"Enable"}},
    {IDD_TEST_LANDSCAPE, IDC_TST_TCXO, {"-99.9ppm"}},
};

class TextFitOrvexCE : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        fit::UseLocale("en_US.UTF-8");
        zs::win::UseScreenProfile(GetParam() ? zs::sys::ScreenProfile::kHandheld : zs::sys::ScreenProfile::kDesktop);
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-cefit");
        zs::sys::SetProgramFolderForTests(m_ports->Dir());
    }
    void TearDown() override {
        zs::sys::SetProgramFolderForTests("");
        m_ports.reset();
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
        fit::UseLocale(nullptr);
    }
    zs::win::ScriptedDialogs m_dialogs;
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
};

TEST_P(TextFitOrvexCE, EveryTemplateLiesWholeInItsDialogAndItsTextsFit) {
    CReceiverToolDlg dlg;
    ASSERT_TRUE(dlg.Create(CReceiverToolDlg::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    zs::test::ProcessEvents();
    std::vector<fit::Finding> found;
    // Each screen takes its own shape of the pages; the other shape is checked on the other screen.
    const std::vector<UINT> portrait = {IDD_STATUS, IDD_SETUP, IDD_ABOUT, IDD_CHANNEL, IDD_TEST, IDD_NMEA, IDD_COMMAND};
    const std::vector<UINT> landscape = {IDD_STATUS_LANDSCAPE, IDD_SETUP_LANDSCAPE, IDD_ABOUT_LANDSCAPE,
                                         IDD_CHANNEL_LANDSCAPE, IDD_TEST_LANDSCAPE, IDD_NMEA_LANDSCAPE,
                                         IDD_COMMAND_LANDSCAPE};
    fit::CheckEveryTemplate(dlg.m_hWnd, &found, GetParam() ? landscape : portrait);
    for (const Runtime& r : kRuntimeTexts) {
        HWND c = zs::test::FindControl(r.dialog, r.control);
        if (!c) continue;   // the other screen's page
        for (const std::string& t : r.texts) fit::CheckText(c, fit::Where(r.dialog), t, &found);
    }
    fit::ExpectOnly(found, GetParam() ? kOpenHandheld : kOpenDesktop);
    dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFitOrvexCE, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Handheld" : "Desktop"; });

}  // namespace

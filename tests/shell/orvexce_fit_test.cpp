// OrvexCE's dialogs as the platform lays them out: on the handheld screen (the portrait templates) and on a desktop
// screen wider than high (the landscape templates), every page the main dialog makes and every other template; the
// values the status and test pages show at their widest. The pages the tab view leaves out (all but Status and
// About) are made as it makes the others, so that they are checked as their base scales them to the screen.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include "platform/sys/module.h"
#include "platform/win/dialogs.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "receiver/handheld/CnlView.h"
#include "receiver/handheld/CommandView.h"
#include "receiver/handheld/NemaView.h"
#include "receiver/handheld/PageValues.h"
#include "receiver/handheld/StpView.h"
#include "receiver/handheld/TestView.h"
#include "receiver/handheld/res/resource.h"
#include "tests/shell/fit_check.h"
#include "tests/support/PrivatePorts.h"

namespace {

// Findings still open, one per line, as the checks print them: delete a line once its finding is mended (a line
// whose finding is gone fails the test). On the handheld screen:
const std::vector<std::string> kOpenHandheld = {
};
// On a desktop screen (the landscape templates, scaled by their pages to the whole screen):
const std::vector<std::string> kOpenDesktop = {
    "dialog 138/1095 and 1064 overlap",
    "dialog 138/1096 and 1064 overlap",
    "dialog 135/1070: outside the client area",
};
// Findings that stay, on either screen, with their reasons.
const char* const kBarPlace = "the hidden group box only marks the place of the status bar, which is made there";
const char* const kDatumNames =
    "the longest datum names are wider than the device screen: the box shows what of a chosen long name fits, as "
    "an edit control scrolls it; the first name, chosen until the receiver reports another, shows whole";
const char* const kWidestDatum = "dialog %u/1023: \"(14) American Samoa1962-American Samoa Islands\" does not fit";
std::string WidestDatum(UINT dialog) {
    char key[128];
    snprintf(key, sizeof key, kWidestDatum, dialog);
    return key;
}
const std::vector<fit::Exception> kExceptionsHandheld = {
    {"dialog 133/1078 and 201 overlap", kBarPlace},
    {WidestDatum(IDD_SETUP), kDatumNames},
};
const std::vector<fit::Exception> kExceptionsDesktop = {
    {WidestDatum(IDD_SETUP_LANDSCAPE), kDatumNames},
};

// The widest texts the program puts into controls as it runs; the widest load is every sentence at 5 Hz on 4800 baud.
const std::string kWidestLoad =
    orvexce::BandwidthText(orvexce::BandwidthLoad({"1", "1", "1", "1", "1", "1", "1", "1"}, "4800", "5"));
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
    {IDD_SETUP, IDC_STP_LOAD, {kWidestLoad}},
    {IDD_SETUP, IDC_STP_FIX_HZ, {"5"}},
    {IDD_SETUP_LANDSCAPE, IDC_STP_LOAD, {kWidestLoad}},
    {IDD_SETUP_LANDSCAPE, IDC_STP_FIX_HZ, {"5"}},
};

// The desktop language the test was started in, read before any test changes LANG.
const std::string kStartLang = [] {
    const char* lang = getenv("LANG");
    return std::string(lang ? lang : "");
}();

// The desktop language the pages are shot in (ZS_SCREENS_DIR): the one the test was started in, else English.
std::string ShotLocale() {
    for (const char* l : fit::kDesktopLocales)
        if (!kStartLang.empty() && fit::LocaleName(l) == fit::LocaleName(kStartLang.c_str())) return l;
    return fit::kDesktopLocales[0];
}

// On each screen, in every desktop language (the program's texts are English only).
class TextFitOrvexCE : public testing::TestWithParam<std::tuple<bool, const char*>> {
protected:
    static bool Handheld() { return std::get<0>(GetParam()); }
    void SetUp() override {
        fit::UseLocale(std::get<1>(GetParam()));
        zs::win::UseScreenProfile(Handheld() ? zs::sys::ScreenProfile::kHandheld : zs::sys::ScreenProfile::kDesktop);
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
    const bool handheld = Handheld();
    CReceiverToolDlg dlg;
    ASSERT_TRUE(dlg.Create(CReceiverToolDlg::IDD, nullptr));
    dlg.ShowWindow(SW_SHOW);
    // The pages the tab view leaves out, made as it makes the others: their base scales them to this screen.
    struct Page {
        CHVScrollDlg* page;
        UINT portrait, landscape;
    };
    const Page unused[] = {{&theStpView, IDD_SETUP, IDD_SETUP_LANDSCAPE},
                           {&theCnlView, IDD_CHANNEL, IDD_CHANNEL_LANDSCAPE},
                           {&theTestView, IDD_TEST, IDD_TEST_LANDSCAPE},
                           {&theCommandView, IDD_COMMAND, IDD_COMMAND_LANDSCAPE},
                           {&theNemaView, IDD_NMEA, IDD_NMEA_LANDSCAPE}};
    for (const Page& p : unused) ASSERT_TRUE(p.page->Create(handheld ? p.portrait : p.landscape, &dlg.m_tab));
    dlg.m_tab.PositionPages(0);
    zs::test::ProcessEvents();
    std::vector<fit::Finding> found;
    // Each screen takes its own shape of the pages; the other shape is checked on the other screen.
    const std::vector<UINT> portrait = {IDD_STATUS, IDD_SETUP, IDD_ABOUT, IDD_CHANNEL, IDD_TEST, IDD_NMEA, IDD_COMMAND};
    const std::vector<UINT> landscape = {IDD_STATUS_LANDSCAPE, IDD_SETUP_LANDSCAPE, IDD_ABOUT_LANDSCAPE,
                                         IDD_CHANNEL_LANDSCAPE, IDD_TEST_LANDSCAPE, IDD_NMEA_LANDSCAPE,
                                         IDD_COMMAND_LANDSCAPE};
    fit::CheckEveryTemplate(dlg.m_hWnd, &found, handheld ? landscape : portrait);
    for (const Runtime& r : kRuntimeTexts) {
        HWND c = zs::test::FindControl(r.dialog, r.control);
        if (!c) continue;   // the other screen's page
        for (const std::string& t : r.texts) fit::CheckText(c, fit::Where(r.dialog), t, &found);
    }
    fit::ExpectOnly(found, handheld ? kOpenHandheld : kOpenDesktop,
                    handheld ? kExceptionsHandheld : kExceptionsDesktop);
    // The tab view offers only some pages; with ZS_SCREENS_DIR set, every page is shown in turn and written there
    // as the screen shows it, so that the others can be looked at too, each drop-down showing its widest item.
    if (const char* dir = getenv("ZS_SCREENS_DIR"); dir && ShotLocale() == std::get<1>(GetParam())) {
        for (HWND page = GetWindow(dlg.m_tab.m_hWnd, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
            for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char cls[32] = "";
                GetClassName(c, cls, sizeof cls);
                if (strcmp(cls, "ComboBox") != 0) continue;
                const std::string widest = fit::WidestItem(c);
                const LRESULT at = SendMessage(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(widest.c_str()));
                if (!widest.empty() && at >= 0) SendMessage(c, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
            }
        const char* const names[] = {"status", "setup", "channel", "test", "command", "nmea", "about"};
        for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
            dlg.m_tab.PositionPages(i);
            zs::test::ProcessEvents();
            const std::string shot = std::string(dir) + "/page-" + (handheld ? "portrait-" : "landscape-") +
                                     names[i] + ".png";
            EXPECT_TRUE(handheld ? zs::test::SaveDeviceScreenshot(shot) : zs::test::SaveScreenshot(dlg.m_hWnd, shot));
        }
    }
    for (const Page& p : unused) p.page->DestroyWindow();
    dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFitOrvexCE,
                         testing::Combine(testing::Values(true, false), testing::ValuesIn(fit::kDesktopLocales)),
                         [](const testing::TestParamInfo<std::tuple<bool, const char*>>& i) {
                             return std::string(std::get<0>(i.param) ? "Handheld_" : "Desktop_") +
                                    fit::LocaleName(std::get<1>(i.param));
                         });

}  // namespace

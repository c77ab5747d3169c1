// Every text of the utility fits its control as the platform draws it, in each of the four languages: the texts the
// templates and the pages' initialisation put into the controls, every status text the program shows later, the
// tab captions; Chinese texts are drawn in the Chinese face of their written form at a legible size, and list lines
// are as tall as the faces that draw them.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "logger/app/AboutDlg.h"
#include "logger/app/LoggerUtilityDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/FileStatusDlg.h"
#include "logger/pages/PhotoSettingDlg.h"
#include "logger/pages/TransformDlg.h"
#include "logger/res/resource.h"
#include "platform/win/testing.h"

namespace {

struct Language {
    const char* locale;
    LANGID id;
    const char* face;   // the face that draws the language's own letters
};

const Language kLanguages[] = {
    {"en_US.UTF-8", 0x0409, "DejaVu Sans"},
    {"zh_TW.UTF-8", 0x0404, "Noto Sans CJK TC"},
    {"de_DE.UTF-8", 0x0407, "DejaVu Sans"},
    {"zh_CN.UTF-8", 0x0804, "Noto Sans CJK SC"},
};

void UseLocale(const char* lang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    if (lang) setenv("LANG", lang, 1);
    else unsetenv("LANG");
    SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
}

std::string Text(UINT id, LANGID lang) {
    std::string s;
    zs::win::LoadResourceStringLang(id, lang, &s);
    return s;
}

std::string Report(const char* where, int control, const std::string& text, const zs::test::TextFit& fit) {
    return std::string(where) + " control " + std::to_string(control) + " \"" + text + "\": needs " +
           std::to_string(fit.needWidth) + "x" + std::to_string(fit.needHeight) + " px, has " +
           std::to_string(fit.haveWidth) + "x" + std::to_string(fit.haveHeight);
}

// The dialogs of the utility as the user meets them, made in one language: the main dialog with every page (the
// pages of the older models too), and the dialogs the pages open.
class Utility {
public:
    Utility() {
        theSettings = CAppSettings();
        main = std::make_unique<CLoggerUtilityDlg>();
        EXPECT_TRUE(main->Create(CLoggerUtilityDlg::IDD));
        main->ShowWindow(SW_SHOW);
        transform = std::make_unique<CTransformDlg>(main.get());
        EXPECT_TRUE(transform->Create(CTransformDlg::IDD, main.get()));
        photo = std::make_unique<CPhotoSettingDlg>(main.get());
        EXPECT_TRUE(photo->Create(CPhotoSettingDlg::IDD, main.get()));
        status = std::make_unique<CFileStatusDlg>(main.get());
        EXPECT_TRUE(status->Create(CFileStatusDlg::IDD, main.get()));
        about = std::make_unique<CAboutDlg>(main.get());
        EXPECT_TRUE(about->Create(CAboutDlg::IDD, main.get()));
        zs::test::ProcessEvents();
    }
    ~Utility() {
        about.reset();
        status.reset();
        photo.reset();
        transform.reset();
        main->EnableKeepAlive(0);
        main.reset();
    }
    std::unique_ptr<CLoggerUtilityDlg> main;
    std::unique_ptr<CTransformDlg> transform;
    std::unique_ptr<CPhotoSettingDlg> photo;
    std::unique_ptr<CFileStatusDlg> status;
    std::unique_ptr<CAboutDlg> about;
};

struct Template {
    UINT id;
    const char* name;
};
const Template kTemplates[] = {
    {IDD_MAIN, "main dialog"},           {IDD_CONNECT_PAGE, "connection page"},
    {IDD_GPS_STATUS_PAGE, "GPS status page"}, {IDD_OLD_LOGGER_PAGE, "older loggers' page"},
    {IDD_CONVERT_PAGE, "conversion page"},    {IDD_PHOTO_LINK_PAGE, "photo page"},
    {IDD_WAYPOINT_PAGE, "waypoint page"},     {IDD_TRACK_LOG_PAGE, "track log page"},
    {IDD_FIRMWARE_PAGE, "firmware page"},     {IDD_TRANSFORM, "Transform to File"},
    {IDD_PHOTO_SETTING, "Photo Combine Setting"}, {IDD_FILE_STATUS, "Track Log File Status"},
    {IDD_ABOUTBOX, "About"},
};

// Texts the program puts into controls after they are made: statuses, the connect button's two states, units.
struct Runtime {
    UINT dialog;
    int control;
    std::vector<UINT> strings;
};
const Runtime kRuntimeTexts[] = {
    {IDD_CONNECT_PAGE, IDC_CONN_STATUS_MSG, {309, 310, 311, 312, 313, 314, 315, 319, 384}},
    {IDD_CONNECT_PAGE, IDC_CONN_CONNECT, {307, 308}},
    {IDD_CONNECT_PAGE, IDC_CONN_TYPE, {319}},
    {IDD_TRACK_LOG_PAGE, IDC_TRK_SETTING_STATUS, {331, 335, 336, 337, 379}},
    {IDD_TRACK_LOG_PAGE, IDC_TRK_STATUS, {338, 339, 340, 341, 342, 384, 420}},
    {IDD_TRACK_LOG_PAGE, IDC_TRK_DISTANCE_UNIT, {330, 396}},
    {IDD_CONVERT_PAGE, IDC_CONV_STATUS, {359, 360, 361, 443}},
    {IDD_PHOTO_LINK_PAGE, IDC_PHOTO_STATUS, {359, 360, 361, 443, 444}},
    {IDD_FIRMWARE_PAGE, IDC_FW_STATUS, {404, 405, 406, 407, 408, 409, 410, 411, 433}},
    {IDD_OLD_LOGGER_PAGE, IDC_OLD_READ_STATUS, {331, 384}},
    {IDD_OLD_LOGGER_PAGE, IDC_OLD_STATUS, {338, 450}},
};

// Texts the program shows in English whatever the language (they have no string of their own).
struct FixedText {
    UINT dialog;
    int control;
    const char* text;
};
const FixedText kFixedTexts[] = {
    {IDD_TRACK_LOG_PAGE, IDC_TRK_SETTING_STATUS, "Connection to Device Failed"},
    {IDD_TRACK_LOG_PAGE, IDC_TRK_SETTING_STATUS, "Reading Record Mode Settings...."},
    {IDD_TRACK_LOG_PAGE, IDC_TRK_SETTING_STATUS, "Updating Record Mode Settings...."},
    {IDD_TRACK_LOG_PAGE, IDC_TRK_SETTING_STATUS, "Update Setting Successfully."},
    {IDD_TRACK_LOG_PAGE, IDC_TRK_STATUS, "Clear Failed! No Device Connected! "},
    {IDD_TRACK_LOG_PAGE, IDC_TRK_STATUS, "Upload Failed! No Device Connected! "},
    {IDD_OLD_LOGGER_PAGE, IDC_OLD_STATUS, "Waiting for Starting..."},
    {IDD_OLD_LOGGER_PAGE, IDC_OLD_STATUS, "Upload Successfully. Please power off and then power on device."},
    {IDD_WAYPOINT_PAGE, IDC_WPT_STATUS, "Waiting for Starting..."},
    {IDD_WAYPOINT_PAGE, IDC_WPT_STATUS, "Download Successfully. Please power off and then power on device."},
};

class TextFit : public testing::TestWithParam<Language> {
protected:
    void SetUp() override { UseLocale(GetParam().locale); }
    void TearDown() override { UseLocale(nullptr); }
};

// Every control of every template, with the text the program has given it by the time the dialog shows (hidden
// controls too: other logger models and pages show them).
TEST_P(TextFit, EveryControlsTextFitsIt) {
    Utility u;
    int measured = 0;
    for (const Template& t : kTemplates) {
        HWND dlg = zs::test::FindDialog(t.id);
        ASSERT_NE(dlg, nullptr) << t.name;
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            std::string text = zs::test::Text(c);
            if (text.empty()) continue;
            // The templates keep some controls hidden and disabled for good: nobody sees them.
            if (!(GetWindowLongPtr(c, GWL_STYLE) & WS_VISIBLE) && !IsWindowEnabled(c)) continue;
            zs::test::TextFit fit = zs::test::MeasureTextFit(c, text);
            if (!fit.measured) continue;
            ++measured;
            EXPECT_TRUE(fit.Fits()) << Report(t.name, GetDlgCtrlID(c), text, fit);
        }
    }
    EXPECT_GT(measured, 100);
}

TEST_P(TextFit, EveryStatusTheProgramShowsFitsItsControl) {
    Utility u;
    for (const Runtime& r : kRuntimeTexts) {
        HWND c = zs::test::FindControl(r.dialog, r.control);
        ASSERT_NE(c, nullptr) << r.dialog << "/" << r.control;
        for (UINT id : r.strings) {
            std::string text = Text(id, GetParam().id);
            ASSERT_FALSE(text.empty()) << "string " << id;
            zs::test::TextFit fit = zs::test::MeasureTextFit(c, text);
            ASSERT_TRUE(fit.measured) << r.control;
            EXPECT_TRUE(fit.Fits()) << Report(("dialog " + std::to_string(r.dialog) + " string " + std::to_string(id)).c_str(),
                                              r.control, text, fit);
        }
    }
}

TEST_P(TextFit, EveryFixedEnglishStatusFitsItsControl) {
    Utility u;
    for (const FixedText& f : kFixedTexts) {
        HWND c = zs::test::FindControl(f.dialog, f.control);
        ASSERT_NE(c, nullptr) << f.dialog << "/" << f.control;
        zs::test::TextFit fit = zs::test::MeasureTextFit(c, f.text);
        ASSERT_TRUE(fit.measured) << f.control;
        EXPECT_TRUE(fit.Fits()) << Report(("dialog " + std::to_string(f.dialog)).c_str(), f.control, f.text, fit);
    }
}

// The photo page's two lines of counts, with the largest counts the linking reports (140,000 photos).
TEST_P(TextFit, PhotoCountsFitTheirTwoLines) {
    Utility u;
    HWND counts = zs::test::FindControl(IDD_PHOTO_LINK_PAGE, IDC_PHOTO_COUNTS);
    ASSERT_NE(counts, nullptr);
    const LANGID lang = GetParam().id;
    auto line = [&](UINT label) {
        return Text(label, lang) + ": " + Text(367, lang) + "140000 " + Text(368, lang) + "140000";
    };
    const std::string text = line(366) + " \n" + line(369);
    zs::test::TextFit fit = zs::test::MeasureTextFit(counts, text);
    ASSERT_TRUE(fit.measured);
    EXPECT_TRUE(fit.Fits()) << Report("photo page", IDC_PHOTO_COUNTS, text, fit);
}

// The tab row holds every caption of the largest tab set (the newest model's) inside the tab control.
TEST_P(TextFit, TabCaptionsFitTheTabRow) {
    Utility u;
    HWND tab = u.main->m_tab.m_hWnd;
    int count = static_cast<int>(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0));
    ASSERT_GT(count, 0);
    RECT last{}, client{};
    ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last)));
    GetClientRect(tab, &client);
    EXPECT_LE(last.right, client.right);
}

// The interface's own letters come from the face of its written form, Chinese at a size whose strokes stay apart;
// Chinese names in a Latin interface fall back to a Chinese face.
TEST_P(TextFit, TextsAreDrawnInTheFaceOfTheirWrittenForm) {
    Utility u;
    HWND label = zs::test::FindControl(IDD_CONNECT_PAGE, IDC_CONN_STATUS_LABEL);
    ASSERT_NE(label, nullptr);
    std::string own = Text(316, GetParam().id);
    EXPECT_EQ(zs::test::FaceOfText(label, own), GetParam().face) << own;
    bool chinese = PRIMARYLANGID(GetParam().id) == LANG_CHINESE;
    if (chinese) {
        EXPECT_GE(zs::test::FontPixelSize(label), 12);
    }
    // Antialiased: between the black of the text and the face of the page lie shades of grey.
    zs::test::Pixels px = zs::test::Grab(label);
    ASSERT_GT(px.width, 0);
    std::set<COLORREF> shades;
    for (COLORREF c : px.data)
        if (GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) > 40 && GetRValue(c) < 200) shades.insert(c);
    EXPECT_GE(shades.size(), 3u) << own;
    std::string face = zs::test::FaceOfText(label, "航跡");
    EXPECT_EQ(face.rfind("Noto Sans CJK", 0), 0u) << face;
    if (chinese) {
        EXPECT_EQ(face, GetParam().face);
    }
}

// A list line holding Chinese text is as tall as the Chinese face that draws it, so an underscore below the baseline
// still shows; lines of plain Latin text keep their height.
TEST_P(TextFit, ListLinesAreAsTallAsTheFacesThatDrawThem) {
    Utility u;
    u.status->ShowWindow(SW_SHOW);
    HWND list = GetDlgItem(u.status->m_hWnd, IDC_FS_LIST);
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> lines = {"Create File OK: /home/user/tracks/2008_05_01.trl",
                                            "Create File OK: /home/user/航跡記錄/2008_05_01_航跡.kml",
                                            "/home/user/轨迹记录/track_log_中文.gpx"};
    for (const auto& l : lines) u.status->AddLine(l.c_str());
    zs::test::ProcessEvents();
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        EXPECT_GE(zs::test::ListLineHeight(list, i), zs::test::TextLineHeight(list, lines[static_cast<size_t>(i)]))
            << lines[static_cast<size_t>(i)];
    if (PRIMARYLANGID(GetParam().id) != LANG_CHINESE) {
        EXPECT_GT(zs::test::TextLineHeight(list, lines[1]), zs::test::TextLineHeight(list, "Create File OK"))
            << "the Chinese fallback face reaches higher and lower than the Latin one";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& i) {
                             std::string n = i.param.locale;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace

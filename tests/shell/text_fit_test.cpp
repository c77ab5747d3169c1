// Every dialog of the utility as the platform lays it out, in each language its string tables hold: every template's
// controls lie inside the dialog and apart, every text the templates and the pages' initialisation put into the
// controls fits, and so does every string the program puts into a control later (each string of the tables has its
// place: a control, or a reason it is shown elsewhere); the tab captions fit their row; Chinese texts are drawn in the
// Chinese face of their written form at a legible size, and list lines are as tall as the faces that draw them.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <algorithm>
#include <cstdlib>
#include <iterator>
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
#include "platform/win/resources.h"
#include "platform/win/testing.h"
#include "tests/shell/fit_check.h"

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

void UseLocale(const char* lang) { fit::UseLocale(lang); }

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

// Strings the program puts into controls after they are made: statuses, the connect button's two states, units.
// (Strings a control shows from the start are found there by the test.)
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
    {IDD_FIRMWARE_PAGE, IDC_FW_STATUS, {404, 405, 406, 407, 408, 409, 410, 411, 413, 433, 434, 436}},
    {IDD_OLD_LOGGER_PAGE, IDC_OLD_READ_STATUS, {331, 384}},
    {IDD_OLD_LOGGER_PAGE, IDC_OLD_STATUS, {338, 450}},
};

// Strings that no control of a dialog shows, and where they go instead.
struct Elsewhere {
    std::vector<UINT> strings;
    const char* where;
};
const Elsewhere kElsewhere[] = {
    {{101}, "the system menu's item"},
    {{102, 108, 110, 111}, "file dialogs' filters"},
    {{112}, "the settings' key"},
    {{300, 347, 365, 382}, "title bars (and message boxes' titles)"},
    {{305, 352, 362}, "tab captions (TabCaptionsFitTheTabRow)"},
    {{366, 367, 368, 369, 370}, "the photo page's counts (PhotoCountsFitTheirTwoLines)"},
    {{393, 394, 395}, "the photo setting's threshold box, which scrolls"},
    {{383, 387, 388, 389, 414, 440, 441, 442, 460, 461}, "list lines of the file status and the photo results"},
    {{103, 104, 105, 106, 107, 109, 380, 381, 390, 391, 392, 412, 415, 416, 421, 430, 431, 432, 435, 445, 446, 447,
      451, 452},
     "message boxes"},
    {{462, 463, 464, 465}, "reasons of a failed write: message boxes and list lines of the file status"},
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

// Findings still open, one per line (each is a line of text the checks print; delete it once mended).
const std::vector<std::string> kOpen = {
};

// Every template of the program: its controls inside the dialog and apart, each text they show fitting them, as the
// user meets them (hidden controls too: other logger models and pages show them). A template no dialog of the
// program has made yet is made on its own.
TEST_P(TextFit, EveryTemplateLiesWholeInItsDialogAndItsTextsFit) {
    Utility u;
    std::vector<fit::Finding> found;
    EXPECT_EQ(zs::win::DialogTemplateIds().size(), std::size(kTemplates));
    EXPECT_EQ(fit::CheckEveryTemplate(u.main->m_hWnd, &found), 0) << "every template is one of the dialogs above";
    fit::ExpectOnly(found, kOpen);
}

// Every string of the tables has its place: a control showing it from the start, a control the program puts it
// into later (measured there), or a place outside the dialogs' controls.
TEST_P(TextFit, EveryStringTheProgramPutsIntoAControlFitsIt) {
    Utility u;
    const LANGID lang = GetParam().id;
    std::vector<fit::Finding> found;
    std::set<UINT> placed;
    for (const Runtime& r : kRuntimeTexts) {
        HWND c = zs::test::FindControl(r.dialog, r.control);
        ASSERT_NE(c, nullptr) << r.dialog << "/" << r.control;
        for (UINT id : r.strings) {
            std::string text = Text(id, lang);
            ASSERT_FALSE(text.empty()) << "string " << id;
            ASSERT_TRUE(zs::test::MeasureTextFit(c, text).measured) << r.control;
            fit::CheckText(c, fit::Where(r.dialog), text, &found);
            placed.insert(id);
        }
    }
    for (const Elsewhere& e : kElsewhere) placed.insert(e.strings.begin(), e.strings.end());
    std::set<std::string> shown;
    for (UINT t : zs::win::DialogTemplateIds())
        if (HWND dlg = zs::test::FindDialog(t))
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) shown.insert(zs::test::Text(c));
    int measured = 0;
    for (UINT id : zs::win::StringIds(lang)) {
        const std::string text = Text(id, lang);
        if (shown.count(text)) ++measured;
        else EXPECT_TRUE(placed.count(id)) << "string " << id << " \"" << text << "\" has no place in the test";
    }
    EXPECT_GT(measured, 50);
    fit::ExpectOnly(found, kOpen);
}

// Every language of the string tables is tried.
TEST(TextFitLanguages, EveryLanguageOfTheTablesIsTried) {
    for (LANGID lang : zs::win::StringTableLanguages())
        EXPECT_TRUE(std::any_of(std::begin(kLanguages), std::end(kLanguages), [&](const Language& l) { return l.id == lang; }))
            << std::hex << lang;
}

// The check is no formality: a status one word longer than its control holds is a finding, and so is a control
// pushed past the dialog's edge or onto its neighbour.
TEST_P(TextFit, AWordMoreThanTheControlHoldsIsFound) {
    Utility u;
    for (int control : {IDC_FW_STATUS, IDC_FW_DOWNLOAD}) {
        HWND c = zs::test::FindControl(IDD_FIRMWARE_PAGE, control);
        ASSERT_NE(c, nullptr);
        std::string text = zs::test::Text(c);
        ASSERT_TRUE(zs::test::MeasureTextFit(c, text).Fits()) << text;
        std::string longer = text;
        while (zs::test::MeasureTextFit(c, longer).Fits()) {
            text = longer;
            longer += " Download";
        }
        std::vector<fit::Finding> found;
        fit::CheckText(c, fit::Where(IDD_FIRMWARE_PAGE), text, &found);
        EXPECT_TRUE(found.empty());
        fit::CheckText(c, fit::Where(IDD_FIRMWARE_PAGE), longer, &found);
        ASSERT_EQ(found.size(), 1u) << longer;
        EXPECT_NONFATAL_FAILURE(fit::ExpectOnly(found, kOpen), "does not fit");
    }
    HWND page = zs::test::FindDialog(IDD_FIRMWARE_PAGE);
    HWND button = zs::test::FindControl(IDD_FIRMWARE_PAGE, IDC_FW_DOWNLOAD);
    RECT client{}, r{};
    GetClientRect(page, &client);
    GetWindowRect(button, &r);
    const int w = r.right - r.left;
    SetWindowPos(button, nullptr, client.right - w / 2, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::vector<fit::Finding> found;
    fit::CheckWindow(page, fit::Where(IDD_FIRMWARE_PAGE), &found);
    ASSERT_FALSE(found.empty());
    EXPECT_NE(found[0].key.find("outside the client area"), std::string::npos) << found[0].key;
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

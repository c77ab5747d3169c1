/*
 * Converts one track file into up to four formats written beside it (text, KML, NMEA and GPX),
 * with their local times in a chosen zone. The check boxes pick which formats OnConvert writes.
 * The zone list and PresetTimeZone set m_timeZone, which OnConvert hands to SetExportZone before
 * any writer runs. OnConvert first reads the source once through ReadTrackRecords to turn away a
 * file without records, then calls ConvertOne for each checked kind. ConvertOne sets the writer
 * index and runs WriteFormat into an OutputFile that is kept or discarded by the outcome. Every
 * failure is shown in a message box and ends with status text 443 instead of 361.
 */
#include "logger/pages/ConvertPage.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "logger/tracks/TrackWriters.h"
#include "logger/tracks/FileErrorTexts.h"
#include "logger/link/AppSettings.h"
#include "logger/res/resource.h"
#include "platform/mfc/afxdlgs.h"
#include "platform/sys/timezone.h"

namespace {

// Index i shows 13 - i hours, so this table must stay in step with kZeroZoneIndex and
// OnSelchangeTimeZone; PresetTimeZone matches texts against it literally, so "+8" selects index 5.
const char* const kZoneTexts[CConvertPage::kZoneCount] = {
    "+13", "+12", "+11", "+10", "+9", "+8", "+7", "+6", "+5", "+4", "+3", "+2", "+1",
    "0",   "-1",  "-2",  "-3",  "-4", "-5", "-6", "-7", "-8", "-9", "-10", "-11", "-12",
};

// Ordered as the format kinds 0 text, 1 KML, 2 NMEA, 3 GPX, the order that ResetDefaults,
// OnFormatCheck and the flags of OnConvert rely on.
const int kFormatChecks[4] = {IDC_CONV_CHECK_TEXT, IDC_CONV_CHECK_KML, IDC_CONV_CHECK_NMEA, IDC_CONV_CHECK_GPX};

// The same file under another spelling counts as the source too.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    // When either path does not exist, as with an output not yet written, equivalent fails and
    // sets ec, so the two count as different files.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// A text of the string table with its one "%s" filled in: 445 the track file cannot be read, 446 the
// output cannot be written, 447 the output would replace the source.
std::string Filled(UINT id, const std::string& path) {
    std::string text = LoadText(id).str();
    // Only the first "%s" is filled; a text without one comes back unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CConvertPage, CDialog)
    ON_BN_CLICKED(IDC_CONV_CONVERT, &CConvertPage::OnConvert)
    ON_BN_CLICKED(IDC_CONV_BROWSE_SOURCE, &CConvertPage::OnBrowseSource)
    ON_CBN_SELCHANGE(IDC_CONV_TIME_ZONE, &CConvertPage::OnSelchangeTimeZone)
    ON_BN_CLICKED(IDC_CONV_CHECK_TEXT, &CConvertPage::OnFormatCheck)
    ON_BN_CLICKED(IDC_CONV_CHECK_KML, &CConvertPage::OnFormatCheck)
    ON_BN_CLICKED(IDC_CONV_CHECK_NMEA, &CConvertPage::OnFormatCheck)
    ON_BN_CLICKED(IDC_CONV_CHECK_GPX, &CConvertPage::OnFormatCheck)
    ON_BN_CLICKED(IDC_CONV_RADIO_TEXT, &CConvertPage::OnFormatRadio)
    ON_BN_CLICKED(IDC_CONV_RADIO_KML, &CConvertPage::OnFormatRadio)
    ON_BN_CLICKED(IDC_CONV_RADIO_NMEA, &CConvertPage::OnFormatRadio)
    ON_BN_CLICKED(IDC_CONV_RADIO_GPX, &CConvertPage::OnFormatRadio)
    ON_MESSAGE(WM_USER + 100, &CConvertPage::OnPageCommand)
END_MESSAGE_MAP()

CConvertPage::CConvertPage(CWnd* parent) : CDialog(IDD, parent) {}

CConvertPage::~CConvertPage() = default;

const char* CConvertPage::ZoneText(int index) {
    // An index outside 0..25 gives an empty text rather than reading past the table.
    return index >= 0 && index < kZoneCount ? kZoneTexts[index] : "";
}

void CConvertPage::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONV_TIME_ZONE, m_zoneList);
    DDX_Check(dx, IDC_CONV_CHECK_TEXT, m_text);
    DDX_Check(dx, IDC_CONV_CHECK_KML, m_kml);
    DDX_Check(dx, IDC_CONV_CHECK_NMEA, m_nmea);
    DDX_Check(dx, IDC_CONV_CHECK_GPX, m_gpx);
}

BOOL CConvertPage::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTexts();
    // KML is the preset format, both as the writer index and as the one checked box.
    m_writerIndex = 1;
    m_kml = 1;
    CheckDlgButton(IDC_CONV_CHECK_KML, BST_CHECKED);
    m_zoneList.ResetContent();
    for (int i = 0; i < kZoneCount; ++i) m_zoneList.InsertString(i, kZoneTexts[i]);
    PresetTimeZone();
    return TRUE;
}

void CConvertPage::SetTexts() {
    static const struct {
        int control;
        UINT string;
    } kTexts[] = {
        {IDC_CONV_GROUP, 353}, {IDC_CONV_SOURCE_LABEL, 354}, {IDC_CONV_FORMAT_LABEL, 357}, {IDC_CONV_ZONE_LABEL, 355},
        {IDC_CONV_OUTPUT_LABEL, 356}, {IDC_CONV_STATUS, 359}, {IDC_CONV_CONVERT, 358},
    };
    for (const auto& t : kTexts) SetDlgItemText(t.control, LoadText(t.string));
}

void CConvertPage::PresetTimeZone() {
    std::string zone = "0";
    if (theSettings.m_deviceTimeZoneKnown) {
        // The device's zone text is taken as at most three characters, up to its first NUL.
        zone = std::string(theSettings.m_deviceTimeZone, strnlen(theSettings.m_deviceTimeZone, 3));
    } else {
        // A bias of -480 minutes gives -8 hours and the text "+8"; -330 truncates to -5 and gives
        // "+5"; a positive bias gives the minus form, and a bias under an hour keeps "0".
        const int hours = zs::sys::StandardZoneBiasMinutes() / 60;   // truncated toward zero
        if (hours < 0) zone = "+" + std::to_string(-hours);
        else if (hours > 0) zone = "-" + std::to_string(hours);
    }
    // A text the list does not hold leaves the selection as it was, while m_timeZone still takes
    // its value below.
    for (int i = 0; i < kZoneCount; ++i) {
        if (zone == kZoneTexts[i]) {
            m_zoneList.SetCurSel(i);
            break;
        }
    }
    // atoi reads the sign, so "+8" gives 8 and "-10" gives -10; the settings receive the same
    // hours.
    m_timeZone = std::atoi(zone.c_str());
    theSettings.SetTimeZone(m_timeZone);
}

void CConvertPage::RefreshTimeZone() {
    PresetTimeZone();
    // Pulls the current check-box states back into m_text, m_kml, m_nmea and m_gpx through
    // DoDataExchange.
    UpdateData(TRUE);
}

void CConvertPage::ResetDefaults() {
    m_zoneList.SetCurSel(kZeroZoneIndex);
    m_timeZone = 0;
    m_writerIndex = 1;
    m_text = m_nmea = m_gpx = 0;
    m_kml = 1;
    // Position 1 of kFormatChecks is the KML box, matching m_kml = 1.
    for (int i = 0; i < 4; ++i) CheckDlgButton(kFormatChecks[i], i == 1 ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT CConvertPage::OnPageCommand(WPARAM code, LPARAM) {
    // Code 2, apply, has nothing to store on this page and falls to the default.
    switch (code) {
    case 0: OnOK(); break;
    case 1: OnCancel(); break;
    case 3: ResetDefaults(); break;
    default: break;
    }
    return 0;
}

void CConvertPage::OnSelchangeTimeZone() {
    const int index = m_zoneList.GetCurSel();
    // Index 0 ("+13") gives 13, index 13 gives 0 and index 25 ("-12") gives -12; no selection (-1)
    // keeps the old zone.
    if (index >= 0) m_timeZone = kZeroZoneIndex - index;
}

void CConvertPage::OnFormatCheck() {
    int* flags[4] = {&m_text, &m_kml, &m_nmea, &m_gpx};
    for (int i = 0; i < 4; ++i) *flags[i] = IsDlgButtonChecked(kFormatChecks[i]) == BST_CHECKED ? 1 : 0;
}

void CConvertPage::OnFormatRadio() {
    static const int kRadios[4] = {IDC_CONV_RADIO_TEXT, IDC_CONV_RADIO_KML, IDC_CONV_RADIO_NMEA, IDC_CONV_RADIO_GPX};
    // With several radios checked the last one wins; with none, the writer index keeps its value.
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(kRadios[i]) == BST_CHECKED) m_writerIndex = i;
}

void CConvertPage::OnBrowseSource() {
    CFileDialog dlg(TRUE, "TRL", "*.trl", 0, LoadText(108), this);
    if (dlg.DoModal() != IDOK) return;
    // Repaints the area the closed file dialog covered before the new path is shown.
    Invalidate();
    UpdateWindow();
    m_sourcePath = dlg.GetPathName();
    SetDlgItemText(IDC_CONV_SOURCE, m_sourcePath);
}

std::string CConvertPage::MakeOutputName(const std::string& name, int kind) { return ::MakeOutputName(name, kind); }

bool CConvertPage::WriteFormat(FILE* source, zs::sys::OutputFile& output) {
    // A writer index outside 0..3 writes nothing and still reports success.
    if (m_writerIndex < 0 || m_writerIndex > 3) return true;
    return WriteTrackFormat(static_cast<TrackFormat>(m_writerIndex), source, output);
}

void CConvertPage::SetStatus(UINT id) {
    m_statusText = LoadText(id);
    SetDlgItemText(IDC_CONV_STATUS, m_statusText);
    UpdateWindow();
}

void CConvertPage::Complain(const std::string& text) { MessageBox(text.c_str(), LoadText(300), MB_OK | MB_ICONSTOP); }

bool CConvertPage::ConvertOne(int kind) {
    const std::string source = m_sourcePath.str();
    // The kind picks the extension MakeOutputName puts on the source's name; for example, kind 1
    // turns "track.trl" into "track.kml".
    const std::string output = MakeOutputName(source, kind);
    // An output named like its source would empty the source before it is read.
    if (SameFile(output, source)) {
        Complain(Filled(447, output));
        return false;
    }
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        Complain(Filled(445, source));
        return false;
    }
    zs::sys::OutputFile out;
    if (!out.Open(output, zs::sys::FileMode::Text)) {
        std::fclose(in);
        Complain(WithFileErrorReason(Filled(446, output), out.ErrorCode()));
        return false;
    }
    // The conversion's kind replaces whatever the radios chose, since WriteFormat reads only the
    // writer index.
    m_writerIndex = kind;
    const bool written = WriteFormat(in, out);
    // The read error is taken before fclose, because the stream cannot be asked after it is
    // closed.
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (written && out.Close()) return true;
    // Reached when the writer or the close failed.
    out.Discard();
    // An older file of the output's name stays as it was; the box says why the new one could not be written.
    Complain(readFailed ? Filled(445, source) : WithFileErrorReason(Filled(446, output), out.ErrorCode()));
    return false;
}

void CConvertPage::OnConvert() {
    if (m_sourcePath.IsEmpty()) {
        MessageBox(LoadText(380), LoadText(300), MB_OK | MB_ICONSTOP);
        return;
    }
    // SetStatus repaints at once, so text 360 stays visible while the files are written.
    SetStatus(360);
    // The writers' local times follow the export zone; the process's own TZ stays untouched.
    zs::sys::SetExportZone(m_timeZone);
    // A flag equal to 1 selects the ConvertOne kind of its position.
    const int flags[4] = {m_text, m_kml, m_nmea, m_gpx};
    bool allWritten = true;
    std::vector<TrackRecord> records;
    if (FILE* probe = std::fopen(m_sourcePath, "rb")) {
        // A file without one good record is no track log (text, random bytes, a cut file): nothing to convert.
        const bool readable = ReadTrackRecords(probe, &records) && !records.empty();
        std::fclose(probe);
        if (!readable) {
            Complain(Filled(445, m_sourcePath.str()));
            allWritten = false;
        }
        // A format that fails is told and skipped; the others carry on.
        for (int kind = 0; readable && kind < 4; ++kind)
            if (flags[kind] == 1 && !ConvertOne(kind)) allWritten = false;
    } else {
        // One message for a source that cannot be read, not one per format.
        Complain(Filled(445, m_sourcePath.str()));
        allWritten = false;
    }
    if (!allWritten) {
        // The failure status is set without the UpdateWindow that SetStatus does, so it appears
        // with the next paint.
        m_statusText = LoadText(443);
        SetDlgItemText(IDC_CONV_STATUS, m_statusText);
        return;
    }
    SetStatus(361);
}

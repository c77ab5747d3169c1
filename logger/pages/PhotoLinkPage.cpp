/*
 * Links a track log file with a folder of photos into a KML file. The page collects the track
 * path, the photo folder and the time-zone and calibration settings, then hands a PhotoLinkRequest
 * to zs::photos::LinkPhotos with itself as the view. Results appear in the results list, the
 * counts label and the status text, and failures appear as message boxes built from string-table
 * texts. CombineTrackWithPhotos gives a downloaded track the same linking, with a folder cache and
 * the page's current settings.
 */
#include "logger/pages/PhotoLinkPage.h"

#include <filesystem>
#include <system_error>

#include "logger/link/AppSettings.h"
#include "logger/pages/PhotoSettingDlg.h"
#include "logger/res/resource.h"
#include "logger/tracks/FileErrorTexts.h"
#include "platform/mfc/afxdlgs.h"
#include "platform/sys/filewrite.h"
#include "platform/sys/timezone.h"

namespace {

// The same file under another spelling counts as the track too.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    // Any filesystem error, such as a missing file, counts as not the same file.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// A text of the string table with its one "%s" or "%d" filled in.
std::string Filled(UINT id, const std::string& value) {
    std::string text = LoadText(id).str();
    // "%s" is looked for first, and only the first mark found is replaced, so a text with both
    // marks keeps its "%d".
    for (const char* mark : {"%s", "%d"}) {
        const size_t at = text.find(mark);
        if (at == std::string::npos) continue;
        text.replace(at, 2, value);
        break;
    }
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPhotoLinkPage, CDialog)
    ON_BN_CLICKED(IDC_PHOTO_BROWSE_SOURCE, &CPhotoLinkPage::OnBrowseTrackLog)
    ON_BN_CLICKED(IDC_PHOTO_BROWSE_FOLDER, &CPhotoLinkPage::OnBrowsePhotoFolder)
    ON_BN_CLICKED(IDC_PHOTO_SETTING, &CPhotoLinkPage::OnPhotoSetting)
    ON_BN_CLICKED(IDC_PHOTO_CONVERT, &CPhotoLinkPage::OnConvert)
    ON_LBN_SELCHANGE(IDC_PHOTO_RESULTS, &CPhotoLinkPage::OnSelchangeResults)
    ON_MESSAGE(WM_USER + 100, &CPhotoLinkPage::OnPageCommand)
END_MESSAGE_MAP()

CPhotoLinkPage::CPhotoLinkPage(CWnd* parent) : CDialog(IDD, parent) {}

CPhotoLinkPage::~CPhotoLinkPage() = default;

void CPhotoLinkPage::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PHOTO_RESULTS, m_results);
    DDX_Text(dx, IDC_PHOTO_FOLDER, m_photoFolder);
}

BOOL CPhotoLinkPage::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTexts();
    // The page's working zone starts from the stored settings.
    theSettings.GetTimeZone(&m_timeZone);
    return TRUE;
}

void CPhotoLinkPage::SetTexts() {
    static const struct {
        int control;
        UINT string;
    } kTexts[] = {
        {IDC_PHOTO_GROUP, 363},  {IDC_PHOTO_SOURCE_LABEL, 354}, {IDC_PHOTO_FOLDER_LABEL, 364},
        {IDC_PHOTO_STATUS, 359}, {IDC_PHOTO_CONVERT, 358},      {IDC_PHOTO_SETTING, 365},
    };
    for (const auto& t : kTexts) SetDlgItemText(t.control, LoadText(t.string));
}

LRESULT CPhotoLinkPage::OnPageCommand(WPARAM code, LPARAM) {
    switch (code) {
    case 0: OnOK(); break;
    case 1: OnCancel(); break;
    // There is no apply case, so code 2 is ignored by this page.
    case 3: ResetPhotoSettings(); break;
    default: break;
    }
    return 0;
}

// "Default All": the stored settings go back to zone 0 and no calibration; the page's working values stay.
void CPhotoLinkPage::ResetPhotoSettings() {
    theSettings.SetTimeZone(0);
    theSettings.SetCalibration(0, 0, 0, 0);
    theSettings.m_photoSettingsReset = 1;
}

// Clears the reset flag that ResetPhotoSettings sets.
void CPhotoLinkPage::ResetTimeZoneDefault() { theSettings.m_photoSettingsReset = 0; }

void CPhotoLinkPage::OnBrowseTrackLog() {
    CFileDialog dlg(TRUE, "TRL", "*.trl", 0, LoadText(108), this);
    if (dlg.DoModal() != IDOK) return;
    // The track path is kept only on OK; a cancelled dialog leaves the earlier path.
    m_trackPath = dlg.GetPathName();
    SetDlgItemText(IDC_PHOTO_SOURCE, m_trackPath);
}

void CPhotoLinkPage::OnBrowsePhotoFolder() {
    CString folder;
    if (!AfxBrowseForFolder(m_hWnd, nullptr, &folder)) return;
    m_photoFolder = folder;
    // The edit is set directly, so it shows the folder without a data exchange.
    SetDlgItemText(IDC_PHOTO_FOLDER, m_photoFolder);
}

void CPhotoLinkPage::OnPhotoSetting() {
    CPhotoSettingDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    // Zone and calibration change only when the settings dialog ends with OK.
    dlg.GetTimeZone(&m_timeZone);
    dlg.GetCalibrationSeconds(&m_calibration);
}

zs::photos::PhotoLinkSettings CPhotoLinkPage::Settings() const {
    // Writing GPS data into the photos is on only when the stored flag is exactly 1.
    return {m_timeZone, m_calibration, theSettings.m_writeGpsToPhoto == 1};
}

void CPhotoLinkPage::Complain(const std::string& text) { MessageBox(text.c_str(), LoadText(300), MB_OK | MB_ICONSTOP); }

void CPhotoLinkPage::OnConvert() {
    // The track is checked before the folder, so only one message shows at a time.
    if (m_trackPath.IsEmpty()) {
        MessageBox(LoadText(380), LoadText(300), MB_OK | MB_ICONSTOP);
        return;
    }
    if (m_photoFolder.IsEmpty()) {
        MessageBox(LoadText(381), LoadText(300), MB_OK | MB_ICONSTOP);
        return;
    }
    // The photo zone holds for the process from here on, even when the save dialog is cancelled.
    zs::sys::SetExportZone(m_timeZone);
    CFileDialog dlg(FALSE, "kml", "*.kml", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LoadText(111), this);
    if (dlg.DoModal() != IDOK) return;
    m_kmlPath = dlg.GetPathName();
    // Writing the KML over the track file would destroy the track before it is read.
    if (SameFile(m_kmlPath.str(), m_trackPath.str())) {
        Complain(Filled(zs::photos::kIdsOutputIsSource, m_kmlPath.str()));
        SetDlgItemText(IDC_PHOTO_STATUS, LoadText(zs::photos::kIdsConvertFailed));
        return;
    }
    SetDlgItemText(IDC_PHOTO_STATUS, LoadText(360));
    // Paints the working status before the linking, which blocks the page's thread.
    UpdateWindow();
    zs::photos::PhotoLinkRequest request;
    request.trackPath = m_trackPath.str();
    request.photoFolder = m_photoFolder.str();
    request.kmlPath = m_kmlPath.str();
    request.settings = Settings();
    std::vector<std::string> failedCopies;
    // Outcomes other than Done show their message and then fall through to the failed status.
    switch (zs::photos::LinkPhotos(request, *this, &failedCopies)) {
    case zs::photos::PhotoLinkOutcome::Done:
        // A GPS copy that was not written is a failure the status must not hide behind success.
        if (!failedCopies.empty())
            SetDlgItemText(IDC_PHOTO_STATUS, zs::photos::CopiesFailedText(failedCopies.size()).c_str());
        else
            SetDlgItemText(IDC_PHOTO_STATUS, LoadText(361));
        return;
    case zs::photos::PhotoLinkOutcome::TrackUnreadable:
        Complain(Filled(zs::photos::kIdsCannotReadTrack, request.trackPath));
        break;
    case zs::photos::PhotoLinkOutcome::KmlUnwritable:
    case zs::photos::PhotoLinkOutcome::KmlUnfinished:
        // The reason comes from the thread's last Win32 error, read straight after LinkPhotos
        // returns.
        Complain(WithFileErrorReason(Filled(zs::photos::kIdsCannotWriteFile, request.kmlPath),
                                     zs::sys::ErrnoOfWin32FileError(GetLastError())));
        break;
    }
    SetDlgItemText(IDC_PHOTO_STATUS, LoadText(zs::photos::kIdsConvertFailed));
}

// Unlike OnConvert, this path makes no same-file check and sets no status text; the outcome is
// returned for the caller to report.
zs::photos::PhotoLinkOutcome CPhotoLinkPage::CombineTrackWithPhotos(const std::string& trackPath,
                                                                    const std::string& kmlPath,
                                                                    const std::string& photoFolder,
                                                                    zs::photos::PhotoFolderCache* cache,
                                                                    std::vector<std::string>* failedCopies) {
    zs::photos::PhotoLinkRequest request;
    request.trackPath = trackPath;
    request.photoFolder = photoFolder;
    request.kmlPath = kmlPath;
    request.settings = Settings();
    request.fromDownload = true;
    request.cache = cache;
    return zs::photos::LinkPhotos(request, *this, failedCopies);
}

void CPhotoLinkPage::ClearList() { m_results.ResetContent(); }

void CPhotoLinkPage::AddListLine(const std::string& text) { m_results.AddString(text.c_str()); }

std::string CPhotoLinkPage::CountsText() {
    CString text;
    GetDlgItemText(IDC_PHOTO_COUNTS, text);
    return text.str();
}

void CPhotoLinkPage::SetCountsText(const std::string& text) { SetDlgItemText(IDC_PHOTO_COUNTS, text.c_str()); }

/*
 * Runs a modal dialog that asks where the download writes its track logs, whether to combine them
 * with a photo folder, and whether to write the total log. Each button handler keeps an int flag
 * in step with its check box or folder picker, and the caller reads the folders and flags after
 * IDOK. OnOK keeps the dialog open until a track-log folder has been chosen. The text and KML
 * handlers only pick names and reset their handles and streams to 0.
 */
#include "logger/pages/TransformDlg.h"

#include "logger/pages/TabDialogTheme.h"
#include "logger/res/resource.h"
#include "platform/mfc/afxdlgs.h"

// Each click goes to one handler; the check boxes do not go through DDX, so their state is read
// with IsDlgButtonChecked inside the handlers.
BEGIN_MESSAGE_MAP(CTransformDlg, CDialog)
    ON_BN_CLICKED(IDC_XF_BROWSE_FOLDER, &CTransformDlg::OnBrowseTrackLogFolder)
    ON_BN_CLICKED(IDC_XF_BROWSE_PHOTO, &CTransformDlg::OnBrowsePhotoFolder)
    ON_BN_CLICKED(IDC_XF_COMBINE_JPG, &CTransformDlg::OnCombineJpg)
    ON_BN_CLICKED(IDC_XF_WRITE_TOTAL, &CTransformDlg::OnWriteTotalLog)
    ON_BN_CLICKED(IDC_XF_BROWSE_TEXT, &CTransformDlg::OnBrowseText)
    ON_BN_CLICKED(IDC_XF_BROWSE_KML, &CTransformDlg::OnBrowseKml)
    ON_BN_CLICKED(IDC_XF_TEXT, &CTransformDlg::OnTextCheck)
    ON_BN_CLICKED(IDC_XF_KML, &CTransformDlg::OnKmlCheck)
END_MESSAGE_MAP()

CTransformDlg::CTransformDlg(CWnd* parent) : CDialog(IDD, parent) {}

CTransformDlg::~CTransformDlg() = default;

BOOL CTransformDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableTabDialogTheme(m_hWnd);
    SetTexts();
    // A chosen folder longer than its box shows its start and, whole, its last folder: where the files go.
    for (int id : {IDC_XF_FOLDER, IDC_XF_PHOTO_FOLDER})
        if (CWnd* folder = GetDlgItem(id)) folder->ModifyStyle(0, SS_PATHELLIPSIS);
    // The flags are reset on each showing, but the folder strings are not, so OnOK depends on
    // m_folderChosen and not on whether m_trackLogFolder holds text.
    m_textHandle = m_kmlHandle = m_rawHandle = 0;
    m_textStream = m_kmlStream = m_rawStream = nullptr;
    m_folderChosen = 0;
    m_combinePhotos = 0;
    m_writeTotal = 0;
    return TRUE;
}

// Every caption, including OK and Cancel, comes from the string table by number.
void CTransformDlg::SetTexts() {
    SetWindowText(LoadText(347));
    SetDlgItemText(IDC_XF_HEADING, LoadText(348));
    SetDlgItemText(IDC_XF_FOLDER_LABEL, LoadText(349));
    SetDlgItemText(IDC_XF_COMBINE_JPG, LoadText(350));
    SetDlgItemText(IDC_XF_WRITE_TOTAL, LoadText(351));
    SetDlgItemText(IDOK, LoadText(301));
    SetDlgItemText(IDCANCEL, LoadText(302));
}

void CTransformDlg::OnBrowseTrackLogFolder() {
    // Cleared before the picker opens: if a folder was chosen earlier and the picker is then
    // cancelled, the flag stays 0 and OnOK refuses again, although the old path still shows in the
    // box.
    m_folderChosen = 0;
    CString folder;
    if (!AfxBrowseForFolder(m_hWnd, nullptr, &folder)) return;   // cancelled: nothing else changes
    // An empty result also counts as no folder chosen.
    m_folderChosen = folder.IsEmpty() ? 0 : 1;
    m_trackLogFolder = folder;
    SetDlgItemText(IDC_XF_FOLDER, m_trackLogFolder);
}

void CTransformDlg::OnBrowsePhotoFolder() {
    // Cleared first, so an unchecked box or a cancelled picker both leave combining off.
    m_combinePhotos = 0;
    if (IsDlgButtonChecked(IDC_XF_COMBINE_JPG) != BST_CHECKED) return;
    CString folder;
    if (!AfxBrowseForFolder(m_hWnd, nullptr, &folder)) return;
    m_combinePhotos = folder.IsEmpty() ? 0 : 1;
    m_photoFolder = folder;
    SetDlgItemText(IDC_XF_PHOTO_FOLDER, m_photoFolder);
}

void CTransformDlg::OnCombineJpg() {
    // Acts only when the box has just been unchecked while a photo folder was in use; checking the
    // box opens no picker, which is left to the browse button.
    if (IsDlgButtonChecked(IDC_XF_COMBINE_JPG) == BST_CHECKED || m_combinePhotos != 1) return;
    m_combinePhotos = 0;
    m_photoFolder.Empty();
    SetDlgItemText(IDC_XF_PHOTO_FOLDER, "");
}

void CTransformDlg::OnWriteTotalLog() { m_writeTotal = IsDlgButtonChecked(IDC_XF_WRITE_TOTAL) == BST_CHECKED ? 1 : 0; }

// On cancel, *name and its display keep their earlier values; OFN_OVERWRITEPROMPT asks before an
// existing file is taken.
void CTransformDlg::BrowseOutput(UINT filterId, const char* fileName, const char* defExt, CString* name, int display) {
    CFileDialog dlg(FALSE, defExt, fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LoadText(filterId), this);
    if (dlg.DoModal() != IDOK) return;
    *name = dlg.GetPathName();
    SetDlgItemText(display, *name);
}

void CTransformDlg::OnBrowseText() {
    // The handle and stream are cleared on every click, even when the box is unchecked and no
    // picker opens.
    m_textHandle = 0;
    m_textStream = nullptr;
    if (IsDlgButtonChecked(IDC_XF_TEXT) == BST_CHECKED) BrowseOutput(110, "*.txt", "txt", &m_textName, IDC_XF_TEXT_NAME);
}

void CTransformDlg::OnBrowseKml() {
    m_kmlHandle = 0;
    m_kmlStream = nullptr;
    if (IsDlgButtonChecked(IDC_XF_KML) == BST_CHECKED) BrowseOutput(111, "*.kml", "kml", &m_kmlName, IDC_XF_KML_NAME);
}

void CTransformDlg::OnTextCheck() {
    // Only an unchecked box clears the chosen name and its display.
    if (IsDlgButtonChecked(IDC_XF_TEXT) == BST_CHECKED) return;
    m_textName.Empty();
    SetDlgItemText(IDC_XF_TEXT_NAME, "");
    CheckDlgButton(IDC_XF_TEXT, BST_UNCHECKED);
}

void CTransformDlg::OnKmlCheck() {
    if (IsDlgButtonChecked(IDC_XF_KML) == BST_CHECKED) return;
    m_kmlName.Empty();
    SetDlgItemText(IDC_XF_KML_NAME, "");
    CheckDlgButton(IDC_XF_KML, BST_UNCHECKED);
}

void CTransformDlg::OnOK() {
    // Only the track-log folder is checked here; a checked combine box without a photo folder
    // still closes with IDOK.
    if (!m_folderChosen) {
        MessageBox(LoadText(391), LoadText(300), MB_OK | MB_ICONSTOP);
        return;
    }
    EndDialog(IDOK);
}

void CTransformDlg::OnCancel() { EndDialog(IDCANCEL); }

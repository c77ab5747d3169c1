/*
 * Shows a modeless list that the track-file writer and the conversions fill through
 * TrackFileStatus. It closes only through its owner, which OnOK notifies instead of ending the
 * dialog itself.
 */
#include "logger/pages/FileStatusDlg.h"

#include "logger/pages/TabDialogTheme.h"
#include "logger/pages/TrackLogPage.h"
#include "logger/res/resource.h"

BEGIN_MESSAGE_MAP(CFileStatusDlg, CDialog)
END_MESSAGE_MAP()

CFileStatusDlg::CFileStatusDlg(CWnd* parent) : CDialog(IDD, parent) {}

CFileStatusDlg::~CFileStatusDlg() {
    // A window still open when the object dies is destroyed first, so no live window outlives its
    // C++ object.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CFileStatusDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_okButton);
    DDX_Control(dx, IDC_FS_LIST, m_list);
}

BOOL CFileStatusDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableTabDialogTheme(m_hWnd);
    SetTexts();
    m_list.ResetContent();
    return TRUE;
}

void CFileStatusDlg::SetTexts() {
    CString s;
    s.LoadString(382);
    SetWindowText(s);
    s.LoadString(301);
    m_okButton.SetWindowText(s);
}

int CFileStatusDlg::AddLine(LPCTSTR text) {
    // Before DoDataExchange has attached the list, lines are dropped and 0 comes back.
    if (!m_list.m_hWnd || !::IsWindow(m_list.m_hWnd)) return 0;
    return m_list.AddString(text);
}

void CFileStatusDlg::Show() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ShowWindow(SW_SHOW);
}

// The owner deletes this dialog; the message is posted so that the delete never runs inside this handler.
void CFileStatusDlg::OnOK() {
    if (m_pOwner && m_pOwner->m_hWnd) m_pOwner->PostMessage(WM_STATUS_DLG_CLOSED, 0, 0);
}

/*
 * Holds the NMEA page and its log-name dialog. The dialog proposes a name from the program folder
 * and the local time. Start Log opens the link's raw NMEA log under that name and swaps the Start
 * and Stop buttons. Each WM_UPDATE_NMEA copies the shared NMEA text into the page. The text object
 * is told whether the page exists, from creation until destruction.
 */
#include "receiver/handheld/NemaView.h"

#include "platform/sys/module.h"
#include "receiver/handheld/PageValues.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/TestView.h"
#include "receiver/handheld/res/resource.h"

CNemaView theNemaView;

const char kTextOpenFileFail[] = "Open file fail!";

BEGIN_MESSAGE_MAP(CLogNameDlg, CDialog)
END_MESSAGE_MAP()

BOOL CLogNameDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    std::string folder;
    // Without a program path the folder stays empty, so the proposed name carries no folder.
    if (zs::sys::ProgramPath().empty()) MessageBox("App Directory Error!");
    else folder = zs::sys::ProgramFolder() + "/";
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string name = orvexce::DefaultLogName(folder, now.wDay, now.wHour, now.wMinute, now.wSecond);
    SetDlgItemText(IDC_LOG_NAME, name.c_str());
    return TRUE;
}

void CLogNameDlg::OnOK() {
    GetDlgItemText(IDC_LOG_NAME, m_name);
    EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CNemaView, CHVScrollDlg)
    ON_BN_CLICKED(IDC_NMEA_START_LOG, &CNemaView::OnButtonStartLog)
    ON_BN_CLICKED(IDC_NMEA_STOP_LOG, &CNemaView::OnButtonStopLog)
    ON_BN_CLICKED(IDC_NMEA_CLEAR_LOG, &CNemaView::OnButtonClearLog)
    ON_MESSAGE(WM_UPDATE_NMEA, &CNemaView::OnUpdateNmea)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CNemaView::OnInitDialog() {
    CHVScrollDlg::OnInitDialog();
    theNmeaText.SetPageExists(true);
    ShowLogging(false);
    return TRUE;
}

void CNemaView::ShowLogging(bool logging) {
    // Exactly one of Start and Stop is visible at a time.
    GetDlgItem(IDC_NMEA_START_LOG)->ShowWindow(logging ? SW_HIDE : SW_SHOW);
    GetDlgItem(IDC_NMEA_STOP_LOG)->ShowWindow(logging ? SW_SHOW : SW_HIDE);
}

void CNemaView::OnButtonStartLog() {
    CLogNameDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    // The link is checked only after the dialog closes with OK; a cancelled dialog ends here
    // without a message.
    if (!theLink.IsOpen()) {
        MessageBox("Please Open Com port First");
        return;
    }
    std::string name = static_cast<LPCTSTR>(dlg.m_name);
    // The name reaches the file system through a fixed buffer: a longer one is refused, never cut.
    if (name.size() + 1 > orvexce::kLogNameBuffer || !theLink.OpenNmeaLog(name)) {
        MessageBox(kTextOpenFileFail);
        return;
    }
    ShowLogging(true);
}

void CNemaView::OnButtonStopLog() {
    // Per CeLink, closing shares the append's lock, so the reader never writes to a closed file.
    theLink.CloseNmeaLog();
    ShowLogging(false);
}

void CNemaView::OnDestroy() {
    theNmeaText.SetPageExists(false);
    CHVScrollDlg::OnDestroy();
}

void CNemaView::OnButtonClearLog() {
    // The shared text is cleared as well, otherwise the next update would bring the old lines
    // back.
    theNmeaText.Clear();
    SetDlgItemText(IDC_NMEA_TEXT, "");
}

LRESULT CNemaView::OnUpdateNmea(WPARAM, LPARAM) {
    // The whole text is replaced on each update rather than appended.
    SetDlgItemText(IDC_NMEA_TEXT, theNmeaText.Text().c_str());
    return 0;
}

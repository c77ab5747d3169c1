#include "logger/pages/WaypointPage.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/PageHost.h"
#include "logger/res/resource.h"
#include "platform/mfc/afxdlgs.h"

BEGIN_MESSAGE_MAP(CWaypointPage, CDialog)
    ON_BN_CLICKED(IDC_WPT_DOWNLOAD, &CWaypointPage::OnDownload)
    ON_MESSAGE(WM_USER + 100, &CWaypointPage::OnPageCommand)
    ON_MESSAGE(COldPageWorker::kRunOnUiThreadMessage, &CWaypointPage::OnRunOnUiThread)
END_MESSAGE_MAP()

namespace {
constexpr const char* kSuccessText = "Download Successfully. Please power off and then power on device.";
}  // namespace

CWaypointPage::CWaypointPage(CWnd* parent) : CDialog(IDD, parent) {}

CWaypointPage::~CWaypointPage() { m_worker.EndForClose(); }

CPageHost* CWaypointPage::MainDlg() const {
    if (m_pMainDlg) return m_pMainDlg;
    HWND tab = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    HWND main = tab ? ::GetParent(tab) : nullptr;
    return main ? dynamic_cast<CPageHost*>(CWnd::FromHandlePermanent(main)) : nullptr;
}

BOOL CWaypointPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pMainDlg = MainDlg();
    for (int id : {IDC_WPT_NAME, IDC_WPT_VERSION, IDC_WPT_DATE}) ::SendDlgItemMessage(m_hWnd, id, EM_SETREADONLY, TRUE, 0);
    SetDlgItemText(IDC_WPT_NAME, "Default File Name");
    SetDlgItemText(IDC_WPT_VERSION, "Default File Version");
    SetDlgItemText(IDC_WPT_DATE, "Default File Date");
    ::SendDlgItemMessage(m_hWnd, IDC_WPT_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    ::SendDlgItemMessage(m_hWnd, IDC_WPT_PROGRESS, PBM_SETPOS, 0, 0);
    SetDlgItemText(IDC_WPT_PERCENT, "0%");
    SetDlgItemText(IDC_WPT_STATUS, "");
    return TRUE;
}

LRESULT CWaypointPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

std::string CWaypointPage::FileDateText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::string();
    struct tm local {};
    if (!localtime_r(&st.st_mtime, &local)) return std::string();
    char text[64];
    return std::strftime(text, sizeof text, kDateFormat, &local) ? std::string(text) : std::string();
}

void CWaypointPage::SetText(int id, const std::string& text) {
    COldPageWorker::OnUiThread(m_hWnd, [&] { SetDlgItemText(id, text.c_str()); });
}

void CWaypointPage::EnableDownload(BOOL enable) {
    COldPageWorker::OnUiThread(m_hWnd, [&] {
        if (CWnd* button = GetDlgItem(IDC_WPT_DOWNLOAD)) button->EnableWindow(enable);
    });
}

void CWaypointPage::OnDownload() {
    theSettings.m_commandSent = 1;
    // One transfer at a time: the button stays grey until this one has ended.
    if (m_worker.Start([this] { SendWaypointFile(); })) EnableDownload(FALSE);
}

void CWaypointPage::SendWaypointFile() {
    CFileDialog dialog(TRUE, "mpt", "*.mpt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LoadText(102), this);
    if (dialog.DoModal() != IDOK || m_worker.Stopping()) {
        EnableDownload(TRUE);
        return;
    }
    std::string path = dialog.GetPathName().str();
    m_fileTitle = dialog.GetFileName().str();
    SetText(IDC_WPT_NAME, m_fileTitle);
    SetText(IDC_WPT_DATE, FileDateText(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ShowTransferMessage(LoadText(105).str(), false);
    } else {
        RunSend(file);
    }
    EnableDownload(TRUE);
}

bool CWaypointPage::RunSend(const std::vector<BYTE>& file) {
    CPageHost* host = MainDlg();
    if (!host || !host->m_pConnectPage) return false;
    SetTransferStatus("Waiting for Starting...");
    LoggerPortLink link(*host->m_pConnectPage);
    OldBlockTransfer transfer(link, *this);
    m_worker.SetTransfer(&transfer);
    OldTransferResult result = transfer.Send(file, m_startFlag != 0);
    m_worker.SetTransfer(nullptr);
    // Only a finished end phase is a success; after a stop the status stays as the message left it.
    if (result != OldTransferResult::Completed) return false;
    SetTransferStatus(kSuccessText);
    return true;
}

void CWaypointPage::SetTransferStatus(const std::string& text) { SetText(IDC_WPT_STATUS, text); }

void CWaypointPage::SetTransferProgress(int percent) {
    COldPageWorker::OnUiThread(m_hWnd, [&] {
        ::SendDlgItemMessage(m_hWnd, IDC_WPT_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
        CString label;
        label.Format("%d%%", percent);
        SetDlgItemText(IDC_WPT_PERCENT, label);
    });
}

void CWaypointPage::ShowTransferMessage(const std::string& text, bool error) {
    if (m_worker.Stopping()) return;   // no message box on the way out
    AfxMessageBox(text.c_str(), MB_OK | (error ? MB_ICONERROR : 0));
}

void CWaypointPage::CloseMainDialog() {
    if (CPageHost* host = MainDlg()) host->PostMessage(WM_CLOSE);
}

bool CWaypointPage::EndTransferForClose(DWORD milliseconds) { return m_worker.EndForClose(milliseconds); }

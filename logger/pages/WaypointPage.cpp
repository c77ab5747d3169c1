/*
 * Sends a waypoint file chosen by the user to the connected logger. A click on Download starts a
 * worker through m_worker; on that thread the file dialog opens, ReadWaypointFile loads the whole
 * file, and RunSend hands the bytes to an OldBlockTransfer built over a LoggerPortLink on the
 * connection page. The transfer reports back through the OldTransferView overrides, which pass
 * control changes to the page's window thread with COldPageWorker::OnUiThread; the matching
 * message is handled by RunTask. The worker holds a pointer to the transfer only while Send runs.
 */
#include "logger/pages/WaypointPage.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// Shown in the status box only after the transfer reports Completed.
constexpr const char* kSuccessText = "Download Successfully. Please power off and then power on device.";
// The largest total length the transfer header can announce.
constexpr uint64_t kMaxAnnouncedLength = 0xFFFFFFFFull;
constexpr UINT kIdsInsufficientSpace = 106;
constexpr UINT kIdsCannotReadWaypoints = 452;  // "%s": the chosen file

// read may return fewer bytes than asked, so it loops; EINTR is retried, and an error or an early
// end of file gives false, which catches a file that shrank. With n of 0 it returns true at once.
bool ReadAll(int fd, BYTE* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, out + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}
}  // namespace

// Only a plain file is read, and only once its length is known to fit the transfer header: a larger
// one is refused before its bytes fill the memory.
CWaypointPage::FileRead CWaypointPage::ReadWaypointFile(const std::string& path, std::vector<BYTE>* file) {
    file->clear();
    // O_NONBLOCK keeps the open of a FIFO or device from waiting; such files then fail the S_ISREG
    // test. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::Unreadable;
    struct stat st {};
    FileRead result = FileRead::Good;
    // fstat on the open descriptor checks the same file that is then read, not whatever the path
    // names later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) result = FileRead::Unreadable;
    else if (PaddedLength(static_cast<uint64_t>(st.st_size)) > kMaxAnnouncedLength) result = FileRead::TooLarge;
    if (result == FileRead::Good) {
        // An empty file is Good: ReadAll of 0 bytes succeeds and the extra read meets the end of
        // the file.
        file->resize(static_cast<size_t>(st.st_size));
        BYTE extra = 0;
        // A file that changed its length while it was read is not sent half.
        if (!ReadAll(fd, file->data(), file->size()) || ::read(fd, &extra, 1) != 0) result = FileRead::Unreadable;
    }
    ::close(fd);
    // On any failure the caller gets an empty vector, never a partial one.
    if (result != FileRead::Good) file->clear();
    return result;
}

CWaypointPage::CWaypointPage(CWnd* parent) : CDialog(IDD, parent) {}

// The worker is ended before the page's members are destroyed, since its task calls back into this
// page.
CWaypointPage::~CWaypointPage() { m_worker.EndForClose(); }

CPageHost* CWaypointPage::MainDlg() const {
    // Cached by OnInitDialog; before that, the dialog is found as the parent of the window's
    // parent.
    if (m_pMainDlg) return m_pMainDlg;
    HWND tab = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    HWND main = tab ? ::GetParent(tab) : nullptr;
    return main ? dynamic_cast<CPageHost*>(CWnd::FromHandlePermanent(main)) : nullptr;
}

BOOL CWaypointPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pMainDlg = MainDlg();
    // The three boxes only display the chosen file's details, so typing into them is blocked.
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

// Empty when stat fails, when the time cannot be converted, or when strftime's result would not
// fit in 64 bytes, since strftime then returns 0.
std::string CWaypointPage::FileDateText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::string();
    struct tm local {};
    if (!localtime_r(&st.st_mtime, &local)) return std::string();
    char text[64];
    return std::strftime(text, sizeof text, kDateFormat, &local) ? std::string(text) : std::string();
}

void CWaypointPage::SetText(int id, const std::string& text) {
    // id and text are captured by reference, so this relies on the task having run before SetText
    // returns.
    COldPageWorker::OnUiThread(m_hWnd, [&] { SetDlgItemText(id, text.c_str()); });
}

void CWaypointPage::EnableDownload(BOOL enable) {
    COldPageWorker::OnUiThread(m_hWnd, [&] {
        if (CWnd* button = GetDlgItem(IDC_WPT_DOWNLOAD)) button->EnableWindow(enable);
    });
}

void CWaypointPage::OnDownload() {
    // The button is disabled only when Start accepts the task; SendWaypointFile re-enables it on
    // every way out.
    theSettings.m_commandSent = 1;
    // One transfer at a time: the button stays grey until this one has ended.
    if (m_worker.Start([this] { SendWaypointFile(); })) EnableDownload(FALSE);
}

void CWaypointPage::SendWaypointFile() {
    CFileDialog dialog(TRUE, "mpt", "*.mpt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LoadText(102), this);
    // A cancelled dialog, or a stop requested while it was open, ends the task before any file is
    // read.
    if (dialog.DoModal() != IDOK || m_worker.Stopping()) {
        EnableDownload(TRUE);
        return;
    }
    std::string path = dialog.GetPathName().str();
    m_fileTitle = dialog.GetFileName().str();
    // Name and date are shown before the read, so they stay on screen even when the read fails.
    SetText(IDC_WPT_NAME, m_fileTitle);
    SetText(IDC_WPT_DATE, FileDateText(path));
    std::vector<BYTE> file;
    switch (ReadWaypointFile(path, &file)) {
    case FileRead::Good:
        RunSend(file);
        break;
    case FileRead::TooLarge:
        ShowTransferMessage(LoadText(kIdsInsufficientSpace).str(), true);
        break;
    case FileRead::Unreadable: {
        // The first "%s" in the string-table text becomes the full path; text without one is shown
        // unchanged.
        std::string text = LoadText(kIdsCannotReadWaypoints).str();
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, path);
        ShowTransferMessage(text, true);
        break;
    }
    }
    // Reached after each of the three outcomes, whatever RunSend returned.
    EnableDownload(TRUE);
}

bool CWaypointPage::RunSend(const std::vector<BYTE>& file) {
    CPageHost* host = MainDlg();
    // Without the main dialog or its connection page, nothing is sent and the status text is left
    // unchanged.
    if (!host || !host->m_pConnectPage) return false;
    SetTransferStatus("Waiting for Starting...");
    LoggerPortLink link(*host->m_pConnectPage);
    OldBlockTransfer transfer(link, *this);
    // link and transfer live on this stack, so the pointer is cleared before they are destroyed at
    // return.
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
    // percent is captured by reference, so the task must run before this call returns.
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
    // PostMessage only queues the close and returns at once, so the transfer's code goes on until
    // it returns.
    if (CPageHost* host = MainDlg()) host->PostMessage(WM_CLOSE);
}

bool CWaypointPage::EndTransferForClose(DWORD milliseconds) { return m_worker.EndForClose(milliseconds); }

// The track-log page as the view of the log-memory download: "Upload", the interface while the download
// runs, the status dialog, the watchdog timer and the end of a download when the program closes.
// The download thread calls the view; every call that touches a window is carried out by the thread that
// owns the page's window.
#include <cstdio>
#include "logger/pages/TransformDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/FileStatusDlg.h"
#include "logger/pages/LinkWait.h"
#include "logger/pages/PageHost.h"
#include "logger/pages/PhotoLinkPage.h"
#include "logger/pages/TrackLogPage.h"
#include "logger/res/resource.h"
#include "platform/sys/clock.h"

namespace {

constexpr DWORD kCloseServeMs = 20;

}  // namespace

// ---- Messages ----

void CTrackLogPage::OnUiThread(const std::function<void()>& task) {
    if (!m_hWnd || !::IsWindow(m_hWnd)) return;
    // A send from another thread waits for the owner to run it; on the owner it runs at once.
    ::SendMessage(m_hWnd, kRunOnUiThreadMessage, 0, reinterpret_cast<LPARAM>(&task));
}

LRESULT CTrackLogPage::OnRunOnUiThread(WPARAM, LPARAM task) {
    (*reinterpret_cast<const std::function<void()>*>(task))();
    return 0;
}

CPageHost* CTrackLogPage::MainDlg() const {
    if (m_pMainDlg) return m_pMainDlg;
    // The page's parent is the tab control, whose parent is the main dialog.
    HWND tab = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    HWND main = tab ? ::GetParent(tab) : nullptr;
    return main ? dynamic_cast<CPageHost*>(CWnd::FromHandlePermanent(main)) : nullptr;
}

// ---- "Upload" ----

void CTrackLogPage::OnUpload() {
    if (LinkWait::Active()) return;   // an exchange of the window's thread is still waiting on the logger
    TrackLogDownload::OnUpload();
}

void CTrackLogPage::PrepareUpload() {
    OnUiThread([this] {
        if (CWnd* upload = GetDlgItem(IDC_TRK_UPLOAD)) upload->EnableWindow(FALSE);
        UpdateData(TRUE);
        // The status dialog exists before the download thread writes into it.
        OnDeleteRetiredStatusDlg(0, 0);
        CreateStatusDialog();
    });
}

void CTrackLogPage::DeleteStatusDialog() {
    delete m_pRetiredStatusDlg;
    m_pRetiredStatusDlg = nullptr;
    delete m_pStatusDlg;
    m_pStatusDlg = nullptr;
}

// "OK" of the status dialog. Its handler is still on the stack: the dialog is hidden now and deleted
// once the handler has returned.
LRESULT CTrackLogPage::OnStatusDlgClosed(WPARAM, LPARAM) {
    if (!m_pStatusDlg || !m_pStatusDlg->m_hWnd || !::IsWindow(m_pStatusDlg->m_hWnd)) return 0;
    m_pStatusDlg->ShowWindow(SW_HIDE);
    delete m_pRetiredStatusDlg;
    m_pRetiredStatusDlg = m_pStatusDlg;
    m_pStatusDlg = nullptr;
    PostMessage(kDeleteRetiredStatusMessage);
    return 0;
}

LRESULT CTrackLogPage::OnDeleteRetiredStatusDlg(WPARAM, LPARAM) {
    delete m_pRetiredStatusDlg;
    m_pRetiredStatusDlg = nullptr;
    return 0;
}

void CTrackLogPage::StatusRelay::Show() {
    m_page->OnUiThread([this] {
        if (m_page->m_pStatusDlg) m_page->m_pStatusDlg->Show();
    });
}

void CTrackLogPage::StatusRelay::AddLine(const std::string& text) {
    m_page->OnUiThread([this, &text] {
        if (m_page->m_pStatusDlg) m_page->m_pStatusDlg->AddLine(text.c_str());
    });
}

void CTrackLogPage::EnableFileStatusOk() {
    OnUiThread([this] { EnableStatusDialogOk(); });
}

// ---- The interface while the download runs ----

void CTrackLogPage::EnableConnectButtons(BOOL enable) {
    CPageHost* main = MainDlg();
    if (!main || !main->m_pConnectPage) return;
    if (CWnd* connect = main->m_pConnectPage->GetDlgItem(IDC_CONN_CONNECT)) connect->EnableWindow(enable);
    if (CWnd* name = main->m_pConnectPage->GetDlgItem(IDC_CONN_WRITE_NAME)) name->EnableWindow(enable);
}

void CTrackLogPage::EnableTabs(BOOL enable, bool firmwareToo) {
    CPageHost* main = MainDlg();
    if (!main) return;
    main->EnableTab(theSettings.m_connectTab, enable);
    main->EnableTab(theSettings.m_convertTab, enable);
    main->EnableTab(theSettings.m_photoTab, enable);
    if (firmwareToo) main->EnableTab(theSettings.m_firmwareTab, enable);
}

void CTrackLogPage::LockInterface() {
    OnUiThread([this] {
        EnableTabs(FALSE, true);
        if (CPageHost* main = MainDlg()) main->EnableDialogButtons(FALSE);
        EnableConnectButtons(FALSE);
        if (CWnd* clear = GetDlgItem(IDC_TRK_CLEAR)) clear->EnableWindow(FALSE);
    });
}

// The firmware tab stays as it is: it is disabled while a logger is connected.
void CTrackLogPage::UnlockInterface() {
    OnUiThread([this] {
        EnableTabs(TRUE, false);
        if (CPageHost* main = MainDlg()) main->EnableDialogButtons(TRUE);
        EnableConnectButtons(TRUE);
        if (CWnd* clear = GetDlgItem(IDC_TRK_CLEAR)) clear->EnableWindow(TRUE);
        if (CWnd* upload = GetDlgItem(IDC_TRK_UPLOAD)) upload->EnableWindow(TRUE);
    });
}

void CTrackLogPage::SetProgress(int percent) {
    OnUiThread([this, percent] {
        SendDlgItemMessage(IDC_TRK_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        SendDlgItemMessage(IDC_TRK_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", percent);
        SetDlgItemText(IDC_TRK_PERCENT, text);
    });
}

void CTrackLogPage::SetStatusLine(const std::string& text) {
    OnUiThread([this, &text] { SetDlgItemText(IDC_TRK_STATUS, text.c_str()); });
}

bool CTrackLogPage::RunTransformDialog(TransformOptions* options) {
    bool accepted = false;
    OnUiThread([this, options, &accepted] {
        CTransformDlg dlg(MainDlg());
        if (dlg.DoModal() != IDOK) return;
        options->trackLogFolder = dlg.GetTrackLogFolder().str();
        options->writeTotal = dlg.m_writeTotal != 0;
        options->photoFolder = dlg.GetPhotoFolder().str();
        options->combinePhotos = dlg.m_combinePhotos != 0;
        accepted = true;
    });
    return accepted;
}

// No message box while the program closes: nobody is there to answer it.
void CTrackLogPage::ShowMessage(const std::string& text, const std::string& caption, UINT type) {
    if (m_closing) return;
    CPageHost* main = MainDlg();
    ::MessageBox(main ? main->m_hWnd : m_hWnd, text.c_str(), caption.c_str(), type);
}

// The keep-alive thread is started and joined by the user-interface thread, which owns it.
void CTrackLogPage::EnableKeepAlive(int enable) {
    OnUiThread([this, enable] {
        if (CPageHost* main = MainDlg()) main->EnableKeepAlive(enable);
    });
}

void CTrackLogPage::DisconnectQuiet() {
    OnUiThread([this] {
        CPageHost* main = MainDlg();
        if (!main || !main->m_pConnectPage) return;
        main->m_pConnectPage->m_connectOnClick = 0;
        main->m_pConnectPage->ToggleConnectQuiet();
    });
}

void CTrackLogPage::ShowConnectionPage() {
    OnUiThread([this] {
        CPageHost* main = MainDlg();
        if (!main) return;
        EnableTabs(TRUE, false);
        main->SelectPage(theSettings.m_connectTab);
        main->EnableTab(theSettings.m_trackLogTab, FALSE);
        main->ShowCurrentPage();
    });
}

// ---- Watchdog ----

BOOL CTrackLogPage::SetWatchdogTimer(UINT id, UINT milliseconds) {
    BOOL set = FALSE;
    OnUiThread([this, id, milliseconds, &set] { set = SetTimer(id, milliseconds) != 0; });
    return set;
}

BOOL CTrackLogPage::KillWatchdogTimer(UINT id) {
    BOOL killed = FALSE;
    OnUiThread([this, id, &killed] { killed = KillTimer(id); });
    return killed;
}

void CTrackLogPage::OnTimer(UINT_PTR id) {
    if (id == kWatchdogTimerId) TrackLogDownload::OnTimer(static_cast<UINT>(id));
    CDialog::OnTimer(id);
}

// ---- Closing ----

// The download sends its calls to this thread and waits for them, so the wait serves them.
bool CTrackLogPage::EndDownloadForClose(DWORD milliseconds) {
    m_closing = true;
    RequestStop();
    const DWORD start = GetTickCount();
    for (;;) {
        if (JoinDownload(0)) return true;
        if (GetTickCount() - start >= milliseconds) return false;
        MSG msg;
        ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);   // serves the download's sends only
        JoinDownload(kCloseServeMs);
    }
}

// The photo page links on this (the download's) thread; its list box lines go to the window's thread.
zs::photos::PhotoLinkOutcome CTrackLogPage::CombineTrackWithPhotos(const std::string& trackPath,
                                                                   const std::string& kmlPath,
                                                                   const std::string& photoFolder,
                                                                   zs::photos::PhotoFolderCache* cache,
                                                                   std::vector<std::string>* failedCopies) {
    CPageHost* main = MainDlg();
    if (main && main->m_pPhotoLinkPage)
        return main->m_pPhotoLinkPage->CombineTrackWithPhotos(trackPath, kmlPath, photoFolder, cache, failedCopies);
    return DownloadView::CombineTrackWithPhotos(trackPath, kmlPath, photoFolder, cache, failedCopies);
}

/*
 * The logger utility's main dialog: a tab control hosting eight page dialogs, of which only those
 * marked present get a tab, and each tab is enabled or disabled per page. The pages are created
 * once as children of the tab control; BuildTabs maps tab positions to pages and stores some
 * pages' tab indices in theSettings, which ShowCurrentPage and ShowDeviceModel read back. While a
 * page exchanges data with the logger, LockForExchange disables the buttons, holds the tab
 * selection and defers any close. OK, Cancel and closing end the transfers, stop the keep-alive
 * thread, bring the logger back to 38400 and send it command 2 before the port is released.
 */
#include "logger/app/LoggerUtilityDlg.h"
#include "logger/app/AboutDlg.h"
#include "logger/pages/ConvertPage.h"
#include "logger/pages/PhotoLinkPage.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/FirmwarePage.h"
#include "logger/pages/GpsStatusPage.h"
#include "logger/pages/OldLoggerPage.h"
#include "logger/pages/TabDialogTheme.h"
#include "logger/pages/TrackLogPage.h"
#include "logger/pages/WaypointPage.h"

namespace {

// System menu commands carry system bits in their low four bits, so OnSysCommand masks with 0xFFF0
// before comparing; 0x10 survives that mask.
const UINT kAboutCommand = 0x10;
const int kPageOffsetX = 8;   // pages sit below the tab row, inside the tab control
const int kPageOffsetY = 28;
// One keep-alive a second; it is also about the longest StopKeepAlive waits, since the thread
// checks its flag only after each sleep.
const DWORD kKeepAliveIntervalMs = 1000;

// Tab captions: a string id, or a fixed text shown in every language.
struct TabCandidate {
    CLoggerUtilityDlg::Page page;
    UINT stringId;
    const char* fixedText;
    // The CAppSettings member that receives this page's tab position whenever BuildTabs lays out
    // the tabs; null where no position is recorded.
    int8_t CAppSettings::*tabIndex;
};
// BuildTabs gives consecutive indices only to present pages, so a tab's index depends on which
// pages before it are present: with Connect, Track Log, Convert, Photo and Firmware present, Track
// Log gets 1 and Firmware 4.
const TabCandidate kTabOrder[] = {
    {CLoggerUtilityDlg::kConnect, 305, nullptr, &CAppSettings::m_connectTab},
    {CLoggerUtilityDlg::kGpsStatus, 0, "GPS Status", nullptr},
    {CLoggerUtilityDlg::kTrackLog, 324, nullptr, &CAppSettings::m_trackLogTab},
    {CLoggerUtilityDlg::kOldLogger, 0, "Track Log Setting", nullptr},
    {CLoggerUtilityDlg::kConvert, 352, nullptr, &CAppSettings::m_convertTab},
    {CLoggerUtilityDlg::kPhoto, 362, nullptr, &CAppSettings::m_photoTab},
    {CLoggerUtilityDlg::kFirmware, 400, nullptr, &CAppSettings::m_firmwareTab},
    {CLoggerUtilityDlg::kWaypoint, 0, "Waypoint Setting", nullptr},
};

}  // namespace

// The control ids match DoDataExchange: 1006 is the tab control, 1001 the apply-all button, 1002
// the default-all button.
BEGIN_MESSAGE_MAP(CLoggerUtilityDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_NOTIFY(TCN_SELCHANGE, 1006, &CLoggerUtilityDlg::OnSelchangeTab)
    ON_WM_CLOSE()
    ON_BN_CLICKED(1001, &CLoggerUtilityDlg::OnApplyAll)
    ON_BN_CLICKED(1002, &CLoggerUtilityDlg::OnDefaultAll)
    ON_WM_DESTROY()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CLoggerUtilityDlg::CLoggerUtilityDlg(CWnd* parent) : CPageHost(IDD, parent) {
    // The string tables exist in traditional and simplified Chinese, German and English; everything else is English.
    LANGID lang = GetSystemDefaultLangID();
    if (lang != 0x0404 && lang != 0x0804 && lang != 0x0407) SetThreadLocale(MAKELCID(0x0409, SORT_DEFAULT));
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(128) : ::LoadIcon(nullptr, MAKEINTRESOURCE(128));
}

CLoggerUtilityDlg::~CLoggerUtilityDlg() {
    // Every worker is joined before the pages go.
    StopKeepAlive();
    // The window goes before the page objects are deleted, so the page windows, children of the
    // tab control, are destroyed with it first.
    if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    delete m_pConnectPage;
    delete m_pGpsStatusPage;
    delete m_pOldLoggerPage;
    delete m_pConvertPage;
    delete m_pPhotoLinkPage;
    delete m_pWaypointPage;
    delete m_pTrackLogPage;
    delete m_pFirmwarePage;
    if (m_hIcon) DestroyIcon(m_hIcon);
}

void CLoggerUtilityDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // 1046 and 1047 are the two picture controls: the banner that ShowDeviceModel swaps per device
    // type, and the small logo.
    DDX_Control(dx, 1046, m_banner);
    DDX_Control(dx, 1047, m_smallPicture);
    DDX_Control(dx, 1002, m_defaultAllButton);
    DDX_Control(dx, IDOK, m_okButton);
    DDX_Control(dx, IDCANCEL, m_cancelButton);
    DDX_Control(dx, 1001, m_applyAllButton);
    DDX_Control(dx, 1006, m_tab);
}

// Order matters here: CreatePages must run before BuildTabs maps pages to tabs, and the present
// and enabled tables are filled in between.
BOOL CLoggerUtilityDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The About entry is added only when its string loads; an empty string leaves the system menu
    // untouched.
    CString about = LoadText(101);
    if (!about.IsEmpty()) {
        CMenu* menu = GetSystemMenu(FALSE);
        if (menu) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, kAboutCommand, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetTexts();

    CreatePages();
    m_pagePresent[kConnect] = 1;
    m_pagePresent[kGpsStatus] = 0;
    m_pagePresent[kOldLogger] = 0;
    m_pagePresent[kConvert] = 1;
    m_pagePresent[kPhoto] = 1;
    m_pagePresent[kWaypoint] = 0;
    m_pagePresent[kTrackLog] = 1;
    m_pagePresent[kFirmware] = 1;
    m_tabEnabled[kConnect] = 1;
    m_tabEnabled[kGpsStatus] = 0;
    m_tabEnabled[kOldLogger] = 0;
    m_tabEnabled[kConvert] = 1;
    m_tabEnabled[kPhoto] = 1;
    m_tabEnabled[kWaypoint] = 0;
    m_tabEnabled[kTrackLog] = 0;
    m_tabEnabled[kFirmware] = 1;
    // With m_trackLogUsable at 0, ShowCurrentPage shows nothing for the track-log tab even when it
    // is picked; only device type 3 in ShowDeviceModel sets it.
    theSettings.m_trackLogUsable = 0;
    BuildTabs(false);
    SelectPage(0);

    EnableTabDialogTheme(m_hWnd);

    // One banner per device type; ShowDeviceModel chooses among them.
    m_bannerNone.LoadBitmap(129);
    m_bannerT580.LoadBitmap(141);
    m_bannerVn412.LoadBitmap(133);
    m_bannerSpare.LoadBitmap(135);
    m_smallLogo.LoadBitmap(132);
    m_smallPicture.SetBitmap(m_smallLogo);

    m_tab.SetOwnerDraw();
    return TRUE;
}

void CLoggerUtilityDlg::SetTexts() {
    SetWindowText(LoadText(300));
    m_okButton.SetWindowText(LoadText(301));
    m_cancelButton.SetWindowText(LoadText(302));
    m_applyAllButton.SetWindowText(LoadText(303));
    m_defaultAllButton.SetWindowText(LoadText(304));
}

// All eight page windows are created whether or not they ever get a tab, each as a child of the
// tab control placed at (8, 28) inside it.
void CLoggerUtilityDlg::CreatePages() {
    m_pConnectPage = new CConnectPage;
    m_pGpsStatusPage = new CGpsStatusPage;
    m_pOldLoggerPage = new COldLoggerPage;
    m_pConvertPage = new CConvertPage;
    m_pPhotoLinkPage = new CPhotoLinkPage;
    m_pWaypointPage = new CWaypointPage;
    m_pTrackLogPage = new CTrackLogPage;
    m_pFirmwarePage = new CFirmwarePage;
    for (int page = 0; page < kPageCount; ++page) {
        // PageAt must return a page for every index below kPageCount, because the result is used
        // here without a null check.
        CDialog* p = PageAt(page);
        p->Create(p->m_nIDTemplate, &m_tab);
        p->SetWindowPos(nullptr, kPageOffsetX, kPageOffsetY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // The track-log page's senders talk through the connection page's port.
    m_pTrackLogPage->SetPort(m_pConnectPage);
}

// Maps a Page value to its page object; any other value gives null.
CDialog* CLoggerUtilityDlg::PageAt(int page) const {
    switch (page) {
    case kConnect: return m_pConnectPage;
    case kGpsStatus: return m_pGpsStatusPage;
    case kOldLogger: return m_pOldLoggerPage;
    case kConvert: return m_pConvertPage;
    case kPhoto: return m_pPhotoLinkPage;
    case kWaypoint: return m_pWaypointPage;
    case kTrackLog: return m_pTrackLogPage;
    case kFirmware: return m_pFirmwarePage;
    }
    return nullptr;
}

// m_pageByTab[i] is the page behind tab i. Each tab takes its enabled state from m_tabEnabled, a
// page without a tab leaves its settings member unchanged, and g_PageCount ends as the number of
// tabs, which bounds every loop over m_pageByTab. Without rebuild it appends to what the control
// already holds; OnInitDialog calls it that way on the empty control.
void CLoggerUtilityDlg::BuildTabs(bool rebuild) {
    if (rebuild) {
        // A new arrangement starts from an empty tab control, so no old item or disabled index stays behind.
        m_tab.DeleteAllItems();
        m_tab.ClearDisabledTabs();
        // Every slot is cleared, so no entry past the new tab count keeps an old page.
        for (auto& p : m_pageByTab) p = nullptr;
    }
    int index = 0;
    for (const TabCandidate& c : kTabOrder) {
        if (!m_pagePresent[c.page]) continue;
        CString caption = c.fixedText ? CString(c.fixedText) : LoadText(c.stringId);
        m_tab.InsertItem(TCIF_TEXT, index, caption, 0, 0);
        m_pageByTab[index] = PageAt(c.page);
        m_tab.EnableTab(index, m_tabEnabled[c.page]);
        if (c.tabIndex) theSettings.*(c.tabIndex) = static_cast<int8_t>(index);
        ++index;
    }
    g_PageCount = index;
}

// TCM_SETCURSEL sends no TCN_SELCHANGE, so the page is shown here rather than through
// OnSelchangeTab. Unlike ShowCurrentPage, this neither enables nor disables pages and ignores
// m_trackLogUsable.
void CLoggerUtilityDlg::SelectPage(int index) {
    m_currentTab = index;
    m_tab.SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index));
    for (int i = 0; i < g_PageCount && i < kPageCount; ++i)
        if (m_pageByTab[i]) m_pageByTab[i]->ShowWindow(SW_HIDE);
    // An index outside the tabs, such as -1, just leaves every page hidden.
    if (m_currentTab >= 0 && m_currentTab < g_PageCount && m_currentTab < kPageCount && m_pageByTab[m_currentTab]) {
        m_pageByTab[m_currentTab]->ShowWindow(SW_SHOW);
        m_pageByTab[m_currentTab]->UpdateWindow();
    }
}

// Reads the selection the user made. Every other page is disabled as well as hidden, so it takes
// no input; the track-log tab shows nothing until m_trackLogUsable is set.
void CLoggerUtilityDlg::ShowCurrentPage() {
    m_currentTab = m_tab.GetCurSel();
    for (int i = 0; i < g_PageCount && i < kPageCount; ++i) {
        if (i == m_currentTab || !m_pageByTab[i]) continue;
        m_pageByTab[i]->EnableWindow(FALSE);
        m_pageByTab[i]->ShowWindow(SW_HIDE);
    }
    if (m_currentTab < 0 || m_currentTab >= g_PageCount || m_currentTab >= kPageCount) return;
    if (m_currentTab == theSettings.m_trackLogTab && !theSettings.m_trackLogUsable) return;
    CDialog* page = m_pageByTab[m_currentTab];
    if (!page) return;
    page->EnableWindow(TRUE);
    page->ShowWindow(SW_SHOW);
    page->UpdateWindow();
}

void CLoggerUtilityDlg::OnSelchangeTab(NMHDR*, LRESULT* result) {
    ShowCurrentPage();
    *result = 0;
}

// Type 3 keeps the tab layout and only enables the track-log tab (marking it usable) and disables
// the firmware tab, at the indices BuildTabs stored. Types 1 and 2 change which pages are present
// and rebuild the tabs. Any other type only shows the empty banner and leaves the tabs as they
// were. Each handled type returns to the first tab.
void CLoggerUtilityDlg::ShowDeviceModel() {
    m_smallPicture.SetBitmap(m_smallLogo);
    switch (theSettings.m_deviceType) {
    case 3:
        m_banner.SetBitmap(m_bannerT580);
        m_tabEnabled[kTrackLog] = 1;
        m_tab.EnableTab(theSettings.m_trackLogTab, TRUE);
        m_tabEnabled[kFirmware] = 0;
        m_tab.EnableTab(theSettings.m_firmwareTab, FALSE);
        theSettings.m_trackLogUsable = 1;
        SelectPage(0);
        break;
    case 1:
        m_banner.SetBitmap(m_bannerVn412);
        g_PageCount = 3;
        m_pagePresent[kConnect] = 1;
        m_pagePresent[kGpsStatus] = 1;
        m_pagePresent[kOldLogger] = 0;
        m_pagePresent[kConvert] = 0;
        m_pagePresent[kPhoto] = 0;
        m_pagePresent[kWaypoint] = 1;
        BuildTabs(true);
        SelectPage(0);
        break;
    case 2:
        m_banner.SetBitmap(m_bannerT580);
        g_PageCount = 4;
        m_pagePresent[kConnect] = 1;
        m_pagePresent[kGpsStatus] = 0;
        m_pagePresent[kOldLogger] = 1;
        m_pagePresent[kConvert] = 1;
        m_pagePresent[kPhoto] = 1;
        m_pagePresent[kWaypoint] = 0;
        BuildTabs(true);
        SelectPage(0);
        break;
    default:
        m_banner.SetBitmap(m_bannerNone);
        break;
    }
}

// SendMessage is synchronous, so each page handles the command before the next one gets it, in tab
// order; pages without a tab get nothing.
void CLoggerUtilityDlg::SendToPages(WPARAM code) {
    for (int i = 0; i < g_PageCount && i < kPageCount; ++i)
        if (m_pageByTab[i]) m_pageByTab[i]->SendMessage(WM_PAGE_COMMAND, code, 0);
}

// Neither starts while a page is talking to the logger (their buttons are off then; a late click is ignored).
void CLoggerUtilityDlg::OnApplyAll() {
    if (!m_exchangeLocked) SendToPages(PAGE_COMMAND_APPLY);
}
void CLoggerUtilityDlg::OnDefaultAll() {
    if (!m_exchangeLocked) SendToPages(PAGE_COMMAND_DEFAULTS);
}

// Enabling while a thread is still running keeps that thread. A finished thread object is replaced
// and joined outside the lock, so the join never holds m_keepAliveLock. The flag is set before the
// new thread starts, so its loop runs at once.
void CLoggerUtilityDlg::EnableKeepAlive(int flag) {
    m_keepAlive = flag;
    if (!flag) {
        StopKeepAlive();
        return;
    }
    CWinThread* finished = nullptr;
    {
        std::lock_guard<std::mutex> g(m_keepAliveLock);
        if (m_keepAliveThread && m_keepAliveThread->IsRunning()) return;  // the running loop carries on
        finished = m_keepAliveThread;
        m_keepAliveThread = AfxBeginThread(KeepAliveThread, this);
    }
    AfxJoinThread(finished);
}

// The flag is cleared first, then the thread is taken out under the lock and joined outside it;
// the join can wait about one 1000 ms interval, since the loop checks the flag only after
// sleeping.
void CLoggerUtilityDlg::StopKeepAlive() {
    m_keepAlive = 0;
    CWinThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> g(m_keepAliveLock);
        thread = m_keepAliveThread;
        m_keepAliveThread = nullptr;
    }
    AfxJoinThread(thread);
}

// m_keepAliveEnded is 0 while this loop runs and 1 once it has left. A keep-alive is sent only
// when the track-log page exists and has a reply buffer.
UINT CLoggerUtilityDlg::KeepAliveThread(LPVOID param) {
    auto* dlg = static_cast<CLoggerUtilityDlg*>(param);
    theSettings.m_keepAliveEnded = 0;
    while (dlg->m_keepAlive) {
        Sleep(kKeepAliveIntervalMs);
        // The flag may have been cleared during the sleep: then nothing more goes to the logger.
        if (!dlg->m_keepAlive) break;
        if (dlg->m_pTrackLogPage && dlg->m_pTrackLogPage->m_pReplyBuffer) dlg->m_pTrackLogPage->SendKeepAlive();
    }
    theSettings.m_keepAliveEnded = 1;
    return 1;
}

// m_buttonsWanted keeps the caller's wish, so the lock can reapply it when it ends; while locked
// the four buttons stay off whatever is asked. E.g. a page enabling them mid-exchange gets them
// only once the lock is released.
void CLoggerUtilityDlg::EnableDialogButtons(BOOL enable) {
    m_buttonsWanted = enable;
    if (m_exchangeLocked) enable = FALSE;
    m_defaultAllButton.EnableWindow(enable);
    m_okButton.EnableWindow(enable);
    m_cancelButton.EnableWindow(enable);
    m_applyAllButton.EnableWindow(enable);
}

// A page's exchange serves the window's messages while it waits: nothing may start another exchange, switch the
// page under it or close the program meanwhile. A close request is carried out once the exchange has ended.
void CLoggerUtilityDlg::LockForExchange(BOOL lock) {
    // The wish is read before the lock flag changes and passed back in, so both locking and
    // unlocking reapply the last requested state instead of losing it.
    const BOOL wanted = m_buttonsWanted;
    m_exchangeLocked = lock != FALSE;
    EnableDialogButtons(wanted);
    m_tab.HoldSelection(lock);
    // The deferred close is posted, not called, so it runs only after the exchange has returned to
    // the message loop.
    if (!lock && m_closeWanted) {
        m_closeWanted = false;
        PostMessage(WM_CLOSE);
    }
}

// Dispatches everything queued for the thread's windows and returns as soon as the queue is empty,
// without waiting; it always returns 0.
int CLoggerUtilityDlg::PumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

// Both the About entry and SC_CLOSE are compared after masking. The close box goes through
// CloseProgram, so it can be deferred or refused just like WM_CLOSE.
void CLoggerUtilityDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == kAboutCommand) {
        CAboutDlg about(this);
        about.DoModal();
    } else if ((id & 0xFFF0) == SC_CLOSE) {
        CloseProgram();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

// The icon is drawn by hand only while minimized, centred: with a 100x60 client area and a 32x32
// icon, x = (100-32+1)/2 = 34 and y = (60-32+1)/2 = 14.
void CLoggerUtilityDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int cx = GetSystemMetrics(SM_CXICON);
    int cy = GetSystemMetrics(SM_CYICON);
    CRect r;
    GetClientRect(&r);
    dc.DrawIcon((r.Width() - cx + 1) / 2, (r.Height() - cy + 1) / 2, m_hIcon);
}

HCURSOR CLoggerUtilityDlg::OnQueryDragIcon() { return m_hIcon; }

void CLoggerUtilityDlg::OnClose() { CloseProgram(); }

// A close during an exchange is only remembered, and LockForExchange posts it later. Otherwise the
// transfers end and their threads are joined, and the keep-alive stops before the speed is
// restored and command 2 is sent. OnCancel then finishes through ReleaseLink, which also purges
// and releases the port.
void CLoggerUtilityDlg::CloseProgram() {
    if (m_exchangeLocked) {
        m_closeWanted = true;
        return;
    }
    // A running update is never interrupted: this close request is dropped, not deferred, and has
    // to be repeated once the update ends.
    if (m_pFirmwarePage && m_pFirmwarePage->IsUpdateRunning()) return;
    // An update that has ended leaves its flash thread to be joined.
    if (m_pFirmwarePage) m_pFirmwarePage->Update().Join();
    // A running download ends (its threads joined, no message) before anything else uses the port.
    if (m_pTrackLogPage) m_pTrackLogPage->EndDownloadForClose(CTrackLogPage::kCloseJoinMs);
    EndOlderTransfers();
    if (m_pConnectPage && m_pConnectPage->m_hPort) {
        // No keep-alive may slip in after the goodbye or race the port's closing.
        EnableKeepAlive(0);
        RestoreLoggerSpeed();
        m_pTrackLogPage->SendZarvoCommand(2, "");
    }
    OnCancel();
}

// A logger left at the download's speed does not answer the next connection until it is switched off:
// every ending of the link brings it back to 38400 first.
void CLoggerUtilityDlg::RestoreLoggerSpeed() {
    // Acts only when the high-speed flag is set and the port and both pages exist. The command
    // goes out while the port still runs at the download speed, and the port's own rate returns
    // only after 500 ms. Clearing m_highSpeed makes a second call do nothing.
    if (!theSettings.m_highSpeed || !m_pConnectPage || !m_pConnectPage->m_hPort || !m_pTrackLogPage) return;
    m_pTrackLogPage->SendLogCommand(14, 38400, 0);
    Sleep(500);
    m_pConnectPage->RestoreBaudRate();
    theSettings.m_highSpeed = 0;
}

void CLoggerUtilityDlg::EndOlderTransfers() {
    if (m_pWaypointPage) m_pWaypointPage->EndTransferForClose();
    if (m_pOldLoggerPage) m_pOldLoggerPage->EndTransferForClose();
}

// Shared by OK and Cancel. The keep-alive stops even when no port is open; with an open port, the
// speed is restored and command 2 is sent before anything pending is purged and the port is
// released.
void CLoggerUtilityDlg::ReleaseLink() {
    if (m_pTrackLogPage) m_pTrackLogPage->EndDownloadForClose(CTrackLogPage::kCloseJoinMs);
    EndOlderTransfers();
    // The keep-alive stops first, so it neither follows the goodbye nor uses the port while it closes.
    EnableKeepAlive(0);
    if (m_pConnectPage && m_pConnectPage->m_hPort) {
        RestoreLoggerSpeed();
        m_pTrackLogPage->SendZarvoCommand(2, "");
        m_pConnectPage->PurgePort();
        m_pConnectPage->ReleasePort();
    }
}

// While locked this is ignored, not deferred as Cancel is. Apply-all runs while the port is still
// open, before ReleaseLink takes it away.
void CLoggerUtilityDlg::OnOK() {
    if (m_exchangeLocked) return;
    OnApplyAll();
    ReleaseLink();
    EndDialog(IDOK);
}

// Escape, the Cancel button and CloseProgram all end here; during an exchange this only records
// that a close is wanted.
void CLoggerUtilityDlg::OnCancel() {
    if (m_exchangeLocked) {
        m_closeWanted = true;
        return;
    }
    ReleaseLink();
    EndDialog(IDCANCEL);
}

void CLoggerUtilityDlg::OnDestroy() {
    // The join is repeated here, so no keep-alive thread outlives the window however it is
    // destroyed.
    StopKeepAlive();
    CDialog::OnDestroy();
}

void CLoggerUtilityDlg::OnTimer(UINT_PTR id) {
    // Any timer id, whatever set it, sends command 6 through the track-log page before the default
    // handling runs.
    if (m_pTrackLogPage) m_pTrackLogPage->SendZarvoCommand(6, "");
    CDialog::OnTimer(id);
}

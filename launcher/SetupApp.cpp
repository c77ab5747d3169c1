#include "launcher/SetupApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "launcher/res/resource.h"
#include "platform/win/shellapi.h"
#include "platform/win/winbase.h"

const char* const CSetupDlg::kUtilityInstaller = "Data/ZarvoLoggerUtilitySetup.exe";
const char* const CSetupDlg::kDriverInstaller = "Data/CP210x_VCP_Win2K_XP.exe";

BEGIN_MESSAGE_MAP(CSetupApp, CWinApp)
END_MESSAGE_MAP()

CSetupApp::CSetupApp() : CWinApp(nullptr) {}

BOOL CSetupApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControls();
    CSetupDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The dialog is the program, whatever button ended it.
    return FALSE;
}

BEGIN_MESSAGE_MAP(CSetupDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_BTN_UTILITY, &CSetupDlg::OnButtonUtility)
    ON_BN_CLICKED(IDC_BTN_DRIVER, &CSetupDlg::OnButtonDriver)
    ON_WM_CLOSE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSetupDlg::CSetupDlg(CWnd* parent) : CDialog(IDD, parent) {
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
}

void CSetupDlg::AddPictureButton(CBitmapButton& button, UINT id, const RECT& rect, UINT normal, UINT pressed,
                                 UINT focus, const char* name) {
    // The window text is what a screen reader says; the picture is what the eye sees.
    button.Create(name, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, this, id);
    button.LoadBitmaps(normal, pressed, focus);
}

BOOL CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    m_driver = std::make_unique<CBitmapButton>();
    m_utility = std::make_unique<CBitmapButton>();
    m_exit = std::make_unique<CBitmapButton>();
    AddPictureButton(*m_driver, IDC_BTN_DRIVER, RECT{160, 100, 330, 140}, IDB_DRIVER, IDB_DRIVER_DOWN, IDB_DRIVER,
                     "USB Driver");
    AddPictureButton(*m_utility, IDC_BTN_UTILITY, RECT{160, 150, 330, 190}, IDB_UTILITY, IDB_UTILITY_DOWN,
                     IDB_UTILITY, "Logger Utility");
    AddPictureButton(*m_exit, IDOK, RECT{160, 200, 330, 240}, IDB_EXIT, IDB_EXIT_DOWN, IDB_EXIT, "Exit");
    return TRUE;
}

BOOL CSetupDlg::PreTranslateMessage(MSG* msg) { return CDialog::PreTranslateMessage(msg); }

void CSetupDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == kAboutCommand) {
        CSetupAboutDlg about(this);
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CSetupDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    CRect r;
    GetClientRect(&r);
    dc.DrawIcon((r.Width() - cx + 1) / 2, (r.Height() - cy + 1) / 2, m_hIcon);
}

HCURSOR CSetupDlg::OnQueryDragIcon() { return m_hIcon; }

std::string CSetupDlg::InstallerPath(const char* name) {
    std::vector<char> buffer(4096);
    DWORD n = GetModuleFileName(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::string self(buffer.data(), n);
    const size_t slash = self.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    return folder + "/" + name;
}

bool CSetupDlg::StartInstaller(const char* name) {
    const std::string path = InstallerPath(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Complain(IDS_INSTALLER_MISSING, path);
        return false;
    }
    // A program of its own starts or fails here and now; any other file is handed to the desktop's
    // handler, which fails only after the click has returned, so its process is kept to be watched.
    const bool handedOn = ::access(path.c_str(), X_OK) != 0;
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.fMask = handedOn ? SEE_MASK_NOCLOSEPROCESS : 0;
    info.hwnd = m_hWnd;
    info.lpVerb = "open";
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteEx(&info)) {
        Complain(IDS_INSTALLER_FAILED, path);
        return false;
    }
    if (info.hProcess) {
        m_handedOn.push_back({info.hProcess, path});
        SetTimer(kWatchTimer, kWatchMs);
    }
    return true;
}

void CSetupDlg::Complain(UINT message, const std::string& path) {
    CString format;
    format.LoadString(message);
    CString text;
    text.Format(format, path.c_str());
    AfxMessageBox(text, MB_ICONSTOP);
}

// The handler's exit status says whether it took the installer: anything but 0 means the user saw nothing.
void CSetupDlg::OnTimer(UINT_PTR id) {
    if (id != kWatchTimer) {
        CDialog::OnTimer(id);
        return;
    }
    std::vector<std::string> failed;
    for (auto it = m_handedOn.begin(); it != m_handedOn.end();) {
        DWORD code = 0;
        if (!GetExitCodeProcess(it->process, &code)) code = 0;   // nothing known: nothing to tell
        if (code == STILL_ACTIVE) {
            ++it;
            continue;
        }
        if (code != 0) failed.push_back(it->path);
        CloseHandle(it->process);
        it = m_handedOn.erase(it);
    }
    if (m_handedOn.empty()) KillTimer(kWatchTimer);
    // Told after the list is settled: the message box's own loop runs this timer again meanwhile.
    for (const std::string& path : failed) Complain(IDS_INSTALLER_FAILED, path);
}

// Closing does not wait for a handler still busy: its process is let go.
void CSetupDlg::OnDestroy() {
    KillTimer(kWatchTimer);
    for (const HandedOn& h : m_handedOn) CloseHandle(h.process);
    m_handedOn.clear();
    CDialog::OnDestroy();
}

void CSetupDlg::OnButtonUtility() { StartInstaller(kUtilityInstaller); }

void CSetupDlg::OnButtonDriver() { StartInstaller(kDriverInstaller); }

void CSetupDlg::OnClose() { OnCancel(); }

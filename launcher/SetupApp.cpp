#include "launcher/SetupApp.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "launcher/res/resource.h"
#include "platform/win/shellapi.h"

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
    UINT message = 0;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        message = IDS_INSTALLER_MISSING;
    } else {
        HINSTANCE result = ShellExecute(m_hWnd, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        if (reinterpret_cast<INT_PTR>(result) <= 32) message = IDS_INSTALLER_FAILED;
    }
    if (!message) return true;
    CString format;
    format.LoadString(message);
    CString text;
    text.Format(format, path.c_str());
    AfxMessageBox(text, MB_ICONSTOP);
    return false;
}

void CSetupDlg::OnButtonUtility() { StartInstaller(kUtilityInstaller); }

void CSetupDlg::OnButtonDriver() { StartInstaller(kDriverInstaller); }

void CSetupDlg::OnClose() { OnCancel(); }

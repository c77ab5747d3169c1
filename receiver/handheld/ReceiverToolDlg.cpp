/*
 * Sets up the main dialog on a CE device. Its style is chosen from the OS version and platform
 * type as the window is subclassed. It is sized to the screen beside the task bar, and the tab
 * view fills its client area. Destroying it closes the link and the trace before the pages go.
 */
#include "receiver/handheld/ReceiverToolDlg.h"

#include <cstring>

#include "platform/serial/setupapi.h"

#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/ReceiverToolApp.h"
#include "receiver/handheld/res/resource.h"

BEGIN_MESSAGE_MAP(CReceiverToolDlg, CDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, &CReceiverToolDlg::OnSelchangeTab)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
constexpr size_t kPlatformTypeSize = 260;
}  // namespace

DWORD CeDialogStyle(DWORD major, DWORD minor, const char* platformType, DWORD style) {
    // Version 3 and 4.1 or later within 4 get the captioned style. Version 4.0 falls to the
    // platform check, which needs 5 or later, so it keeps its own style.
    if (major == 3 || (major == 4 && minor >= 1)) return kCaptionedDialogStyle;
    if (major >= 5 && (std::strcmp(platformType, "Smartphone") == 0 || std::strcmp(platformType, "PocketPC") == 0))
        return kFullScreenDialogStyle;
    return style;
}

void CReceiverToolDlg::PreSubclassWindow() {
    CDialog::PreSubclassWindow();
    OSVERSIONINFO version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Off CE the style is left as it is.
    if (!GetVersionEx(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_CE) return;
    char platformType[kPlatformTypeSize] = "";
    // A platform type that cannot be read becomes empty, which matches neither name.
    if (!SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof platformType, platformType, 0)) platformType[0] = '\0';
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(m_hWnd, GWL_STYLE));
    DWORD wanted = CeDialogStyle(version.dwMajorVersion, version.dwMinorVersion, platformType, style);
    if (wanted != style) SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));
}

void CReceiverToolDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TAB, m_tab);
}

BOOL CReceiverToolDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    RECT bar{0, 0, 0, 0};
    if (HWND taskBar = FindWindow("HHTaskBar", nullptr)) ::GetWindowRect(taskBar, &bar);
    int cx = GetSystemMetrics(SM_CXSCREEN);
    // When the bar's top is not 0, the dialog fills the height above the bar. Otherwise (a bar at
    // the top, or no bar, which leaves the rect all zeros) the dialog starts at the bar's bottom,
    // and its height also leaves out the caption height.
    if (bar.top != 0) MoveWindow(0, 0, cx, bar.top);
    else MoveWindow(0, bar.bottom, cx, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION) - bar.bottom);
    RECT rc;
    GetClientRect(&rc);
    m_tab.Init(rc.left, rc.top, rc.right, rc.bottom, TRUE);
    return TRUE;
}

void CReceiverToolDlg::OnSelchangeTab(NMHDR*, LRESULT* result) {
    m_tab.OnSelchange();
    *result = 0;
}

BOOL CReceiverToolDlg::DestroyWindow() {
    // The link closes before the trace and the pages go.
    theLink.Close();
    CloseTrace();
    m_tab.DestroyPages();
    return CDialog::DestroyWindow();
}

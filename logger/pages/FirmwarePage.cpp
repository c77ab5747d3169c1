/*
 * Hosts the firmware update: OnBrowse hands the chosen image and the program's folder to the
 * FirmwareUpdate member, and OnDownload starts it. As the update's FirmwareView, the page routes
 * every window change through OnUiThread. OnUiThread sends kRunOnUiThreadMessage, so
 * OnRunOnUiThread runs the task on the page's thread while the sender waits until it is done.
 * While an update runs, EnableControls turns off the other tabs, the main dialog's buttons and
 * this page's two buttons.
 */
#include "logger/pages/FirmwarePage.h"

#include <cstdio>
#include <vector>
#include "logger/link/AppSettings.h"
#include "logger/pages/PageHost.h"
#include "logger/res/resource.h"
#include "platform/mfc/afxdlgs.h"
#include "platform/win/winbase.h"

namespace {

constexpr char kDefaultExt[] = "Zarvo T-580 Firmware";
constexpr char kFileName[] = "*.bin";
constexpr char kFilter[] = "Zarvo T-580 Firmware (*.bin)|*.bin|";

// The utility's own folder: its module path up to the last separator.
std::string ModuleFolder() {
    std::vector<char> path(256);
    for (;;) {
        // GetModuleFileName returns the buffer size for a path cut short, so a result of size - 1
        // or more is treated as cut and the buffer doubles (256, 512, 1024 and so on); 0 means the
        // call failed and gives an empty folder.
        const DWORD n = GetModuleFileName(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::string();
        if (n < path.size() - 1) break;
        path.resize(path.size() * 2);   // the path did not fit
    }
    std::string full(path.data());
    const size_t slash = full.rfind('/');
    return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

}  // namespace

BEGIN_MESSAGE_MAP(CFirmwarePage, CDialog)
    ON_BN_CLICKED(IDC_FW_BROWSE, &CFirmwarePage::OnBrowse)
    ON_BN_CLICKED(IDC_FW_DOWNLOAD, &CFirmwarePage::OnDownload)
    ON_MESSAGE(WM_USER + 100, &CFirmwarePage::OnPageCommand)
    ON_MESSAGE(CFirmwarePage::kRunOnUiThreadMessage, &CFirmwarePage::OnRunOnUiThread)
END_MESSAGE_MAP()

CFirmwarePage::CFirmwarePage(CWnd* parent) : CDialog(IDD, parent) {}

CFirmwarePage::~CFirmwarePage() {
    // The flash thread ends by itself (the program refuses to close while it runs); it is joined here.
    m_update.Join();
    // Cleared only when it still points at this page, so another page's registration is kept.
    if (g_FirmwarePage == this) g_FirmwarePage = nullptr;
}

BOOL CFirmwarePage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pMainDlg = MainDlg();
    SetTexts();
    // Registered only once the window exists.
    g_FirmwarePage = this;
    return TRUE;
}

void CFirmwarePage::SetTexts() {
    static const struct {
        int control;
        UINT string;
    } kTexts[] = {
        {IDC_FW_GROUP, 400}, {IDC_FW_WARNING, 401}, {IDC_FW_FILE_LABEL, 402}, {IDC_FW_DOWNLOAD, 403}, {IDC_FW_STATUS, 404},
    };
    for (const auto& t : kTexts) SetDlgItemText(t.control, LoadText(t.string));
}

// Every page command is ignored; the page has no settings to store or reset.
LRESULT CFirmwarePage::OnPageCommand(WPARAM, LPARAM) { return 0; }

void CFirmwarePage::OnBrowse() {
    CFileDialog dlg(TRUE, kDefaultExt, kFileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
    if (dlg.DoModal() != IDOK) return;
    m_update.SetImagePath(dlg.GetPathName().str());
    SetDlgItemText(IDC_FW_FILE, dlg.GetPathName());
    m_update.SetProgramFolder(ModuleFolder());
    // An earlier update's result and full bar belong to the earlier image, not to this one.
    m_update.ClearResult();
}

void CFirmwarePage::OnDownload() { m_update.OnDownload(); }

// ---- FirmwareView ----

void CFirmwarePage::OnUiThread(const std::function<void()>& task) {
    // Without a window the task is dropped and never runs.
    if (!m_hWnd || !::IsWindow(m_hWnd)) return;
    // A send from another thread waits for the owner to run it; on the owner it runs at once.
    ::SendMessage(m_hWnd, kRunOnUiThreadMessage, 0, reinterpret_cast<LPARAM>(&task));
}

LRESULT CFirmwarePage::OnRunOnUiThread(WPARAM, LPARAM task) {
    (*reinterpret_cast<const std::function<void()>*>(task))();
    return 0;
}

CPageHost* CFirmwarePage::MainDlg() const {
    // After OnInitDialog the cached host is returned; before it, the parent chain is walked on
    // each call, giving null when a window is missing or the top one is not an MFC CPageHost.
    if (m_pMainDlg) return m_pMainDlg;
    // The page's parent is the tab control, whose parent is the main dialog.
    HWND tab = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    HWND main = tab ? ::GetParent(tab) : nullptr;
    return main ? dynamic_cast<CPageHost*>(CWnd::FromHandlePermanent(main)) : nullptr;
}

void CFirmwarePage::ShowMessage(const std::string& text, const std::string& caption, UINT type) {
    CPageHost* main = MainDlg();
    ::MessageBox(main ? main->m_hWnd : m_hWnd, text.c_str(), caption.c_str(), MB_OK | type);
}

void CFirmwarePage::EnableControls(BOOL enable) {
    if (CPageHost* main = MainDlg()) {
        // The firmware tab itself stays enabled, so the page stays in view during the update.
        main->EnableTab(theSettings.m_connectTab, enable);
        main->EnableTab(theSettings.m_convertTab, enable);
        main->EnableTab(theSettings.m_photoTab, enable);
        main->EnableDialogButtons(enable);
    }
    if (CWnd* browse = GetDlgItem(IDC_FW_BROWSE)) browse->EnableWindow(enable);
    if (CWnd* download = GetDlgItem(IDC_FW_DOWNLOAD)) download->EnableWindow(enable);
}

void CFirmwarePage::LockInterface() {
    OnUiThread([this] { EnableControls(FALSE); });
}

void CFirmwarePage::UnlockInterface() {
    OnUiThread([this] { EnableControls(TRUE); });
}

void CFirmwarePage::SetStatusLine(const std::string& text) {
    OnUiThread([this, &text] { SetDlgItemText(IDC_FW_STATUS, text.c_str()); });
}

void CFirmwarePage::SetProgress(int percent) {
    OnUiThread([this, percent] {
        // The range is set again on every call, so the bar needs no earlier setup; 42 shows a 42
        // percent bar and the text "42%".
        SendDlgItemMessage(IDC_FW_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        SendDlgItemMessage(IDC_FW_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", percent);
        SetDlgItemText(IDC_FW_PERCENT, text);
    });
}

/*
 * A panel with a port list, a baud-rate list, Scan and Open buttons, receiver command buttons and
 * a log list box, working against the global g_gpsManager. Open passes the chosen port and rate to
 * the manager, which also gets the log box. Commands go out through sender_; its done callback
 * posts WM_GPS_SENT, and OnSent logs the outcome and may send one queued follow-up command. The
 * manager's log lines are drained at most once every 100 ms, on WM_GPS_LOG or a one-shot timer.
 * The panel's own log lines first drain whatever is waiting, so lines appear in the order they
 * happened.
 */
#include "viewer/app/GpsSetup.h"

#include <cstdio>

#include "viewer/app/GpsScanDlg.h"
#include "viewer/app/GpsStatus.h"
#include "viewer/app/resource.h"

// The rates are listed in the same order as the rate list. The "b >= 9" bounds checks below rely
// on these nine entries.
const int GpsSetupPanel::kBaudRates[9] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

namespace {
// Item 2 is 4800 in the rate list. It is also SelectText's fallback item for both lists.
constexpr int kDefaultItem = 2;
#ifdef GPS_HANDHELD
constexpr int kPortCount = 10;
#else
constexpr int kPortCount = 25;
#endif
// Padded so the outcome sits indented under the command line logged before it.
const char* const kDone = "           ...Done";
constexpr int kLostTextSize = 100;
constexpr UINT_PTR kLogTimer = 1;
constexpr DWORD kLogFrameMs = 100;

// Takes the control's corners and converts them to the width and height CreateWindowEx expects.
HWND MakeControl(HWND parent, const char* cls, const char* text, DWORD style, int l, int t, int r, int b, int id) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, l, t, r - l, b - t, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_hInstance, nullptr);
}

void SelectText(HWND combo, const char* text) {
    // -1 searches the whole list. Text that is not found selects kDefaultItem instead.
    const LRESULT i = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendMessage(combo, CB_SETCURSEL, i == CB_ERR ? kDefaultItem : static_cast<WPARAM>(i), 0);
}
}  // namespace

int GpsSetupPanel::Create(HINSTANCE instance, HWND parent, const RECT& rect) {
    if (hwnd_) return 1;
    return CreatePanel(this, instance, parent, rect, "GpsSetupWndClass", "GpsSetupWnd");
}

void GpsSetupPanel::CreateControls() {
    const DWORD list = CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL | WS_TABSTOP;
    // The list rectangles reach well below the visible box, and that height is the drop-down's
    // open size.
    HWND port = MakeControl(hwnd_, "combobox", "", list, 80, 10, 180, 130, IDC_PORT);
    HWND baud = MakeControl(hwnd_, "combobox", "", list, 80, 35, 180, 155, IDC_BAUD);
    char text[32];
    for (int i = 1; i <= kPortCount; ++i) {
        std::snprintf(text, sizeof text, "COM%d:", i);
        SendMessage(port, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    for (int rate : kBaudRates) {
        std::snprintf(text, sizeof text, "%d", rate);
        SendMessage(baud, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SelectText(port, "COM1:");
    SelectText(baud, "4800");
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
#ifdef GPS_HANDHELD
    MakeControl(hwnd_, "BUTTON", "Scan...", button, 30, 60, 120, 80, IDC_SCAN);
    MakeControl(hwnd_, "BUTTON", "Open GPS", button, 130, 60, 220, 80, IDC_OPEN);
    MakeControl(hwnd_, "BUTTON", "Hot Start", button, 30, 115, 120, 135, IDC_HOT);
    MakeControl(hwnd_, "BUTTON", "Cold Start", button, 130, 115, 220, 135, IDC_COLD);
    MakeControl(hwnd_, "BUTTON", "Warm Start", button, 30, 140, 120, 160, IDC_WARM);
    MakeControl(hwnd_, "BUTTON", "Power Save", BS_AUTOCHECKBOX | WS_TABSTOP, 20, 90, 120, 110, IDC_POWER_SAVE);
    MakeControl(hwnd_, "BUTTON", "WAAS/EGNOS", BS_AUTOCHECKBOX | WS_TABSTOP, 140, 90, 240, 110, IDC_WAAS);
    log_ = MakeControl(hwnd_, "listbox", "", WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOSEL, 10, 165,
                       230, 240, IDC_LOG);
#else
    MakeControl(hwnd_, "BUTTON", "Scan...", button, 30, 60, 120, 80, IDC_SCAN);
    MakeControl(hwnd_, "BUTTON", "Open GPS", button, 130, 60, 220, 80, IDC_OPEN);
    MakeControl(hwnd_, "BUTTON", "Hot Start", button, 30, 140, 120, 160, IDC_HOT);
    MakeControl(hwnd_, "BUTTON", "Cold Start", button, 130, 140, 220, 160, IDC_COLD);
    MakeControl(hwnd_, "BUTTON", "Warm Start", button, 30, 165, 120, 185, IDC_WARM);
    MakeControl(hwnd_, "BUTTON", "Factory Reset", button, 130, 165, 220, 185, IDC_FACTORY);
    MakeControl(hwnd_, "BUTTON", "Power Save", BS_AUTOCHECKBOX | WS_TABSTOP, 20, 90, 200, 110, IDC_POWER_SAVE);
    MakeControl(hwnd_, "BUTTON", "WAAS/EGNOS", BS_AUTOCHECKBOX | WS_TABSTOP, 20, 115, 200, 135, IDC_WAAS);
    log_ = MakeControl(hwnd_, "listbox", "", WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOSEL, 10, 190,
                       230, 290, IDC_LOG);
#endif
}

void GpsSetupPanel::UpdateControlStates() {
    // Command buttons work only while the port is open. Scan works only while it is closed,
    // because the scan opens ports of its own.
    const bool open = g_gpsManager && g_gpsManager->IsOpen();
    for (int id : {IDC_HOT, IDC_COLD, IDC_WARM, IDC_FACTORY, IDC_POWER_SAVE, IDC_WAAS})
        if (HWND c = GetDlgItem(hwnd_, id)) EnableWindow(c, open);
    EnableWindow(GetDlgItem(hwnd_, IDC_SCAN), !open);
}

int GpsSetupPanel::OnCreate() {
    CreateControls();
    UpdateControlStates();
    // Set once. Every command sent later uses this same sender.
    sender_.SetDoneCallback(&GpsSetupPanel::SendDoneCallback, this);
    return 1;
}

void GpsSetupPanel::OnDestroy() {
    // The timer is killed only when it is armed. The sender is stopped before the window goes
    // away, and the quit ends this thread's message loop.
    if (drainDue_) KillTimer(hwnd_, kLogTimer);
    drainDue_ = false;
    sender_.Stop();
    PostQuitMessage(0);
}

void GpsSetupPanel::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
#ifndef GPS_HANDHELD
    RECT client{};
    GetClientRect(hwnd_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
#endif
    // A label outside the part being painted is left as it is: the log's repaints below cost no text layout.
    RECT port{5, 10, 75, 30}, baud{5, 35, 75, 55}, common{};
    if (IntersectRect(&common, &port, &ps.rcPaint)) DrawText(dc, "Com Port:", -1, &port, DT_SINGLELINE | DT_RIGHT);
    if (IntersectRect(&common, &baud, &ps.rcPaint)) DrawText(dc, "Baudrate:", -1, &baud, DT_SINGLELINE | DT_RIGHT);
#ifndef GPS_HANDHELD
    // The desktop's one-pixel gray rule sits under the Scan and Open buttons, at y 85.
    RECT rule{5, 85, client.right - 5, 86};
    HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &rule, gray);
    DeleteObject(gray);
#endif
    EndPaint(hwnd_, &ps);
}

void GpsSetupPanel::Log(const char* text) {
    DrainLog();  // the sentences received before this line come first
    SendMessage(log_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    ScrollToNewest(log_);
}

void GpsSetupPanel::OnLogWaiting() {
    // While the timer is armed, more WM_GPS_LOG notices are dropped, because the coming drain
    // takes their lines too.
    if (drainDue_) return;
    // DWORD subtraction stays correct when GetTickCount wraps around.
    const DWORD since = GetTickCount() - lastDrain_;
    if (since >= kLogFrameMs) {
        DrainLog();
        return;
    }
    // Example: 30 ms after the last drain, the timer is armed for 70 ms. If SetTimer fails, the
    // lines are drained at once rather than held.
    drainDue_ = SetTimer(hwnd_, kLogTimer, kLogFrameMs - since, nullptr) != 0;
    if (!drainDue_) DrainLog();
}

void GpsSetupPanel::DrainLog() {
    if (drainDue_) KillTimer(hwnd_, kLogTimer);
    drainDue_ = false;
    // Every drain, whether from a timer, a notice or Log, restarts the 100-ms frame.
    lastDrain_ = GetTickCount();
    if (g_gpsManager) g_gpsManager->DrainLog();
}

// Returns 1 when the port is open, whether just opened or already open before. Returns 0 when
// there is no manager or Open gives anything other than 0 or 1. Only a result of 1 hands the log
// box to the manager.
int GpsSetupPanel::OpenGps() {
    if (!g_gpsManager) return 0;
    if (g_gpsManager->IsOpen()) return 1;
    HWND port = GetDlgItem(hwnd_, IDC_PORT);
    LRESULT item = SendMessage(port, CB_GETCURSEL, 0, 0);
    // With no selection, the first item (COM1) is used.
    if (item == CB_ERR) item = 0;
    char name[64] = {};
    // The text is copied only when it fits the buffer, terminator included. Text that is too long
    // leaves the name empty.
    if (SendMessage(port, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0) < static_cast<LRESULT>(sizeof name))
        SendMessage(port, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(name));
    LRESULT b = SendMessage(GetDlgItem(hwnd_, IDC_BAUD), CB_GETCURSEL, 0, 0);
    // A rate index outside the table falls back to 4800.
    if (b == CB_ERR || b < 0 || b >= 9) b = kDefaultItem;
    g_gpsManager->SetLostWindow(hwnd_);
    switch (g_gpsManager->Open(name, static_cast<DWORD>(kBaudRates[b]), 0)) {
    case 1: g_gpsManager->SetLogListBox(log_); return 1;
    case 0: return 1;
    default: return 0;
    }
}

void GpsSetupPanel::CloseGps() {
    if (g_gpsManager) g_gpsManager->Close();
}

bool GpsSetupPanel::Send(const char* text, bool framed) {
    // Only one command is sent at a time. A command sent while one is still going out, or while
    // the port is closed, is refused, and nothing is logged.
    if (!g_gpsManager || !g_gpsManager->IsOpen() || sender_.IsBusy()) return false;
    Log(text);
    sender_.Clear();
    // The bytes written are: an optional leading "\r\n" when framed, then the text, then "\r\n".
    if (framed) sender_.Append("\r\n", false);
    sender_.Append(text, true);
    sender_.Append("\r\n", false);
    return sender_.Start(g_gpsManager->GetPortHandle()) != 0;
}

void GpsSetupPanel::SendDoneCallback(const char*, DWORD written, void* user) {
    auto* panel = static_cast<GpsSetupPanel*>(user);
    // Posted rather than handled here, so OnSent runs in the panel's message loop, and `written`
    // travels as wParam.
    PostMessage(panel->hwnd_, WM_GPS_SENT, written, 0);
}

void GpsSetupPanel::OnSent(DWORD written) {
    Log(written ? kDone : "           ...Failed");
    // The follow-up is moved out and cleared before it is sent, so it goes out at most once. It is
    // dropped when the first command wrote nothing. Example: switching WAAS on sends
    // "$PQZR301,2*", then "$PQZR313,1*" once the first command is written.
    sender_.Stop();
    if (followUp_.empty()) return;
    const std::string next = std::move(followUp_);
    followUp_.clear();
    if (written) SendCommandFramed(next.c_str());
}

void GpsSetupPanel::OnCheckBox(int id, const char* on, const char* off) {
    HWND box = GetDlgItem(hwnd_, id);
    // The auto check box has already toggled itself when this runs, so `marked` is the new state.
    const bool marked = SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    bool sent = false;
    // Power Save goes out unframed. WAAS goes out framed and, only when switched on, queues a
    // follow-up.
    if (id == IDC_POWER_SAVE) {
        sent = SendCommand(marked ? on : off);
    } else {
        sent = SendCommandFramed(marked ? on : off);
        if (sent && marked) followUp_ = "$PQZR313,1*";
    }
    // A command that did not go out must not leave the box saying it did.
    if (!sent) SendMessage(box, BM_SETCHECK, marked ? BST_UNCHECKED : BST_CHECKED, 0);
}

void GpsSetupPanel::OnCommand(int id) {
    switch (id) {
    case IDC_SCAN: {
        LRESULT b = SendMessage(GetDlgItem(hwnd_, IDC_BAUD), CB_GETCURSEL, 0, 0);
        // The same rate fallback as in OpenGps, so the scan uses the rate an Open would use.
        if (b == CB_ERR || b < 0 || b >= 9) b = kDefaultItem;
        int result = -1;
        // The dialog lives only for the modal run; its destructor closes its probe.
        GpsScanDlg scan;
#ifdef GPS_HANDHELD
        scan.DoModal(hwnd_, &result, static_cast<DWORD>(kBaudRates[b]));
#else
        scan.DoModal(GetParent(hwnd_), &result, static_cast<DWORD>(kBaudRates[b]));
#endif
        // The scan's index 0 is COM1, which is item 0 in the port list.
        if (result >= 0) SendMessage(GetDlgItem(hwnd_, IDC_PORT), CB_SETCURSEL, static_cast<WPARAM>(result), 0);
        return;
    }
    case IDC_OPEN: {
        // The button toggles: while the port is open, a click closes it. With no manager, the
        // click also goes the close way.
        if (!g_gpsManager || g_gpsManager->IsOpen()) {
            ShowClosed("GPS Close..");
            return;
        }
        UINT notice;
        if (OpenGps()) {
            SetDlgItemText(hwnd_, IDC_OPEN, "Close GPS");
            Log("GPS Open...");
            notice = WM_GPS_OPENED;
        } else {
            MessageBox(hwnd_, "Can not open COMPORT.", "Gps Viewer", MB_ICONINFORMATION);
            notice = WM_GPS_CLOSED;
        }
#ifndef GPS_HANDHELD
        // Only the desktop parent is told whether the port opened or failed.
        PostMessage(GetParent(hwnd_), notice, 0, 0);
#else
        (void)notice;
#endif
        UpdateControlStates();
        return;
    }
    case IDC_HOT: SendCommandFramed("$PQZR101*"); return;
#ifdef GPS_HANDHELD
    case IDC_COLD: SendCommandFramed("$PQZR103*"); return;
    case IDC_WARM: SendCommandFramed("$PQZR102*"); return;
    case IDC_POWER_SAVE:
    case IDC_WAAS: return;  // the handheld's check boxes only toggle
#else
    case IDC_COLD: SendCommandFramed("$PQZR103*"); return;
    case IDC_WARM: SendCommandFramed("$PQZR102*"); return;
    case IDC_FACTORY: SendCommandFramed("$PQZR104*"); return;
    case IDC_POWER_SAVE: OnCheckBox(id, "$PQZR320,1*", "$PQZR320,0*"); return;
    case IDC_WAAS: OnCheckBox(id, "$PQZR301,2*", "$PQZR301,0*"); return;
#endif
    default: return;
    }
}

void GpsSetupPanel::ShowClosed(const char* logText) {
    // The order matters. The log is drained before the close, the sender is stopped and the
    // follow-up cleared, so nothing is written after the close. Only then is the close logged and
    // the parent told.
    DrainLog();  // what the receiver sent before the close is shown
    CloseGps();
    sender_.Stop();
    followUp_.clear();
    SetDlgItemText(hwnd_, IDC_OPEN, "Open GPS");
    Log(logText);
#ifndef GPS_HANDHELD
    PostMessage(GetParent(hwnd_), WM_GPS_CLOSED, 0, 0);
#endif
    UpdateControlStates();
}

// The receiver went away under an open port: closed as if the user had closed it, and said so.
void GpsSetupPanel::OnLost(WPARAM connection) {
    // A notice for a connection other than the current one is ignored, so a loss reported late
    // cannot close a port opened again since.
    if (!g_gpsManager || !g_gpsManager->IsOpen() || connection != g_gpsManager->Connection()) return;
    char text[kLostTextSize] = {};
    LoadString(g_hInstance, IDS_GPS_LOST, text, sizeof text);
    ShowClosed(text);
}

LRESULT GpsSetupPanel::MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return OnCreate() ? 0 : -1;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    case WM_GPS_SENT: OnSent(static_cast<DWORD>(wParam)); return 0;
    case WM_GPS_LOST: OnLost(wParam); return 0;
    case WM_GPS_LOG: OnLogWaiting(); return 0;
    case WM_TIMER:
        // The timer's drain also disarms it, so it fires at most once per arming.
        if (wParam == kLogTimer) DrainLog();
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

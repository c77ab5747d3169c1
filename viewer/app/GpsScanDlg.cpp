/*
 * Runs a modal scan that probes COM1 up to COM(kLastIndex + 1), one port per step, with a
 * GpsDevice of its own. Each step arrives as a kStepCommand WM_COMMAND: posted straight away on
 * the handheld, or after a 500-ms one-shot timer otherwise. A step opens the port and waits up to
 * kDetectWaitMs for the fix callback to set the detect event, pumping messages while it waits. The
 * first port found is written to *result. OK or Cancel pressed during a wait is held in
 * pendingEnd_ and carried out once the step has closed the probe.
 */
#include "viewer/app/GpsScanDlg.h"

#include <cstdio>

#include "platform/sys/clock.h"
#include "viewer/app/resource.h"
#ifdef GPS_HANDHELD
#include "viewer/handheld/GpsShell.h"
#endif

namespace {
constexpr DWORD kWaitSliceMs = 50;  // the window keeps painting while a step waits
#ifdef GPS_HANDHELD
constexpr RECT kProgressRect{20, 30, 240, 50};
#else
constexpr RECT kProgressRect{10, 220, 240, 240};
#endif
}  // namespace

// Manual-reset, so once a fix sets it, it stays set until ScanStep resets it for the next port.
GpsScanDlg::GpsScanDlg() {
    // One detect event for the whole dialog, so a reader still ending after its step can never
    // signal a closed handle.
    detect_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

GpsScanDlg::~GpsScanDlg() {
    // The probe is closed before the handle, so a reader that is still running cannot set a closed
    // event.
    probe_.Close();
    if (detect_) CloseHandle(detect_);
}

INT_PTR GpsScanDlg::DoModal(HWND parent, int* result, DWORD baud) {
    // *result is written only when a port is found, so the caller presets it to a negative value.
    // current_ -1 is the state before the first step; ScanStep raises it to 0 for COM1.
    result_ = result;
    baud_ = baud;
    current_ = -1;
#ifdef GPS_HANDHELD
    const int templateId = IDD_SCAN_PPC;
#else
    const int templateId = IDD_SCAN;
#endif
    return DialogBoxParam(g_hInstance, MAKEINTRESOURCE(templateId), parent, GetDlgProc(),
                          reinterpret_cast<LPARAM>(this));
}

int GpsScanDlg::FixCallback(const GpsFix*, void* user) {
    // Called for each fix. It only sets the event, which WaitForDetect polls on the dialog's
    // thread.
    auto* dlg = static_cast<GpsScanDlg*>(user);
    if (dlg->detect_) SetEvent(dlg->detect_);
    return 1;
}

INT_PTR GpsScanDlg::OnInitDialog() {
#ifdef GPS_HANDHELD
    MakeFullScreenDialog(hwnd_);
    list_ = CreateWindowEx(0, "listbox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                           40, 55, 160, 145, hwnd_, reinterpret_cast<HMENU>(IDC_SCAN_LIST_PPC), g_hInstance, nullptr);
#else
    list_ = CreateWindowEx(0, "listbox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                           10, 15, 230, 205, hwnd_, reinterpret_cast<HMENU>(IDC_SCAN_LIST), g_hInstance, nullptr);
#endif
    // The callback and baud rate are set once and hold for every port. The first step is queued
    // rather than run here, so the dialog appears before the first wait.
    probe_.SetFixCallback(&GpsScanDlg::FixCallback, this);
    probe_.SetBaudRate(baud_);
#ifdef GPS_HANDHELD
    PostMessage(hwnd_, WM_COMMAND, kStepCommand, 0);
#else
    SetTimer(hwnd_, kStepTimer, kStepDelayMs, nullptr);
#endif
    return 1;
}

void GpsScanDlg::NextStep() {
#ifdef GPS_HANDHELD
    PostMessage(hwnd_, WM_COMMAND, kStepCommand, 0);
#else
    SetTimer(hwnd_, kStepTimer, kStepDelayMs, nullptr);
#endif
}

void GpsScanDlg::OnCommand(int id) {
    if (id == kStepCommand) {
        ScanStep();
        return;
    }
#ifdef GPS_HANDHELD
    // On the handheld only OK ends the scan; on the desktop, Cancel does too.
    if (id != IDOK) return;
#else
    if (id != IDOK && id != IDCANCEL) return;
#endif
    if (stepRunning_) {
        pendingEnd_ = id;  // the step ends its wait first, as the scan always did
        return;
    }
    // Cancel leaves *result at -1 even when a port was found; OK keeps the first port found.
    if (id == IDCANCEL && result_) *result_ = -1;
    EndDialog(hwnd_, id);
}

void GpsScanDlg::AddLine(const char* text) { SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

void GpsScanDlg::RepaintProgress() {
    RECT r = kProgressRect;
    InvalidateRect(hwnd_, &r, TRUE);
    UpdateWindow(hwnd_);
}

// Waits in 50-ms slices and pumps the thread's messages between them, so the dialog keeps painting
// and takes button presses; about 100 slices make the 5000-ms limit. Returns true on the event,
// false on timeout or WM_QUIT.
bool GpsScanDlg::WaitForDetect() {
    zs::sys::Clock& clock = zs::sys::CurrentClock();
    const uint64_t start = clock.NowMs();
    for (;;) {
        if (WaitForSingleObject(detect_, kWaitSliceMs) == WAIT_OBJECT_0) return true;
        if (clock.NowMs() - start >= kDetectWaitMs) return false;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit is posted again so the outer message loop still sees it after this
                // nested loop returns.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            // IsDialogMessage gives the dialog its keyboard handling (Tab, Enter, Esc); other
            // messages are dispatched normally.
            if (!IsDialogMessage(hwnd_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }
}

// One step. Past the last port it reports completion and schedules nothing more. Otherwise it
// moves to the next port, probes it and logs the result. It then either carries out a held OK or
// Cancel or schedules the next step.
void GpsScanDlg::ScanStep() {
    // current_ equal to kLastIndex means the last port has been scanned. Setting it back to -1
    // makes OnPaint show the finished text.
    if (current_ >= kLastIndex) {
        current_ = -1;
        RepaintProgress();
#ifdef GPS_HANDHELD
        AddLine("Scan completed!");
#else
        AddLine("Scan completed.");
#endif
        return;
    }
    ++current_;
    // After a port that was found, the event is still set, so it must be reset before the next
    // port or that port would count as found at once.
    ResetEvent(detect_);
    char name[16];
    // current_ 0 gives "COM1:", and kLastIndex 8 gives "COM9:".
    std::snprintf(name, sizeof name, "COM%d:", current_ + 1);
    probe_.SetPortName(name);
    RepaintProgress();
    char line[64];
    if (probe_.Open()) {
        // stepRunning_ spans the nested wait, so an OK or Cancel dispatched inside it is deferred
        // by OnCommand rather than ending the dialog under ScanStep.
        stepRunning_ = true;
        const bool found = WaitForDetect();
        stepRunning_ = false;
        if (found) {
            if (result_ && *result_ < 0) *result_ = current_;
            std::snprintf(line, sizeof line, "Scan COM%d...Found GPS!", current_ + 1);
        } else {
            std::snprintf(line, sizeof line, "Scan COM%d...(None)", current_ + 1);
        }
        AddLine(line);
        probe_.Close();  // joins the probe's reader: nothing signals after this
    } else {
        std::snprintf(line, sizeof line, "Scan COM%d...(Open failed)", current_ + 1);
        AddLine(line);
    }
    // Handled only after the probe is closed. The second OnCommand call sees stepRunning_ false
    // and ends the dialog, and NextStep is skipped.
    if (pendingEnd_) {
        const int id = pendingEnd_;
        pendingEnd_ = 0;
        OnCommand(id);
        return;
    }
    NextStep();
}

void GpsScanDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
#ifdef GPS_HANDHELD
    RECT title{0, 0, 240, 30};
    DrawDialogTitle(dc, &title, "GPS scanning", nullptr);
#endif
    char text[64];
    // -1 means before the first port or after the last one; any other value is the index of the
    // port being probed.
    if (current_ < 0) {
#ifdef GPS_HANDHELD
        std::snprintf(text, sizeof text, "Scanning finished!");
#else
        std::snprintf(text, sizeof text, "Scanning finished");
#endif
    } else {
#ifdef GPS_HANDHELD
        std::snprintf(text, sizeof text, "Baudrate %d ScanningCOM%d...", static_cast<int>(baud_), current_ + 1);
#else
        std::snprintf(text, sizeof text, "Baudrate %d Scanning COM%d...", static_cast<int>(baud_), current_ + 1);
#endif
    }
    RECT r = kProgressRect;
    DrawText(dc, text, -1, &r, DT_SINGLELINE);
    EndPaint(hwnd_, &ps);
}

LRESULT GpsScanDlg::MsgProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    case WM_PAINT: OnPaint(); return 0;
    // The timer is one-shot: it is killed, and the step is posted as the same command the handheld
    // uses, so both builds reach ScanStep through OnCommand.
    case WM_TIMER:
        if (wParam == kStepTimer) {
            KillTimer(hwnd_, kStepTimer);
            PostMessage(hwnd_, WM_COMMAND, kStepCommand, 0);
        }
        return 0;
    default: return 0;
    }
}

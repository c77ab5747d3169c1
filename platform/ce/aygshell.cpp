/*
 * Provides the Windows CE shell calls for menu bars and dialogs on top of plain Win32 windows.
 * SHCreateMenuBar builds a pop-up bar along the bottom of the screen with one button per top-level
 * item of a menu resource, and records it per owner for SHFindMenuBar. The bar's window procedure
 * turns button clicks into pop-up menus and posts the chosen command to the owner. SHInitDialog
 * resizes a dialog to the work area and can add a Done button. keybd_event only counts silent
 * calls, which UserActivityCount reads back.
 */
#include "platform/ce/aygshell.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/sys/profile.h"

namespace {

constexpr int kDoneId = IDOK;
constexpr int kDoneWidth = 40;
constexpr int kBarButtonWidth = 60;
constexpr const char* kBarClass = "zs_ce_menubar";

// Counts keybd_event calls made with KEYEVENTF_SILENT; it is atomic, so any thread may add to it
// or read it.
std::atomic<unsigned long> g_activity{0};
// Each owner's bar (interface thread only), for SHFindMenuBar.
std::map<HWND, HWND> g_bars;

// The bar keeps its menu and its owner; a click on one of its buttons opens that pop-up above the button and
// the chosen command goes to the owner as WM_COMMAND, as on the device. The bar is never the active window:
// the shell keeps it above its owner, and a close or the title bar concerns the owner.
struct MenuBar {
    HWND owner = nullptr;
    HMENU menu = nullptr;
};

LRESULT MenuBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<MenuBar*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        // Each button's control id is its position in the menu, which selects the pop-up to open.
        if (bar && bar->menu && HIWORD(wParam) == BN_CLICKED) {
            HMENU popup = GetSubMenu(bar->menu, LOWORD(wParam));
            RECT r{};
            GetWindowRect(reinterpret_cast<HWND>(lParam), &r);
            // The pop-up's bottom-left corner sits at the button's top-left, so it opens upward.
            // TPM_RETURNCMD returns the chosen id, or 0 when dismissed, instead of sending it to
            // the bar.
            const UINT id = static_cast<UINT>(TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD,
                                                             r.left, r.top, 0, hwnd, nullptr));
            if (id) PostMessage(bar->owner, WM_COMMAND, id, 0);
        }
        return 0;
    case WM_DESTROY:
        if (bar) {
            // The entry is removed only if it still names this bar, since a later bar for the same
            // owner replaces it.
            if (auto it = g_bars.find(bar->owner); it != g_bars.end() && it->second == hwnd) g_bars.erase(it);
            if (bar->menu) DestroyMenu(bar->menu);
            delete bar;
            // Clearing the pointer means any later message sees no state rather than freed memory.
            SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        }
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void RegisterBarClass() {
    // Registers the class only once per process.
    static bool done = false;
    if (done) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = &MenuBarProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kBarClass;
    RegisterClass(&wc);
    done = true;
}

}  // namespace

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || !info->hwndParent) return FALSE;
    RegisterBarClass();
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = zs::sys::kHandheldMenuBar;
    const int top = GetSystemMetrics(SM_CYSCREEN) - height;
    // The bar spans the full screen width, is kHandheldMenuBar high and sits flush with the bottom
    // of the screen; as an owned window it stays above its owner.
    HWND bar = CreateWindowEx(WS_EX_NOACTIVATE, kBarClass, "", WS_POPUP | WS_VISIBLE, 0, top, width, height, info->hwndParent,
                              nullptr, info->hInstRes, nullptr);
    if (!bar) return FALSE;
    auto* state = new MenuBar{info->hwndParent, nullptr};
    SetWindowLongPtr(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    if (!(info->dwFlags & SHCMBF_EMPTYBAR) && info->nToolBarId) {
        state->menu = LoadMenu(info->hInstRes, MAKEINTRESOURCE(info->nToolBarId));
        const int count = state->menu ? GetMenuItemCount(state->menu) : 0;
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            GetMenuString(state->menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            // Buttons run left to right, each kBarButtonWidth pixels wide, with the menu text cut
            // to 63 characters.
            CreateWindowEx(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, i * kBarButtonWidth, 0,
                           kBarButtonWidth, height, bar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(i)),
                           info->hInstRes, nullptr);
        }
    }
    // A second bar for the same owner replaces the first one in the map.
    g_bars[info->hwndParent] = bar;
    info->hwndMB = bar;
    return TRUE;
}

HWND SHFindMenuBar(HWND hwnd) {
    auto it = g_bars.find(hwnd);
    // A bar whose window is gone yields null.
    return it != g_bars.end() && IsWindow(it->second) ? it->second : nullptr;
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
    // Without SHIDIM_FLAGS the flags are not read and the call fails.
    if (!info || !info->hDlg || !(info->dwMask & SHIDIM_FLAGS)) return FALSE;
    HWND dlg = info->hDlg;
    if (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG)) {
        RECT work{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        MoveWindow(dlg, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
    }
    if (info->dwFlags & SHIDIF_DONEBUTTON) {
        RECT client{};
        GetClientRect(dlg, &client);
        // The button takes the IDOK id and sits at the top right, 2 pixels in, so a click reaches
        // the dialog as an IDOK command.
        CreateWindowEx(0, "BUTTON", "Done", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                   client.right - kDoneWidth - 2, 2, kDoneWidth, 20, dlg,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDoneId)), nullptr, nullptr);
    }
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO*) { return TRUE; }

void keybd_event(BYTE, BYTE, DWORD flags, ULONG_PTR) {
    if (flags & KEYEVENTF_SILENT) ++g_activity;
}

namespace zs::ce {
unsigned long UserActivityCount() { return g_activity.load(); }
// Finds any child with the IDOK id, which is the id SHInitDialog's Done button uses.
HWND DoneButton(HWND dialog) { return GetDlgItem(dialog, kDoneId); }
}  // namespace zs::ce

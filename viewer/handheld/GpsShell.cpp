/*
 * Wraps the bottom-tabbed tab control, draws dialog titles and sets up the shell's menu bars and
 * full-screen dialogs. Create subclasses the tab window and keeps the replaced procedure in one
 * global. SubclassProc forwards every message to that procedure and puts it back on WM_DESTROY.
 * The font helpers build fonts from the stock system font, and the caller deletes each returned
 * font. Setting changes go to the shell with one shared activation record.
 */
#include "viewer/handheld/GpsShell.h"

#include <cstring>

#include "platform/ce/aygshell.h"
#include "platform/win/commctrl.h"
#include "platform/win/screen.h"
#include "viewer/app/GpsWnd.h"

namespace {
// The tab control's own procedure, replaced by the subclass; one for the program.
WNDPROC g_tabProc = nullptr;
// The common-controls message that sets a control's version.
constexpr UINT CCM_SETVERSION_VALUE = 0x2007;
constexpr WPARAM kTabVersion = 0x20C;
constexpr DWORD kFullScreenFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;  // 13
// Shared by every HandleSettingChange call; its size field is set before each use.
SHACTIVATEINFO g_activateInfo;
}  // namespace

// Returns null and installs no subclass when creation fails. The version is sent before
// subclassing, so that message reaches the control's own procedure directly.
HWND GpsTabCtrl::Create(HINSTANCE instance, HWND parent, int id, int x, int y, int width, int height) {
    // The id travels in the menu argument, as the child window's identifier.
    hwnd_ = CreateWindowEx(0, "SysTabControl32", "", WS_CHILD | WS_VISIBLE | TCS_BOTTOM, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!hwnd_) return nullptr;
    SendMessage(hwnd_, CCM_SETVERSION_VALUE, kTabVersion, 0);
    g_tabProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GpsTabCtrl::SubclassProc)));
    return hwnd_;
}

LRESULT GpsTabCtrl::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = g_tabProc;
    // The original procedure is read before being put back, and the message is still forwarded, so
    // the control handles its own destruction.
    if (msg == WM_DESTROY) SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

void GpsTabCtrl::InsertItem(int index, const char* text) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(text);
    SendMessage(hwnd_, TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

int GpsTabCtrl::GetCurFocus() const { return static_cast<int>(SendMessage(hwnd_, TCM_GETCURFOCUS, 0, 0)); }

// Measures the first tab. The zeroed rectangle makes the result 0 if the control fills nothing in.
int GpsTabCtrl::GetItemHeight() const {
    RECT r{};
    SendMessage(hwnd_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r.bottom - r.top;
}

void GpsTabCtrl::SetCurFocus(int index) { SendMessage(hwnd_, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0); }

void GpsTabCtrl::DeleteAllItems() { SendMessage(hwnd_, TCM_DELETEALLITEMS, 0, 0); }

// Only the bits in mask change; the rest of the item's state is left as it was.
void GpsTabCtrl::SetItemState(int index, DWORD state, DWORD mask) {
    TCITEM item{};
    item.mask = TCIF_STATE;
    item.dwStateMask = mask;
    SendMessage(hwnd_, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    item.mask = TCIF_STATE;
    item.dwState = state;
    item.dwStateMask = mask;
    SendMessage(hwnd_, TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void GpsTabCtrl::Resize(int x, int y, int width, int height) {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    // Moves and resizes without repainting, and only when the size differs; a new position with
    // the same size does not move it.
    if (r.right - r.left != width || r.bottom - r.top != height) MoveWindow(hwnd_, x, y, width, height, FALSE);
    RECT first{};
    SendMessage(hwnd_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
}

// A semibold copy of the system font. Null when the stock font or its description is unavailable.
HFONT MakeTitleFont() {
    LOGFONT font{};
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    if (!system || !GetObject(system, sizeof font, &font)) return nullptr;
    font.lfWeight = 600;
    return CreateFontIndirect(&font);
}

namespace {
// The width of `text` in `font`, and the font's average character width.
SIZE MeasureIn(HDC dc, HFONT font, const char* text, int* averageWidth) {
    // Selects the font only for the measurement and restores the previous one, so the context's
    // selection is unchanged.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    *averageWidth = tm.tmAveCharWidth;
    SelectObject(dc, old);
    return size;
}
}  // namespace

HFONT MakeAboutTitleFont(HDC dc, int points, const char* text, int width) {
    LOGFONT font{};
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    if (!dc || !text || !system || !GetObject(system, sizeof font, &font)) return nullptr;
    // A negative height asks for character height in pixels; e.g. 96 pixels per inch at 9 points
    // gives -(96 * 9 / 72) = -12.
    font.lfHeight = -(GetDeviceCaps(dc, LOGPIXELSY) * points / 72);
    font.lfWidth = 0;
    HFONT made = CreateFontIndirect(&font);
    int average = 0;
    const SIZE natural = MeasureIn(dc, made, text, &average);
    // Kept as is when the text fits or the average width is unknown.
    if (natural.cx <= width || average <= 0) return made;
    // A few narrower widths at most: each step is one pixel of average width.
    font.lfWidth = average * width / natural.cx;
    // E.g. average 8, natural width 300, target 240 starts at 8 * 240 / 300 = 6, then tries 5, 4
    // and 3. The last font is returned even if it still overflows.
    for (int tries = 0; tries < 4 && font.lfWidth > 0; ++tries, --font.lfWidth) {
        DeleteObject(made);
        made = CreateFontIndirect(&font);
        if (MeasureIn(dc, made, text, &average).cx <= width) break;
    }
    return made;
}

// Changes rect in place. With top 0 and a title 16 pixels high, the title box ends at 28, the rule
// takes 28 to 29, and the text box takes 29 to 51, so it returns 51, or 29 without text.
int DrawDialogTitle(HDC dc, RECT* rect, const char* title, const char* text) {
    HFONT font = MakeTitleFont();
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32(dc, title, static_cast<int>(std::strlen(title)), &size);
    const int top = rect->top;
    const int left = rect->left;
    rect->top += 6;
    rect->left += 6;
    rect->bottom = top + size.cy + 12;
    // The caption colour on the static controls' background (the device's white), as the shell draws dialog titles.
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawText(dc, title, -1, rect, DT_SINGLELINE);
    RECT rule{left, rect->bottom, rect->right, rect->bottom + 1};
    FillRect(dc, &rule, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (oldFont) SelectObject(dc, oldFont);
    SetBkColor(dc, oldBk);
    SetTextColor(dc, oldText);
    // Leaves the context's text colour as button text, which the text line uses. That line is
    // drawn in the previously selected font, but its box height follows the title font.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int bottom = rule.bottom;
    if (text) {
        RECT under{left + 6, rule.bottom, rect->right, rule.bottom + size.cy + 6};
        DrawText(dc, text, -1, &under, DT_SINGLELINE);
        bottom = under.bottom;
    }
    if (font) DeleteObject(font);
    return bottom;
}

// The bar comes from resource menuBarId in g_hInstance; the result is whether the shell created
// it.
bool CreateToolsMenuBar(HWND parent, int menuBarId) {
    SHMENUBARINFO info;
    info.hwndParent = parent;
    info.nToolBarId = static_cast<UINT>(menuBarId);
    info.hInstRes = g_hInstance;
    return SHCreateMenuBar(&info) != FALSE;
}

// The dialog is made full screen before its bar is attached. Neither shell call's result is
// checked.
void MakeFullScreenDialog(HWND dialog) {
    SHINITDLGINFO init;
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = dialog;
    init.dwFlags = kFullScreenFlags;
    SHInitDialog(&init);
    SHMENUBARINFO bar;
    bar.hwndParent = dialog;
    bar.dwFlags = SHCMBF_EMPTYBAR;
    bar.hInstRes = g_hInstance;
    SHCreateMenuBar(&bar);
}

void MakeFullScreenAbout(HWND dialog) {
    SHINITDLGINFO init;
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = dialog;
    init.dwFlags = kFullScreenFlags;
    SHInitDialog(&init);
    // About's title runs across the top right, where the Done button would hide its end: Done goes to the
    // bottom right, below everything About draws.
    HWND done = zs::ce::DoneButton(dialog);
    RECT client{};
    RECT button{};
    // Leaves the button where it is if it or either rectangle cannot be had.
    if (!done || !GetClientRect(dialog, &client) || !GetWindowRect(done, &button)) return;
    const int width = button.right - button.left;
    const int height = button.bottom - button.top;
    // Only the button's width and height come from its screen rectangle. The position is in the
    // dialog's client coordinates, 2 pixels in from the bottom-right corner.
    MoveWindow(done, client.right - width - 2, client.bottom - height - 2, width, height, TRUE);
}

void HandleSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    g_activateInfo.cbSize = sizeof g_activateInfo;
    SHHandleWMSettingChange(hwnd, wParam, lParam, &g_activateInfo);
}

void UseHandheldScreen() { zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld); }

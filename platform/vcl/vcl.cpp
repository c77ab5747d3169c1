/*
 * Wraps Win32 windows as class-library style components: each control makes a native window and
 * enters itself in a map from window handle to component, and the library's own window procedures
 * (form, panel, grid, image, chart) use that map to route notifications, painting and input back
 * to the component. Every user handler runs through Guarded, so a std::exception it raises becomes
 * a message box instead of leaving the window procedure. The window classes are registered, and
 * the global Application is set, on the first control or form made. TApplication::Run drives the
 * message loop for the main form, translating the form's action-list shortcuts into commands.
 * Timers belong to forms and fire through WM_TIMER, and worker threads hand calls to the interface
 * thread through SynchronizeCall.
 */
#include "platform/vcl/vcl.h"

#include <algorithm>
#include "platform/win/dialogs.h"
#include "platform/win/objectname.h"
#include "platform/win/wincore.h"

// Stays null until RegisterLibraryClasses runs for the first control or form; every handler here
// checks it before use.
TApplication* Application = nullptr;

namespace {

// Live components by window (interface thread only).
std::map<HWND, TControl*>& Registry() {
    // Entries are added in TControl::Create and erased in ~TControl. Windows made directly with
    // CreateWindowEx, such as a group box's frame and wrapped caption, are never entered, so their
    // messages find no component.
    static std::map<HWND, TControl*> r;
    return r;
}

// A handle that is not registered, including a null lParam, gives null, which every caller treats
// as no component.
TControl* ComponentOf(HWND hwnd) {
    auto it = Registry().find(hwnd);
    return it == Registry().end() ? nullptr : it->second;
}

// The single application object; RegisterLibraryClasses points Application at it.
TApplication g_application;

// Handlers run inside the event loop: an error they raise becomes the application's message.
template <typename F>
LRESULT Guarded(F&& f) {
    // Only exceptions derived from std::exception are caught. After one, 0 is returned, so the
    // message still counts as handled.
    try {
        return f();
    } catch (const std::exception& e) {
        if (Application) Application->ShowException(e);
    }
    return 0;
}

// The class names RegisterLibraryClasses registers; each class's procedure below finds its
// component through the registry.
const char kFormClass[] = "TForm";
const char kPanelClass[] = "TPanel";
const char kGridClass[] = "TStringGrid";
const char kImageClass[] = "TImage";
const char kChartClass[] = "TChart";

// The class library's forms draw in their own font, the dialog face at 11 pixels with Western letters, whatever
// the interface's language: a Chinese locale's larger face would not fit the forms' fixed layouts. Glyphs the face
// lacks still come from the system language's face.
HFONT CreateFormFont(int pixels, bool bold) {
    // The thread locale is switched only around CreateFont and put back straight after, so the
    // rest of the thread keeps the interface's locale.
    LCID interfaceLocale = GetThreadLocale();
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
    HFONT font = CreateFont(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                            "MS Sans Serif");
    SetThreadLocale(interfaceLocale);
    return font;
}
HFONT FormFont() {
    // Made once, never deleted, and shared by every control and image. Controls that need another
    // size, such as TLabel::SetFontSize, make and own a font of their own.
    static HFONT font = CreateFormFont(11, false);
    return font;
}

// Rows a drop-down list shows before it scrolls (the class library's DropDownCount), and the height of a row.
constexpr int kDropDownRows = 8;
// The combo box window is made at least 8 × 16 = 128 pixels high, whatever height the caller
// gives.
constexpr int kDropDownRowHeight = 16;

}  // namespace

// Every container routes its children's notifications to their components.
static LRESULT ContainerMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    // handled is set up front, and each case that does not return breaks out to clear it, so the
    // caller falls back to its default processing.
    switch (msg) {
    case WM_COMMAND:
        // A WM_COMMAND with no control handle and a high word of 1 comes from an accelerator. Its
        // low word is the command id Accelerators gave the action, kFirstCommand plus the action's
        // index.
        if (lParam == 0 && HIWORD(wParam) == 1) {
            // An accelerator: the form's action list.
            if (auto* form = dynamic_cast<TForm*>(ComponentOf(hwnd))) {
                UINT id = LOWORD(wParam);
                return Guarded([&] {
                    form->ActionList.ExecuteCommand(id);
                    return LRESULT(0);
                });
            }
        }
        // For control notifications, lParam is the child window and the high word is the
        // notification code, such as BN_CLICKED or EN_CHANGE, which the component's Notify
        // interprets.
        if (TControl* c = ComponentOf(reinterpret_cast<HWND>(lParam))) {
            UINT code = HIWORD(wParam);
            return Guarded([&] {
                c->Notify(code);
                return LRESULT(0);
            });
        }
        break;
    case WM_NOTIFY: {
        // Common controls such as the tab control notify through WM_NOTIFY; the component's
        // NotifyMessage result becomes the message's result.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (TControl* c = header ? ComponentOf(header->hwndFrom) : nullptr)
            return Guarded([&] { return c->NotifyMessage(header); });
        break;
    }
    // A static control asks its parent for colours before drawing. For a registered label, its own
    // text colour is used with a transparent background, and the returned brush is a system colour
    // brush, which needs no freeing.
    case WM_CTLCOLORSTATIC:
        if (auto* label = dynamic_cast<TLabel*>(ComponentOf(reinterpret_cast<HWND>(lParam)))) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, label->FontColor());
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    }
    *handled = false;
    return 0;
}

// Panels, group boxes and tab sheets all use this class, so notifications from controls inside
// them reach their components too.
LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool handled;
    LRESULT r = ContainerMessage(hwnd, msg, wParam, lParam, &handled);
    return handled ? r : DefWindowProc(hwnd, msg, wParam, lParam);
}

// Order of handling: container notifications, then user messages for the form's HandleMessage,
// then timers, then close and destroy.
LRESULT FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool handled;
    LRESULT r = ContainerMessage(hwnd, msg, wParam, lParam, &handled);
    if (handled) return r;
    auto* form = dynamic_cast<TForm*>(ComponentOf(hwnd));
    // If HandleMessage throws, done stays false and the message falls through to the default
    // handling below.
    if (form && msg >= WM_USER) {
        LRESULT result = 0;
        bool done = false;
        Guarded([&] {
            done = form->HandleMessage(msg, wParam, lParam, &result);
            return LRESULT(0);
        });
        if (done) return result;
    }
    // wParam is the id the TTimer took from its form's counter. A timer that is unknown, disabled
    // or has no handler is swallowed with 0.
    if (msg == WM_TIMER && form) {
        auto it = form->m_timers.find(wParam);
        if (it != form->m_timers.end() && it->second->Enabled() && it->second->OnTimer) {
            TTimer* t = it->second;
            return Guarded([&] {
                t->OnTimer(t);
                return LRESULT(0);
            });
        }
        return 0;
    }
    if (msg == WM_CLOSE) {
        // The main form's close ends the application; its clean-up runs when its owner destroys it after Run.
        if (form && Application && Application->MainForm() == form) {
            ShowWindow(hwnd, SW_HIDE);
            Application->Terminate();
            return 0;
        }
        DestroyWindow(hwnd);
        return 0;
    }
    // Destroying the main form by another path also ends Run's loop; a repeated Terminate does
    // nothing.
    if (msg == WM_DESTROY && form && Application && Application->MainForm() == form) Application->Terminate();
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// During CreateWindowEx the grid is not yet registered, so an early paint only validates the
// window.
LRESULT GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (auto* g = dynamic_cast<TStringGrid*>(ComponentOf(hwnd))) g->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    auto* g = dynamic_cast<TStringGrid*>(ComponentOf(hwnd));
    if (g) {
        // page is the number of scrolling rows that fit, which Page Up, Page Down and track clicks
        // move by.
        int page = g->VisibleRowCount();
        switch (msg) {
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            // Coordinates go through short so points left of or above the window come out negative
            // instead of large.
            int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
            // A click on the cells, or on a grid that does not scroll, only takes the focus. In
            // the track, a click above the thumb pages up and one below pages down; a click on the
            // thumb does nothing.
            if (!g->Scrolls() || x < g->ColumnsWidth()) return 0;
            RECT thumb = g->ThumbRect();
            if (y < thumb.top) g->SetTopRow(g->TopRow() - page);
            else if (y >= thumb.bottom) g->SetTopRow(g->TopRow() + page);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // One notch is WHEEL_DELTA, 120, so a delta of +120 moves the top row up 3 rows;
            // integer division drops partial notches, and a delta of 60 moves nothing.
            int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
            g->SetTopRow(g->TopRow() - 3 * notches);
            return 0;
        }
        case WM_KEYDOWN:
            switch (wParam) {
            case VK_UP: g->SetTopRow(g->TopRow() - 1); return 0;
            case VK_DOWN: g->SetTopRow(g->TopRow() + 1); return 0;
            case VK_PRIOR: g->SetTopRow(g->TopRow() - page); return 0;
            case VK_NEXT: g->SetTopRow(g->TopRow() + page); return 0;
            // Row 0 is the fixed header, so row 1 is the first scrolling row; for End, SetTopRow
            // clamps RowCount down to the top row of the last full page.
            case VK_HOME: g->SetTopRow(1); return 0;
            case VK_END: g->SetTopRow(g->RowCount()); return 0;
            }
            break;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Drawing happens on the image's memory DC; painting only copies that bitmap to the window at 0,0.
LRESULT ImageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (auto* image = dynamic_cast<TImage*>(ComponentOf(hwnd)))
            BitBlt(dc, 0, 0, image->m_width, image->m_height, image->m_dc, 0, 0, SRCCOPY);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Clicks as the class library delivers them: a press and a release inside make a click; the second press of a
// double click is the double click alone.
LRESULT ChartProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // m_clicked records a press on the chart. The class is registered with CS_DBLCLKS, so a second
    // quick press arrives as WM_LBUTTONDBLCLK, which clears the flag so the following release
    // makes no click.
    auto* chart = dynamic_cast<TChart*>(ComponentOf(hwnd));
    if (chart) {
        switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            chart->Paint(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        // A click needs both this press and a release whose point lies inside the client
        // rectangle.
        case WM_LBUTTONDOWN: chart->m_clicked = true; return 0;
        case WM_LBUTTONUP: {
            if (!chart->m_clicked) return 0;
            chart->m_clicked = false;
            RECT r{};
            GetClientRect(hwnd, &r);
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (PtInRect(&r, p) && chart->OnClick)
                return Guarded([&] {
                    chart->OnClick(chart);
                    return LRESULT(0);
                });
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            chart->m_clicked = false;
            if (chart->OnDblClick)
                return Guarded([&] {
                    chart->OnDblClick(chart);
                    return LRESULT(0);
                });
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

namespace {
// Runs its body once, from the first TControl::Create or TForm constructor; later calls return at
// once.
void RegisterLibraryClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    Application = &g_application;
    struct {
        const char* name;
        WNDPROC proc;
        UINT style;
    } classes[] = {{kFormClass, FormProc, 0},
                   {kPanelClass, PanelProc, 0},
                   {kGridClass, GridProc, 0},
                   {kImageClass, ImageProc, 0},
                   {kChartClass, ChartProc, CS_DBLCLKS}};
    // Only the chart class has CS_DBLCLKS, so only charts receive double-click messages; the
    // others see two presses. RegisterClass results are not checked.
    for (auto& c : classes) {
        WNDCLASS wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        // Each class erases its background with the button-face system brush.
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClass(&wc);
    }
}
}  // namespace

// Accepts only spaces around the number, an optional sign and at most 10 digits, so the long long
// cannot overflow before the range check. " -42 " gives -42, "-2147483648" is accepted, while "",
// "+", "12a" and "2147483648" each throw EConvertError.
int StrToInt(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string t = text.substr(b, e - b);
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool ok = i < t.size() && t.size() - i <= 10;
    long long v = 0;
    for (size_t k = i; ok && k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9') ok = false;
        else v = v * 10 + (t[k] - '0');
    }
    // ok implies at least one digit, so t[0] exists here.
    if (ok && t[0] == '-') v = -v;
    if (!ok || v > 2147483647LL || v < -2147483648LL)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<int>(v);
}

// ---------------- TControl ----------------

TControl::~TControl() {
    // The entry is erased before the window is destroyed, so messages during destruction find no
    // component; a form torn down by its destructor never reaches FormProc's WM_DESTROY branch.
    if (m_hwnd) {
        Registry().erase(m_hwnd);
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    }
}

// Children go into the parent's ClientHandle, and WS_CHILD is added only when there is a parent.
void TControl::Create(TWinControl* parent, const std::string& name, const char* windowClass, DWORD style,
                      const std::string& text, int left, int top, int width, int height, DWORD exStyle) {
    RegisterLibraryClasses();
    Name = name;
    m_parent = parent;
    HWND parentHwnd = parent ? parent->ClientHandle() : nullptr;
    m_hwnd = CreateWindowEx(exStyle, windowClass, text.c_str(), style | (parent ? WS_CHILD : 0), left, top, width,
                            height, parentHwnd, nullptr, nullptr, nullptr);
    // The component is entered only after CreateWindowEx returns, so messages sent during
    // creation, such as WM_CREATE, reach no component.
    Registry()[m_hwnd] = this;
    zs::win::SetObjectName(m_hwnd, name);
    // The shared form font is set without redrawing, since the window is just made.
    SendMessage(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
}

bool TControl::Enabled() const { return IsWindowEnabled(m_hwnd) != 0; }
void TControl::SetEnabled(bool enabled) { EnableWindow(m_hwnd, enabled); }
// Reads the window's own style bit, so a control reports visible even while its parent is hidden.
bool TControl::Visible() const { return (GetWindowLong(m_hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }
void TControl::SetVisible(bool visible) { ShowWindow(m_hwnd, visible ? SW_SHOW : SW_HIDE); }

// The buffer holds n characters plus the terminator; the resize drops the terminator and treats a
// negative length as empty.
std::string TControl::Caption() const {
    int n = GetWindowTextLength(m_hwnd);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowText(m_hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

// A text set to what it already is changes nothing and draws nothing again, as in the class library.
void TControl::SetCaption(const std::string& text) {
    if (Caption() == text) return;
    SetWindowText(m_hwnd, text.c_str());
}

// GetWindowRect gives screen coordinates, mapped here into the parent's client area; a window with
// no parent keeps screen coordinates. Widths and heights are the outer window, borders included.
static RECT RectInParent(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    HWND parent = GetParent(hwnd);
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}
int TControl::Left() const { return RectInParent(m_hwnd).left; }
int TControl::Top() const { return RectInParent(m_hwnd).top; }
int TControl::Width() const {
    RECT r = RectInParent(m_hwnd);
    return r.right - r.left;
}
int TControl::Height() const {
    RECT r = RectInParent(m_hwnd);
    return r.bottom - r.top;
}
// Bounds are in the parent's client coordinates and size the outer window, and the window is
// redrawn.
void TControl::SetBounds(int left, int top, int width, int height) { MoveWindow(m_hwnd, left, top, width, height, TRUE); }
// Links label and control both ways in the windows' records and sets the control's accessible name
// from the label's caption as it is now.
void TControl::SetLabel(TControl* label) {
    HWND self = m_hwnd, named = label->Handle();
    zs::win::WithWindow(named, [&](zs::win::Window& w) { w.labelFor = self; });
    zs::win::WithWindow(self, [&](zs::win::Window& w) { w.label = named; });
    zs::host::SyncAccessibleName(self, label->Caption());
}

// Moves the window to the top of its siblings' z-order without moving or sizing it.
void TControl::BringToFront() { SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---------------- simple controls ----------------

TLabel::TLabel(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top,
               int width, int height, Alignment align) {
    // Any alignment other than right or centre is left. SS_NOTIFY makes the static report clicks
    // to its parent; SS_NOPREFIX shows an ampersand as it is.
    DWORD a = align == taRightJustify ? SS_RIGHT : (align == taCenter ? SS_CENTER : SS_LEFT);
    Create(parent, name, "Static", WS_VISIBLE | a | SS_NOPREFIX | SS_NOTIFY, caption, left, top, width, height);
}

// The new font is set before the old one is deleted, so the window never holds a deleted font. On
// the first call m_font is null, so the shared form font is replaced but not deleted.
void TLabel::SetFontSize(int pixels, bool bold) {
    HFONT font = CreateFormFont(pixels, bold);
    SendMessage(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (m_font) DeleteObject(m_font);
    m_font = font;
}

// Only a label with its own font destroys its window here; the TControl destructor then still
// erases the registry entry.
TLabel::~TLabel() {
    // The window goes before the font it uses.
    if (m_font) {
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
        DeleteObject(m_font);
    }
}

// Repainting with erase makes ContainerMessage's WM_CTLCOLORSTATIC case supply the new colour.
void TLabel::SetFontColor(COLORREF color) {
    if (m_color == color) return;
    m_color = color;
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

TButton::TButton(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top,
                 int width, int height) {
    Create(parent, name, "Button", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, caption, left, top, width, height);
}
// Also callable from code; it runs the same handler as a user's click.
void TButton::Click() {
    if (OnClick) OnClick(this);
}
void TButton::Notify(UINT code) {
    if (code == BN_CLICKED) Click();
}

TCheckBox::TCheckBox(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top,
                     int width, int height) {
    Create(parent, name, "Button", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, caption, left, top, width, height);
}
// An indeterminate state counts as unchecked.
bool TCheckBox::Checked() const { return SendMessage(m_hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void TCheckBox::SetChecked(bool checked) { SendMessage(m_hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }
void TCheckBox::Notify(UINT code) {
    if (code == BN_CLICKED && OnClick) OnClick(this);
}

TRadioButton::TRadioButton(TWinControl* parent, const std::string& name, const std::string& caption, int left,
                           int top, int width, int height) {
    Create(parent, name, "Button", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, caption, left, top, width, height);
}
bool TRadioButton::Checked() const { return SendMessage(m_hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// A group is every registered radio button with the same parent component: checking this one
// clears all the others first. Unchecking touches only this button.
void TRadioButton::SetChecked(bool checked) {
    if (checked) {
        for (auto& [hwnd, c] : Registry()) {
            auto* other = dynamic_cast<TRadioButton*>(c);
            if (other && other != this && other->m_parent == m_parent)
                SendMessage(hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    SendMessage(m_hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
void TRadioButton::Notify(UINT code) {
    if (code == BN_CLICKED && OnClick) OnClick(this);
}

TEdit::TEdit(TWinControl* parent, const std::string& name, const std::string& text, int left, int top, int width,
             int height) {
    Create(parent, name, "Edit", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, text, left, top, width,
           height, WS_EX_CLIENTEDGE);
}
void TEdit::Notify(UINT code) {
    if (code == EN_CHANGE && OnChange) OnChange(this);
}

TMemo::TMemo(TWinControl* parent, const std::string& name, int left, int top, int width, int height) {
    Create(parent, name, "Edit",
           WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
               ES_AUTOHSCROLL,
           "", left, top, width, height, WS_EX_CLIENTEDGE);
}
// The caret goes to the end and the empty selection is replaced, which appends. A line break goes
// in only after existing text: on an empty box, Add("a") then Add("b") leaves "a\r\nb".
void TMemo::Add(const std::string& line) {
    int end = GetWindowTextLength(m_hwnd);
    SendMessage(m_hwnd, EM_SETSEL, end, end);
    std::string text = (end > 0 ? "\r\n" : "") + line;
    SendMessage(m_hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}
void TMemo::AddLines(const std::vector<std::string>& lines) {
    // One replacement for the lines together: the box lays out and redraws once, not once a line.
    bool hasText = GetWindowTextLength(m_hwnd) > 0;
    std::string text;
    for (const std::string& l : lines) {
        if (hasText) text += "\r\n";
        text += l;
        // hasText turns true at the first non-empty line, so leading empty lines on an empty box
        // add nothing: {"", "x", ""} on an empty box gives "x\r\n".
        hasText = hasText || !l.empty();
    }
    // A list that adds no text leaves the box, and its caret, untouched.
    if (text.empty()) return;
    int end = GetWindowTextLength(m_hwnd);
    SendMessage(m_hwnd, EM_SETSEL, end, end);
    SendMessage(m_hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}
void TMemo::Clear() { SetWindowText(m_hwnd, ""); }
// Splits on '\n' and drops a trailing '\r' per line: "a\r\nb" gives {"a", "b"}, "a\r\n" gives
// {"a", ""}, and an empty box gives no lines.
std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    std::string all = Caption();
    if (all.empty()) return lines;
    size_t start = 0;
    for (;;) {
        size_t end = all.find('\n', start);
        std::string l = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TComboBox::TComboBox(TWinControl* parent, const std::string& name, int left, int top, int width, int height,
                     Style style) {
    // csDropDown gives an editable box; any other style is a pick-only list.
    DWORD s = style == csDropDown ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
    // The window is made as high as the box with its list dropped: the list shows its rows before it scrolls.
    Create(parent, name, "ComboBox", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | s, "", left, top, width,
           std::max(height, kDropDownRows * kDropDownRowHeight));
}
// The box has no sort style, so items keep the order they were added.
void TComboBox::AddItem(const std::string& item) {
    SendMessage(m_hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}
// CB_RESETCONTENT also clears the selection and the edit text.
void TComboBox::SetItems(const std::vector<std::string>& items) {
    SendMessage(m_hwnd, CB_RESETCONTENT, 0, 0);
    for (const auto& i : items) AddItem(i);
}
int TComboBox::Count() const { return static_cast<int>(SendMessage(m_hwnd, CB_GETCOUNT, 0, 0)); }
// A bad index makes CB_GETLBTEXTLEN return CB_ERR, which is negative, so the result is an empty
// string.
std::string TComboBox::Item(int index) const {
    LRESULT n = SendMessage(m_hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0) return {};
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessage(m_hwnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}
int TComboBox::ItemIndex() const { return static_cast<int>(SendMessage(m_hwnd, CB_GETCURSEL, 0, 0)); }
// An index out of range clears the selection (-1) instead of failing.
void TComboBox::SetItemIndex(int index) {
    if (index < 0 || index >= Count()) index = -1;
    SendMessage(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
// CBN_EDITCHANGE comes only from a csDropDown box when the user types; both codes reach the same
// OnChange.
void TComboBox::Notify(UINT code) {
    if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && OnChange) OnChange(this);
}

// ---------------- containers ----------------

TPanel::TPanel(TWinControl* parent, const std::string& name, int left, int top, int width, int height) {
    // WS_CLIPSIBLINGS keeps overlapping siblings, such as tab sheets, from painting over one
    // another.
    Create(parent, name, kPanelClass, WS_VISIBLE | WS_CLIPSIBLINGS, "", left, top, width, height);
}

TGroupBox::TGroupBox(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top,
                     int width, int height) {
    // The panel holds the caption text for Caption; the visible caption is drawn by the frame or
    // by the wrapped static.
    Create(parent, name, kPanelClass, WS_VISIBLE | WS_CLIPSIBLINGS, caption, left, top, width, height);
    // The frame and caption are a group-box button behind the children.
    m_frame = CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, width, height,
                             m_hwnd, nullptr, nullptr, nullptr);
    SendMessage(m_frame, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
    ShowCaption(caption);
}
// The panel's text is updated first so Caption returns the new text, then it is shown through the
// frame or wrapped.
void TGroupBox::SetCaption(const std::string& text) {
    TControl::SetCaption(text);
    ShowCaption(text);
}
// A caption wider than the box wraps: it is shown on two lines over the frame's top edge instead (the box's
// contents leave it the room).
void TGroupBox::ShowCaption(const std::string& text) {
    // The caption fits when its width plus kCaptionInset on each side is within the box's client
    // width; otherwise the frame's text is cleared and the caption is shown in a separate static.
    HDC dc = GetDC(m_frame);
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(m_frame, dc);
    RECT box{};
    GetClientRect(m_hwnd, &box);
    const bool fits = size.cx + 2 * kCaptionInset <= box.right;
    if (fits) {
        SetWindowText(m_frame, text.c_str());
        if (m_wrapped) ShowWindow(m_wrapped, SW_HIDE);
        return;
    }
    SetWindowText(m_frame, "");
    // The wrapped static is made once, on the first caption that does not fit, and only hidden
    // when a later caption fits.
    if (!m_wrapped) {
        m_wrapped = CreateWindowEx(0, "Static", "", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, m_hwnd, nullptr,
                                   nullptr, nullptr);
        SendMessage(m_wrapped, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
        zs::win::SetObjectName(m_wrapped, Name + "Caption");
    }
    SetWindowText(m_wrapped, text.c_str());
    // Placed at the box's top, inset on both sides, two text lines plus 2 pixels high, and brought
    // to the front.
    SetWindowPos(m_wrapped, HWND_TOP, kCaptionInset, 0, box.right - 2 * kCaptionInset, 2 * size.cy + 2,
                 SWP_SHOWWINDOW);
}
// Read from the panel's own window, not from the frame or the wrapped static.
std::string TGroupBox::Caption() const { return TControl::Caption(); }

// Only the tab strip: the tab sheets are siblings in the same parent, placed over PageRect.
TPageControl::TPageControl(TWinControl* parent, const std::string& name, int left, int top, int width, int height) {
    Create(parent, name, "SysTabControl32", WS_VISIBLE | WS_CLIPSIBLINGS, "", left, top, width, height);
}

// TCM_ADJUSTRECT with FALSE turns the whole control's rectangle into the display area under the
// tabs, then it is mapped into the parent's coordinates, where the sheets live.
RECT TPageControl::PageRect() const {
    RECT r{0, 0, Width(), Height()};
    SendMessage(m_hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(m_hwnd, GetParent(m_hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The first page added becomes active; later pages start hidden.
void TPageControl::AddPage(TTabSheet* page) {
    m_pages.push_back(page);
    RebuildTabs();
    if (!m_active) SetActivePage(page);
    else page->Hide();
}

// Tab indices count only pages whose tab is visible: with pages A, B hidden, C, the tabs are A = 0
// and C = 1.
void TPageControl::RebuildTabs() {
    SendMessage(m_hwnd, TCM_DELETEALLITEMS, 0, 0);
    int index = 0, current = -1;
    for (TTabSheet* p : m_pages) {
        if (!p->m_tabVisible) continue;
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(p->m_caption.c_str());
        SendMessage(m_hwnd, TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        if (p == m_active) current = index;
        ++index;
    }
    if (current >= 0) SendMessage(m_hwnd, TCM_SETCURSEL, static_cast<WPARAM>(current), 0);
}

// A page whose tab is hidden is ignored. A null page hides every page. Only the chosen page is
// shown, its tab selected, and it is raised above its siblings.
void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && !page->m_tabVisible) return;
    m_active = page;
    for (TTabSheet* p : m_pages) p->SetVisible(p == page);
    RebuildTabs();
    if (page) page->BringToFront();
}

std::vector<std::string> TPageControl::VisibleTabs() const {
    std::vector<std::string> tabs;
    for (TTabSheet* p : m_pages)
        if (p->m_tabVisible) tabs.push_back(p->m_caption);
    return tabs;
}

// The selected tab index is mapped back to a page by counting visible tabs, as RebuildTabs
// numbered them: with B hidden, tab 1 is C.
LRESULT TPageControl::NotifyMessage(NMHDR* header) {
    if (header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        int sel = static_cast<int>(SendMessage(m_hwnd, TCM_GETCURSEL, 0, 0));
        int index = 0;
        for (TTabSheet* p : m_pages) {
            if (!p->m_tabVisible) continue;
            if (index++ == sel) {
                SetActivePage(p);
                break;
            }
        }
    }
    return 0;
}

TTabSheet::TTabSheet(TPageControl* pages, const std::string& name, const std::string& caption)
    : m_pages(pages), m_caption(caption) {
    // Made in the page control's parent at the page area's current bounds, without WS_VISIBLE;
    // AddPage runs last, once the window exists.
    RECT r = pages->PageRect();
    Create(pages->Parent(), name, kPanelClass, WS_CLIPSIBLINGS, "", r.left, r.top, r.right - r.left,
           r.bottom - r.top);
    pages->AddPage(this);
}

// Hiding the active page's tab moves to the first page whose tab is still visible, or to no page,
// which hides every sheet. Showing a tab again does not make it active.
void TTabSheet::SetTabVisible(bool visible) {
    if (m_tabVisible == visible) return;
    m_tabVisible = visible;
    if (!visible && m_pages->m_active == this) {
        TTabSheet* next = nullptr;
        for (TTabSheet* p : m_pages->m_pages)
            if (p->m_tabVisible) {
                next = p;
                break;
            }
        m_pages->m_active = nullptr;
        Hide();
        m_pages->SetActivePage(next);
        return;
    }
    m_pages->RebuildTabs();
}

TStatusBar::TStatusBar(TWinControl* parent, const std::string& name, int left, int top, int width, int height) {
    Create(parent, name, STATUSCLASSNAME, WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, "", left, top, width,
           height);
}
// SB_SETPARTS takes right edges, so widths accumulate: panels of 100 and 150 give edges 100 and
// 250.
void TStatusBar::AddPanel(int width, Alignment align) {
    m_rights.push_back((m_rights.empty() ? 0 : m_rights.back()) + width);
    m_align.push_back(align);
    SendMessage(m_hwnd, SB_SETPARTS, m_rights.size(), reinterpret_cast<LPARAM>(m_rights.data()));
}
std::string TStatusBar::PanelText(int index) const {
    if (index < 0 || index >= PanelCount()) return {};
    // The low word of the reply is the text length; the high word holds drawing flags.
    LRESULT n = LOWORD(SendMessage(m_hwnd, SB_GETTEXTLENGTH, static_cast<WPARAM>(index), 0));
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessage(m_hwnd, SB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    // A centred panel's text is kept behind the tab that centres it.
    if (m_align[static_cast<size_t>(index)] == taCenter && !s.empty() && s[0] == '\t') s.erase(0, 1);
    return s;
}
// An index out of range is ignored. A leading tab centres a panel's text.
void TStatusBar::SetPanelText(int index, const std::string& text) {
    if (index < 0 || index >= PanelCount()) return;
    std::string shown = m_align[static_cast<size_t>(index)] == taCenter ? "\t" + text : text;
    SendMessage(m_hwnd, SB_SETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(shown.c_str()));
}

// ---------------- string grid ----------------

TStringGrid::TStringGrid(TWinControl* parent, const std::string& name, int left, int top, int cols, int rows,
                         const std::vector<int>& colWidths, int rowHeight)
    : m_cols(cols), m_rows(rows), m_rowHeight(rowHeight), m_colWidths(colWidths),
      m_cells(static_cast<size_t>(cols * rows)) {
    // Cells are stored row by row, cols × rows of them. The window is the columns' total width
    // plus 20 for the scroll track, and 10 rows high.
    int width = 0;
    for (int w : colWidths) width += w;
    Create(parent, name, kGridClass, WS_VISIBLE | WS_BORDER | WS_VSCROLL, "", left, top, width + 20, rowHeight * 10);
}
// Out-of-range cells read as empty; SetCell ignores them, and any change repaints the whole grid.
std::string TStringGrid::Cell(int col, int row) const {
    if (col < 0 || col >= m_cols || row < 0 || row >= m_rows) return {};
    return m_cells[static_cast<size_t>(row * m_cols + col)];
}
void TStringGrid::SetCell(int col, int row, const std::string& text) {
    if (col < 0 || col >= m_cols || row < 0 || row >= m_rows) return;
    m_cells[static_cast<size_t>(row * m_cols + col)] = text;
    InvalidateRect(m_hwnd, nullptr, TRUE);
}
// A column without a given width is 64 pixels; the extra pixel covers the right border line.
// Widths {50, 70} over 3 columns give 50 + 70 + 64 + 1 = 185, where the scroll track begins.
int TStringGrid::ColumnsWidth() const {
    int width = 0;
    for (int c = 0; c < m_cols; ++c) width += c < static_cast<int>(m_colWidths.size()) ? m_colWidths[static_cast<size_t>(c)] : 64;
    return width + 1;
}

// Whole rows in the client height, less the fixed header row, at least 1: a 200-pixel client with
// 18-pixel rows gives 11 - 1 = 10.
int TStringGrid::VisibleRowCount() const {
    RECT r{};
    GetClientRect(m_hwnd, &r);
    return std::max(r.bottom / std::max(m_rowHeight, 1) - 1, 1);
}

// The top row is kept between 1 and max(rows - visible, 1): 30 rows with 10 visible allow 1 to 20,
// and top row 20 shows rows 20 to 29. Nothing is redrawn when it is unchanged.
void TStringGrid::SetTopRow(int row) {
    int last = std::max(m_rows - VisibleRowCount(), 1);
    row = std::clamp(row, 1, last);
    if (row == m_topRow) return;
    m_topRow = row;
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

// The scroll bar's thumb: its share of the track is the share of the rows shown.
RECT TStringGrid::ThumbRect() const {
    RECT client{};
    GetClientRect(m_hwnd, &client);
    // Row 0 is not counted. For a 200-pixel track, 31 rows, 10 visible and top row 11: top = 200 ×
    // 10 / 30 = 66, height = 200 × 10 / 30 = 66, so the thumb spans 66 to 132; it is never under 8
    // pixels.
    int rows = std::max(m_rows - 1, 1);
    int track = client.bottom;
    int top = track * (m_topRow - 1) / rows;
    int height = std::max(track * std::min(VisibleRowCount(), rows) / rows, 8);
    return RECT{ColumnsWidth() + 1, top, client.right - 1, std::min(top + height, track)};
}

void TStringGrid::Paint(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    // The fixed row 0, then the rows from the top row down as far as the window reaches.
    int shown = std::min(VisibleRowCount(), m_rows - m_topRow);
    for (int line = 0; line <= shown; ++line) {
        int r = line == 0 ? 0 : m_topRow + line - 1;
        int x = 0;
        for (int c = 0; c < m_cols; ++c) {
            int w = c < static_cast<int>(m_colWidths.size()) ? m_colWidths[static_cast<size_t>(c)] : 64;
            Rectangle(dc, x, line * m_rowHeight, x + w + 1, (line + 1) * m_rowHeight + 1);
            const std::string& t = m_cells[static_cast<size_t>(r * m_cols + c)];
            TextOut(dc, x + 2, line * m_rowHeight + 1, t.c_str(), static_cast<int>(t.size()));
            x += w;
        }
    }
    // The track and thumb are drawn only when Scrolls reports true.
    if (!Scrolls()) return;
    RECT client{};
    GetClientRect(m_hwnd, &client);
    RECT track{ColumnsWidth() + 1, 0, client.right, client.bottom};
    FillRect(dc, &track, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT thumb = ThumbRect();
    HGDIOBJ old = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
    Rectangle(dc, thumb.left, thumb.top, thumb.right, thumb.bottom);
    SelectObject(dc, old);
}

// ---------------- canvas and image ----------------

template <typename F>
void TCanvas::Draw(F&& f) {
    // A pen from Pen, and a brush from Brush or the null brush when Brush.Clear, are selected; the
    // old objects are put back before the new ones are deleted, and m_changed is called after each
    // drawing so the image repaints.
    HPEN pen = CreatePen(PS_SOLID, Pen.Width, Pen.Color);
    HBRUSH brush = Brush.Clear ? nullptr : CreateSolidBrush(Brush.Color);
    HGDIOBJ oldPen = SelectObject(m_dc, pen);
    HGDIOBJ oldBrush = SelectObject(m_dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    f();
    SelectObject(m_dc, oldBrush);
    SelectObject(m_dc, oldPen);
    DeleteObject(pen);
    if (brush) DeleteObject(brush);
    if (m_changed) m_changed();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    Draw([&] { ::Ellipse(m_dc, left, top, right, bottom); });
}
void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    Draw([&] { ::Rectangle(m_dc, left, top, right, bottom); });
}
// Fills with a brush of Brush.Color of its own, even when Brush.Clear is set.
void TCanvas::FillRect(const RECT& rect) {
    Draw([&] {
        HBRUSH b = CreateSolidBrush(Brush.Color);
        ::FillRect(m_dc, &rect, b);
        DeleteObject(b);
    });
}
// Only moves the current position, so nothing is redrawn.
void TCanvas::MoveTo(int x, int y) { MoveToEx(m_dc, x, y, nullptr); }
void TCanvas::LineTo(int x, int y) {
    Draw([&] { ::LineTo(m_dc, x, y); });
}
// The text colour and background mode set here stay on the DC after the call.
void TCanvas::TextOut(int x, int y, const std::string& text) {
    Draw([&] {
        SetTextColor(m_dc, Font.Color);
        if (Brush.Clear) {
            SetBkMode(m_dc, TRANSPARENT);
        } else {
            SetBkMode(m_dc, OPAQUE);
            SetBkColor(m_dc, Brush.Color);
        }
        ::TextOut(m_dc, x, y, text.c_str(), static_cast<int>(text.size()));
    });
}
// Reads the image's backing bitmap, not the screen.
COLORREF TCanvas::Pixel(int x, int y) const { return GetPixel(m_dc, x, y); }

// The backing bitmap is filled with the button face before the window exists. The canvas is made
// after Create so its repaint callback holds the real window handle.
TImage::TImage(TWinControl* parent, const std::string& name, int left, int top, int width, int height)
    : m_width(width), m_height(height) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(nullptr, width, height);
    m_oldBitmap = SelectObject(m_dc, m_bitmap);
    SelectObject(m_dc, FormFont());
    RECT all{0, 0, width, height};
    ::FillRect(m_dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    Create(parent, name, kImageClass, WS_VISIBLE, "", left, top, width, height);
    HWND self = m_hwnd;
    m_canvas = std::make_unique<TCanvas>(m_dc, [self] { InvalidateRect(self, nullptr, FALSE); });
}

// The canvas goes first; the original bitmap is selected back before the image's bitmap and then
// the DC are deleted.
TImage::~TImage() {
    m_canvas.reset();
    SelectObject(m_dc, m_oldBitmap);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

// Copies the top-left m_width × m_height pixels of the other image's bitmap and repaints.
void TImage::AssignPicture(const TImage& from) {
    BitBlt(m_dc, 0, 0, m_width, m_height, from.m_dc, 0, 0, SRCCOPY);
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

// ---------------- chart ----------------

namespace {
// Room above the plot for the title and the value over a full bar, and below it for the labels.
constexpr int kChartTitleTop = 2, kChartTitleBottom = 16;
// The plot starts kChartPlotTop pixels down, leaves kChartLabelRoom at the bottom for labels and
// kChartSideRoom on each side.
constexpr int kChartPlotTop = 34, kChartLabelRoom = 17, kChartSideRoom = 8;
constexpr int kChartMarkHeight = 14, kChartLabelHeight = 14;
// Bars take 70 % of their slot, and no more than this many pixels when a page holds few of them.
constexpr int kChartMaxBarWidth = 24;

// Whole numbers print without a decimal part, 42.0 as "42"; others use %g, so 2.5 gives "2.5",
// with six significant digits.
std::string ValueText(double v) {
    char buf[32];
    if (v == static_cast<double>(static_cast<long long>(v))) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

// Every change to the bars repaints the chart.
void TBarSeries::Clear() {
    m_bars.clear();
    m_chart->Changed();
}

void TBarSeries::AddXY(double x, double y, const std::string& label, COLORREF color) {
    m_bars.push_back(TBar{x, y, label, color});
    m_chart->Changed();
}

TChart::TChart(TWinControl* parent, const std::string& name, int left, int top, int width, int height) {
    Create(parent, name, kChartClass, WS_VISIBLE, "", left, top, width, height);
}

void TChart::Changed() { InvalidateRect(m_hwnd, nullptr, TRUE); }

void TChart::SetTitle(const std::string& title) {
    m_title = title;
    SetWindowText(m_hwnd, title.c_str());
    Changed();
}

void TChart::SetTitleColor(COLORREF color) {
    m_titleColor = color;
    Changed();
}

void TChart::SetLeftAxisRange(double minimum, double maximum) {
    m_min = minimum;
    m_max = maximum;
    Changed();
}

void TChart::SetMaxPointsPerPage(int count) {
    // A negative count becomes 0, which puts every bar on one page.
    m_perPage = std::max(count, 0);
    Changed();
}

// A ceiling division: 25 bars at 10 a page make 3 pages; with no bars there is still 1 page.
int TChart::NumPages() const {
    int n = m_series.Count();
    if (m_perPage <= 0 || n == 0) return 1;
    return (n + m_perPage - 1) / m_perPage;
}

// m_page is clamped only when read, so after bars are removed the last page shows: m_page 3 with
// 12 bars at 10 a page reads as 2.
int TChart::Page() const { return std::clamp(m_page, 1, NumPages()); }

// Stores the clamped page plus one, so a stale m_page cannot skip pages.
void TChart::NextPage() {
    if (Page() < NumPages()) {
        m_page = Page() + 1;
        Changed();
    }
}

void TChart::PreviousPage() {
    if (Page() > 1) {
        m_page = Page() - 1;
        Changed();
    }
}

// Keeps the hint and passes it to the window's tooltip.
void TControl::SetHint(const std::string& hint) {
    m_hint = hint;
    zs::host::SyncToolTip(m_hwnd, hint);
}

// A 300 × 200 client gives a plot of 8, 34, 292, 183.
RECT TChart::PlotRect() const {
    RECT c{};
    GetClientRect(m_hwnd, &c);
    return RECT{kChartSideRoom, kChartPlotTop, c.right - kChartSideRoom, c.bottom - kChartLabelRoom};
}

// The value's share of the axis range, clamped to 0..1, times the plot height. An empty or
// inverted range gives 0. Range 0..100, value 25 and a plot 149 high give 37.
int TChart::BarHeight(double value) const {
    RECT p = PlotRect();
    double span = m_max - m_min;
    if (span <= 0) return 0;
    double share = std::clamp((value - m_min) / span, 0.0, 1.0);
    return static_cast<int>(share * (p.bottom - p.top));
}

// Bars on the page share the plot's width in equal slots, centred as a group. A 284-pixel plot
// with 4 bars gives slot 71, x0 = 8 and bar width min(49, 24) = 24; with 20 bars, slot 14 and bar
// width 9.
TChart::TLayout TChart::Layout() const {
    TLayout l;
    int count = m_series.Count();
    int perPage = m_perPage > 0 ? m_perPage : std::max(count, 1);
    l.first = (Page() - 1) * perPage;
    // The last page can hold fewer bars; onPage never goes below 0.
    l.onPage = std::max(std::min(perPage, count - l.first), 0);
    RECT p = PlotRect();
    l.slot = (p.right - p.left) / std::max(l.onPage, 1);
    l.x0 = p.left + ((p.right - p.left) - l.slot * std::max(l.onPage, 1)) / 2;
    l.barWidth = std::max(std::min(l.slot * 7 / 10, kChartMaxBarWidth), 1);
    return l;
}

// A bar not on the current page, or an index out of range, gets an empty rectangle. With the 4-bar
// layout, bar k = 1 starts at 8 + 71 + (71 - 24) / 2 = 102.
RECT TChart::BarRect(int index) const {
    TLayout l = Layout();
    int k = index - l.first;
    if (index < 0 || index >= m_series.Count() || k < 0 || k >= l.onPage) return RECT{0, 0, 0, 0};
    RECT p = PlotRect();
    int left = l.x0 + k * l.slot + (l.slot - l.barWidth) / 2;
    return RECT{left, p.bottom - BarHeight(m_series.Bar(index).y), left + l.barWidth, p.bottom};
}

// Title centred at the top, then the baseline, then for each bar on the page its filled rectangle,
// its value above it and its label under its slot.
void TChart::Paint(HDC dc) {
    RECT client{};
    GetClientRect(m_hwnd, &client);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_titleColor);
    RECT title{0, kChartTitleTop, client.right, kChartTitleBottom};
    DrawText(dc, m_title.c_str(), static_cast<int>(m_title.size()), &title, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    RECT p = PlotRect();
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, p.left, p.bottom, nullptr);
    LineTo(dc, p.right, p.bottom);
    SetTextColor(dc, clBlack);
    TLayout l = Layout();
    for (int k = 0; k < l.onPage; ++k) {
        int i = l.first + k;
        RECT bar = BarRect(i);
        const TBarSeries::TBar& b = m_series.Bar(i);
        // A zero-height bar is not filled, but its value is still written just above the baseline.
        if (bar.bottom > bar.top) {
            HBRUSH brush = CreateSolidBrush(b.color);
            HGDIOBJ old = SelectObject(dc, brush);
            ::Rectangle(dc, bar.left, bar.top, bar.right, bar.bottom);
            SelectObject(dc, old);
            DeleteObject(brush);
        }
        std::string value = ValueText(b.y);
        RECT mark{bar.left - 8, bar.top - kChartMarkHeight, bar.right + 8, bar.top - 1};
        DrawText(dc, value.c_str(), static_cast<int>(value.size()), &mark,
                 DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
        int slotLeft = l.x0 + k * l.slot;
        RECT label{slotLeft, p.bottom + 2, slotLeft + l.slot, p.bottom + 2 + kChartLabelHeight};
        DrawText(dc, b.label.c_str(), static_cast<int>(b.label.size()), &label, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldPen);
}

// ---------------- timers, actions, dialogs ----------------

TTimer::TTimer(TForm* owner, const std::string& name, UINT interval)
    : m_owner(owner), m_id(owner->m_nextTimer++), m_interval(interval) {
    // Ids come from the owner form's counter, so they differ within a form. The timer is entered
    // in the form's map, which FormProc searches on WM_TIMER.
    Name = name;
    owner->m_timers[m_id] = this;
}
// Removing the entry stops FormProc from reaching this timer after it is gone.
TTimer::~TTimer() {
    if (m_enabled && IsWindow(m_owner->Handle())) KillTimer(m_owner->Handle(), m_id);
    m_owner->m_timers.erase(m_id);
}
// KillTimer first so a new interval replaces the old one; an interval of 0 leaves the timer
// stopped even when enabled.
void TTimer::Restart() {
    KillTimer(m_owner->Handle(), m_id);
    if (m_enabled && m_interval > 0) SetTimer(m_owner->Handle(), m_id, m_interval, nullptr);
}
// Setting the same state, like setting the same interval, does nothing.
void TTimer::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    Restart();
}
void TTimer::SetInterval(UINT ms) {
    if (m_interval == ms) return;
    m_interval = ms;
    Restart();
}

void TAction::Execute() {
    if (OnExecute) OnExecute(this);
}
// The list owns each action; the returned pointer stays valid while the list lives. An action's
// position in the list fixes its command id.
TAction* TActionList::Add(const std::string& name, TShortCut shortcut, TNotifyEvent onExecute) {
    auto a = std::make_unique<TAction>();
    a->Name = name;
    a->ShortCut = shortcut;
    a->OnExecute = std::move(onExecute);
    m_actions.push_back(std::move(a));
    return m_actions.back().get();
}
// The first action whose key and all three modifiers match runs, and true is returned.
bool TActionList::IsShortCut(int key, bool ctrl, bool alt, bool shift) {
    for (auto& a : m_actions) {
        const TShortCut& s = a->ShortCut;
        if (s.key == key && s.ctrl == ctrl && s.alt == alt && s.shift == shift) {
            a->Execute();
            return true;
        }
    }
    return false;
}
TActionList::~TActionList() {
    if (m_table) DestroyAcceleratorTable(m_table);
}

// Built on the first call and cached, so actions added later get no accelerator. Actions without a
// key are skipped but keep their index, so command ids still match ExecuteCommand. No keys at all
// give a null table.
HACCEL TActionList::Accelerators() {
    if (m_table) return m_table;
    std::vector<ACCEL> entries;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        const TShortCut& s = m_actions[i]->ShortCut;
        if (!s.key) continue;
        ACCEL a{};
        a.fVirt = static_cast<BYTE>(FVIRTKEY | (s.ctrl ? FCONTROL : 0) | (s.alt ? FALT : 0) | (s.shift ? FSHIFT : 0));
        a.key = static_cast<WORD>(s.key);
        a.cmd = static_cast<WORD>(kFirstCommand + i);
        entries.push_back(a);
    }
    if (!entries.empty()) m_table = CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
    return m_table;
}

// Reverses Accelerators' mapping; ids below kFirstCommand or past the last action return false.
bool TActionList::ExecuteCommand(UINT id) {
    if (id < kFirstCommand || id - kFirstCommand >= m_actions.size()) return false;
    m_actions[id - kFirstCommand]->Execute();
    return true;
}

// The first action with the name, or null.
TAction* TActionList::Find(const std::string& name) {
    for (auto& a : m_actions)
        if (a->Name == name) return a.get();
    return nullptr;
}

// FileName goes in as the starting text and comes back as the first chosen path; on cancel or no
// path it is left unchanged.
bool TSaveDialog::Execute(HWND owner) {
    zs::win::DialogRequest r;
    r.kind = zs::win::DialogRequest::kSaveFile;
    r.text = FileName;
    r.filter = Filter;
    r.defExt = DefaultExt;
    r.overwritePrompt = (Options & ofOverwritePrompt) != 0;
    zs::win::DialogAnswer a = zs::win::RunDialog(r, owner);
    if (a.result != IDOK || a.paths.empty()) return false;
    FileName = a.paths[0];
    return true;
}

// ---------------- form ----------------

TForm::TForm(const std::string& name, const std::string& caption, int clientWidth, int clientHeight) {
    // Registering the classes here sets Application even before any control exists.
    RegisterLibraryClasses();
    // Single fixed border, no maximise box; the core's windows are their client area.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    Create(nullptr, name, kFormClass, style, caption, 100, 100, clientWidth, clientHeight);
}
// Stops the form's remaining timers before the TControl destructor destroys the window.
TForm::~TForm() {
    for (auto& [id, t] : m_timers)
        if (IsWindow(m_hwnd)) KillTimer(m_hwnd, id);
}
// SetWindowPos sizes the outer window, borders included.
void TForm::SetClientSize(int width, int height) {
    SetWindowPos(m_hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}
int TForm::ClientWidth() const {
    RECT r{};
    GetClientRect(m_hwnd, &r);
    return r.right - r.left;
}
int TForm::ClientHeight() const {
    RECT r{};
    GetClientRect(m_hwnd, &r);
    return r.bottom - r.top;
}
void TForm::ShowForm() { ShowWindow(m_hwnd, SW_SHOW); }
// WM_CLOSE is sent, not posted, so the main form is hidden and Terminate called, or another form
// destroyed, before Close returns.
void TForm::Close() {
    if (IsWindow(m_hwnd)) SendMessage(m_hwnd, WM_CLOSE, 0, 0);
}
// Modal; the box's title is the application's title when set, otherwise the form's caption.
void TForm::ShowMessage(const std::string& text) {
    MessageBox(m_hwnd, text.c_str(), Application && !Application->Title.empty() ? Application->Title.c_str() : Caption().c_str(),
               MB_OK);
}
// True when an action with that shortcut ran.
bool TForm::HandleKey(int key, bool ctrl, bool alt, bool shift) { return ActionList.IsShortCut(key, ctrl, alt, shift); }

// ---------------- threads ----------------

void SynchronizeCall(const std::function<void()>& call, const std::function<bool()>& skip) {
    // The call runs on the interface thread. skip is checked when the call runs there, not when it
    // is queued, and an exception from the call becomes a message box there instead of reaching
    // the caller.
    zs::win::RunOnOwnerThread(nullptr, [&]() -> LRESULT {
        if (skip && skip()) return 0;
        return Guarded([&] {
            call();
            return LRESULT(0);
        });
    });
}

void WaitServing(const std::function<bool()>& done) { zs::win::WaitServing(done); }

// Terminate comes first so pending Synchronize calls are skipped while the destructor waits.
TThread::~TThread() {
    Terminate();
    if (m_thread.joinable()) WaitFor();
}
void TThread::Start() {
    // m_finished is set after Execute returns; waking the interface thread's queue makes a
    // WaitServing there check it again.
    m_thread = std::thread([this] {
        Execute();
        m_finished = true;
        // Wake an interface thread that waits for this one.
        if (auto q = zs::win::QueueOf(zs::win::GuiThreadId())) zs::win::Wake(*q);
    });
}
void TThread::WaitFor() {
    // On the interface thread, messages are served until the thread finishes, so its Synchronize
    // calls still run instead of blocking both threads; then the thread is joined.
    if (zs::win::GuiThreadId() == GetCurrentThreadId()) WaitServing([this] { return m_finished.load(); });
    if (m_thread.joinable()) m_thread.join();
}
void TThread::Synchronize(const std::function<void()>& call) {
    // Once terminated, calls are skipped both here and again when they would run.
    if (m_terminated) return;
    SynchronizeCall(call, [this] { return m_terminated.load(); });
}

// ---------------- application ----------------

void TApplication::ShowException(const std::exception& e) {
    MessageBox(GetActiveWindow(), e.what(), Title.c_str(), MB_OK | MB_ICONSTOP);
}

// The loop ends on Terminate, when the main window is gone, or when GetMessage returns WM_QUIT or
// an error.
void TApplication::Run(TForm* mainForm) {
    m_mainForm = mainForm;
    m_terminated = false;
    mainForm->ShowForm();
    HACCEL shortcuts = mainForm->ActionList.Accelerators();
    MSG msg;
    while (!m_terminated && IsWindow(mainForm->Handle()) && GetMessage(&msg, nullptr, 0, 0) > 0) {
        // Shortcuts are translated against the main form, so they reach FormProc as WM_COMMAND
        // with a high word of 1.
        if (shortcuts && TranslateAccelerator(mainForm->Handle(), shortcuts, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // A loop ended by its flag leaves the quit message behind: it is this loop's, not the next one's.
    if (m_terminated) PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    // Cleared so a later WM_CLOSE of this form no longer ends an application.
    m_mainForm = nullptr;
}

void TApplication::Terminate() {
    // Only the first call posts a quit message; Run clears the flag for its next loop.
    if (m_terminated) return;
    m_terminated = true;
    // Wakes the loop of Run wherever it waits; the quit message stays until a loop takes it.
    PostQuitMessage(0);
}

// Searches every live component of every form, in handle order, and returns the first with the
// name, or null; with duplicate names, which one is found depends on the handles.
TControl* FindComponent(const std::string& name) {
    for (auto& [hwnd, c] : Registry())
        if (c->Name == name) return c;
    return nullptr;
}

// Test seams: find controls, act on them the way a user's action arrives, read them back, take screenshots.
// Everything here runs on the GUI thread (tests run on it: see tests/platform/gui_main.cpp).
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "platform/win/windows.h"

namespace zs::test {

// The newest live dialog made from template `dialogId`; nullptr when none.
HWND FindDialog(UINT dialogId);
// Control `controlId` of the newest live dialog made from template `dialogId`; nullptr when none.
HWND FindControl(UINT dialogId, int controlId);
// The newest live window whose object name (zs::win::SetObjectName) is `name`, among `within` and its
// descendants (nullptr: every window); nullptr when none.
HWND FindControlByName(const std::string& name, HWND within = nullptr);

// A left click at the middle of the control, through the toolkit's mouse events (so buttons, check boxes and radio
// buttons notify their parent as after a user's click). Disabled or hidden controls ignore it, as on Windows.
void Click(HWND hwnd);
// A left click at a client point of the window, through the toolkit's mouse events.
void ClickAt(HWND hwnd, int x, int y);
// A double click at a client point of the window, through the toolkit's mouse events (press, release, double click,
// release), so the window hears WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK and WM_LBUTTONUP as on Windows.
void DoubleClickAt(HWND hwnd, int x, int y);
// The mouse wheel turned by `notches` (positive: away from the user) over the middle of the window.
void Wheel(HWND hwnd, int notches);
// The hint the window shows while the mouse rests on it.
std::string ToolTip(HWND hwnd);
// The left button pressed (and kept down) at the middle of the control, and released there, through the toolkit's
// mouse events: between the two the control shows its pressed state.
void MouseDown(HWND hwnd);
void MouseUp(HWND hwnd);
// A key press and release (virtual key code) delivered to the window, through the toolkit's key events.
void PressKey(HWND hwnd, int vk);
// The same with modifier keys held (kShift, kCtrl, kAlt), and the text a US keyboard gives (Shift+VK_OEM_2: "?").
enum : UINT { kShift = 1, kCtrl = 2, kAlt = 4 };
// While a program's own message loop runs (called from a timer or handler inside it), the keys are left for that
// loop to dispatch.
void PressKey(HWND hwnd, int vk, UINT modifiers);
// Under the handheld profile: a key press and release typed on the device screen, delivered to the screen's window
// as the keyboard's keys are, so it reaches whatever holds the focus there (Tab moves it, Space presses a button).
void PressDeviceKey(int vk);
// A key typed (with modifiers held) while the top-level window of `hwnd` is the active one (the device screen under
// the handheld profile): the window hands it to whatever holds the focus in it, as a keyboard's key arrives, or to
// the window itself when nothing does.
void PressWindowKey(HWND hwnd, int vk, UINT modifiers = 0);
// Chooses item `id` of the window's menu bar as the user does: WM_INITMENU and WM_INITMENUPOPUP for each pop-up on
// the way, then WM_COMMAND (posted, code 0) when the item is enabled; false when absent or disabled.
bool ChooseMenuItem(HWND window, UINT_PTR id);
// The captions of the window's menu bar that do not show whole in the bar inside the window (moved into the bar's
// overflow, or cut).
std::vector<std::string> MenuBarItemsCut(HWND window);
// The next TrackPopupMenu chooses `id` (if present and enabled) instead of waiting for the user.
void ChooseNextPopupItem(UINT_PTR id);
// The pop-up menu TrackPopupMenu shows now, waiting for the user: its rectangle in screen coordinates (the device's
// under the handheld profile); false when none is open. Called from a timer or handler inside its wait.
bool OpenPopupRect(RECT* r);
// A click on the open pop-up's item with command `id`, through the toolkit's mouse events; false when absent.
bool ClickOpenPopupItem(UINT_PTR id);
// A key press and release on the open pop-up (VK_DOWN, VK_UP, VK_RETURN, VK_ESCAPE, a letter), through the toolkit's
// key events; false when none is open.
bool PressOpenPopupKey(int vk);
// Types text into an edit (or editable combo box) key by key, as a user would.
void TypeText(HWND hwnd, const std::string& text);
// Chooses item `index` of a combo box or list box as the user's choice (CBN_SELCHANGE / LBN_SELCHANGE follow).
void ChooseItem(HWND hwnd, int index);
// A double click on item `index` of a list box, through the toolkit's mouse events (the box selects the item, and
// LBN_DBLCLK follows when it notifies).
void DoubleClickItem(HWND hwnd, int index);
// The title bar's close button (or the window manager's close request) of a top-level window; under the handheld
// profile the device screen's, which closes the active window on it.
void PressCloseBox(HWND hwnd);
// The window the window manager keeps this top-level window above (its transient owner); nullptr when none.
HWND TransientOwner(HWND hwnd);
// The window system's id of a top-level window (its X11 window under an X server); 0 for none.
unsigned long long NativeWindowId(HWND hwnd);
// Whether the window manager may resize the top-level window, and whether it offers to maximise it.
bool UserResizable(HWND hwnd);
bool UserMaximisable(HWND hwnd);
// Opens the window's context menu and picks the item with command id `id` (the system menu of a top-level window).
bool ChooseContextMenuItem(HWND hwnd, UINT_PTR id);

std::string Text(HWND hwnd);
std::string AccessibleName(HWND hwnd);
std::string AccessibleRole(HWND hwnd);
// Runs an action ("Press", "Toggle") of the control's accessible interface, as a screen reader does through the
// accessibility bus, and then one round of the event loop, which carries the action out; false when the control
// offers no such action.
bool DoAccessibleAction(HWND hwnd, const std::string& action);
// The screen reader's call alone: it returns as soon as the action is accepted; the action itself runs later
// from the event loop (false when the control offers no such action).
bool RequestAccessibleAction(HWND hwnd, const std::string& action);
// The names and roles of the accessible children of a control (a tab control's tabs), and an action on one.
std::vector<std::pair<std::string, std::string>> AccessibleChildren(HWND hwnd);
bool DoAccessibleChildAction(HWND hwnd, int child, const std::string& action);
// A screen reader's EditableText calls on an edit (or the edit of an editable combo box): the whole text set, text
// inserted at a character offset, characters [start, end) deleted; false when the control offers no such interface.
bool SetAccessibleText(HWND hwnd, const std::string& text);
bool InsertAccessibleText(HWND hwnd, int offset, const std::string& text);
bool DeleteAccessibleText(HWND hwnd, int start, int end);
// Whether the accessible interface reports the control checked.
bool AccessibleChecked(HWND hwnd);   // "button", "check box", "radio button", "edit", "combo box", ...
// Whether the host widget is really shown and enabled (what the user sees), not just the window flags.
bool WidgetVisible(HWND hwnd);
bool WidgetEnabled(HWND hwnd);

// How a text would fit the control as the platform draws it there (the control's font and faces, the margins of its
// kind): the room the text needs and the room it has, in pixels. Vertically only the glyphs must show. `measured`
// is false for controls that draw no text of their own (lists, pictures, progress bars, owner-drawn buttons).
struct TextFit {
    bool measured = false;
    int needWidth = 0, haveWidth = 0, needHeight = 0, haveHeight = 0;
    bool Fits() const { return needWidth <= haveWidth && needHeight <= haveHeight; }
};
TextFit MeasureTextFit(HWND control, const std::string& text);
// The height of line `index` of a list box, and the height a line of `text` needs in the control's faces.
int ListLineHeight(HWND list, int index);
int TextLineHeight(HWND control, const std::string& text);
// Whether every item of a list box has the size the style lays it out in; `first` says which one does not.
bool ListItemsSizedAsStyled(HWND list, std::string* first = nullptr);
// The face that draws the first glyphs of `text` in the control ("DejaVu Sans", "Noto Sans CJK TC", ...), and the
// pixel size of the control's font.
std::string FaceOfText(HWND control, const std::string& text);
int FontPixelSize(HWND control);

// A text of the toolkit itself in its current language, e.g. ToolkitText("QPlatformTheme", "Cancel").
std::string ToolkitText(const char* context, const char* text);
// Renders the window (with its children) into a PNG file; false on failure.
bool SaveScreenshot(HWND hwnd, const std::string& path);
// Renders the whole screen as a user would see it into a PNG file: the program's shown top-level windows at their
// places, owned windows above their owners, each under a title bar with its caption where a window manager puts it
// (above the window's area); the desktop around them.
bool SaveScreenScreenshot(const std::string& path);
// Renders the window (with its children) into pixels, for tests that compare colours.
struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> data;     // row by row
    COLORREF At(int x, int y) const { return data[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    // Pixels of colour c inside [left, right) x [top, bottom).
    int Count(COLORREF c, const RECT& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom && y < height; ++y)
            for (int x = r.left; x < r.right && x < width; ++x) n += At(x, y) == c;
        return n;
    }
};
Pixels Grab(HWND hwnd);
// The window's pixels as the screen holds them now: what was last painted there, not drawn anew as Grab does. Where
// the two differ, a part of the window changed and was not repainted.
Pixels GrabShown(HWND hwnd);
// Counts the paints of a scrolling control's own horizontal or vertical scroll bar while it lives, whatever asked
// for them; Rect is where the bar lies in the control (empty while it is hidden).
enum class Bar { Horizontal, Vertical };
class ScrollBarPaints {
public:
    ScrollBarPaints(HWND control, Bar bar);
    ~ScrollBarPaints();
    ScrollBarPaints(const ScrollBarPaints&) = delete;
    ScrollBarPaints& operator=(const ScrollBarPaints&) = delete;
    int Count() const;
    RECT Rect() const;
private:
    void* m_counter;
};
// Under the handheld profile: the whole device screen (every window on it and the task bar).
Pixels GrabDeviceScreen();
bool SaveDeviceScreenshot(const std::string& path);

// One round of pending toolkit events, sends and posted messages of the GUI thread.
void ProcessEvents();
// Serves the GUI thread until pred() holds, or `rounds` waits have passed (0: kWaitUntilSeconds of real time,
// far beyond any event a test waits for); returns pred().
constexpr int kWaitUntilSeconds = 300;
bool WaitUntil(const std::function<bool()>& pred, int rounds = 0);
// Runs fn once, with the dialog's handle, as soon as the next modal loop of the GUI thread has started.
void OnNextModalLoop(std::function<void(HWND)> fn);
// A message box of the toolkit's own, or the device's own on the handheld profile (no dialog script answers): its
// text while it is open ("" when none), and its Cancel (or only) button pressed as a user does, which ends its modal
// loop (false when none is open).
std::string OpenMessageBoxText();
bool PressMessageBoxButton();
// The toolkit's own file or folder chooser, message box or pop-up menu as the user sees it when it opens.
struct ToolkitWindow {
    std::string title;
    std::string name;                   // a file chooser's name box
    std::string text;                   // a message box's text
    std::vector<std::string> items;     // a menu's items, as shown
    bool dialogType = false;            // typed as a dialog for the window manager
    HWND transientOwner = nullptr;      // the program window it is kept above
    RECT rect{};                        // where it lies: on the screen, or on the device's screen (handheld profile)
};
// Runs `look` on the next such window as soon as it is shown. A file chooser then gets the returned text typed into
// its name box and accepted (an empty text cancels it); any other window is closed.
void OnNextToolkitWindow(std::function<std::string(const ToolkitWindow&)> look);
// The names the open file chooser's list shows now, in its order: its folders and the files its filter lets through
// (none while no chooser is open). The chooser reads its folder in the background: wait for what is expected.
std::vector<std::string> ShownChooserFiles();

// Records every drawing call of every device context while it lives, with exact coordinates, colours and texts,
// so that tests need no fonts or pixels. One line per call (colours #RRGGBB; a pen wider than 1 adds ":width"):
//   TextOut x,y "text" text=#RRGGBB bk=#RRGGBB|transparent
//   DrawText l,t,r,b "text" format=0xF text=... bk=...       (measuring with DT_CALCRECT draws nothing: not listed)
//   Rectangle l,t,r,b pen=#RRGGBB|null brush=#RRGGBB|null    (Ellipse the same)
//   Polygon x,y x,y ... pen=... brush=...
//   LineTo x0,y0-x1,y1 pen=...                               (Polyline: one LineTo per segment)
//   FillRect l,t,r,b brush=...        FrameRect l,t,r,b brush=...       SetPixel x,y #RRGGBB
//   BitBlt x,y,cx,cy from sx,sy rop=0xCC0020                 StretchBlt x,y,cx,cy from sx,sy,scx,scy rop=...
// The calls still draw. One recording at a time.
class GdiRecording {
public:
    GdiRecording();
    ~GdiRecording();
    GdiRecording(const GdiRecording&) = delete;
    GdiRecording& operator=(const GdiRecording&) = delete;
    // The lines of the calls on device contexts of `hwnd` (nullptr: every call, memory DCs included).
    std::vector<std::string> Lines(HWND hwnd = nullptr) const;
    // The lines of the calls on device contexts of no window alone: memory DCs drawing into their bitmaps.
    std::vector<std::string> MemoryLines() const;
    void Clear();
private:
    std::vector<std::pair<HWND, std::string>> m_calls;
};

// Every text DrawText draws while one lives: the window of the context (nullptr for a memory DC), the rectangle
// asked for, the text, and the box of the pixels its glyphs touch where the platform places them, before clipping
// (empty when it has no ink). A text shows whole when its ink lies inside its rectangle.
struct DrawnText {
    HWND hwnd;
    RECT rect;
    std::string text;
    RECT ink;
};
class TextInkRecording {
public:
    TextInkRecording();
    ~TextInkRecording();
    TextInkRecording(const TextInkRecording&) = delete;
    TextInkRecording& operator=(const TextInkRecording&) = delete;
    std::vector<DrawnText> Texts() const;
private:
    std::vector<DrawnText> m_texts;
};

}  // namespace zs::test

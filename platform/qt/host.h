// Inside the Qt backend: the widget side of a window and helpers shared by the backend's files.
#pragma once
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include "platform/win/wincore.h"

class QAbstractButton;
class QAbstractScrollArea;
class QDialog;
class QPainter;

namespace zs::qt {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
inline QString Q(const char* s) { return QString::fromUtf8(s ? s : ""); }
inline std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// Events posted to the host thread pass through the toolkit's queue, whose locking the thread checker cannot see
// (the toolkit is not built with it): the poster marks the hand-over of the event, and the host thread takes it
// before the event is first read. Nothing is done outside a thread-checking build.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
inline void MarkHandOver(void* event) { __tsan_release(event); }
inline void TakeHandOver(void* event) { __tsan_acquire(event); }
#else
inline void MarkHandOver(void*) {}
inline void TakeHandOver(void*) {}
#endif

// Depth of input and signal handlers on the stack: widgets are deleted later while it is non-zero.
struct HandlerScope {
    HandlerScope();
    ~HandlerScope();
};

// The window a widget belongs to (set on every widget the backend creates).
HWND WindowOf(const QWidget* w);
QWidget* WidgetOf(HWND hwnd);
void Bind(QWidget* w, HWND hwnd);

// The font every control starts with and the mapping of GDI fonts to installed families.
QFont DefaultFont();
QFont FontOf(HFONT font);   // DefaultFont() for null
QFont WindowFont(HWND hwnd);
// The height of one line of `text`: the tallest of the fonts that draw it (a fallback face for glyphs the font
// lacks can reach higher and lower than the font itself).
int LineHeight(const QFont& font, const QString& text);
void LineExtent(const QFont& font, const QString& text, int* ascent, int* descent);
QColor ColorOf(COLORREF c);
COLORREF RefOf(const QColor& c);
// The one-pixel edge Windows draws just inside `r` in the system's colours: sunken (a static's SS_SUNKEN, DrawEdge's
// outer sunken border) has the shadow along the top and left and the highlight along the bottom and right; raised
// the other way round.
void DrawThinEdge(QPainter* painter, const QRect& r, bool raised);

// Sends WM_COMMAND with a notification code to the control's parent.
void NotifyParent(HWND control, int code);

// Controls: creates the widget for a standard control class, or nullptr when the class is not a standard one.
QWidget* CreateControlWidget(zs::win::Window& w, QWidget* parent);
void RegisterControlClasses();
// Accessible interfaces of the backend's own: installed once the application object exists (factories installed
// later are asked first).
void InstallButtonAccessibility();
// An accessible action (a screen reader's "Press", "Toggle") answers its call at once and runs from the event
// loop, as the toolkit's own buttons do: a handler that waits on a device must not hold the screen reader. Dropped
// when `widget` is gone by then; `act` runs only while the widget is still enabled and shown.
void QueueAccessibleAction(QWidget* widget, std::function<void()> act);
QWidget* CreateTab(zs::win::Window& w, QWidget* parent);
void InstallTabAccessible();
LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
QWidget* CreateStatusBar(zs::win::Window& w, QWidget* parent);
LRESULT StatusBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
QWidget* CreateListView(zs::win::Window& w, QWidget* parent);
LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void SyncControlText(HWND hwnd, QWidget* widget, const std::string& text);
// A scrolling control's scroll bars repaint when their values change, and only themselves.
void KeepScrollBarsStill(QAbstractScrollArea* area);

// Painting: a DC over a painter that already paints on the widget (a paint event in progress).
HDC DcForPainter(QPainter* painter, HWND hwnd);
void ReleasePainterDc(HDC dc);
QImage* ImageOf(HBITMAP bitmap);
// A brush that covers all it fills with one colour (a colour index + 1 counts as the system colour's brush).
bool IsOpaqueBrush(HBRUSH brush);
HBITMAP BitmapFromImage(const QImage& image);
// Runs the window's WM_PAINT with this painter as the paint DC.
void PaintWindow(HWND hwnd, QPainter* painter, const QRect& rect);
// Forgets what was drawn through the window's DC outside painting, in rect (null: all of it).
void ClearSurfaceLayer(HWND hwnd, const RECT* rect);

// The colours a parent chooses for a control through WM_CTLCOLOR* (wParam the DC, lParam the control).
struct CtlColor {
    HBRUSH brush = nullptr;     // what the parent returned (0: the default)
    bool defaultBrush = true;   // the system face brush or none: the toolkit's own background stays
    COLORREF text = 0, bk = 0;
    int bkMode = 0;
    bool defaultText = true;    // text colour and background mode as the system's
};
CtlColor AskCtlColor(QPainter* painter, HWND control, HWND target, UINT msg);
// Fills the background with a parent's brush (nothing for the default brush or a null brush).
void FillCtlBackground(QPainter* painter, const CtlColor& c, const QRect& r);

// The frame of a top-level window with a menu bar: the bar above, the window's own widget (client) below.
class MenuFrame : public QWidget {
public:
    MenuFrame();
    class QMenuBar* bar = nullptr;
    QWidget* client = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override;
    // F10: the bar takes the keyboard with its first menu highlighted; F10 again or Escape gives the keyboard back.
    void SelectBar();
protected:
    void GiveKeyboardBack();
    QPointer<QWidget> keyboardBefore;   // where the keyboard was when F10 gave it to the bar
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
};
extern const int kMenuBarHeight;
MenuFrame* MenuFrameOf(const QWidget* w);   // the frame a window's widget sits in, or nullptr
// A menu bar is a part of the window it serves: it takes input only while that window does, so a modal window over
// the window shuts its bar as well, as on Windows. The desktop's bar sits in its window's frame and keeps its look
// (Windows does not grey a disabled window's bar): MenuFrame filters its input (menu.cpp). The handheld shell's bar
// is a window of its own on the device's screen, disabled with its owner (TakesInputOnDevice, device.cpp).
bool MenuBarTakesInput(HWND window);
// The window manager's close of a top-level window (its title bar's close button, Alt+F4) is the system menu's
// Close command, which the program decides on; a disabled window takes none, as a window under a modal one on
// Windows takes no click on its title bar.
void CloseByWindowManager(HWND hwnd);
void InstallKeyFilter(class QApplication* app);
int VirtualKeyOf(int qtKey);
// With Alt held the keys are system keys (WM_SYSKEYDOWN, WM_SYSKEYUP), and F10 is one by itself, as on Windows.
bool IsSystemKey(int vk, Qt::KeyboardModifiers modifiers);
int LoopLevel();

// The handheld profile's stand-in for the device screen (nullptr on the desktop profile), created on demand.
QWidget* DeviceScreen();
bool OnDeviceScreen(const QWidget* w);
void ShowDeviceScreen();
// Raises a window of the device screen with the windows it owns above it, under the task bar.
void RaiseOnDevice(QWidget* w);
// A device window was shown, hidden, raised, renamed or destroyed: the task bar shows the active one's title.
void DeviceWindowsChanged();
// The window manager's close of the device screen: it answers a message box up on the device first (see
// SetDeviceMessageBoxClose) and then closes the active window.
void CloseDeviceScreen();
// The button of the device's message box that a close presses (its Cancel, or its OK); none: a close leaves it up.
void SetDeviceMessageBoxClose(QDialog* box, QAbstractButton* button);
// Whether a close answered the box: the close goes on to the program once the box has gone.
bool DeviceMessageBoxClosed(const QDialog* box);
// Whether a device window takes input: the shell's bars only while their owner does. DeviceWindowEnabled tells the
// windows a device window owns that its enabled state changed.
bool TakesInputOnDevice(HWND hwnd);
void DeviceWindowEnabled(HWND hwnd);
// A window shown on top of the device takes the keyboard focus, as the active window does.
void FocusDeviceWindow(QWidget* w);
void StartHandheldShell();      // the device screen and the task bar window, under the handheld profile
void StopHandheldShell();

// Pixmaps of resource bitmaps and icons.
HBITMAP LoadResourceBitmap(UINT id);
HICON LoadResourceIcon(UINT id);
QPixmap PixmapOfIcon(HICON icon);

}  // namespace zs::qt

// The handheld screen profile on the desktop: one fixed-size window stands for the device's screen; every
// top-level window of the program is placed inside it in device coordinates, and the shell's task bar
// ("HHTaskBar") runs across its top, showing the title of the active window (the topmost that can be active, or
// the device's message box while one is up).
#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "platform/qt/host.h"
#include "platform/sys/profile.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"

namespace zs::qt {
namespace {

using zs::sys::kHandheldHeight;
using zs::sys::kHandheldTaskBar;
using zs::sys::kHandheldWidth;

HWND ActiveDeviceWindow();
std::string ActiveDeviceTitle();

class DeviceScreenWidget : public QWidget {
public:
    DeviceScreenWidget() : QWidget(nullptr) {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setWindowTitle(QStringLiteral("Pocket PC"));
        setFixedSize(kHandheldWidth, kHandheldHeight);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        setAccessibleName(QStringLiteral("Pocket PC screen"));
    }
protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        zs::win::TraceClose(std::string("the device screen's close request arrived") +
                            (isActiveWindow() ? "" : " (the screen was not the active window)"));
        CloseDeviceScreen();
    }
};

QPointer<DeviceScreenWidget> g_device;
HWND g_taskBar = nullptr;

// The task bar's procedure: it paints the shell's bar with the active window's title.
LRESULT TaskBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(RGB(0, 0, 128));
        FillRect(dc, &r, b);
        DeleteObject(b);
        const std::string title = ActiveDeviceTitle();
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        RECT t{28, 0, r.right - 4, r.bottom};
        DrawText(dc, title.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

// The device's windows from the bottom of the stack to the top (a raised widget moves to the end of its parent's
// children).
std::vector<std::pair<QWidget*, HWND>> DeviceWindows() {
    std::vector<std::pair<QWidget*, HWND>> out;
    if (!g_device) return out;
    for (QObject* o : g_device->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        HWND h = w ? WindowOf(w) : nullptr;
        if (h) out.emplace_back(w, h);
    }
    return out;
}

// The window the user works in: the topmost shown one that can be active (the shell's bars cannot).
HWND ActiveDeviceWindow() {
    auto windows = DeviceWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->first->isVisibleTo(g_device) || it->second == g_taskBar) continue;
        if (GetWindowLongPtr(it->second, GWL_EXSTYLE) & WS_EX_NOACTIVATE) continue;
        return it->second;
    }
    return nullptr;
}

// The title the shell's bar shows: a message box up on the device is active above every window (it has no
// handle of its own, so it is found as the box the platform put on the screen).
QDialog* OpenDeviceMessageBox();

std::string ActiveDeviceTitle() {
    if (QDialog* box = OpenDeviceMessageBox()) return U(box->windowTitle());
    char title[256] = "";
    if (HWND active = ActiveDeviceWindow()) GetWindowText(active, title, sizeof title);
    return title;
}

// Whether `owner` owns `h`, directly or through windows between.
bool Owns(HWND owner, HWND h) {
    for (int depth = 0; h && depth < 64; ++depth) {
        HWND next = nullptr;
        zs::win::WithWindow(h, [&](zs::win::Window& w) { next = (w.style & WS_CHILD) ? nullptr : w.owner; });
        if (next == owner) return true;
        h = next;
    }
    return false;
}

// The device's message box while one is up (it stands above every window), or nullptr.
QDialog* OpenDeviceMessageBox() {
    if (g_device)
        for (auto* box : g_device->findChildren<QDialog*>(QStringLiteral("deviceMessageBox")))
            if (box->isVisible()) return box;
    return nullptr;
}

const char* const kCloseButton = "zs_closeButton";
const char* const kClosePending = "zs_closePending";

}  // namespace

void CloseDeviceScreen() {
    HandlerScope s;
    // A message box up on the device is the active window: the close answers it as its Cancel (or its OK where it
    // has no Cancel), and reaches the program once the box has gone. A box with neither cannot be closed.
    if (QDialog* box = OpenDeviceMessageBox()) {
        auto* button = qobject_cast<QAbstractButton*>(box->property(kCloseButton).value<QObject*>());
        if (!button || box->property(kClosePending).toBool()) {
            zs::win::TraceClose("a message box is up that cannot be closed, or is closing already: nothing done");
            return;
        }
        box->setProperty(kClosePending, true);
        zs::win::TraceClose("the message box's button answers it");
        button->click();
        return;
    }
    // Closing the stand-in screen closes the program's active window, as its own close would.
    HWND h = ActiveDeviceWindow();
    if (!h) {
        zs::win::TraceClose("no active window on the device screen: nothing closed");
        return;
    }
    CloseByWindowManager(h);
}

void SetDeviceMessageBoxClose(QDialog* box, QAbstractButton* button) {
    box->setProperty(kCloseButton, QVariant::fromValue<QObject*>(button));
}

bool DeviceMessageBoxClosed(const QDialog* box) { return box->property(kClosePending).toBool(); }

bool TakesInputOnDevice(HWND hwnd) {
    // A window of the shell that cannot be active (a menu bar) is a part of its owner, as the desktop's bar is a part
    // of its window (MenuBarTakesInput): here the bar is a window of its own, so it is disabled with its owner.
    if (!(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) return true;
    HWND owner = nullptr;
    zs::win::WithWindow(hwnd, [&](zs::win::Window& w) { owner = (w.style & WS_CHILD) ? nullptr : w.owner; });
    return MenuBarTakesInput(owner);
}

void DeviceWindowEnabled(HWND hwnd) {
    for (auto& [widget, owned] : DeviceWindows())
        if (owned != hwnd && GetWindow(owned, GW_OWNER) == hwnd)
            widget->setEnabled(IsWindowEnabled(owned) && TakesInputOnDevice(owned));
}

void FocusDeviceWindow(QWidget* w) {
    // The window shown on top of the device is the active one and takes the keyboard: the focus stays where it is
    // inside it, or goes to its first control that Tab reaches, or to the window itself.
    HWND h = WindowOf(w);
    if (!g_device || !w->isEnabled() || !w->isVisible() || (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) return;
    QWidget* focus = g_device->focusWidget();
    if (focus && (focus == w || w->isAncestorOf(focus)) && focus->isVisible() && focus->isEnabled()) return;
    QWidget* next = w->nextInFocusChain();
    for (int guard = 0; next && next != w && guard < 100000; ++guard, next = next->nextInFocusChain()) {
        if (w->isAncestorOf(next) && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    w->setFocus(Qt::ActiveWindowFocusReason);
}

void RaiseOnDevice(QWidget* w) {
    if (!OnDeviceScreen(w)) return;
    HWND h = WindowOf(w);
    w->raise();
    // Owned windows stay above their owner (a program's menu bar above its main window), in their own order.
    for (auto& [widget, hwnd] : DeviceWindows())
        if (widget != w && Owns(h, hwnd)) widget->raise();
    if (QWidget* bar = WidgetOf(g_taskBar); bar && bar != w) bar->raise();
    DeviceWindowsChanged();
}

void DeviceWindowsChanged() {
    if (IsWindow(g_taskBar)) zs::host::Invalidate(g_taskBar, nullptr);
}

QWidget* DeviceScreen() {
    if (!zs::sys::IsHandheld()) return nullptr;
    if (!g_device) g_device = new DeviceScreenWidget;
    return g_device;
}

bool OnDeviceScreen(const QWidget* w) { return g_device && w && w->parentWidget() == g_device; }

void ShowDeviceScreen() {
    if (g_device && !g_device->isVisible()) g_device->show();
    if (g_taskBar) zs::host::Invalidate(g_taskBar, nullptr);
}

void StartHandheldShell() {
    if (!zs::sys::IsHandheld() || !zs::host::IsHostThread()) return;
    DeviceScreen();
    if (IsWindow(g_taskBar)) return;
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.lpfnWndProc = TaskBarProc;
        wc.lpszClassName = "HHTaskBar";
        RegisterClass(&wc);
        registered = true;
    }
    g_taskBar = CreateWindowEx(WS_EX_NOACTIVATE, "HHTaskBar", "", WS_POPUP | WS_VISIBLE, 0, 0, kHandheldWidth, kHandheldTaskBar,
                               nullptr, nullptr, nullptr, nullptr);
}

void StopHandheldShell() {
    if (IsWindow(g_taskBar)) DestroyWindow(g_taskBar);
    g_taskBar = nullptr;
    if (g_device) g_device->hide();
}

}  // namespace zs::qt

namespace zs::win {

void TraceClose(const std::string& step) {
    static const bool on = std::getenv("ZS_TRACE_CLOSE") != nullptr;
    if (on) std::fprintf(stderr, "close: %s\n", step.c_str());
}

void UseScreenProfile(zs::sys::ScreenProfile profile) {
    zs::sys::SetScreenProfile(profile);
    RunOnOwnerThread(nullptr, [profile]() -> LRESULT {
        if (profile == zs::sys::ScreenProfile::kHandheld) zs::qt::StartHandheldShell();
        else zs::qt::StopHandheldShell();
        return 0;
    });
}

}  // namespace zs::win

namespace zs::test {

Pixels GrabDeviceScreen() {
    Pixels px;
    QWidget* d = zs::qt::g_device;
    if (!d) return px;
    QImage img = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
    px.width = img.width();
    px.height = img.height();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) px.data.push_back(zs::qt::RefOf(img.pixelColor(x, y)));
    return px;
}

bool SaveDeviceScreenshot(const std::string& path) {
    QWidget* d = zs::qt::g_device;
    return d && d->grab().save(zs::qt::Q(path), "PNG");
}

}  // namespace zs::test

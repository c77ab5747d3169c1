// The handheld screen profile on the desktop: one fixed-size window stands for the device's screen; every
// top-level window of the program is placed inside it in device coordinates, and the shell's task bar
// ("HHTaskBar") runs across its top, showing the title of the active window (the topmost that can be active, or
// the device's message box while one is up).
#include <QCloseEvent>
#include <QDialog>
#include <QPainter>
#include <QPointer>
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
        // Closing the stand-in screen closes the program's active window, as its own close would.
        e->ignore();
        HandlerScope s;
        if (HWND h = ActiveDeviceWindow()) SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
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
std::string ActiveDeviceTitle() {
    if (g_device)
        for (auto* box : g_device->findChildren<QDialog*>(QStringLiteral("deviceMessageBox")))
            if (box->isVisible()) return U(box->windowTitle());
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

}  // namespace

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

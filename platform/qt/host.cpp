// The Qt side of the window core: the GUI thread's event loop carries the message queue, every window has a
// widget, and Qt's input, paint and close events become window messages.
#include "platform/qt/host.h"
#include <chrono>
#include <QAbstractButton>
#include <QPushButton>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QWheelEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QLibraryInfo>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <map>
#include <memory>
#include "platform/win/app.h"
#include "platform/win/dialogs.h"
#include "platform/win/objectname.h"
#include "platform/win/screen.h"
#include "platform/win/foreign.h"
#include "platform/win/testing.h"
#include "platform/sys/profile.h"

namespace zs::qt {
namespace {

QApplication* g_app = nullptr;
int g_handlerDepth = 0;
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 100);
const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::User + 101);
const QEvent::Type kTickEvent = static_cast<QEvent::Type>(QEvent::User + 102);
const char* kHwndProperty = "zs_hwnd";

class TaskEvent : public QEvent {
public:
    explicit TaskEvent(std::function<void()> fn) : QEvent(kTaskEvent), m_fn(std::move(fn)) {}
    std::function<void()> m_fn;
};

struct TimerInfo {
    HWND hwnd;
    UINT_PTR id;
    TIMERPROC proc;
    bool pending = false;   // a tick waits in the queue (a timer has at most one, as on Windows)
};

class TickEvent : public QEvent {
public:
    explicit TickEvent(int timer) : QEvent(kTickEvent), m_timer(timer) {}
    int m_timer;
};

// Receives the wake-ups of the GUI thread's message queue and its timers.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        TakeHandOver(e);
        if (e->type() == kWakeEvent) {
            HandlerScope scope;
            zs::win::ServeSentMessages();
            // While a program's own GetMessage loop waits, its posted messages are its to take.
            bool programLoop = zs::win::InProgramMessageLoop() && LoopLevel() == zs::win::ProgramLoopLevel();
            if (!programLoop) zs::win::DispatchOnePosted();
            return true;
        }
        if (e->type() == kTaskEvent) {
            HandlerScope scope;
            static_cast<TaskEvent*>(e)->m_fn();
            return true;
        }
        if (e->type() == kTickEvent) {
            DispatchTick(static_cast<TickEvent*>(e)->m_timer);
            return true;
        }
        return QObject::event(e);
    }
    // A tick is queued, not run inside the toolkit's timer call: the toolkit holds back a timer while its call
    // runs, and Windows does not. A message box opened from a tick must see the next ticks of this very timer.
    void timerEvent(QTimerEvent* e) override {
        auto it = timers.find(e->timerId());
        if (it == timers.end() || it->second.pending) return;
        if (it->second.hwnd && !IsWindow(it->second.hwnd)) {
            killTimer(e->timerId());
            timers.erase(it);
            return;
        }
        it->second.pending = true;
        QCoreApplication::postEvent(this, new TickEvent(e->timerId()));
    }
    void DispatchTick(int timer) {
        auto it = timers.find(timer);
        // Killed since, its tick goes with it; and a timer set anew under the reused id has posted no tick yet: this
        // one was the killed timer's, and must not fire the new one before its time.
        if (it == timers.end() || !it->second.pending) return;
        it->second.pending = false;
        TimerInfo t = it->second;
        if (t.hwnd && !IsWindow(t.hwnd)) return;
        HandlerScope scope;
        MSG m;
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        m.wParam = t.id;
        m.lParam = reinterpret_cast<LPARAM>(t.proc);
        DispatchMessage(&m);
    }
    std::map<int, TimerInfo> timers;
};
Dispatcher* g_dispatcher = nullptr;

int VirtualKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default:
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
        return 0;
    }
}

int QtKey(int vk) {
    switch (vk) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_OEM_2: return Qt::Key_Slash;
    default:
        if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
        if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
        if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
        return 0;
    }
}

LPARAM PointParam(const QPoint& p) { return MAKELPARAM(p.x(), p.y()); }

void RecordInput(QWidget* w, const QPoint& local) {
    QPoint g = w->mapToGlobal(local);
    zs::win::SetLastInputPos(POINT{g.x(), g.y()});
}

// On Windows a control keeps the keyboard while it is disabled (keys typed meanwhile go nowhere) and has it again
// once it is enabled; the toolkit cannot leave the focus on a disabled widget and would move it on, to a control
// whose keys do something (the tab strip, where Enter presses the dialog's OK). So the control's top-level window
// holds the focus for it meanwhile. Any other focus given in that window in between ends the hold.
struct FocusHold {
    QPointer<QWidget> spot;      // the top-level window's widget, which holds the focus
    QPointer<QWidget> control;   // the disabled control whose keyboard it is
};
std::vector<FocusHold> g_focusHolds;

// The widget of the top-level window of `w`'s window (in the window manager's sense, or on the device's screen).
QWidget* TopWindowWidget(QWidget* w) {
    HWND h = WindowOf(w);
    while (h && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) && GetParent(h)) h = GetParent(h);
    return WidgetOf(h);
}

// A hold is alive while the focus in its window is still the spot's, or nowhere (where the toolkit leaves it while
// the whole window is disabled).
bool HoldIsAlive(const FocusHold& hold) {
    if (!hold.spot || !hold.control || !hold.spot->isAncestorOf(hold.control)) return false;
    QWidget* focus = hold.spot->window()->focusWidget();
    return !focus || focus == hold.spot;
}

// The control whose keyboard is held in the toolkit window `window`, nullptr when none.
QWidget* HeldControlIn(const QWidget* window) {
    std::erase_if(g_focusHolds, [](const FocusHold& h) { return !HoldIsAlive(h); });
    for (const FocusHold& h : g_focusHolds)
        if (h.spot->window() == window) return h.control;
    return nullptr;
}

// Keeps the keyboard for `control`, which is disabled or about to be.
void HoldFocusFor(QWidget* control) {
    QWidget* spot = TopWindowWidget(control);
    if (!spot || spot == control) return;
    std::erase_if(g_focusHolds, [&](const FocusHold& h) { return h.spot == spot || !h.spot || !h.control; });
    g_focusHolds.push_back(FocusHold{spot, control});
    if (spot->isEnabled()) spot->setFocus(Qt::OtherFocusReason);
}

// `w` has been enabled: a control it held the keyboard for (itself or one inside it) that can take the keyboard now
// takes it; one still disabled stays held.
void GiveHeldFocusBack(QWidget* w) {
    std::erase_if(g_focusHolds, [](const FocusHold& h) { return !HoldIsAlive(h); });
    for (auto it = g_focusHolds.begin(); it != g_focusHolds.end(); ++it) {
        if (it->control != w && !w->isAncestorOf(it->control)) continue;
        QWidget* control = it->control;
        QWidget* spot = it->spot;
        if (!control->isEnabled()) {
            if (spot->isEnabled() && !spot->window()->focusWidget()) spot->setFocus(Qt::OtherFocusReason);
            return;
        }
        g_focusHolds.erase(it);
        // A control hidden meanwhile does not take it: the window keeps it, and its keys work again.
        if (control->isVisibleTo(spot)) control->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// The widget of a window of a program's own class (and of dialogs): its events become messages.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::ClickFocus); }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        HWND h = WindowOf(this);
        bool isDialog = false;
        zs::win::WithWindow(h, [&](zs::win::Window& w) { isDialog = w.isDialog; });
        // A dialog's background is the brush it chooses through WM_CTLCOLORDLG. The toolkit erases only its own
        // top-level windows: a dialog on the device screen erases itself, white by default as the device's are.
        if (isDialog) {
            CtlColor c = AskCtlColor(&p, h, h, WM_CTLCOLORDLG);
            if (c.defaultBrush && !isWindow()) p.fillRect(rect(), ColorOf(GetSysColor(COLOR_WINDOW)));
            FillCtlBackground(&p, c, rect());
        } else {
            // A window of a program's class: its class's background brush.
            HBRUSH background = nullptr;
            zs::win::WithWindow(h, [&](zs::win::Window& w) { background = w.background; });
            if (background) {
                RECT r{0, 0, width(), height()};
                HDC dc = DcForPainter(&p, h);
                FillRect(dc, &r, background);
                ReleasePainterDc(dc);
            }
        }
        PaintWindow(h, &p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override {
        HandlerScope s;
        RecordInput(this, e->position().toPoint());
        UINT msg = e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        SendMessage(WindowOf(this), msg, e->button() == Qt::RightButton ? 2 : 1, PointParam(e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        HandlerScope s;
        RecordInput(this, e->position().toPoint());
        UINT msg = e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP;
        SendMessage(WindowOf(this), msg, 0, PointParam(e->position().toPoint()));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        HandlerScope s;
        RecordInput(this, e->position().toPoint());
        SendMessage(WindowOf(this), WM_LBUTTONDBLCLK, 1, PointParam(e->position().toPoint()));
    }
    void wheelEvent(QWheelEvent* e) override {
        HandlerScope s;
        int delta = e->angleDelta().y();
        QPoint g = e->globalPosition().toPoint();
        SendMessage(WindowOf(this), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                    MAKELPARAM(g.x(), g.y()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        HandlerScope s;
        SendMessage(WindowOf(this), WM_MOUSEMOVE, 0, PointParam(e->position().toPoint()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (HoldsTheKeyboard()) return;
        HandlerScope s;
        HWND h = WindowOf(this);
        int vk = VirtualKey(e->key());
        bool alt = (e->modifiers() & Qt::AltModifier) != 0;
        if (vk)
            SendMessage(h, IsSystemKey(vk, e->modifiers()) ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk),
                        alt ? (1 | (1 << 29)) : 1);
        if (!IsWindow(h)) return;
        QByteArray text = e->text().toUtf8();
        if (text.size() == 1 && static_cast<unsigned char>(text[0]) >= 0x20)
            SendMessage(h, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(text[0]), alt ? (1 | (1 << 29)) : 1);
        // Dialog keys: Escape cancels, Enter presses the default button.
        if (vk == VK_ESCAPE || vk == VK_RETURN) zs::win::PressDialogKey(h, vk);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (HoldsTheKeyboard()) return;
        HandlerScope s;
        int vk = VirtualKey(e->key());
        if (vk) SendMessage(WindowOf(this), IsSystemKey(vk, e->modifiers()) ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), 1);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        HandlerScope s;
        RecordInput(this, e->pos());
        SendMessage(WindowOf(this), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(WindowOf(this)),
                    PointParam(e->globalPos()));
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        CloseByWindowManager(WindowOf(this));
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange) {
            bool min = isMinimized();
            zs::win::WithWindow(WindowOf(this), [&](zs::win::Window& w) { w.minimized = min; });
        }
        QWidget::changeEvent(e);
    }

private:
    // Keys typed while this window holds the keyboard for a disabled control go nowhere, as the control's would.
    bool HoldsTheKeyboard() {
        QWidget* held = HeldControlIn(window());
        return held && TopWindowWidget(held) == this;
    }
};

UINT_PTR g_pendingMenuPick = 0;
bool g_menuPickArmed = false;

// The order in which the program's top-level windows were last active (a larger number is more recent).
std::map<HWND, uint64_t> g_activeOrder;
uint64_t g_activations = 0;

// Whether `owner` owns the top-level window `h`, directly or through windows between.
bool OwnsWindow(HWND owner, HWND h) {
    for (int depth = 0; h && depth < 64; ++depth) {
        h = GetWindow(h, GW_OWNER);
        if (h == owner) return true;
    }
    return false;
}

// The window that activating a disabled `owner` activates, as on Windows: the last active of the enabled shown
// windows it owns (a dialog, or a box above the dialog); the toolkit's own box or chooser when one is up, since it
// stands above every window of the program.
QWidget* LastActivePopup(HWND owner) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible() && !WindowOf(modal))
        return modal;
    QWidget* best = nullptr;
    uint64_t bestOrder = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        HWND h = WindowOf(top);
        if (!h || h == owner || !top->isVisible() || !IsWindowEnabled(h) || !OwnsWindow(owner, h)) continue;
        auto it = g_activeOrder.find(h);
        uint64_t order = it == g_activeOrder.end() ? 0 : it->second;
        if (!best || order > bestOrder || (order == bestOrder && h > WindowOf(best))) {
            best = top;
            bestOrder = order;
        }
    }
    return best;
}

// A window that a modal dialog has disabled is not made active: the window manager's activation of it (a click on
// its title bar or body) goes on to the dialog, which keeps the keyboard.
class ActivationFilter : public QObject {
public:
    explicit ActivationFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::WindowActivate || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow()) return false;
        HWND h = WindowOf(w);
        if (!h) return false;
        if (IsWindowEnabled(h)) {
            g_activeOrder[h] = ++g_activations;
            return false;
        }
        QWidget* popup = LastActivePopup(h);
        if (!popup) return false;
        // After the toolkit has finished making the owner active.
        QPointer<QWidget> target = popup;
        QTimer::singleShot(0, popup, [target] {
            if (!target || !target->isVisible()) return;
            target->raise();
            target->activateWindow();
        });
        return false;
    }
};

}  // namespace

int VirtualKeyOf(int qtKey) { return VirtualKey(qtKey); }

bool IsSystemKey(int vk, Qt::KeyboardModifiers modifiers) { return (modifiers & Qt::AltModifier) || vk == VK_F10; }

bool MenuBarTakesInput(HWND window) { return !window || IsWindowEnabled(window); }

void CloseByWindowManager(HWND hwnd) {
    char title[256] = "";
    GetWindowText(hwnd, title, sizeof title);
    if (!IsWindowEnabled(hwnd)) {
        zs::win::TraceClose(std::string("the window manager's close of the disabled window \"") + title + "\": nothing done");
        return;
    }
    zs::win::TraceClose(std::string("the window manager closes \"") + title + "\"");
    HandlerScope s;
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}
int LoopLevel() { return QThread::currentThread()->loopLevel(); }

HandlerScope::HandlerScope() { ++g_handlerDepth; }
HandlerScope::~HandlerScope() { --g_handlerDepth; }

HWND WindowOf(const QWidget* w) {
    while (w) {
        QVariant v = w->property(kHwndProperty);
        if (v.isValid()) return reinterpret_cast<HWND>(static_cast<uintptr_t>(v.toULongLong()));
        w = w->parentWidget();
    }
    return nullptr;
}

QWidget* WidgetOf(HWND hwnd) {
    QWidget* r = nullptr;
    zs::win::WithWindow(hwnd, [&](zs::win::Window& w) { r = static_cast<QWidget*>(w.host); });
    return r;
}

void Bind(QWidget* w, HWND hwnd) {
    w->setProperty(kHwndProperty, QVariant::fromValue<qulonglong>(reinterpret_cast<uintptr_t>(hwnd)));
}

void NotifyParent(HWND control, int code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace zs::qt

using namespace zs::qt;

namespace {

// The title bar offers what the style asks for: a fixed-size dialog has no maximise button. An owned window is a
// dialog to the window manager: only then does it keep the window above its owner (WM_TRANSIENT_FOR) and give it a
// dialog's frame.
Qt::WindowFlags TopLevelFlags(DWORD style, bool owned) {
    Qt::WindowFlags flags = (owned ? Qt::Dialog : Qt::Window) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if ((style & WS_MAXIMIZEBOX) && (style & WS_THICKFRAME)) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

// ---- the backend calls of the core ----
namespace zs::host {

int LoopLevel() { return zs::qt::LoopLevel(); }

void CreateWidget(zs::win::Window& w) {
    // Windows of other threads carry messages only: widgets live on the GUI thread.
    if (!IsHostThread()) return;
    QWidget* parent = nullptr;
    if (w.parent) parent = WidgetOf(w.parent);
    // Under the handheld profile top-level windows live on the device's screen.
    else parent = DeviceScreen();
    QWidget* widget = CreateControlWidget(w, parent);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) KeepScrollBarsStill(area);
    if (!widget) {
        widget = new WindowWidget(parent);
        const bool dialog = QString::compare(Q(w.className), QStringLiteral("#32770"), Qt::CaseInsensitive) == 0;
        // A window of a class with a plain colour brush covers its rectangle at every paint (a dialog chooses its
        // brush when it paints): when it is painted again, the windows beneath it are not.
        if (!dialog && IsOpaqueBrush(w.background)) widget->setAttribute(Qt::WA_OpaquePaintEvent);
        // A click on a dialog's or a page's own area (or on a static in it) leaves the keyboard where it is, as the
        // dialog manager does.
        if (dialog) widget->setFocusPolicy(Qt::NoFocus);
        if (!parent) {
            widget->setWindowFlags(TopLevelFlags(w.style, w.owner != nullptr));
            widget->setWindowTitle(Q(w.text));
        }
    }
    Bind(widget, w.handle);
    widget->setFont(DefaultFont());
    widget->hide();
    {
        std::lock_guard<std::recursive_mutex> g(zs::win::CoreLock());
        w.host = widget;
    }
}

void DestroyWidget(void* widget) {
    auto* w = static_cast<QWidget*>(widget);
    if (!w) return;
    // A window with a menu bar goes with its frame.
    if (MenuFrame* f = MenuFrameOf(w)) {
        f->client = nullptr;
        f->hide();
        w = f;
    }
    const bool onDevice = OnDeviceScreen(w);
    g_activeOrder.erase(WindowOf(w));
    w->hide();
    w->setProperty(kHwndProperty, QVariant());
    // A widget whose own handler is on the stack goes later.
    if (g_handlerDepth > 0) {
        w->setParent(nullptr);
        w->deleteLater();
    } else {
        delete w;
    }
    if (onDevice) DeviceWindowsChanged();
}

void SyncGeometryHere(HWND hwnd);
void SyncVisibleHere(HWND hwnd);
void SyncEnabledHere(HWND hwnd);

// Widgets belong to their window's thread: a call from another thread is carried out there, as Windows
// carries out a window's changes on its own thread.
void SyncGeometry(HWND hwnd) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd] {
        SyncGeometryHere(hwnd);
        return LRESULT(0);
    });
}

void SyncGeometryHere(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    RECT r{};
    QWidget* parent = nullptr;
    HWND parentHwnd = nullptr;
    DWORD style = 0;
    zs::win::WithWindow(hwnd, [&](zs::win::Window& win) {
        r = win.rect;
        parentHwnd = win.parent;
        style = win.style;
    });
    if (!w) return;
    parent = parentHwnd ? WidgetOf(parentHwnd) : nullptr;
    if (parentHwnd && w->parentWidget() != parent) {
        bool vis = w->isVisibleTo(w->parentWidget() ? w->parentWidget() : w);
        w->setParent(parent);
        w->setVisible(vis);
    }
    if (MenuFrame* f = MenuFrameOf(w)) {
        // The menu bar takes the top of the window; the client widget the rest.
        int cx = r.right - r.left, cy = r.bottom - r.top;
        if (!(style & WS_THICKFRAME)) f->setFixedSize(cx, cy);
        f->setGeometry(r.left, r.top, cx, cy);
        w->setGeometry(0, kMenuBarHeight, cx, std::max(0, cy - kMenuBarHeight));
        return;
    }
    // A top-level window without a sizing border keeps its size: the window manager offers no resize or maximise.
    if (w->isWindow() && !(style & WS_THICKFRAME)) w->setFixedSize(r.right - r.left, r.bottom - r.top);
    w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Widgets belong to their window's thread: a call from another thread is carried out there, as Windows
// carries out a window's changes on its own thread.
void SyncVisible(HWND hwnd) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd] {
        SyncVisibleHere(hwnd);
        return LRESULT(0);
    });
}

void SyncVisibleHere(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    bool visible = false;
    HWND owner = nullptr;
    zs::win::WithWindow(hwnd, [&](zs::win::Window& win) {
        visible = win.visible;
        owner = (win.style & WS_CHILD) ? nullptr : win.owner;
    });
    if (!w) return;
    if (visible && w->isWindow() && owner) {
        // An owned window stays above its owner: the window manager learns the owner before the window maps.
        // (A window given its owner after it was made is a dialog from now on.)
        QWidget* o = WidgetOf(owner);
        if (o) o = o->window();
        if (w->windowType() != Qt::Dialog && !MenuFrameOf(w) && dynamic_cast<WindowWidget*>(w)) {
            DWORD style = 0;
            zs::win::WithWindow(hwnd, [&](zs::win::Window& win) { style = win.style; });
            w->setWindowFlags(TopLevelFlags(style, true));
            SyncGeometryHere(hwnd);
        }
        w->winId();
        if (o && o != w && w->windowHandle()) {
            o->winId();
            w->windowHandle()->setTransientParent(o->windowHandle());
        }
    }
    w->setVisible(visible);
    if (MenuFrame* f = MenuFrameOf(w)) f->setVisible(visible);
    if (visible && OnDeviceScreen(w)) {
        // A window shown on the device comes to the top (with the windows it owns), under the shell's task bar.
        RaiseOnDevice(w);
        ShowDeviceScreen();
        FocusDeviceWindow(w);
    } else if (OnDeviceScreen(w)) {
        DeviceWindowsChanged();
    }
}

// Widgets belong to their window's thread: a call from another thread is carried out there, as Windows
// carries out a window's changes on its own thread.
void SyncEnabled(HWND hwnd) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd] {
        SyncEnabledHere(hwnd);
        return LRESULT(0);
    });
}

void SyncEnabledHere(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    bool enabled = true;
    zs::win::WithWindow(hwnd, [&](zs::win::Window& win) { enabled = win.enabled; });
    if (!w) return;
    const bool onDevice = OnDeviceScreen(w);
    const bool enable = enabled && (!onDevice || TakesInputOnDevice(hwnd));
    // A control (or a page holding it) disabled under the keyboard keeps it; a whole window disabled by a modal one
    // gets its focus back when that ends.
    if (!enable && w->isEnabled() && TopWindowWidget(w) != w) {
        QWidget* focus = w->window()->focusWidget();
        if (focus && (focus == w || w->isAncestorOf(focus))) HoldFocusFor(focus);
    }
    w->setEnabled(enable);
    if (enable) GiveHeldFocusBack(w);
    if (onDevice) DeviceWindowEnabled(hwnd);
}

// The window manager minimises the frame the user sees: a window's menu frame, or the device screen for a window on
// it. A window on the device never minimises the whole screen, but brings it back when it is restored.
void SyncMinimized(HWND hwnd) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd] {
        QWidget* w = WidgetOf(hwnd);
        bool minimized = false, child = true;
        zs::win::WithWindow(hwnd, [&](zs::win::Window& win) {
            minimized = win.minimized;
            child = (win.style & WS_CHILD) != 0;
        });
        if (!w || child) return LRESULT(0);
        if (MenuFrame* f = MenuFrameOf(w)) w = f;
        if (OnDeviceScreen(w)) {
            if (minimized) return LRESULT(0);
            w = DeviceScreen();
        }
        w = w->window();
        if (minimized && w->isVisible() && !w->isMinimized()) w->setWindowState(w->windowState() | Qt::WindowMinimized);
        else if (!minimized && w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        return LRESULT(0);
    });
}

void SyncText(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    std::string text;
    zs::win::WithWindow(hwnd, [&](zs::win::Window& win) { text = win.text; });
    if (!w) return;
    if (w->isWindow()) w->setWindowTitle(Q(text));
    if (MenuFrame* f = MenuFrameOf(w)) f->setWindowTitle(Q(text));
    if (OnDeviceScreen(w)) DeviceWindowsChanged();
    SyncControlText(hwnd, w, text);
}

void SyncAccessibleName(HWND hwnd, const std::string& name) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return;
    QString n = Q(name);
    n.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    w->setAccessibleName(n);
}

void SyncToolTip(HWND hwnd, const std::string& text) {
    if (QWidget* w = WidgetOf(hwnd)) w->setToolTip(Q(text));
}

void SyncObjectName(HWND hwnd) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd] {
        std::string name = zs::win::ObjectName(hwnd);
        if (QWidget* w = WidgetOf(hwnd)) w->setObjectName(Q(name));
        return LRESULT(0);
    });
}

void BringToFront(HWND hwnd) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd] {
        QWidget* w = WidgetOf(hwnd);
        if (!w) return LRESULT(0);
        if (MenuFrame* f = MenuFrameOf(w)) w = f;
        if (OnDeviceScreen(w)) {
            RaiseOnDevice(w);
            w = DeviceScreen();
        }
        w = w->window();
        w->raise();
        w->activateWindow();
        return LRESULT(0);
    });
}

void SetRedraw(HWND hwnd, bool on) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd, on] {
        if (QWidget* w = WidgetOf(hwnd)) {
            // A scrolling control stops drawing its contents; its frame and scroll bars repaint themselves when
            // they change, so turning redrawing on again repaints the contents alone.
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
            w->setUpdatesEnabled(on);
            // Windows repaints nothing by itself when redrawing comes back on; the toolkit repaints once.
            if (on) w->update();
        }
        return LRESULT(0);
    });
}

void Invalidate(HWND hwnd, const RECT* rect) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return;
    // The invalidated part is painted anew: drawing made through a window DC there is gone, as on Windows.
    zs::qt::ClearSurfaceLayer(hwnd, rect);
    if (rect) w->update(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    else w->update();
}

void Update(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (w && w->isVisible()) w->repaint();
}

void WakeHostThread() {
    if (!g_dispatcher) return;
    auto* e = new QEvent(kWakeEvent);
    MarkHandOver(e);
    QCoreApplication::postEvent(g_dispatcher, e);
}

bool IsHostThread() { return g_app && QThread::currentThread() == g_app->thread(); }

void ProcessHostEvents() {
    if (!IsHostThread()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitHostEvents(int timeoutMs) {
    if (!IsHostThread()) return false;
    // Nothing polls: another thread's post, send or end wakes this loop (Wake), a timer at its due time.
    bool timedOut = false;
    QTimer deadline;
    if (timeoutMs >= 0) {
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&timedOut] { timedOut = true; });
        deadline.start(timeoutMs);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !timedOut;
}

void PostTask(std::function<void()> fn) {
    if (!g_dispatcher) return;
    auto* e = new TaskEvent(std::move(fn));
    MarkHandOver(e);
    QCoreApplication::postEvent(g_dispatcher, e);
}

UINT_PTR StartTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
    if (!g_dispatcher) return 0;
    if (!IsHostThread()) {
        UINT_PTR r = 0;
        zs::win::RunOnOwnerThread(nullptr, [&]() -> LRESULT {
            r = StartTimer(hwnd, id, ms, proc);
            return 0;
        });
        return r;
    }
    int qid = g_dispatcher->startTimer(static_cast<int>(std::max<UINT>(ms, 1)));
    if (qid <= 0) return 0;
    g_dispatcher->timers[qid] = TimerInfo{hwnd, id, proc};
    return static_cast<UINT_PTR>(qid);
}

void StopTimer(UINT_PTR hostId) {
    if (!g_dispatcher) return;
    if (!IsHostThread()) {
        zs::win::RunOnOwnerThread(nullptr, [&]() -> LRESULT {
            StopTimer(hostId);
            return 0;
        });
        return;
    }
    int qid = static_cast<int>(hostId);
    if (g_dispatcher->timers.erase(qid)) g_dispatcher->killTimer(qid);
}

void SetFocus(HWND hwnd) {
    if (QWidget* w = WidgetOf(hwnd)) w->setFocus(Qt::OtherFocusReason);
}

// A disabled control whose keyboard its window holds has the focus, as on Windows.
HWND FocusWindow() {
    if (!g_app) return nullptr;
    QWidget* focus = QApplication::focusWidget();
    QWidget* held = focus ? HeldControlIn(focus->window()) : nullptr;
    return WindowOf(held ? held : focus);
}

HWND FocusInWindowOf(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (MenuFrame* f = w ? MenuFrameOf(w) : nullptr) w = f;
    if (!w) return nullptr;
    QWidget* held = HeldControlIn(w->window());
    return WindowOf(held ? held : w->window()->focusWidget());
}

void GiveFocusBack(HWND control) {
    QWidget* w = WidgetOf(control);
    if (!w) return;
    if (w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
    else HoldFocusFor(w);
}

POINT ClientOrigin(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return POINT{};
    // On the handheld profile screen coordinates are the device's.
    QWidget* device = DeviceScreen();
    QPoint p = device && device->isAncestorOf(w) ? w->mapTo(device, QPoint(0, 0)) : w->mapToGlobal(QPoint(0, 0));
    return POINT{p.x(), p.y()};
}

// The system's own items speak the interface language, as the system's menu does on Windows; a program's own
// items keep their text.
QString SystemMenuText(UINT_PTR id, const std::string& text) {
    static const struct {
        UINT_PTR id;
        const char* english;
    } kOwn[] = {{SC_MOVE, "&Move"}, {SC_MINIMIZE, "Mi&nimize"}, {SC_CLOSE, "&Close"}};
    for (const auto& own : kOwn)
        if (own.id == id && text == own.english) return QCoreApplication::translate("QMdiSubWindow", own.english);
    return Q(text);
}

void ShowSystemMenu(HWND hwnd, POINT screen) {
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    auto items = zs::win::MenuItems(menu);
    UINT_PTR chosen = 0;
    if (g_menuPickArmed) {
        g_menuPickArmed = false;
        for (auto& [flags, id, text] : items)
            if (id == g_pendingMenuPick && !(flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) chosen = id;
    } else {
        QMenu qm(WidgetOf(hwnd));
        for (auto& [flags, id, text] : items) {
            if (flags & MF_SEPARATOR) {
                qm.addSeparator();
                continue;
            }
            QAction* a = qm.addAction(SystemMenuText(id, text));
            a->setData(QVariant::fromValue<qulonglong>(id));
            a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
        }
        QAction* a = qm.exec(QPoint(screen.x, screen.y));
        if (a) chosen = static_cast<UINT_PTR>(a->data().toULongLong());
    }
    if (chosen && IsWindow(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, chosen, MAKELPARAM(screen.x, screen.y));
}

}  // namespace zs::host

// ---- the toolkit's own dialogs (when no test script answers) ----
namespace zs::win {

static QString QtFilter(const std::string& filter) {
    // "Text (*.txt)|*.txt|All|*.*" -> "Text (*.txt);;All (*.*)"
    QStringList parts = Q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        if (!name.contains('(')) name += " (" + pattern + ")";
        else name = name.left(name.indexOf('(')).trimmed() + " (" + pattern + ")";
        out << name;
    }
    return out.join(";;");
}

// A name holding * or ? in its last part is a filter, never a file's name (as in the system's chooser).
static bool IsWildcardName(const QString& path) {
    const QString last = path.mid(path.lastIndexOf('/') + 1);
    return last.contains('*') || last.contains('?');
}

// The file chooser as the system's behaves with a wildcard name ("*.kml", "sub/*.t?t", "*.trl;*.txt"): Enter, Save or
// Open on it shows the matching files of its folder and keeps the chooser up until a real name is typed or picked.
class FileChooser : public QFileDialog {
public:
    FileChooser(QWidget* parent, const QString& caption, const QString& folder) : QFileDialog(parent, caption, folder) {
        // Always this chooser: a desktop's own (a platform theme's) would bypass the name handling below.
        setOption(QFileDialog::DontUseNativeDialog, true);
        // Open is pressed on a wildcard name too (the toolkit enables it only for a file that exists).
        if (QLineEdit* name = NameBox()) {
            connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
                if (IsWildcardName(text.trimmed())) EnableOk();
            });
        }
    }

    // The list shows the files `typed` matches, in its folder when it names one; the name box keeps the pattern.
    void ShowMatching(const QString& typed) {
        const int slash = typed.lastIndexOf('/');
        if (slash >= 0) {
            const QString folder = typed.left(slash + 1);
            QFileInfo place(QDir::isAbsolutePath(folder) ? folder : directory().filePath(folder));
            if (place.isDir()) setDirectory(place.absoluteFilePath());
        }
        const QString pattern = typed.mid(slash + 1);
        QStringList patterns;
        for (const QString& p : pattern.split(';', Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty()) patterns << p.trimmed();
        // The list's own filter: the file type box keeps the program's choices, and picking one of them replaces it.
        if (auto* files = findChild<QFileSystemModel*>()) files->setNameFilters(patterns);
        if (QLineEdit* name = NameBox()) {
            name->setText(pattern);
            name->selectAll();
        }
        EnableOk();
    }

protected:
    void accept() override {
        QLineEdit* name = NameBox();
        const QString typed = name ? name->text().trimmed() : QString();
        if (IsWildcardName(typed)) {
            ShowMatching(typed);
            return;
        }
        // Nor is a file of such a name chosen any other way (another program may have made one).
        for (const QString& f : selectedFiles())
            if (IsWildcardName(f)) return;
        QFileDialog::accept();
    }

private:
    QLineEdit* NameBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
    void EnableOk() {
        if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            if (QPushButton* ok = buttons->button(acceptMode() == AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open))
                ok->setEnabled(true);
    }
};

static QMessageBox::Icon BoxIcon(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The buttons of a message box and the answer each gives, in the order they stand.
static std::vector<std::pair<QMessageBox::StandardButton, int>> BoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

// On the device a message box is the device's own: across the screen's width and inside it, its caption on its top
// line, with the rest of the screen shut off by a shade that takes every click meant for the windows beneath.
static int RunDeviceMessageBox(const DialogRequest& r, QWidget* device) {
    constexpr int kMargin = 6;
    QWidget shade(device);
    shade.setGeometry(device->rect());
    QDialog box(&shade);
    box.setWindowFlags(Qt::Widget);   // a part of the device's screen, not a window of the desktop
    box.setObjectName(QStringLiteral("deviceMessageBox"));
    box.setWindowTitle(Q(r.caption));
    box.setAutoFillBackground(true);
    // Opaque, as a box is: a style sheet's border alone would leave its background unpainted.
    box.setStyleSheet(QStringLiteral("QDialog#deviceMessageBox { border: 1px solid black; background: palette(window); }"));
    auto* layout = new QVBoxLayout(&box);
    auto* caption = new QLabel(Q(r.caption));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    if (QMessageBox::Icon icon = BoxIcon(r.type); icon != QMessageBox::NoIcon) {
        auto* picture = new QLabel;
        const QStyle::StandardPixmap kinds[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxInformation,
                                                QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                QStyle::SP_MessageBoxQuestion};
        picture->setPixmap(box.style()->standardIcon(kinds[icon]).pixmap(24, 24));
        picture->setAlignment(Qt::AlignTop);
        row->addWidget(picture);
    }
    auto* text = new QLabel(Q(r.text));
    text->setObjectName(QStringLiteral("deviceMessageText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto* buttonBox = new QDialogButtonBox;
    const auto buttons = BoxButtons(r.type);
    int result = buttons.back().second;
    QPushButton* closes = nullptr;   // what the device's close answers: Cancel, or OK where there is no Cancel
    for (auto [b, id] : buttons) {
        QPushButton* button = buttonBox->addButton(static_cast<QDialogButtonBox::StandardButton>(b));
        QObject::connect(button, &QPushButton::clicked, &box, [&result, &box, id = id] {
            result = id;
            box.accept();
        });
        if (id == IDCANCEL || (id == IDOK && !closes)) closes = button;
    }
    SetDeviceMessageBoxClose(&box, closes);
    layout->addWidget(buttonBox);
    const int width = device->width() - 2 * kMargin;
    const int height = std::min(layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height(),
                                device->height() - zs::sys::kHandheldTaskBar - kMargin);
    box.setFixedSize(width, height);
    box.move(kMargin, std::max(zs::sys::kHandheldTaskBar, (device->height() - height) / 2));
    shade.show();
    shade.raise();
    if (QPushButton* first = qobject_cast<QPushButton*>(buttonBox->buttons().value(0))) {
        first->setDefault(true);
        first->setFocus();
    }
    // The shell's bar names the box while it is up, and the window beneath once it has gone.
    box.show();
    DeviceWindowsChanged();
    box.exec();
    box.hide();
    DeviceWindowsChanged();
    // A close that answered the box goes on to the program once the caller has had the answer.
    if (DeviceMessageBoxClosed(&box)) zs::host::PostTask([] { CloseDeviceScreen(); });
    return result;
}

DialogAnswer HostRunDialog(const DialogRequest& r, HWND owner) {
    QWidget* parent = owner ? WidgetOf(owner) : nullptr;
    DialogAnswer a;
    HandlerScope scope;
    // The toolkit's dialogs speak the program's language, in its faces.
    QApplication::setFont(DefaultFont());
    switch (r.kind) {
    case DialogRequest::kMessageBox: {
        if (QWidget* device = DeviceScreen()) {
            a.result = RunDeviceMessageBox(r, device);
            return a;
        }
        QMessageBox box(parent);
        box.setText(Q(r.text));
        box.setWindowTitle(Q(r.caption));
        box.setIcon(BoxIcon(r.type));
        std::vector<std::pair<QAbstractButton*, int>> buttons;
        for (auto [b, id] : BoxButtons(r.type)) buttons.emplace_back(static_cast<QAbstractButton*>(box.addButton(b)), id);
        box.exec();
        a.result = buttons.back().second;
        for (auto& [b, id] : buttons)
            if (box.clickedButton() == b) a.result = id;
        return a;
    }
    case DialogRequest::kOpenFile:
    case DialogRequest::kSaveFile: {
        const bool save = r.kind == DialogRequest::kSaveFile;
        FileChooser chooser(parent, Q(r.caption), Q(r.initialDir));
        chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        chooser.setFileMode(save ? QFileDialog::AnyFile : r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        // A chooser that was not asked to confirm a replacement asks nothing (the program may append to the file).
        if (save && !r.overwritePrompt) chooser.setOption(QFileDialog::DontConfirmOverwrite, true);
        QString filters = QtFilter(r.filter);
        if (!filters.isEmpty()) chooser.setNameFilters(filters.split(QStringLiteral(";;")));
        // A name typed without an extension gets the program's default one, as the system's chooser does.
        if (!r.defExt.empty()) chooser.setDefaultSuffix(Q(r.defExt));
        // The program's initial name ("*.bin", "track.kml") shows in the name box; a wildcard one filters the list.
        if (!r.text.empty()) chooser.selectFile(Q(r.text));
        if (IsWildcardName(Q(r.text))) chooser.ShowMatching(Q(r.text));
        if (chooser.exec() == QDialog::Accepted)
            for (const QString& f : chooser.selectedFiles()) a.paths.push_back(U(f));
        if (!r.multiSelect && a.paths.size() > 1) a.paths.resize(1);
        break;
    }
    case DialogRequest::kFolder: {
        // Without a title of the program's the chooser is named as the file choosers are, in the interface language:
        // the toolkit's own name where a translation is loaded, the system's "Browse For Folder" in English.
        QString caption = Q(r.text.empty() ? r.caption : r.text);
        if (caption.isEmpty()) {
            const QString own = QCoreApplication::translate("QFileDialog", "Find Directory");
            caption = own == QLatin1String("Find Directory") ? QStringLiteral("Browse For Folder") : own;
        }
        QString f = QFileDialog::getExistingDirectory(parent, caption);
        if (!f.isEmpty()) a.paths.push_back(U(f));
        break;
    }
    }
    a.result = a.paths.empty() ? IDCANCEL : IDOK;
    return a;
}

// The toolkit's own texts (the buttons of message boxes and file choosers) in the program's language.
bool LoadToolkitTranslations(LANGID lang) {
    static QTranslator* installed = nullptr;
    if (!g_app) return false;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const WORD primary = lang & 0x3FF;
    const WORD sub = lang >> 10;
    QString name;
    if (primary == 0x04) name = (sub == 2 || sub == 4) ? QStringLiteral("zh_CN") : QStringLiteral("zh_TW");
    else if (primary == 0x07) name = QStringLiteral("de");
    if (name.isEmpty()) return true;   // English: the toolkit's own texts
    auto* t = new QTranslator;
    if (!t->load(QStringLiteral("qtbase_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

void InitGui(int& argc, char** argv) {
    if (g_app) return;
    // Pixels and metrics are the same on every machine: 96 DPI, no scaling.
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    g_app = new QApplication(argc, argv);
    // The toolkit has set the C library's locale from the desktop's. A Windows program's C runtime reads and writes
    // numbers with a point and the 12-hour clock's AM and PM whatever the desktop's language, and every decimal
    // conversion and printf-style format of the programs counts on it; texts keep the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    QApplication::setFont(DefaultFont());
    LoadToolkitTranslations(GetSystemDefaultLangID());
    InstallButtonAccessibility();
    g_dispatcher = new Dispatcher;
    InstallKeyFilter(g_app);
    g_app->installEventFilter(new ActivationFilter(g_app));
    InstallTabAccessible();
    MarkHostThread();
    RegisterStandardClasses();
    StartHandheldShell();
}

void ShutdownGui() {
    if (!g_app) return;
    StopPublishing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete g_dispatcher;
    g_dispatcher = nullptr;
    delete g_app;
    g_app = nullptr;
}

bool IsGuiThread() { return zs::host::IsHostThread(); }

void RunOnGuiThread(void (*fn)(void*), void* data) {
    RunOnOwnerThread(nullptr, [&]() -> LRESULT {
        fn(data);
        return 0;
    });
}

void RegisterDialogClass();

void RegisterStandardClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterDialogClass();
    RegisterControlClasses();
}

}  // namespace zs::win

// ---- test seams ----
namespace zs::test {

HWND FindDialog(UINT dialogId) {
    return zs::win::NewestDialog(dialogId);
}

HWND FindControl(UINT dialogId, int controlId) { return GetDlgItem(FindDialog(dialogId), controlId); }

HWND FindControlByName(const std::string& name, HWND within) {
    if (name.empty()) return nullptr;
    return zs::win::NewestNamed(name, within);
}

static void SendMouse(QWidget* target, const QPoint& pos) {
    QPoint global = target->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!WindowOf(target)) return;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void ClickAt(HWND hwnd, int x, int y) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isVisible() || !w->isEnabled()) return;
    QPoint p(x, y);
    QWidget* child = w->childAt(p);
    // Pages and other windows inside this one take their own clicks.
    QWidget* target = (child && WindowOf(child) == hwnd) ? child : w;
    if (target != w) p = target->mapFrom(w, p);
    SendMouse(target, p);
    ProcessEvents();
}

void DoubleClickAt(HWND hwnd, int x, int y) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isVisible() || !w->isEnabled()) return;
    QPoint p(x, y);
    QPoint global = w->mapToGlobal(p);
    // The toolkit's order of a double click: press, release, double click, release.
    SendMouse(w, p);
    if (!WindowOf(w)) return;
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(p), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &twice);
    if (!WindowOf(w)) return;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    ProcessEvents();
}

void Wheel(HWND hwnd, int notches) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isVisible() || !w->isEnabled()) return;
    QPoint p(w->width() / 2, w->height() / 2);
    QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, notches * WHEEL_DELTA), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    ProcessEvents();
}

std::string ToolTip(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    return w ? U(w->toolTip()) : std::string();
}

static void MouseButton(HWND hwnd, bool down) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isVisible() || !w->isEnabled()) return;
    QPoint p(w->width() / 2, w->height() / 2);
    QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(p), QPointF(w->mapToGlobal(p)),
                  Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    ProcessEvents();
}

void MouseDown(HWND hwnd) { MouseButton(hwnd, true); }
void MouseUp(HWND hwnd) { MouseButton(hwnd, false); }

void Click(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return;
    ClickAt(hwnd, w->width() / 2, w->height() / 2);
}

static QWidget* KeyTarget(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->isEditable() ? static_cast<QWidget*>(c->lineEdit()) : c;
    return w;
}

void PressKey(HWND hwnd, int vk) { PressKey(hwnd, vk, 0); }

// The key, its modifiers and the text a US keyboard gives with these keys held.
struct TypedKey {
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString text;
};

static TypedKey KeyOf(int vk, UINT modifiers) {
    TypedKey k;
    k.key = QtKey(vk);
    if (modifiers & kShift) k.mods |= Qt::ShiftModifier;
    if (modifiers & kCtrl) k.mods |= Qt::ControlModifier;
    if (modifiers & kAlt) k.mods |= Qt::AltModifier;
    bool shift = modifiers & kShift;
    if (vk == VK_RETURN) k.text = "\r";
    else if (vk == VK_ESCAPE) k.text = QString(QChar(27));
    else if (vk == VK_SPACE) k.text = " ";
    else if (vk == VK_OEM_2) k.text = shift ? "?" : "/";
    else if (vk >= 'A' && vk <= 'Z') k.text = QString(QChar(shift ? vk : vk - 'A' + 'a'));
    else if (vk >= '0' && vk <= '9') k.text = QString(QChar(vk));
    if ((modifiers & kCtrl) && vk >= 'A' && vk <= 'Z') k.text = QString(QChar(vk - 'A' + 1));
    if (vk == VK_OEM_2 && shift) k.key = Qt::Key_Question;
    return k;
}

// A key typed while `window` is the active window: the window hands it to whatever holds the focus in it, as a
// keyboard's key arrives.
static void TypeIntoWindow(QWindow* window, int vk, UINT modifiers) {
    if (!window) return;
    TypedKey k = KeyOf(vk, modifiers);
    if (vk == VK_TAB) k.text = QStringLiteral("\t");   // as the keyboard gives it (PressKey's controls take none)
    QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
    QApplication::sendEvent(window, &release);
    if (!zs::win::InProgramMessageLoop()) ProcessEvents();
}

void PressDeviceKey(int vk) {
    QWidget* device = DeviceScreen();
    TypeIntoWindow(device ? device->windowHandle() : nullptr, vk, 0);
}

void PressWindowKey(HWND hwnd, int vk, UINT modifiers) {
    QWidget* w = WidgetOf(hwnd);
    if (MenuFrame* f = w ? MenuFrameOf(w) : nullptr) w = f;
    if (w && OnDeviceScreen(w)) w = DeviceScreen();
    TypeIntoWindow(w ? w->window()->windowHandle() : nullptr, vk, modifiers);
}

void PressKey(HWND hwnd, int vk, UINT modifiers) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isEnabled()) return;
    QWidget* t = KeyTarget(w);
    const TypedKey k = KeyOf(vk, modifiers);
    QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
    QApplication::sendEvent(t, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
    if (WidgetOf(hwnd)) QApplication::sendEvent(t, &release);
    if (!zs::win::InProgramMessageLoop()) ProcessEvents();
}

void TypeText(HWND hwnd, const std::string& text) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isEnabled()) return;
    QWidget* t = KeyTarget(w);
    t->setFocus();
    for (QChar ch : Q(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(t, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(t, &release);
    }
    ProcessEvents();
}

void ChooseItem(HWND hwnd, int index) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isEnabled()) return;
    HandlerScope scope;
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (index < 0 || index >= c->count()) return;
        c->setCurrentIndex(index);
        emit c->activated(index);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        if (index < 0 || index >= l->count()) return;
        QRect r = l->visualItemRect(l->item(index));
        l->scrollToItem(l->item(index));
        r = l->visualItemRect(l->item(index));
        SendMouse(l->viewport(), r.center());
    }
    ProcessEvents();
}

void DoubleClickItem(HWND hwnd, int index) {
    auto* l = qobject_cast<QListWidget*>(WidgetOf(hwnd));
    if (!l || !l->isEnabled() || index < 0 || index >= l->count()) return;
    HandlerScope scope;
    l->scrollToItem(l->item(index));
    QWidget* target = l->viewport();
    QPoint pos = l->visualItemRect(l->item(index)).center();
    QPoint global = target->mapToGlobal(pos);
    // Press, release, double-click, release: the second press of a double click arrives as the double-click event.
    const QEvent::Type kinds[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease};
    for (QEvent::Type kind : kinds) {
        bool down = kind != QEvent::MouseButtonRelease;
        QMouseEvent e(kind, QPointF(pos), QPointF(global), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        if (!WindowOf(l)) return;
    }
    ProcessEvents();
}

bool ChooseContextMenuItem(HWND hwnd, UINT_PTR id) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return false;
    g_pendingMenuPick = id;
    g_menuPickArmed = true;
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &e);
    bool used = !g_menuPickArmed;
    g_menuPickArmed = false;
    ProcessEvents();
    return used;
}

void PressCloseBox(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    // A window on the handheld's screen has the device's title bar.
    if (w && OnDeviceScreen(w)) w = DeviceScreen();
    if (!w || !w->isWindow()) return;
    QCloseEvent e;
    QApplication::sendEvent(w, &e);
    ProcessEvents();
}

HWND TransientOwner(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->windowHandle() || !w->windowHandle()->transientParent()) return nullptr;
    // The toolkit tells the window manager of a transient parent only for windows of a transient kind (dialogs).
    if (w->windowType() != Qt::Dialog) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == w->windowHandle()->transientParent()) return WindowOf(top);
    return nullptr;
}

unsigned long long NativeWindowId(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (MenuFrame* f = w ? MenuFrameOf(w) : nullptr) w = f;
    if (!w || !w->isWindow()) return 0;
    return static_cast<unsigned long long>(w->winId());
}

bool UserResizable(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    return w && w->minimumSize() != w->maximumSize();
}

bool UserMaximisable(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (MenuFrame* f = w ? MenuFrameOf(w) : nullptr) w = f;
    return w && (w->windowFlags() & Qt::WindowMaximizeButtonHint) && w->minimumSize() != w->maximumSize();
}

bool SaveScreenScreenshot(const std::string& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    QSize size = screen ? screen->geometry().size() : QSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(58, 110, 165));   // the desktop
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The program's shown top-level windows, owners before the windows they own (which sit above them).
    std::vector<QWidget*> tops;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (WindowOf(w) || dynamic_cast<MenuFrame*>(w))) tops.push_back(w);
    auto depth = [](QWidget* w) {
        int d = 0;
        for (QWindow* h = w->windowHandle(); h && h->transientParent() && d < 16; h = h->transientParent()) ++d;
        return d;
    };
    std::stable_sort(tops.begin(), tops.end(), [&](QWidget* a, QWidget* b) { return depth(a) < depth(b); });
    // Each window under a title bar of its caption, where a window manager puts it: above the window's client area.
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    for (QWidget* w : tops) {
        QRect client = w->geometry();
        QRect frame(client.left() - 1, client.top() - caption - 1, client.width() + 2, client.height() + caption + 2);
        p.fillRect(frame, QColor(0, 84, 166));
        p.setPen(Qt::white);
        p.setFont(DefaultFont());
        p.drawText(QRect(frame.left() + 6, frame.top() + 1, frame.width() - 12, caption), Qt::AlignLeft | Qt::AlignVCenter,
                   w->windowTitle());
        p.drawPixmap(client.topLeft(), w->grab());
    }
    p.end();
    return img.save(Q(path), "PNG");
}

std::string Text(HWND hwnd) {
    char buf[4096];
    GetWindowText(hwnd, buf, sizeof buf);
    return buf;
}

static std::string RoleName(QAccessible::Role role);

std::string AccessibleName(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return "";
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? U(a->text(QAccessible::Name)) : U(w->accessibleName());
}

std::string AccessibleRole(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return "";
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a) return "";
    return RoleName(a->role());
}

static std::string RoleName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton: return "button";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::RadioButton: return "radio button";
    case QAccessible::EditableText: return "edit";
    case QAccessible::ComboBox: return "combo box";
    case QAccessible::List: return "list";
    case QAccessible::StaticText: return "text";
    case QAccessible::Graphic: return "picture";
    case QAccessible::Grouping: return "group";
    case QAccessible::ProgressBar: return "progress bar";
    case QAccessible::PageTabList: return "tab list";
    case QAccessible::PageTab: return "tab";
    case QAccessible::SpinBox: return "spin box";
    case QAccessible::Dialog: return "dialog";
    case QAccessible::StatusBar: return "status bar";
    case QAccessible::Tree:
    case QAccessible::Table:
        return "list view";
    case QAccessible::Window: return "window";
    case QAccessible::Client: return "client";
    default: return "other";
    }
}

static bool RequestAction(QAccessibleInterface* a, const std::string& action) {
    if (!a || !a->actionInterface()) return false;
    QString name = Q(action);
    if (!a->actionInterface()->actionNames().contains(name)) return false;
    a->actionInterface()->doAction(name);
    return true;
}

static bool DoAction(QAccessibleInterface* a, const std::string& action) {
    if (!RequestAction(a, action)) return false;
    ProcessEvents();
    return true;
}

bool RequestAccessibleAction(HWND hwnd, const std::string& action) {
    QWidget* w = WidgetOf(hwnd);
    return w && RequestAction(QAccessible::queryAccessibleInterface(w), action);
}

bool DoAccessibleAction(HWND hwnd, const std::string& action) {
    QWidget* w = WidgetOf(hwnd);
    return w && DoAction(QAccessible::queryAccessibleInterface(w), action);
}

std::vector<std::pair<std::string, std::string>> AccessibleChildren(HWND hwnd) {
    std::vector<std::pair<std::string, std::string>> out;
    QWidget* w = WidgetOf(hwnd);
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    for (int i = 0; a && i < a->childCount(); ++i)
        if (QAccessibleInterface* c = a->child(i)) out.emplace_back(U(c->text(QAccessible::Name)), RoleName(c->role()));
    return out;
}

bool DoAccessibleChildAction(HWND hwnd, int child, const std::string& action) {
    QWidget* w = WidgetOf(hwnd);
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a && child >= 0 && child < a->childCount() && DoAction(a->child(child), action);
}

// The edit a screen reader writes into: the control itself, or the edit of an editable combo box.
static QAccessibleInterface* EditAccessible(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a && a->editableTextInterface() ? a : nullptr;
}

bool SetAccessibleText(HWND hwnd, const std::string& text) {
    QAccessibleInterface* a = EditAccessible(hwnd);
    if (!a) return false;
    a->setText(QAccessible::Value, Q(text));
    return true;
}

bool InsertAccessibleText(HWND hwnd, int offset, const std::string& text) {
    QAccessibleInterface* a = EditAccessible(hwnd);
    if (!a) return false;
    a->editableTextInterface()->insertText(offset, Q(text));
    return true;
}

bool DeleteAccessibleText(HWND hwnd, int start, int end) {
    QAccessibleInterface* a = EditAccessible(hwnd);
    if (!a) return false;
    a->editableTextInterface()->deleteText(start, end);
    return true;
}

bool AccessibleChecked(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a && a->state().checked;
}

std::string ToolkitText(const char* context, const char* text) {
    return U(QCoreApplication::translate(context, text));
}

bool WidgetVisible(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    return w && w->isVisible();
}

bool WidgetEnabled(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    return w && w->isEnabled();
}

bool SaveScreenshot(HWND hwnd, const std::string& path) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return false;
    if (MenuFrame* f = MenuFrameOf(w)) w = f;   // the whole window, menu bar included
    w->ensurePolished();
    QPixmap pm = w->grab();
    return pm.save(Q(path), "PNG");
}

// An image's pixels, row by row, as the tests compare them.
static Pixels PixelsOf(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    Pixels px;
    px.width = img.width();
    px.height = img.height();
    px.data.reserve(static_cast<size_t>(px.width) * static_cast<size_t>(px.height));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) px.data.push_back(RefOf(img.pixelColor(x, y)));
    return px;
}

Pixels Grab(HWND hwnd) {
    Pixels px;
    QWidget* w = WidgetOf(hwnd);
    if (!w) return px;
    w->ensurePolished();
    return PixelsOf(w->grab().toImage());
}

Pixels GrabShown(HWND hwnd) {
    Pixels px;
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isVisible()) return px;
    QWidget* top = w->window();
    QScreen* screen = top->screen();
    if (!screen) return px;
    // The window system's copy of the top-level window: what was painted, as it was painted.
    const QPoint at = w->mapTo(top, QPoint());
    return PixelsOf(screen->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height()).toImage());
}

void ProcessEvents() {
    if (!g_app) return;
    zs::win::ServeSentMessages();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (zs::win::DispatchOnePosted()) {
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitUntil(const std::function<bool()>& pred, int rounds) {
    // Without a count of rounds the bound is real time: a busy event queue makes rounds short, and the test's
    // own clock may be one that runs at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitUntilSeconds);
    for (int i = 0; (rounds > 0 ? i < rounds : std::chrono::steady_clock::now() < deadline) && !pred(); ++i) {
        zs::win::ServeSentMessages();
        while (zs::win::DispatchOnePosted()) {
        }
        if (pred()) break;
        // Another thread may change pred's state without posting anything: look again within 10 ms.
        QTimer::singleShot(10, g_dispatcher, [] {});
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return pred();
}

void OnNextModalLoop(std::function<void(HWND)> fn) { zs::win::SetModalLoopHook(std::move(fn)); }

// The open message box: the toolkit's own on the desktop, the device's own on the handheld's screen.
static QDialog* OpenToolkitBox() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible() && box->objectName() == QLatin1String("deviceMessageBox"))
            return box;
    }
    return nullptr;
}

std::string OpenMessageBoxText() {
    QDialog* box = OpenToolkitBox();
    if (auto* own = qobject_cast<QMessageBox*>(box)) return U(own->text());
    auto* text = box ? box->findChild<QLabel*>(QStringLiteral("deviceMessageText")) : nullptr;
    return text ? U(text->text()) : std::string();
}

bool PressMessageBoxButton() {
    QDialog* box = OpenToolkitBox();
    if (!box) return false;
    QAbstractButton* b = nullptr;
    if (auto* own = qobject_cast<QMessageBox*>(box)) {
        if (own->buttons().isEmpty()) return false;
        b = own->escapeButton() ? own->escapeButton() : own->buttons().first();
    } else if (auto* row = box->findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* each : row->buttons())
            if (!b || row->buttonRole(each) == QDialogButtonBox::RejectRole) b = each;
    }
    if (!b) return false;
    b->click();
    return true;
}

std::vector<std::string> ShownChooserFiles() {
    std::vector<std::string> names;
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* list = chooser ? chooser->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
    if (!list || !list->model()) return names;
    const QModelIndex folder = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(folder); ++row)
        names.push_back(U(list->model()->index(row, 0, folder).data().toString()));
    return names;
}

void OnNextToolkitWindow(std::function<std::string(const ToolkitWindow&)> look) {
    // Looks for the chooser, box or menu each 10 ms while the toolkit's own loop runs it.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, look] {
        QWidget* w = QApplication::activePopupWidget();
        if (!w) w = QApplication::activeModalWidget();
        if (QWidget* device = DeviceScreen(); !w && device)
            if (auto* box = device->findChild<QDialog*>(QStringLiteral("deviceMessageBox")); box && box->isVisible()) w = box;
        if (!w || !w->isVisible() || w->property(kHwndProperty).isValid()) {
            if (++*tries > 30000) timer->deleteLater();
            return;
        }
        // Once only, also when the look itself serves events while the window is up.
        timer->stop();
        timer->deleteLater();
        ToolkitWindow seen;
        seen.title = U(w->windowTitle());
        QWidget* device = DeviceScreen();
        QPoint at = device && device->isAncestorOf(w) ? w->mapTo(device, QPoint(0, 0)) : w->mapToGlobal(QPoint(0, 0));
        seen.rect = RECT{at.x(), at.y(), at.x() + w->width(), at.y() + w->height()};
        seen.dialogType = w->windowType() == Qt::Dialog;
        if (QWindow* t = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == t) seen.transientOwner = WindowOf(top);
        if (auto* menu = qobject_cast<QMenu*>(w))
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) seen.items.push_back(U(a->text()));
        if (auto* box = qobject_cast<QMessageBox*>(w)) seen.text = U(box->text());
        auto* chooser = qobject_cast<QFileDialog*>(w);
        QLineEdit* name = chooser ? chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name) seen.name = U(name->text());
        std::string answer = look(seen);
        if (chooser && name && !answer.empty()) {
            // Typed into the name box, then the chooser's own Open or Save button, as the user presses it.
            name->setText(Q(answer));
            auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* ok = buttons ? buttons->button(chooser->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                                     : QDialogButtonBox::Open)
                                      : nullptr;
            if (ok && ok->isEnabled()) ok->click();
            else chooser->reject();
        } else if (auto* menu = qobject_cast<QMenu*>(w)) {
            menu->close();
        } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
        } else {
            w->close();
        }
    });
    timer->start(10);
}

}  // namespace zs::test

// Menus on the toolkit: a top-level window with a menu bar lives in a frame that holds the bar above the window's
// client widget; pop-ups are toolkit menus built from the core's tables when they open. Keys typed while a
// program's own message loop waits are queued as key messages, so that its TranslateAccelerator sees them, and
// the original key event reaches its widget when the loop dispatches the message.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <map>
#include <memory>
#include "platform/qt/host.h"
#include "platform/sys/profile.h"
#include "platform/win/testing.h"

namespace zs::qt {

const int kMenuBarHeight = 20;   // SM_CYMENU

namespace {
// The bar keeps the system's height (SM_CYMENU) in every interface language: no item is taller than the bar leaves
// room for, so a face with a tall line (a CJK face's) does not push the items into the bar's overflow, where they
// would open outside the window. The caption, centred in its item, still shows whole: such a face's glyphs are
// much lower than its line.
class MenuBarStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem) {
            const int edge = pixelMetric(PM_MenuBarPanelWidth, nullptr, widget) + pixelMetric(PM_MenuBarVMargin, nullptr, widget);
            s.setHeight(std::min(s.height(), kMenuBarHeight - 2 * edge));
        }
        return s;
    }
    // The menu the keyboard is on (after F10) shows highlighted as an open one does: the toolkit's own look marks
    // only an open menu, and the user must see where the keyboard is.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() && (item->state & State_Selected)) {
            QStyleOptionMenuItem selected(*item);
            selected.state |= State_Sunken;
            QProxyStyle::drawControl(element, &selected, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // The keyboard reaches the bar as on Windows (F10 selects it, then Down or Enter opens a menu and Escape leaves
    // it), only while its window takes input.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) {
            const MenuFrame* frame = MenuFrameOf(widget);
            return frame && frame->client && MenuBarTakesInput(WindowOf(frame->client));
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};
}  // namespace

MenuFrame::MenuFrame() : QWidget(nullptr) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    bar = new QMenuBar(this);
    bar->setNativeMenuBar(false);
    auto* style = new MenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
    bar->setGeometry(0, 0, width(), kMenuBarHeight);
    bar->installEventFilter(this);
    // A command chosen from a menu that F10 reached gives the keyboard back as Escape does.
    connect(bar, &QMenuBar::triggered, this, [this] {
        if (keyboardBefore) GiveKeyboardBack();
    });
}

// While a modal dialog (or the program) has disabled the window, the bar takes no click and no key, and its Alt
// shortcuts open nothing (MenuBarTakesInput, host.h). It looks as it did: Windows does not grey a disabled window's
// menu bar, so the bar is not disabled but kept from its input here.
bool MenuFrame::eventFilter(QObject* o, QEvent* e) {
    if (o != bar || !client) return false;
    if (MenuBarTakesInput(WindowOf(client))) {
        // Escape on the bar that F10 selected gives the keyboard back (the toolkit would leave it on the bar).
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && keyboardBefore &&
            bar->hasFocus() && !QApplication::activePopupWidget()) {
            GiveKeyboardBack();
            return true;
        }
        return false;
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

void MenuFrame::SelectBar() {
    if (!bar->isVisible()) return;
    if (bar->hasFocus() && keyboardBefore) {
        GiveKeyboardBack();
        return;
    }
    QAction* first = nullptr;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->isVisible() && !bar->actionGeometry(a).isEmpty()) {
            first = a;
            break;
        }
    if (!first) return;
    QWidget* focus = QApplication::focusWidget();
    keyboardBefore = focus && isAncestorOf(focus) && focus != bar ? focus : client;
    // The first menu is highlighted as the pointer resting on it highlights it; the bar then opens it for Down or
    // Enter and moves along it for Left and Right.
    const QPoint at = bar->actionGeometry(first).center();
    QMouseEvent rest(QEvent::MouseMove, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &rest);
    bar->setFocus(Qt::MenuBarFocusReason);
    bar->update();
}

// The keyboard goes back where it was before F10; the bar drops its highlight as it loses the keyboard.
void MenuFrame::GiveKeyboardBack() {
    QPointer<QWidget> back = keyboardBefore;
    keyboardBefore = nullptr;
    if (back && back->isEnabled() && back->isVisible()) back->setFocus(Qt::MenuBarFocusReason);
    else if (bar->hasFocus()) bar->clearFocus();
}

void MenuFrame::resizeEvent(QResizeEvent*) { bar->setGeometry(0, 0, width(), kMenuBarHeight); }

// A key typed while nothing in the window has the keyboard goes to the window itself, as on Windows to the active
// window (F10 then reaches its menu bar).
void MenuFrame::keyPressEvent(QKeyEvent* e) {
    if (client && client->isEnabled()) QApplication::sendEvent(client, e);
    else QWidget::keyPressEvent(e);
}

void MenuFrame::keyReleaseEvent(QKeyEvent* e) {
    if (client && client->isEnabled()) QApplication::sendEvent(client, e);
    else QWidget::keyReleaseEvent(e);
}

void MenuFrame::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (client) CloseByWindowManager(WindowOf(client));
}

// The frame is what the window manager minimises: the window in it is minimised with it (IsIconic).
void MenuFrame::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && client) {
        bool min = isMinimized();
        zs::win::WithWindow(WindowOf(client), [&](zs::win::Window& w) { w.minimized = min; });
    }
    QWidget::changeEvent(e);
}

MenuFrame* MenuFrameOf(const QWidget* w) { return w ? dynamic_cast<MenuFrame*>(w->parentWidget()) : nullptr; }

namespace {

UINT_PTR g_armedPick = 0;
bool g_pickArmed = false;
// The pop-up TrackPopupMenu waits on (tests look at it and act on it).
QPointer<QMenu> g_openPopup;

// Fills a toolkit menu from a core menu; pop-ups fill themselves when they open (after WM_INITMENUPOPUP), and a
// chosen item calls pick with its id.
template <class Container>
void Fill(Container* qm, HMENU menu, HWND owner, const std::function<void(UINT_PTR)>& pick) {
    qm->clear();
    int index = 0;
    for (auto& [flags, id, text] : zs::win::MenuItems(menu)) {
        int position = index++;
        if (flags & MF_SEPARATOR) {
            qm->addSeparator();
            continue;
        }
        if (flags & MF_POPUP) {
            HMENU sub = reinterpret_cast<HMENU>(id);
            QMenu* child = qm->addMenu(Q(text));
            child->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
            QObject::connect(child, &QMenu::aboutToShow, child, [child, sub, owner, position, pick] {
                HandlerScope s;
                SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(position, 0));
                Fill<QMenu>(child, sub, owner, pick);
            });
            continue;
        }
        QAction* a = qm->addAction(Q(text));
        a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
        a->setCheckable((flags & MF_CHECKED) != 0);
        a->setChecked((flags & MF_CHECKED) != 0);
        UINT_PTR cmd = id;
        a->setData(QVariant::fromValue<qulonglong>(cmd));
        QObject::connect(a, &QAction::triggered, a, [cmd, pick] { pick(cmd); });
    }
}

// The path of pop-up positions from `menu` to the item with command `id`; false when there is none.
bool PathTo(HMENU menu, UINT_PTR id, std::vector<std::pair<HMENU, int>>* path, int depth = 0) {
    if (depth > 16) return false;
    int index = 0;
    for (auto& [flags, itemId, text] : zs::win::MenuItems(menu)) {
        int position = index++;
        if (flags & MF_SEPARATOR) continue;
        if (flags & MF_POPUP) {
            path->emplace_back(reinterpret_cast<HMENU>(itemId), position);
            if (PathTo(reinterpret_cast<HMENU>(itemId), id, path, depth + 1)) return true;
            path->pop_back();
        } else if (itemId == id) {
            return true;
        }
    }
    return false;
}

// ---- keys through a program's message loop ----

struct QueuedKey {
    QPointer<QWidget> target;
    std::unique_ptr<QKeyEvent> event;
    BYTE mods = 0;
};
std::map<uint32_t, QueuedKey> g_keys;
uint32_t g_nextKey = 0;
bool g_replaying = false;

BYTE ModsOf(Qt::KeyboardModifiers m) {
    return static_cast<BYTE>(((m & Qt::ShiftModifier) ? FSHIFT : 0) | ((m & Qt::ControlModifier) ? FCONTROL : 0) |
                             ((m & Qt::AltModifier) ? FALT : 0));
}

// Keys an accelerator took are never dispatched: the oldest records go once there are many.
void ForgetOldKeys() {
    while (g_keys.size() > 256) g_keys.erase(g_keys.begin());
}

uint32_t TokenOf(const MSG& m) { return static_cast<uint32_t>(static_cast<uint64_t>(m.lParam) >> 32); }

class KeyFilter : public QObject {
public:
    explicit KeyFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        TakeHandOver(e);   // the first to read an event posted from another thread
        if (g_replaying || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)) return false;
        if (!o->isWidgetType() || !zs::win::InProgramMessageLoop() || !zs::win::AcceleratorsInUse()) return false;
        // Not inside a toolkit loop of its own (a menu or message box opened meanwhile).
        if (QThread::currentThread()->loopLevel() != zs::win::ProgramLoopLevel()) return false;
        auto* w = static_cast<QWidget*>(o);
        HWND hwnd = WindowOf(w);
        if (!hwnd) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        int vk = VirtualKeyOf(k->key());
        bool alt = (k->modifiers() & Qt::AltModifier) != 0;
        bool up = e->type() == QEvent::KeyRelease;
        UINT msg = IsSystemKey(vk, k->modifiers()) ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
        uint32_t token = ++g_nextKey;
        if (!token) token = ++g_nextKey;
        QueuedKey q;
        q.target = w;
        q.event = std::make_unique<QKeyEvent>(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                                              static_cast<quint16>(k->count()));
        q.mods = ModsOf(k->modifiers());
        g_keys[token] = std::move(q);
        ForgetOldKeys();
        // lParam: repeat count 1, the Alt context bit and the up transition bits as Windows sets them, and the
        // queue's token above the low 32 bits.
        uint64_t lp = 1 | (alt ? (1u << 29) : 0) | (up ? (3u << 30) : 0);
        lp |= static_cast<uint64_t>(token) << 32;
        PostMessage(hwnd, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp));
        return true;
    }
};

}  // namespace

// The application owns the filter: it goes with the application.
void InstallKeyFilter(QApplication* app) { app->installEventFilter(new KeyFilter(app)); }

}  // namespace zs::qt

using namespace zs::qt;

namespace zs::host {

void SyncGeometryHere(HWND hwnd);

void SyncMenuBar(HWND hwnd) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd]() -> LRESULT {
        QWidget* w = WidgetOf(hwnd);
        if (!w) return 0;
        HMENU menu = GetMenu(hwnd);
        MenuFrame* frame = MenuFrameOf(w);
        if (menu && !frame) {
            // The window moves into a frame that holds the bar above it.
            bool visible = w->isVisible();
            QString title = w->windowTitle();
            frame = new MenuFrame;
            Bind(frame, hwnd);
            frame->client = w;
            frame->setWindowTitle(title);
            frame->setFont(w->font());
            w->setParent(frame, Qt::Widget);
            // The size limits of a window belong to the frame now.
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            w->setVisible(visible);
        }
        if (frame) {
            frame->bar->clear();
            if (menu) Fill<QMenuBar>(frame->bar, menu, hwnd, [hwnd](UINT_PTR id) {
                PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
            });
        }
        zs::win::WithWindow(hwnd, [&](zs::win::Window& win) { win.menuHeight = menu ? kMenuBarHeight : 0; });
        SyncGeometryHere(hwnd);
        return 0;
    });
}

void SelectMenuBar(HWND hwnd) {
    zs::win::RunOnOwnerThread(hwnd, [hwnd]() -> LRESULT {
        MenuFrame* frame = MenuFrameOf(WidgetOf(hwnd));
        if (frame && MenuBarTakesInput(hwnd)) frame->SelectBar();
        return 0;
    });
}

// The screen a pop-up must stay on, in screen coordinates (the device's under the handheld profile).
QRect PopupArea(const QWidget* owner) {
    if (DeviceScreen()) return QRect(0, 0, zs::sys::kHandheldWidth, zs::sys::kHandheldHeight);
    QScreen* s = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1 << 15, 1 << 15);
}

// Where the menu's top left goes: its corner at the point as the flags say, then moved onto the screen as Windows
// keeps a menu on the screen.
QPoint PopupPlace(const QRect& area, QSize size, POINT at, UINT flags) {
    int x = at.x, y = at.y;
    if (flags & TPM_RIGHTALIGN) x -= size.width();
    else if (flags & TPM_CENTERALIGN) x -= size.width() / 2;
    if (flags & TPM_BOTTOMALIGN) y -= size.height();
    else if (flags & TPM_VCENTERALIGN) y -= size.height() / 2;
    x = std::max(area.left(), std::min(x, area.left() + area.width() - size.width()));
    y = std::max(area.top(), std::min(y, area.top() + area.height() - size.height()));
    return QPoint(x, y);
}

UINT_PTR TrackPopup(HMENU menu, HWND owner, POINT screen, UINT flags) {
    UINT_PTR chosen = 0;
    zs::win::RunOnOwnerThread(owner, [&]() -> LRESULT {
        HandlerScope s;
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        if (g_pickArmed) {
            // A test's choice, made as the user's.
            g_pickArmed = false;
            std::vector<std::pair<HMENU, int>> path;
            if (PathTo(menu, g_armedPick, &path)) {
                for (auto& [sub, position] : path)
                    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(position, 0));
                HMENU last = path.empty() ? menu : path.back().first;
                UINT state = GetMenuState(last, static_cast<UINT>(g_armedPick), MF_BYCOMMAND);
                if (state != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED))) chosen = g_armedPick;
            }
            return 0;
        }
        QMenu qm(WidgetOf(owner));
        Fill<QMenu>(&qm, menu, owner, [&](UINT_PTR id) { chosen = id; });
        QPoint place = PopupPlace(PopupArea(WidgetOf(owner)), qm.sizeHint(), screen, flags);
        // The device's screen coordinates are inside its stand-in window on the desktop.
        if (QWidget* device = DeviceScreen()) place = device->mapToGlobal(place);
        zs::win::OutsideProgramLoop outside;
        g_openPopup = &qm;
        qm.exec(place);
        g_openPopup = nullptr;
        return 0;
    });
    return chosen;
}

bool ReplayKey(const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_KEYUP && m.message != WM_SYSKEYDOWN && m.message != WM_SYSKEYUP &&
        m.message != WM_CHAR && m.message != WM_SYSCHAR)
        return false;
    uint32_t token = TokenOf(m);
    auto it = g_keys.find(token);
    if (!token || it == g_keys.end()) return false;
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
        g_keys.erase(it);   // the key event carried the character
        return true;
    }
    QueuedKey q = std::move(it->second);
    g_keys.erase(it);
    if (q.target) {
        HandlerScope s;
        g_replaying = true;
        QApplication::sendEvent(q.target, q.event.get());
        g_replaying = false;
    }
    return true;
}

bool PostCharOf(const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    auto it = g_keys.find(TokenOf(m));
    if (it == g_keys.end()) return false;
    QByteArray text = it->second.event->text().toUtf8();
    if (text.size() != 1) return false;
    // The character message shares the token, so it is known as the key's own (and delivered with it).
    uint32_t token = ++g_nextKey;
    QueuedKey q;
    q.mods = it->second.mods;
    g_keys[token] = std::move(q);
    ForgetOldKeys();
    LPARAM lp = static_cast<LPARAM>((static_cast<uint64_t>(m.lParam) & 0xFFFFFFFFu) | (static_cast<uint64_t>(token) << 32));
    PostMessage(m.hwnd, m.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(text[0]), lp);
    return true;
}

BYTE KeyModifiers(const MSG* m) {
    if (!IsHostThread()) return 0;   // keys reach the GUI thread only
    if (m) {
        auto it = g_keys.find(TokenOf(*m));
        if (it != g_keys.end()) return it->second.mods;
    }
    return ModsOf(QGuiApplication::queryKeyboardModifiers());
}

}  // namespace zs::host

namespace zs::test {

std::vector<std::string> MenuBarItemsCut(HWND window) {
    std::vector<std::string> cut;
    zs::qt::MenuFrame* frame = zs::qt::MenuFrameOf(zs::qt::WidgetOf(window));
    if (!frame) return cut;
    QMenuBar* bar = frame->bar;
    const QRect inside = bar->rect() & QRect(QPoint(0, 0), frame->size());
    const QFontMetrics fm(bar->font());
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QRect g = bar->actionGeometry(a);
        const QString text = QString(a->text()).remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
        // Shown in its place in the bar (not moved into the bar's overflow), its caption's ink inside the item.
        if (g.isEmpty() || !inside.contains(g) || fm.tightBoundingRect(text).height() > g.height() ||
            fm.horizontalAdvance(text) > g.width())
            cut.push_back(zs::qt::U(text));
    }
    return cut;
}

bool ChooseMenuItem(HWND window, UINT_PTR id) {
    HMENU menu = GetMenu(window);
    if (!menu) return false;
    std::vector<std::pair<HMENU, int>> path;
    if (!PathTo(menu, id, &path)) return false;
    // Opening each pop-up on the way tells the window first, as the user's opening does.
    SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    for (auto& [sub, position] : path) {
        if (!IsWindow(window)) return false;
        SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(position, 0));
    }
    HMENU last = path.empty() ? menu : path.back().first;
    UINT state = GetMenuState(last, static_cast<UINT>(id), MF_BYCOMMAND);
    if (state == 0xFFFFFFFFu || (state & (MF_GRAYED | MF_DISABLED))) return false;
    PostMessage(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    ProcessEvents();
    return true;
}

void ChooseNextPopupItem(UINT_PTR id) {
    g_armedPick = id;
    g_pickArmed = true;
}

bool OpenPopupRect(RECT* r) {
    QMenu* m = g_openPopup;
    if (!m || !m->isVisible() || !r) return false;
    QRect g = m->geometry();
    if (QWidget* device = DeviceScreen()) g.moveTopLeft(device->mapFromGlobal(g.topLeft()));
    *r = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return true;
}

bool ClickOpenPopupItem(UINT_PTR id) {
    QMenu* m = g_openPopup;
    if (!m || !m->isVisible()) return false;
    for (QAction* a : m->actions()) {
        if (a->isSeparator() || a->menu() || a->data().toULongLong() != id) continue;
        QPoint p = m->actionGeometry(a).center();
        QPoint global = m->mapToGlobal(p);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m, &move);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(m, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(global), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(m, &release);
        return true;
    }
    return false;
}

bool PressOpenPopupKey(int vk) {
    QMenu* m = g_openPopup;
    if (!m || !m->isVisible()) return false;
    int key = vk == VK_DOWN ? Qt::Key_Down : vk == VK_UP ? Qt::Key_Up : vk == VK_RETURN ? Qt::Key_Return
            : vk == VK_ESCAPE ? Qt::Key_Escape : (vk >= 'A' && vk <= 'Z') ? Qt::Key_A + (vk - 'A') : 0;
    if (!key) return false;
    QString text = (vk >= 'A' && vk <= 'Z') ? QString(QChar(vk - 'A' + 'a')) : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(m, &press);
    if (g_openPopup) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(m, &release);
    }
    return true;
}

}  // namespace zs::test

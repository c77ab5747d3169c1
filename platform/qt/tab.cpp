// The tab control: a row of tabs above a frame in which the program places its pages. The items, the selection and
// the layout are the control's own, so item rectangles and hit tests are the same on every machine.
#include <QAccessibleWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <cstring>
#include <vector>
#include "platform/qt/host.h"

namespace zs::qt {
namespace {

// Distance of the tab row from the control's top edge, or from its bottom edge with TCS_BOTTOM;
// with kRowHeight it makes the 21 rows that the frame drawing and TCM_ADJUSTRECT leave to the
// tabs.
const int kRowTop = 2;
const int kRowHeight = 19;
// Windows' default padding on each side of a caption (TCM_SETPADDING's default).
const int kTextPadding = 6;
// Narrowest tab when no fixed width is set: a caption 20 pixels wide plus 2 * kTextPadding gives
// 32, which is raised to 42.
const int kMinItemWidth = 42;

// One tab as TCITEM describes it; image stays -1 until TCIF_IMAGE sets it.
struct TabItem {
    std::string text;
    int image = -1;
    LPARAM param = 0;
};

class TabWidget : public QWidget {
public:
    // A click takes the keyboard on a tab only: one on the page inside (its empty part, a static) leaves it where it
    // is, as on Windows.
    explicit TabWidget(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::TabFocus); }
    // Tabs in display order; a vector index is the tab index that every TCM_ message uses.
    std::vector<TabItem> items;
    // Selected tab, -1 when none; TabProc shifts it on insert and delete so that it keeps pointing
    // at the same item.
    int cur = -1;
    // Tab reported by TCM_GETCURFOCUS; selecting a tab also moves it here.
    int focus = -1;
    // Only stored and handed back by TCM_SETIMAGELIST and TCM_GETIMAGELIST.
    HIMAGELIST images = nullptr;
    // A cx above zero gives every tab that width instead of one measured from its caption; set by
    // TCM_SETITEMSIZE.
    SIZE fixedSize{0, 0};

    // Tabs along the bottom edge (TCS_BOTTOM) instead of the top.
    bool Bottom() const { return (GetWindowLongPtr(WindowOf(this), GWL_STYLE) & TCS_BOTTOM) != 0; }
    // With TCS_BOTTOM and a control 100 high the row starts at 100 - 2 - 19 = 79.
    int RowY() const { return Bottom() ? height() - kRowTop - kRowHeight : kRowTop; }

    // Recomputes the layout on each call, walking from x = 2 and adding the widths of earlier
    // tabs: with widths 42 and 60, tab 1 starts at x = 44. An index past the last tab gives an
    // empty rectangle.
    QRect ItemRect(int index) const {
        QFontMetrics fm(font());
        int x = 2;
        int y = RowY();
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            int w = fixedSize.cx > 0 ? fixedSize.cx
                                     : std::max(kMinItemWidth, fm.horizontalAdvance(Q(items[static_cast<size_t>(i)].text)) + 2 * kTextPadding);
            if (i == index) return QRect(x, y, w, kRowHeight);
            x += w;
        }
        return QRect();
    }
    // Returns the first tab whose rectangle holds the point, or -1; each test walks the layout
    // again through ItemRect.
    int HitTest(const QPoint& p) const {
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
            if (ItemRect(i).contains(p)) return i;
        return -1;
    }

protected:
    // Draws the page frame, then each tab's raised outline, then its caption or, with
    // TCS_OWNERDRAWFIXED, asks the parent to draw the contents.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        HWND hwnd = WindowOf(this);
        const QPalette& pal = palette();
        bool bottom = Bottom();
        // The page frame: below the tabs, or above them with TCS_BOTTOM.
        int frameTop = bottom ? 0 : kRowTop + kRowHeight;
        // With the tabs below, the frame stops one pixel above the tab row.
        int frameBottom = bottom ? RowY() - 1 : height() - 1;
        // Light top and left edges with dark right and bottom edges give the frame its raised
        // look.
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(0, frameTop, width() - 1, frameTop);
        p.drawLine(0, frameTop, 0, frameBottom);
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(width() - 1, frameTop, width() - 1, frameBottom);
        p.drawLine(0, frameBottom, width() - 1, frameBottom);
        bool ownerDraw = GetWindowLongPtr(hwnd, GWL_STYLE) & TCS_OWNERDRAWFIXED;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            QRect r = ItemRect(i);
            bool sel = i == cur;
            // The selected tab grows 2 pixels sideways and outward, and 1 pixel over the frame
            // line toward its page, so it covers that line and joins the page.
            QRect outline = sel ? (bottom ? r.adjusted(-2, -1, 2, 2) : r.adjusted(-2, -2, 2, 1)) : r;
            p.fillRect(outline, pal.color(QPalette::Button));
            if (bottom) {
                // Open at the top, where the tab meets its page.
                p.setPen(pal.color(QPalette::Light));
                p.drawLine(outline.left(), outline.top(), outline.left(), outline.bottom());
                p.setPen(pal.color(QPalette::Dark));
                p.drawLine(outline.left(), outline.bottom(), outline.right(), outline.bottom());
                p.drawLine(outline.right(), outline.top(), outline.right(), outline.bottom());
            } else {
                p.setPen(pal.color(QPalette::Light));
                p.drawLine(outline.left(), outline.bottom(), outline.left(), outline.top());
                p.drawLine(outline.left(), outline.top(), outline.right(), outline.top());
                p.setPen(pal.color(QPalette::Dark));
                p.drawLine(outline.right(), outline.top(), outline.right(), outline.bottom());
            }
            if (ownerDraw) {
                // The parent draws through a Windows device context on this painter; it is
                // released right after the WM_DRAWITEM send.
                HDC dc = DcForPainter(&p, hwnd);
                DRAWITEMSTRUCT dis{};
                dis.CtlType = ODT_TAB;
                dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
                dis.itemID = static_cast<UINT>(i);
                dis.itemAction = ODA_DRAWENTIRE;
                dis.itemState = sel ? ODS_SELECTED : 0;
                dis.hwndItem = hwnd;
                dis.hDC = dc;
                // RECT right and bottom are exclusive while QRect's are inclusive, hence the + 1.
                dis.rcItem = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
                dis.itemData = static_cast<ULONG_PTR>(items[static_cast<size_t>(i)].param);
                SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
                ReleasePainterDc(dc);
                // The parent's WM_DRAWITEM handler may destroy the control; painting stops before
                // this widget is touched again.
                if (!IsWindow(hwnd)) return;
            } else {
                p.setPen(pal.color(QPalette::ButtonText));
                p.drawText(r, Qt::AlignCenter, Q(items[static_cast<size_t>(i)].text));
            }
        }
    }
    // Takes the keyboard only when the press lands on a tab. It records the screen position and
    // then routes the click through TabProc's WM_LBUTTONDOWN, so a real click and one the program
    // sends take the same path.
    void mousePressEvent(QMouseEvent* e) override {
        HandlerScope s;
        if (HitTest(e->position().toPoint()) >= 0) setFocus(Qt::MouseFocusReason);
        QPoint g = mapToGlobal(e->position().toPoint());
        zs::win::SetLastInputPos(POINT{g.x(), g.y()});
        SendMessage(WindowOf(this), WM_LBUTTONDOWN, 1, MAKELPARAM(e->position().toPoint().x(), e->position().toPoint().y()));
    }
    // Only the arrows, Home and End become WM_KEYDOWN for TabProc; any other key gets the widget's
    // default handling.
    void keyPressEvent(QKeyEvent* e) override {
        HandlerScope s;
        int vk = 0;
        switch (e->key()) {
        case Qt::Key_Left: vk = VK_LEFT; break;
        case Qt::Key_Right: vk = VK_RIGHT; break;
        case Qt::Key_Up: vk = VK_UP; break;
        case Qt::Key_Down: vk = VK_DOWN; break;
        case Qt::Key_Home: vk = VK_HOME; break;
        case Qt::Key_End: vk = VK_END; break;
        default: QWidget::keyPressEvent(e); return;
        }
        SendMessage(WindowOf(this), WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    }
};

// Null when the window is not backed by a TabWidget; every caller checks for that.
TabWidget* TabOf(HWND hwnd) { return dynamic_cast<TabWidget*>(WidgetOf(hwnd)); }

// A user's change of tab: TCN_SELCHANGING (the parent may refuse), the new selection, TCN_SELCHANGE.
void UserSelect(HWND hwnd, int index) {
    TabWidget* t = TabOf(hwnd);
    // Out of range or already selected: nothing changes and no notification is sent.
    if (!t || index < 0 || index >= static_cast<int>(t->items.size()) || index == t->cur) return;
    HWND parent = GetParent(hwnd);
    NMHDR nm;
    nm.hwndFrom = hwnd;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.code = TCN_SELCHANGING;
    // A nonzero answer to TCN_SELCHANGING vetoes the change.
    if (SendMessage(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
    // Looked up again, since the parent's handler may have destroyed the control.
    t = TabOf(hwnd);
    if (!t) return;
    t->cur = index;
    t->focus = index;
    t->update();
    nm.code = TCN_SELCHANGE;
    SendMessage(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

}  // namespace

// Window procedure of the tab control: item messages edit TabWidget's fields and repaint it,
// queries read them, and input comes back here from the widget's event handlers.
LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TabWidget* t = TabOf(hwnd);
    if (!t) return DefWindowProc(hwnd, msg, wParam, lParam);
    int count = static_cast<int>(t->items.size());
    switch (msg) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEM: {
        auto* item = reinterpret_cast<const TCITEM*>(lParam);
        if (!item) return -1;
        // An index past the end appends: with 3 tabs, wParam 10 inserts at 3 and returns 3. A
        // negative index is refused before anything changes.
        int at = std::clamp(static_cast<int>(wParam), 0, count);
        if (static_cast<int>(wParam) < 0) return -1;
        TabItem ti;
        if ((item->mask & TCIF_TEXT) && item->pszText) ti.text = item->pszText;
        if (item->mask & TCIF_IMAGE) ti.image = item->iImage;
        if (item->mask & TCIF_PARAM) ti.param = item->lParam;
        t->items.insert(t->items.begin() + at, ti);
        // The first tab inserted becomes selected; otherwise the selection follows its item, e.g.
        // cur 2 and an insert at 1 make cur 3.
        if (count == 0) t->cur = 0;
        else if (t->cur >= at) ++t->cur;
        t->update();
        return at;
    }
    case TCM_DELETEITEM: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= count) return FALSE;
        t->items.erase(t->items.begin() + i);
        // Deleting the selected tab leaves no selection and sends no notification.
        if (t->cur == i) t->cur = -1;
        else if (t->cur > i) --t->cur;
        t->update();
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        t->items.clear();
        t->cur = -1;
        t->focus = -1;
        t->update();
        return TRUE;
    case TCM_GETITEM:
    case TCM_SETITEM: {
        int i = static_cast<int>(wParam);
        auto* item = reinterpret_cast<TCITEM*>(lParam);
        if (i < 0 || i >= count || !item) return FALSE;
        TabItem& ti = t->items[static_cast<size_t>(i)];
        if (msg == TCM_GETITEM) {
            // At most cchTextMax - 1 bytes are copied, then a terminator: "Settings" into a buffer
            // of 5 gives "Sett".
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
                size_t n = std::min(ti.text.size(), static_cast<size_t>(item->cchTextMax - 1));
                std::memcpy(item->pszText, ti.text.data(), n);
                item->pszText[n] = 0;
            }
            if (item->mask & TCIF_IMAGE) item->iImage = ti.image;
            if (item->mask & TCIF_PARAM) item->lParam = ti.param;
        } else {
            if ((item->mask & TCIF_TEXT) && item->pszText) ti.text = item->pszText;
            if (item->mask & TCIF_IMAGE) ti.image = item->iImage;
            if (item->mask & TCIF_PARAM) ti.param = item->lParam;
            t->update();
        }
        return TRUE;
    }
    case TCM_GETITEMRECT: {
        int i = static_cast<int>(wParam);
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (i < 0 || i >= count || !r) return FALSE;
        // Same layout that painting and hit testing use, converted to an exclusive RECT.
        QRect q = t->ItemRect(i);
        *r = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
        return TRUE;
    }
    case TCM_GETCURSEL: return t->cur;
    case TCM_SETCURSEL: {
        // A program's selection sends no notification.
        int i = static_cast<int>(wParam);
        // An out-of-range index returns -1 and keeps the old selection.
        if (i < 0 || i >= count) return -1;
        int old = t->cur;
        t->cur = i;
        t->focus = i;
        t->update();
        return old;
    }
    case TCM_GETCURFOCUS: return t->focus;
    case TCM_SETCURFOCUS:
        // Out-of-range values are ignored; the result is 0 either way.
        if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < count) t->focus = static_cast<int>(wParam);
        return 0;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        int i = t->HitTest(QPoint(info->pt.x, info->pt.y));
        // Any point on a tab counts as being on its label.
        info->flags = i >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
        return i;
    }
    case TCM_SETIMAGELIST: {
        auto old = t->images;
        t->images = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
    // The tabs never wrap, so there is one row.
    case TCM_GETROWCOUNT: return 1;
    case TCM_SETITEMSIZE: {
        // Returns the previous size packed as LOWORD width and HIWORD height; the width changes
        // only under TCS_FIXEDWIDTH.
        LRESULT old = MAKELONG(t->fixedSize.cx, t->fixedSize.cy);
        if (GetWindowLongPtr(hwnd, GWL_STYLE) & TCS_FIXEDWIDTH) t->fixedSize.cx = LOWORD(lParam);
        t->fixedSize.cy = HIWORD(lParam);
        t->update();
        return old;
    }
    // A nonzero wParam turns a page rectangle into the control rectangle, zero does the reverse.
    // With tabs on top, a control at 0,0,200,150 leaves the page 2,23,198,148.
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        int row = kRowTop + kRowHeight;
        bool bottom = GetWindowLongPtr(hwnd, GWL_STYLE) & TCS_BOTTOM;
        int top = bottom ? 0 : row, below = bottom ? row : 0;
        if (wParam) {
            r->left -= 2, r->right += 2, r->top -= top + 2, r->bottom += below + 2;
        } else {
            r->left += 2, r->right -= 2, r->top += top + 2, r->bottom -= below + 2;
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // Coordinates are read as signed shorts so that points left of or above the control stay
        // negative.
        int i = t->HitTest(QPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        if (i >= 0) UserSelect(hwnd, i);
        return 0;
    }
    case WM_KEYDOWN: {
        if (count == 0) return 0;
        // Other keys keep cur, which UserSelect ignores. With no selection, Right or Down gives 0
        // and selects the first tab, while Left gives -2 and is dropped.
        int next = t->cur;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: next = t->cur - 1; break;
        case VK_RIGHT:
        case VK_DOWN: next = t->cur + 1; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        }
        if (next >= 0 && next < count) UserSelect(hwnd, next);
        return 0;
    }
    case WM_SETFONT:
        // Tab widths are measured with the widget's font, so a new font changes the layout at
        // once.
        t->setFont(FontOf(reinterpret_cast<HFONT>(wParam)));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The accessible name falls back to "Tabs" when the window has no text.
QWidget* CreateTab(zs::win::Window& w, QWidget* parent) {
    auto* t = new TabWidget(parent);
    t->setAccessibleName(Q(w.text.empty() ? std::string("Tabs") : w.text));
    return t;
}

namespace {
// One tab of the list, named by its text; "Press" selects it as a click on it does.
class TabItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Points at a tab by index only, so it can name a tab that later deletions move or remove.
    TabItemAccessible(TabWidget* tab, int index) : m_tab(tab), m_index(index) {}
    TabWidget* Tab() const { return static_cast<TabWidget*>(m_tab.data()); }
    // Invalid once the widget is gone or its item count drops to m_index or below.
    bool isValid() const override { return m_tab && m_index < static_cast<int>(Tab()->items.size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_tab ? m_tab->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_tab ? QAccessible::queryAccessibleInterface(m_tab) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        // Removes each ampersand that is followed by another character unless it is itself "&":
        // "&File" reads "File", "A&&B" reads "A&B".
        return Q(Tab()->items[static_cast<size_t>(m_index)].text).remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        QRect r = Tab()->ItemRect(m_index);
        // Accessibility wants screen coordinates, so the item rectangle is mapped from the widget.
        return QRect(m_tab->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && Tab()->cur == m_index;
        // Reads as disabled when the widget is gone or disabled.
        s.disabled = !m_tab || !m_tab->isEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (name != pressAction() || !isValid() || !m_tab->isEnabled() || !m_tab->isVisible()) return;
        TabWidget* tab = Tab();
        int index = m_index;
        // The selection runs later through QueueAccessibleAction, and the index is checked again
        // then, since tabs may have been deleted meanwhile.
        QueueAccessibleAction(tab, [tab, index] {
            if (index < static_cast<int>(tab->items.size())) UserSelect(WindowOf(tab), index);
        });
    }

private:
    QPointer<QWidget> m_tab;
    int m_index;
};

// Screen readers see the tab control as a tab list whose children are its named tabs (then its pages).
class TabListAccessible : public QAccessibleWidget {
public:
    // Reports the control as a page tab list.
    explicit TabListAccessible(TabWidget* t) : QAccessibleWidget(t, QAccessible::PageTabList) {}
    // Releases each tab interface that child() registered.
    ~TabListAccessible() override {
        for (QAccessible::Id id : m_ids)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }
    TabWidget* Tab() const { return static_cast<TabWidget*>(widget()); }
    int Tabs() const { return static_cast<int>(Tab()->items.size()); }
    // Tabs come first, then the control's child widgets, whose indices are shifted by the tab
    // count.
    int childCount() const override { return Tabs() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0) return nullptr;
        if (index >= Tabs()) return QAccessibleWidget::child(index - Tabs());
        // Tab interfaces are made on first request and their ids kept, so one index keeps giving
        // the same interface.
        if (m_ids.size() <= static_cast<size_t>(index)) m_ids.resize(static_cast<size_t>(index) + 1, 0);
        QAccessible::Id& id = m_ids[static_cast<size_t>(index)];
        if (!id) id = QAccessible::registerAccessibleInterface(new TabItemAccessible(Tab(), index));
        return QAccessible::accessibleInterface(id);
    }
    // Searches the cached tabs first, then the child widgets, adding the tab count back to their
    // index.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < m_ids.size() && static_cast<int>(i) < Tabs(); ++i)
            if (m_ids[i] && QAccessible::accessibleInterface(m_ids[i]) == child) return static_cast<int>(i);
        int base = QAccessibleWidget::indexOfChild(child);
        return base < 0 ? -1 : base + Tabs();
    }

private:
    // Filled from the const child(), hence mutable.
    mutable std::vector<QAccessible::Id> m_ids;
};

QAccessibleInterface* TabAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("zs::qt::TabWidget") || !object || !object->isWidgetType()) return nullptr;
    // The object is matched by its type, so only TabWidget instances get the tab list interface.
    auto* tw = dynamic_cast<TabWidget*>(object);
    if (!tw) return nullptr;
    return new TabListAccessible(tw);
}
}  // namespace

// Installed once the application exists: the toolkit's own widget factory, installed with the application, is
// asked first among the factories installed before it and answers for every widget.
void InstallTabAccessible() { QAccessible::installFactory(TabAccessible); }

}  // namespace zs::qt

// The status bar (parts with texts along the parent's bottom) and the list view in report view (columns, items,
// sub-items), each a window class driving its widget, with the notifications Windows sends.
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTreeWidget>
#include <cstring>
#include <vector>
#include "platform/qt/host.h"

namespace zs::qt {
namespace {

// Reads the style bits from the window record, narrowed to the DWORD that the CCS_ tests below
// compare against.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// Copies at most size - 1 bytes and always writes a terminator, so a buffer of size 1 gets only
// the terminator. A null buffer or a size of zero or less writes nothing. Example: "Ready" with
// size 4 gives "Rea".
void CopyText(const std::string& text, char* out, int size) {
    if (!out || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// ---------------- status bar ----------------

const int kStatusHeight = 20;

// One field of the bar: its right edge in client pixels, its text, and the SBT_ drawing flags
// taken from the high byte of SB_SETTEXT's wParam.
struct StatusPart {
    int right = -1;         // -1: to the right edge
    std::string text;
    // A type of 0 draws a sunken border: dark top and left, light bottom and right in paintEvent.
    UINT type = 0;
};

// A toolkit status bar underneath, so that accessibility tools see a status bar; the parts are drawn here.
class StatusBarWidget : public QStatusBar {
public:
    // Starts with one part spanning the whole width. SB_SETPARTS rejects counts below 1, so
    // parts[0] always exists for WM_SETTEXT and WM_GETTEXT.
    explicit StatusBarWidget(QWidget* parent) : QStatusBar(parent) {
        parts.resize(1);
        setSizeGripEnabled(false);
    }
    std::vector<StatusPart> parts;
    // While set, only simpleText is drawn and named. The parts keep their values and come back
    // when it is cleared.
    bool simple = false;
    std::string simpleText;
    // Stored by SB_SETMINHEIGHT and read only by AlignStatusBar, which adds 4 and uses the sum
    // when it exceeds kStatusHeight.
    int minHeight = 0;

    // A part starts two pixels past the previous part's right edge, or at 0 for the first, and
    // ends at its own right edge. A right edge left of its start gives zero width. Example: width
    // 300 and rights {100, -1} give x 0..100 and x 102..300.
    QRect PartRect(size_t i) const {
        int left = i == 0 ? 0 : PartRight(i - 1) + 2;
        return QRect(left, 2, std::max(0, PartRight(i) - left), height() - 2);
    }
    // Both -1 and any edge past the current width resolve to the bar's width, so such a part grows
    // and shrinks with the bar.
    int PartRight(size_t i) const {
        int r = parts[i].right;
        return r < 0 || r > width() ? width() : r;
    }
    void UpdateName() { UpdateName(rect()); }
    // The accessible name follows the texts; `changed` is repainted.
    void UpdateName(const QRect& changed) {
        // In simple mode only the simple text counts, matching what paintEvent draws. Otherwise
        // every part's text is joined, so "Ready" and "Ln 3" give "Ready | Ln 3".
        QStringList texts;
        if (simple) texts << Q(simpleText);
        else
            for (auto& p : parts) texts << Q(p.text);
        setAccessibleName(texts.join(QStringLiteral(" | ")));
        update(changed);
    }

protected:
    // Draws either the single simple field or every part in order, each with its border and up to
    // three tab-separated pieces.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = palette();
        p.setPen(pal.color(QPalette::WindowText));
        auto drawPart = [&](const QRect& r, const std::string& text, UINT type) {
            // SBT_POPOUT swaps the light and dark edges, so the part looks raised instead of
            // sunken.
            if (!(type & SBT_NOBORDERS)) {
                bool raised = type & SBT_POPOUT;
                p.setPen(pal.color(raised ? QPalette::Light : QPalette::Dark));
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.setPen(pal.color(raised ? QPalette::Dark : QPalette::Light));
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomRight());
            }
            // Restores the text colour after the border pens.
            p.setPen(pal.color(QPalette::WindowText));
            // A tab centres what follows it, a second tab right-aligns it, as on Windows.
            QStringList pieces = Q(text).split('\t');
            // The text sits 3 pixels inside the part horizontally and 1 pixel vertically.
            QRect inner = r.adjusted(3, 1, -3, -1);
            static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
            // Each piece is drawn over the whole inner rectangle with its own alignment, so
            // "A\tB\tC" puts A left, B centred and C right. A fourth piece or later is not drawn.
            for (int k = 0; k < pieces.size() && k < 3; ++k)
                p.drawText(inner, kAlign[k] | Qt::AlignVCenter | Qt::TextSingleLine, pieces[k]);
        };
        if (simple) {
            // The simple field spans the whole width with no border, whatever type flags the parts
            // carry.
            drawPart(QRect(0, 2, width() - 1, height() - 3), simpleText, SBT_NOBORDERS);
            return;
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            QRect r = PartRect(i).adjusted(0, 0, -1, -1);
            drawPart(r, parts[i].text, parts[i].type);
        }
    }
};

// Null when the widget for the handle is not a StatusBarWidget. StatusBarProc then passes every
// message to DefWindowProc.
StatusBarWidget* StatusOf(HWND hwnd) { return dynamic_cast<StatusBarWidget*>(WidgetOf(hwnd)); }

// Along the parent's bottom (or top) at its width, unless the styles keep the position or the whole rectangle.
void AlignStatusBar(HWND hwnd) {
    StatusBarWidget* s = StatusOf(hwnd);
    DWORD style = StyleOf(hwnd);
    // With CCS_NORESIZE the rectangle stays exactly as the caller set it.
    if (!s || (style & CCS_NORESIZE)) return;
    RECT mine{};
    zs::win::WithWindow(hwnd, [&](zs::win::Window& w) { mine = w.rect; });
    // Example: SB_SETMINHEIGHT 30 gives a height of 34. Any minimum of 16 or less leaves the
    // height at 20.
    int h = std::max(kStatusHeight, s->minHeight + 4);
    // Without parent alignment the bar keeps its own left, top and width, and only its height is
    // set.
    RECT r{mine.left, mine.top, mine.right, mine.top + h};
    HWND parent = GetParent(hwnd);
    // With parent alignment the bar spans the parent's client width. Example: a 400x300 client and
    // a height of 20 give {0, 280, 400, 300}.
    if (parent && !(style & CCS_NOPARENTALIGN)) {
        RECT pc;
        GetClientRect(parent, &pc);
        // CCS_BOTTOM includes CCS_TOP's bit, so masking with CCS_BOTTOM equals CCS_TOP only when
        // the bottom bit is clear.
        bool top = (style & CCS_BOTTOM) == CCS_TOP;
        r = RECT{0, top ? 0 : pc.bottom - h, pc.right, top ? h : pc.bottom};
    }
    // An unchanged rectangle skips SetWindowPos, avoiding a needless move and repaint.
    if (r.left == mine.left && r.top == mine.top && r.right == mine.right && r.bottom == mine.bottom) return;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Each status bar message acts on the widget found for the handle and mostly ends with a repaint
// through UpdateName.
LRESULT StatusBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    StatusBarWidget* s = StatusOf(hwnd);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        // Placing the bar on creation lets it be created with any rectangle and still land along
        // the parent's edge.
        AlignStatusBar(hwnd);
        return 0;
    case WM_SIZE: {
        // Its own new size after a move: nothing to do; anything else is the parent passing its size on.
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Example: a 400x20 bar receiving lParam (400, 20) does nothing, while (640, 480) from its
        // parent realigns it.
        if (lParam != MAKELPARAM(rc.right, rc.bottom)) AlignStatusBar(hwnd);
        return 0;
    }
    case SB_SETPARTS: {
        int n = static_cast<int>(wParam);
        auto* rights = reinterpret_cast<const int*>(lParam);
        // At most 256 parts. Rejecting zero keeps the list from ever becoming empty.
        if (n <= 0 || n > 256 || !rights) return FALSE;
        // Surviving parts keep their texts and types. New parts start empty with type 0, and parts
        // beyond n are dropped.
        s->parts.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) s->parts[static_cast<size_t>(i)].right = rights[i];
        // Repaints the whole bar, since every part may have moved.
        s->UpdateName();
        return TRUE;
    }
    // Always returns the part count. At most wParam right edges are copied, and -1 is returned as
    // stored rather than as the measured width.
    case SB_GETPARTS: {
        int n = static_cast<int>(s->parts.size());
        auto* out = reinterpret_cast<int*>(lParam);
        if (out)
            for (int i = 0; i < n && i < static_cast<int>(wParam); ++i) out[i] = s->parts[static_cast<size_t>(i)].right;
        return n;
    }
    case SB_SETTEXT: {
        // The low byte is the part index and the high byte the SBT_ flags. For example, wParam
        // SBT_POPOUT | 1 sets part 1 raised.
        UINT part = wParam & 0xFF;
        UINT type = static_cast<UINT>(wParam) & 0xFF00;
        std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // The simple text is kept apart from the parts and ignores the type flags. The whole bar
        // repaints because the field spans it.
        if (part == SB_SIMPLEID) {
            if (s->simpleText == text) return TRUE;
            s->simpleText = text;
            s->UpdateName();
            return TRUE;
        }
        if (part >= s->parts.size()) return FALSE;
        // The same text and look change nothing on the bar; a new one repaints its own part.
        if (s->parts[part].text == text && s->parts[part].type == type) return TRUE;
        s->parts[part].text = text;
        s->parts[part].type = type;
        // In simple mode the whole bar is repainted. Otherwise only the changed part's rectangle
        // is repainted.
        s->UpdateName(s->simple ? s->rect() : s->PartRect(part));
        return TRUE;
    }
    // Both messages return the length in the low word and the SBT_ type in the high word.
    // SB_GETTEXT also copies the text with its terminator. An unknown part returns 0.
    case SB_GETTEXT:
    case SB_GETTEXTLENGTH: {
        UINT part = wParam & 0xFF;
        if (part >= s->parts.size()) return 0;
        const StatusPart& p = s->parts[part];
        if (msg == SB_GETTEXT && lParam) std::memcpy(reinterpret_cast<char*>(lParam), p.text.c_str(), p.text.size() + 1);
        // Example: "Ready" with SBT_POPOUT returns MAKELONG(5, SBT_POPOUT).
        return MAKELONG(p.text.size(), p.type);
    }
    // Converts QRect's inclusive right and bottom to the exclusive edges that RECT expects, hence
    // the + 1.
    case SB_GETRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (wParam >= s->parts.size() || !r) return FALSE;
        QRect q = s->PartRect(wParam);
        *r = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
        return TRUE;
    }
    case SB_GETBORDERS: {
        auto* b = reinterpret_cast<int*>(lParam);
        // Reports 0 horizontal border, 2 vertical border and 2 between parts, matching the 2-pixel
        // top inset and gap in PartRect.
        if (b) b[0] = 0, b[1] = 2, b[2] = 2;
        return TRUE;
    }
    case SB_SETMINHEIGHT:
        // Only stored. It takes effect at the next AlignStatusBar, from WM_CREATE or a WM_SIZE
        // from the parent.
        s->minHeight = static_cast<int>(wParam);
        return 0;
    case SB_SIMPLE:
        // Switches drawing and the accessible name together. Parts and simple text keep their
        // values.
        s->simple = wParam != 0;
        s->UpdateName();
        return 0;
    case SB_ISSIMPLE: return s->simple;
    case WM_SETTEXT:
        // The window text is the first part's text.
        s->parts[0].text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        s->UpdateName();
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETTEXT:
        CopyText(s->parts[0].text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
        // Returns the characters copied, without the terminator. Example: wParam 0 returns 0, and
        // "Ready" with wParam 4 returns 3.
        return static_cast<LRESULT>(std::min(s->parts[0].text.size(), wParam ? static_cast<size_t>(wParam - 1) : 0));
    // The length excludes the terminator, so a caller needs one more byte for WM_GETTEXT.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->parts[0].text.size());
    case WM_SETFONT:
        // Converts the font handle with FontOf, so the parts are drawn in the font the program
        // chose.
        s->setFont(FontOf(reinterpret_cast<HFONT>(wParam)));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The creation text becomes part 0's text and the accessible name before any message arrives.
// Placement is left to WM_CREATE.
QWidget* CreateStatusBar(zs::win::Window& w, QWidget* parent) {
    auto* s = new StatusBarWidget(parent);
    s->parts[0].text = w.text;
    s->UpdateName();
    return s;
}

// ---------------- list view ----------------

namespace {

// Role holding the item's LVITEM lParam as a qlonglong on column 0. It is kept above UserRole,
// apart from the display roles.
const int kItemDataRole = Qt::UserRole + 1;

// Report-view list built on a tree: top-level items are the rows, tree columns are the list
// columns, and rows never have children.
class ListViewWidget : public QTreeWidget {
public:
    explicit ListViewWidget(QWidget* parent) : QTreeWidget(parent) {}
    // Holds the LVS_EX_ bits set through LVM_SETEXTENDEDLISTVIEWSTYLE. ApplyExStyle turns them
    // into tree settings.
    DWORD exStyle = 0;
    // Kept index-aligned with the rows: insertion adds a 0 entry and deletion removes the row's
    // entry.
    std::vector<UINT> lastState;   // selection and focus per item, for LVN_ITEMCHANGED
    // A nesting counter. While it is above zero, the selection signals do not report, so a handler
    // can make several changes and report once afterwards.
    int programmatic = 0;
    // One LVCFMT_ value per column the program inserted. Its size is the column count used for
    // range checks, and it can be 0 while the tree still shows its initial column.
    std::vector<int> formats;
};

ListViewWidget* ListViewOf(HWND hwnd) { return dynamic_cast<ListViewWidget*>(WidgetOf(hwnd)); }

// Only the selected and focused bits are produced, with focus meaning the tree's current item. An
// index out of range gives 0.
UINT StateOf(ListViewWidget* l, int i) {
    QTreeWidgetItem* it = l->topLevelItem(i);
    if (!it) return 0;
    return (it->isSelected() ? LVIS_SELECTED : 0) | (l->currentItem() == it ? LVIS_FOCUSED : 0);
}

// Sends LVN_ITEMCHANGED for every item whose selection or focus differs from what was last reported.
void ReportStateChanges(HWND hwnd) {
    ListViewWidget* l = ListViewOf(hwnd);
    if (!l) return;
    int n = l->topLevelItemCount();
    std::vector<UINT> now(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) now[static_cast<size_t>(i)] = StateOf(l, i);
    std::vector<UINT> before = l->lastState;
    // Rows with no earlier entry compare against 0, so inserting a selected row reports 0 to
    // LVIS_SELECTED.
    before.resize(static_cast<size_t>(n), 0);
    // The new states are stored before any notification is sent. A report triggered from inside
    // the parent's handler then compares against them instead of repeating these changes.
    l->lastState = now;
    HWND parent = GetParent(hwnd);
    for (int i = 0; i < n; ++i) {
        UINT a = before[static_cast<size_t>(i)], b = now[static_cast<size_t>(i)];
        if (a == b) continue;
        NMLISTVIEW nm;
        nm.hdr.hwndFrom = hwnd;
        // The control's dialog ID is sent both in the header and as WM_NOTIFY's wParam.
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = i;
        nm.uOldState = a;
        nm.uNewState = b;
        nm.uChanged = LVIF_STATE;
        QTreeWidgetItem* it = l->topLevelItem(i);
        // Carries the item's own lParam so the parent can identify the row without looking up its
        // index.
        nm.lParam = it ? static_cast<LPARAM>(it->data(0, kItemDataRole).toLongLong()) : 0;
        HandlerScope s;
        SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        // The parent's handler may destroy the control, so the widget is looked up again after
        // each send, and reporting stops once it is gone.
        l = ListViewOf(hwnd);
        if (!l) return;
    }
}

void ApplyExStyle(ListViewWidget* l) {
    // Without full-row selection only the first column shows the selection; the row is still what is chosen.
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setAllColumnsShowFocus((l->exStyle & LVS_EX_FULLROWSELECT) != 0);
    // Grid lines are drawn as a light border around every cell. Clearing the flag sets an empty
    // style sheet.
    l->setStyleSheet((l->exStyle & LVS_EX_GRIDLINES) ? QStringLiteral("QTreeView::item { border: 1px solid #c0c0c0; }")
                                                      : QString());
}

// Applies only the fields the mask names. Text goes to the iSubItem column, while lParam and state
// apply only when iSubItem is 0. A null pszText leaves the text unchanged.
void SetItemFields(ListViewWidget* l, QTreeWidgetItem* it, const LVITEM* item) {
    if ((item->mask & LVIF_TEXT) && item->pszText) it->setText(item->iSubItem, Q(item->pszText));
    if (item->iSubItem == 0 && (item->mask & LVIF_PARAM)) it->setData(0, kItemDataRole, QVariant::fromValue<qlonglong>(item->lParam));
    if (item->iSubItem == 0 && (item->mask & LVIF_STATE)) {
        if (item->stateMask & LVIS_SELECTED) {
            bool select = (item->state & LVIS_SELECTED) != 0;
            // One selected item at most with LVS_SINGLESEL, whoever selects.
            if (select && l->selectionMode() == QAbstractItemView::SingleSelection) l->clearSelection();
            it->setSelected(select);
        }
        // Focus can only be given here, never taken: a focused bit in stateMask with a clear state
        // does nothing. NoUpdate moves the current item without touching the selection.
        if ((item->stateMask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED)) {
            l->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
        }
    }
}

// Uses the low two bits: LVCFMT_LEFT 0, LVCFMT_RIGHT 1, LVCFMT_CENTER 2. The remaining value 3
// falls back to left alignment.
Qt::Alignment AlignOf(int fmt) {
    switch (fmt & 3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// count and columns are read once before the switch, so the handlers below see the values from
// before their own changes.
LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListViewWidget* l = ListViewOf(hwnd);
    if (!l) return DefWindowProc(hwnd, msg, wParam, lParam);
    int count = l->topLevelItemCount();
    int columns = l->columnCount();
    switch (msg) {
    // Rebuilds the columns: header texts and widths are read, the new column is spliced in at
    // `at`, item texts are shifted right, and everything is applied again.
    case LVM_INSERTCOLUMN: {
        auto* c = reinterpret_cast<const LVCOLUMN*>(lParam);
        if (!c) return -1;
        int n = static_cast<int>(l->formats.size());
        // An index past the end appends, so with 2 columns wParam 9 gives 2. A negative index is
        // rejected on the next line.
        int at = std::clamp(static_cast<int>(wParam), 0, n);
        if (static_cast<int>(wParam) < 0) return -1;
        QStringList headers;
        for (int i = 0; i < n; ++i) headers << l->headerItem()->text(i);
        std::vector<int> widths;
        for (int i = 0; i < n; ++i) widths.push_back(l->header()->sectionSize(i));
        headers.insert(at, (c->mask & LVCF_TEXT) && c->pszText ? Q(c->pszText) : QString());
        // A column inserted without LVCF_WIDTH gets 60 pixels.
        widths.insert(widths.begin() + at, (c->mask & LVCF_WIDTH) ? c->cx : 60);
        l->formats.insert(l->formats.begin() + at, (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT);
        // Sub-item texts move with their columns.
        // Sub-item texts move with their columns (the first column added holds the items' own texts).
        for (int i = 0; i < count && n > 0; ++i) {
            QTreeWidgetItem* it = l->topLevelItem(i);
            for (int k = n; k > at; --k) it->setText(k, it->text(k - 1));
            it->setText(at, QString());
        }
        // The count is raised first so the header has n + 1 sections before the labels, widths and
        // alignments are applied.
        l->setColumnCount(n + 1);
        l->setHeaderLabels(headers);
        for (int i = 0; i <= n; ++i) {
            l->header()->resizeSection(i, widths[static_cast<size_t>(i)]);
            l->headerItem()->setTextAlignment(i, AlignOf(l->formats[static_cast<size_t>(i)]));
        }
        // Returns the position actually used after clamping.
        return at;
    }
    // Texts after column c shift left over it, and the remaining headers and widths are applied
    // again.
    case LVM_DELETECOLUMN: {
        int c = static_cast<int>(wParam);
        int n = static_cast<int>(l->formats.size());
        if (c < 0 || c >= n) return FALSE;
        QStringList headers;
        std::vector<int> widths;
        for (int i = 0; i < n; ++i)
            if (i != c) headers << l->headerItem()->text(i), widths.push_back(l->header()->sectionSize(i));
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* it = l->topLevelItem(i);
            for (int k = c; k + 1 < n; ++k) it->setText(k, it->text(k + 1));
        }
        l->formats.erase(l->formats.begin() + c);
        // The tree keeps at least one column, even when deleting the only inserted column leaves
        // formats empty.
        l->setColumnCount(std::max(1, n - 1));
        l->setHeaderLabels(headers);
        // Restores the saved widths of the remaining columns in their new order.
        for (int i = 0; i < n - 1; ++i) l->header()->resizeSection(i, widths[static_cast<size_t>(i)]);
        return TRUE;
    }
    case LVM_GETCOLUMN:
    case LVM_SETCOLUMN: {
        int c = static_cast<int>(wParam);
        auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
        // The index must be a column the program inserted, as tracked by formats.
        if (c < 0 || c >= static_cast<int>(l->formats.size()) || !col) return FALSE;
        if (msg == LVM_GETCOLUMN) {
            if (col->mask & LVCF_FMT) col->fmt = l->formats[static_cast<size_t>(c)];
            if (col->mask & LVCF_WIDTH) col->cx = l->header()->sectionSize(c);
            if (col->mask & LVCF_TEXT) CopyText(U(l->headerItem()->text(c)), col->pszText, col->cchTextMax);
            // The sub-item equals the column index, since sections cannot be moved.
            if (col->mask & LVCF_SUBITEM) col->iSubItem = c;
        } else {
            if (col->mask & LVCF_FMT) {
                l->formats[static_cast<size_t>(c)] = col->fmt;
                l->headerItem()->setTextAlignment(c, AlignOf(col->fmt));
            }
            if (col->mask & LVCF_WIDTH) l->header()->resizeSection(c, col->cx);
            if ((col->mask & LVCF_TEXT) && col->pszText) l->headerItem()->setText(c, Q(col->pszText));
        }
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        // An index at or past the inserted column count returns 0.
        return static_cast<int>(wParam) < static_cast<int>(l->formats.size()) ? l->header()->sectionSize(static_cast<int>(wParam)) : 0;
    case LVM_SETCOLUMNWIDTH: {
        int c = static_cast<int>(wParam);
        if (c < 0 || c >= static_cast<int>(l->formats.size())) return FALSE;
        // The low word is read as a signed short so that LVSCW_AUTOSIZE (-1) and
        // LVSCW_AUTOSIZE_USEHEADER (-2) are recognised. Both size the column to its contents.
        int cx = static_cast<short>(LOWORD(lParam));
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) l->resizeColumnToContents(c);
        else l->header()->resizeSection(c, cx);
        return TRUE;
    }
    case LVM_GETITEMCOUNT: return count;
    case LVM_INSERTITEM: {
        auto* item = reinterpret_cast<const LVITEM*>(lParam);
        // Only sub-item 0 can create a row. An iItem past the end appends, and the position used
        // is returned.
        if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
        int at = std::min(item->iItem, count);
        auto* it = new QTreeWidgetItem;
        // Each cell's alignment comes from its column's format at insertion, covering at least
        // column 0 before any column exists.
        for (int c = 0; c < std::max(columns, 1); ++c) it->setTextAlignment(c, AlignOf(c < static_cast<int>(l->formats.size()) ? l->formats[static_cast<size_t>(c)] : 0));
        // Suppresses the signals emitted while inserting and applying state, so a single report
        // follows.
        l->programmatic++;
        l->insertTopLevelItem(at, it);
        // A 0 entry for the new row at the same index keeps the following rows' recorded states in
        // line.
        l->lastState.insert(l->lastState.begin() + std::min<size_t>(static_cast<size_t>(at), l->lastState.size()), 0);
        SetItemFields(l, it, item);
        l->programmatic--;
        ReportStateChanges(hwnd);
        return at;
    }
    case LVM_SETITEM:
    case LVM_SETITEMTEXT:
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item) return FALSE;
        // LVM_SETITEM takes the row from the structure; the other two take it from wParam.
        int index = msg == LVM_SETITEM ? item->iItem : static_cast<int>(wParam);
        LVITEM copy = *item;
        // The copy narrows the mask to text only or state only, without changing the caller's
        // structure.
        if (msg == LVM_SETITEMTEXT) copy.mask = LVIF_TEXT;
        if (msg == LVM_SETITEMSTATE) copy.mask = LVIF_STATE, copy.iSubItem = 0;
        // Sub-item 0 is always accepted, and any other must be an inserted column.
        if (copy.iSubItem < 0 || (copy.iSubItem > 0 && copy.iSubItem >= static_cast<int>(l->formats.size()))) return FALSE;
        l->programmatic++;
        // Example: index -1 with state 0 and stateMask LVIS_SELECTED deselects every row.
        if (msg == LVM_SETITEMSTATE && index == -1) {
            // Every item at once.
            for (int i = 0; i < count; ++i) SetItemFields(l, l->topLevelItem(i), &copy);
        } else {
            QTreeWidgetItem* it = l->topLevelItem(index);
            if (!it) {
                // The counter is restored before this early return, or later user changes would go
                // unreported.
                l->programmatic--;
                return FALSE;
            }
            SetItemFields(l, it, &copy);
        }
        l->programmatic--;
        // One report covers everything changed above.
        ReportStateChanges(hwnd);
        return TRUE;
    }
    case LVM_GETITEM: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        // A row out of range makes topLevelItem return null, so the call fails.
        QTreeWidgetItem* it = item ? l->topLevelItem(item->iItem) : nullptr;
        if (!it) return FALSE;
        if (item->mask & LVIF_TEXT) CopyText(U(it->text(item->iSubItem)), item->pszText, item->cchTextMax);
        if (item->mask & LVIF_PARAM) item->lParam = static_cast<LPARAM>(it->data(0, kItemDataRole).toLongLong());
        // The state is masked by stateMask, so only the bits asked for are returned.
        if (item->mask & LVIF_STATE) item->state = StateOf(l, item->iItem) & item->stateMask;
        return TRUE;
    }
    case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        QTreeWidgetItem* it = l->topLevelItem(static_cast<int>(wParam));
        if (!item || !it) return 0;
        std::string t = U(it->text(item->iSubItem));
        CopyText(t, item->pszText, item->cchTextMax);
        // Returns the characters copied, without the terminator, as WM_GETTEXT does.
        return static_cast<LRESULT>(std::min(t.size(), item->cchTextMax > 0 ? static_cast<size_t>(item->cchTextMax - 1) : 0));
    }
    // lParam is the mask of state bits to return.
    case LVM_GETITEMSTATE: return StateOf(l, static_cast<int>(wParam)) & static_cast<UINT>(lParam);
    case LVM_GETSELECTEDCOUNT: return static_cast<LRESULT>(l->selectedItems().size());
    // The search starts after wParam, so -1 starts at row 0. Only the selected and focused flags
    // filter. Example: rows 1 and 3 selected, wParam 1 with LVNI_SELECTED returns 3.
    case LVM_GETNEXTITEM: {
        UINT flags = LOWORD(lParam);
        for (int i = static_cast<int>(wParam) + 1; i < count; ++i) {
            UINT st = StateOf(l, i);
            if ((flags & LVNI_SELECTED) && !(st & LVIS_SELECTED)) continue;
            if ((flags & LVNI_FOCUSED) && !(st & LVIS_FOCUSED)) continue;
            return i;
        }
        return -1;
    }
    // The row's lastState entry is removed to keep the indices aligned. No LVN_ITEMCHANGED is sent
    // for a deleted row.
    case LVM_DELETEITEM: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= count) return FALSE;
        l->programmatic++;
        delete l->takeTopLevelItem(i);
        if (static_cast<size_t>(i) < l->lastState.size()) l->lastState.erase(l->lastState.begin() + i);
        l->programmatic--;
        return TRUE;
    }
    // Clears the rows and their recorded states together, with the signals suppressed.
    case LVM_DELETEALLITEMS:
        l->programmatic++;
        l->clear();
        l->lastState.clear();
        l->programmatic--;
        return TRUE;
    case LVM_ENSUREVISIBLE: {
        QTreeWidgetItem* it = l->topLevelItem(static_cast<int>(wParam));
        if (!it) return FALSE;
        l->scrollToItem(it);
        return TRUE;
    }
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        QTreeWidgetItem* it = l->topLevelItem(static_cast<int>(wParam));
        if (!r || !it) return FALSE;
        // visualItemRect is in viewport coordinates, so the viewport's offset inside the control
        // (header and frame) is added, and right and bottom are made exclusive.
        QRect q = l->visualItemRect(it);
        QPoint o = l->viewport()->mapTo(l, QPoint(0, 0));
        *r = RECT{q.left() + o.x(), q.top() + o.y(), q.right() + 1 + o.x(), q.bottom() + 1 + o.y()};
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = l->exStyle;
        // A mask of 0 means every bit. Example: wParam 0 with lParam LVS_EX_GRIDLINES sets grid
        // lines and clears all other bits. The old bits are returned.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        l->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        ApplyExStyle(l);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return l->exStyle;
    case WM_SETFONT:
        l->setFont(FontOf(reinterpret_cast<HFONT>(wParam)));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The handle is captured by the lambdas below, so the notifications can name the control and find
// its parent.
QWidget* CreateListView(zs::win::Window& w, QWidget* parent) {
    HWND hwnd = w.handle;
    auto* l = new ListViewWidget(parent);
    // Root decoration, expansion and uniform heights make the tree look and act as a flat list of
    // rows.
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setItemsExpandable(false);
    l->setColumnCount(1);
    l->setHeaderLabels(QStringList() << QString());
    // The last column does not stretch, so the widths set by messages hold. Fixed sections keep
    // the sub-item index equal to the column.
    l->header()->setStretchLastSection(false);
    l->header()->setSectionsMovable(false);
    l->setHeaderHidden((w.style & LVS_NOCOLUMNHEADER) != 0);
    // SetItemFields checks this mode to keep LVS_SINGLESEL to one selected row even when the
    // program selects.
    l->setSelectionMode((w.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    l->setFrameShape((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel : QFrame::NoFrame);
    ApplyExStyle(l);
    // User-driven selection and focus changes are reported at once. During message handlers the
    // counter holds them back.
    QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [hwnd, l] {
        if (!l->programmatic) ReportStateChanges(hwnd);
    });
    QObject::connect(l, &QTreeWidget::currentItemChanged, l, [hwnd, l] {
        if (!l->programmatic) ReportStateChanges(hwnd);
    });
    // Builds NM_CLICK or NM_DBLCLK with the row index and clicked column and sends it to the
    // parent.
    auto activate = [hwnd, l](QTreeWidgetItem* it, int column, UINT code) {
        NMITEMACTIVATE nm;
        nm.hdr.hwndFrom = hwnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
        nm.hdr.code = code;
        nm.iItem = l->indexOfTopLevelItem(it);
        nm.iSubItem = column;
        HandlerScope s;
        SendMessage(GetParent(hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    };
    QObject::connect(l, &QTreeWidget::itemClicked, l, [activate](QTreeWidgetItem* it, int c) { activate(it, c, NM_CLICK); });
    QObject::connect(l, &QTreeWidget::itemDoubleClicked, l,
                     [activate](QTreeWidgetItem* it, int c) { activate(it, c, NM_DBLCLK); });
    // The window's creation text becomes the accessible name.
    l->setAccessibleName(Q(w.text));
    return l;
}

}  // namespace zs::qt


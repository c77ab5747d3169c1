// The standard controls: each is a window class whose procedure drives a Qt widget, and each user action on
// the widget becomes the notification Windows sends. Programmatic changes notify only where Windows does.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QRegularExpression>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStylePainter>
#include <type_traits>
#include <QStyleOption>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include "platform/win/testing.h"
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <cstring>
#include <map>
#include "platform/qt/host.h"
#include "platform/qt/scrollbars.h"
#include "platform/qt/textlines.h"

namespace zs::qt {
namespace {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

QString Mnemonic(const std::string& text) {
    // Windows marks the access key with '&'; Qt does too, so the text passes unchanged.
    return Q(text);
}

QString Plain(const std::string& text) {
    QString s = Q(text);
    QString r;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            r += s[++i];
            continue;
        }
        r += s[i];
    }
    return r;
}

void CopyOut(const QString& s, LPARAM buffer) {
    QByteArray b = s.toUtf8();
    char* out = reinterpret_cast<char*>(buffer);
    if (!out) return;
    std::memcpy(out, b.constData(), static_cast<size_t>(b.size()));
    out[b.size()] = 0;
}

void SetRecordText(HWND hwnd, const QString& text) {
    std::string t = U(text);
    zs::win::WithWindow(hwnd, [&](zs::win::Window& w) { w.text = t; });
}

// Text that reaches an edit neither from the keyboard (reported as it is typed) nor from the program (which has
// set the window's text first): a screen reader's EditableText. The program hears of it and reads it as typed text.
int g_programText = 0;   // the program's own text is being given to a widget (SyncControlText)

void TextSetFromOutside(HWND hwnd, const QString& text, int updateCode, int changeCode) {
    if (g_programText) return;
    std::string now = U(text);
    bool known = true;
    zs::win::WithWindow(hwnd, [&](zs::win::Window& w) { known = w.text == now; });
    if (known) return;
    HandlerScope s;
    SetRecordText(hwnd, text);
    NotifyParent(hwnd, updateCode);
    if (IsWindow(hwnd)) NotifyParent(hwnd, changeCode);
}

// ---------------- buttons ----------------

// Radio buttons of one group: from the nearest WS_GROUP control at or before this one up to the next WS_GROUP control.
std::vector<HWND> RadioGroup(HWND hwnd) {
    std::vector<HWND> group;
    HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    if (it == siblings.end()) return group;
    size_t i = static_cast<size_t>(it - siblings.begin());
    size_t start = i;
    while (start > 0 && !(StyleOf(siblings[start]) & WS_GROUP)) --start;
    for (size_t k = start; k < siblings.size(); ++k) {
        if (k != start && (StyleOf(siblings[k]) & WS_GROUP)) break;
        group.push_back(siblings[k]);
    }
    return group;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QWidget* w = WidgetOf(hwnd);
    auto* b = qobject_cast<QAbstractButton*>(w);
    DWORD type = StyleOf(hwnd) & BS_TYPEMASK;
    switch (msg) {
    case BM_GETCHECK:
        if (b && b->isCheckable()) {
            if (auto* cb = qobject_cast<QCheckBox*>(b); cb && cb->checkState() == Qt::PartiallyChecked)
                return BST_INDETERMINATE;
            return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        }
        return 0;
    case BM_SETCHECK:
        if (b && b->isCheckable()) {
            if (auto* cb = qobject_cast<QCheckBox*>(b); cb && wParam == BST_INDETERMINATE) {
                cb->setTristate(true);
                cb->setCheckState(Qt::PartiallyChecked);
            } else {
                b->setChecked(wParam == BST_CHECKED);
            }
        }
        return 0;
    case BM_CLICK:
        if (b && IsWindowEnabled(hwnd)) {
            HandlerScope s;
            b->click();
        }
        return 0;
    case BM_SETSTYLE: {
        DWORD st = (StyleOf(hwnd) & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(st));
        if (auto* pb = qobject_cast<QPushButton*>(w)) pb->setDefault((wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return 0;
    }
    case BM_SETIMAGE: {
        if (!b) return 0;
        LRESULT old = GetWindowLongPtr(hwnd, 0x100);
        SetWindowLongPtr(hwnd, 0x100, lParam);
        if (wParam == IMAGE_BITMAP) {
            QImage* img = ImageOf(reinterpret_cast<HBITMAP>(lParam));
            if (img) {
                b->setIcon(QIcon(QPixmap::fromImage(*img)));
                b->setIconSize(img->size());
            }
        } else {
            QPixmap pm = PixmapOfIcon(reinterpret_cast<HICON>(lParam));
            b->setIcon(QIcon(pm));
            b->setIconSize(pm.size());
        }
        return old;
    }
    case BM_GETIMAGE: return GetWindowLongPtr(hwnd, 0x100);
    case BM_GETSTATE: {
        if (!b) return 0;
        LRESULT st = SendMessage(hwnd, BM_GETCHECK, 0, 0);
        if (b->isDown()) st |= BST_PUSHED;
        if (b->hasFocus()) st |= BST_FOCUS;
        return st;
    }
    case BM_SETSTATE:
        // The pushed look without a click, as the program asks.
        if (b) b->setDown(wParam != 0);
        return 0;
    case WM_SETFONT:
        if (w) w->setFont(FontOf(reinterpret_cast<HFONT>(wParam)));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    (void)type;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A user's click: Windows toggles only the automatic kinds, then sends BN_CLICKED.
void OnButtonClicked(HWND hwnd, QAbstractButton* b, bool wasChecked) {
    HandlerScope s;
    DWORD type = StyleOf(hwnd) & BS_TYPEMASK;
    switch (type) {
    case BS_CHECKBOX:
    case BS_3STATE:
    case BS_RADIOBUTTON:
        b->setChecked(wasChecked);
        break;
    case BS_AUTORADIOBUTTON:
        b->setChecked(true);
        for (HWND other : RadioGroup(hwnd)) {
            if (other == hwnd) continue;
            if ((StyleOf(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        break;
    default: break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

// A check box or radio button answers a click anywhere in its window, as the Windows control does, not only on its
// square and caption.
template <class Base>
class WholeAreaButton : public Base {
public:
    using Base::Base;
protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// A check box or radio button with BS_MULTILINE: its caption wraps at word boundaries inside the control, as on
// Windows (the toolkit's buttons draw one line only).
template <class Base>
class WrappingButton : public WholeAreaButton<Base> {
public:
    using WholeAreaButton<Base>::WholeAreaButton;
    static constexpr bool kCheck = std::is_base_of_v<QCheckBox, Base>;
    QRect TextRoom() const {
        QStyleOptionButton opt;
        this->initStyleOption(&opt);
        return this->style()->subElementRect(kCheck ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, this);
    }
protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        this->initStyleOption(&opt);
        const QString text = opt.text;
        opt.text.clear();
        p.drawControl(kCheck ? QStyle::CE_CheckBox : QStyle::CE_RadioButton, opt);   // the square or circle
        const QRect room = TextRoom();
        this->style()->drawItemText(&p, room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, opt.palette,
                                    this->isEnabled(), WrapAsWindows(this->fontMetrics(), text, room.width()),
                                    QPalette::WindowText);
    }
};

// In a dialog, Enter presses the push button that holds the keyboard, as the dialog manager does, not the dialog's
// default one.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && InDialog()) {
            HandlerScope s;
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }

private:
    bool InDialog() const {
        for (HWND h = GetParent(WindowOf(this)); h; h = (StyleOf(h) & WS_CHILD) ? GetParent(h) : nullptr) {
            bool dialog = false;
            zs::win::WithWindow(h, [&](zs::win::Window& w) { dialog = w.isDialog; });
            if (dialog) return true;
        }
        return false;
    }
};

// An owner-drawn button: the parent draws it on every paint (WM_DRAWITEM) with the pressed, focus and disabled
// states; the button keeps its text, which is its accessible name.
class OwnerDrawButton : public QPushButton {
public:
    using QPushButton::QPushButton;
protected:
    void paintEvent(QPaintEvent*) override {
        HWND h = WindowOf(this);
        HWND parent = h ? GetParent(h) : nullptr;
        if (!parent) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        HandlerScope s;
        HDC dc = DcForPainter(&p, h);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
        dis.itemID = 0;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) | (isEnabled() ? 0 : ODS_DISABLED);
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = RECT{0, 0, width(), height()};
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        ReleasePainterDc(dc);
    }
};

namespace {
// Buttons, check boxes and radio buttons as a screen reader expects them: their own role (a radio button is a radio
// button even without the toolkit's automatic exclusivity), and "Press" and "Toggle" doing what a click does, so the
// program hears of the change as after a click.
class ButtonAccessible : public QAccessibleWidget {
public:
    ButtonAccessible(QAbstractButton* b, QAccessible::Role role) : QAccessibleWidget(b, role) {}
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty()) return widget()->accessibleName();
        if (t == QAccessible::Name) return Button()->text().remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (Button()->isCheckable()) {
            s.checkable = true;
            s.checked = Button()->isChecked();
        }
        if (auto* p = qobject_cast<QPushButton*>(Button())) s.defaultButton = p->isDefault();
        return s;
    }
    QStringList actionNames() const override {
        if (Button()->isCheckable()) return {toggleAction(), pressAction()};
        return {pressAction()};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (!widget()->isEnabled() || !widget()->isVisible()) return;
        if (name != pressAction() && name != toggleAction()) return;
        // The same path as a click: the toggle, then BN_CLICKED to the parent.
        QueueAccessibleAction(Button(), [b = Button()] { b->click(); });
    }
};

// Asked while the button is being built (its text announces itself), so the kind is read from the widget's type.
QAccessibleInterface* ButtonAccessibleFactory(const QString&, QObject* object) {
    if (qobject_cast<QRadioButton*>(object))
        return new ButtonAccessible(static_cast<QAbstractButton*>(object), QAccessible::RadioButton);
    if (qobject_cast<QCheckBox*>(object))
        return new ButtonAccessible(static_cast<QAbstractButton*>(object), QAccessible::CheckBox);
    auto* p = qobject_cast<QPushButton*>(object);
    if (p && !p->menu()) return new ButtonAccessible(p, QAccessible::Button);
    return nullptr;
}

// A group box as Windows draws it: the frame's top line through the middle of the caption's line (also with no
// caption), the caption a few pixels in from the left edge on the dialog's background, sides and bottom at the edges.
// Dialog templates place the controls near a group's top for that line.
constexpr int kGroupCaptionInset = 6;   // the caption's left from the box's left edge
constexpr int kGroupCaptionGap = 2;     // the line stops this far from the caption's ends

struct GroupBoxPlaces {
    int line = 0;       // the top line's row
    QRect caption;      // where the caption's text is drawn (empty: no caption)
    QRect gap;          // the part of the top line left out for the caption
};

GroupBoxPlaces PlacesOf(const QFont& font, const QString& caption) {
    QFontMetrics fm(font);
    GroupBoxPlaces g;
    g.line = fm.height() / 2;
    if (caption.isEmpty()) return g;
    g.caption = QRect(kGroupCaptionInset, 0, fm.horizontalAdvance(caption), fm.height());
    g.gap = g.caption.adjusted(-kGroupCaptionGap, 0, kGroupCaptionGap, 0);
    return g;
}

// Where a style draws the top line of a group-box frame in a rectangle: the rows it leaves empty above it (its own
// room for a caption) and the line's thickness. Measured once per style and font height by drawing a frame.
struct FrameTop {
    int above = 0, rows = 1;
};

FrameTop FrameTopOf(QStyle* style, const QStyleOptionFrame& frame) {
    static std::map<std::pair<const QStyle*, int>, FrameTop> known;
    const auto key = std::make_pair(style, frame.fontMetrics.height());
    if (auto it = known.find(key); it != known.end()) return it->second;
    QStyleOptionFrame probe = frame;
    probe.rect = QRect(0, 0, 64, 4 * frame.fontMetrics.height() + 64);
    QImage img(probe.rect.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        style->drawPrimitive(QStyle::PE_FrameGroupBox, &probe, &p, nullptr);
    }
    const int x = img.width() / 2;
    const QRgb inside = img.pixel(x, img.height() - 16);
    FrameTop top;
    while (top.above < img.height() && qAlpha(img.pixel(x, top.above)) == 0) ++top.above;
    if (top.above == img.height()) top.above = 0;
    while (top.above + top.rows < img.height() / 2 && img.pixel(x, top.above + top.rows) != inside) ++top.rows;
    known[key] = top;
    return top;
}

class GroupBoxWidget : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
protected:
    void paintEvent(QPaintEvent*) override {
        const GroupBoxPlaces g = PlacesOf(font(), title());
        QPainter p(this);
        QStyleOptionGroupBox box;
        initStyleOption(&box);
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(box);
        frame.features = box.features;
        frame.lineWidth = box.lineWidth;
        frame.midLineWidth = box.midLineWidth;
        const FrameTop top = FrameTopOf(style(), frame);
        frame.rect = rect();
        frame.rect.setTop(g.line - top.above);
        QRegion shown(rect());
        if (!g.gap.isEmpty()) shown -= g.gap;
        // Controls stacked above the box hide the top line where they lie on it, as their backgrounds do on Windows
        // (a long caption a program shows in a text of its own over the line).
        const QRect line(0, g.line, width(), top.rows);
        bool above = false;
        for (QObject* o : parentWidget() ? parentWidget()->children() : QObjectList()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w == this) above = true;
            else if (above && w && w->isVisible() && !w->isWindow())
                shown -= w->geometry().translated(-pos()) & line;
        }
        p.setClipRegion(shown);
        style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &p, nullptr);
        p.setClipping(false);
        if (g.caption.isEmpty()) return;
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        style()->drawItemText(&p, g.caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, palette(),
                              isEnabled(), title(), QPalette::NoRole);
    }
};

}  // namespace

QWidget* CreateButton(zs::win::Window& w, QWidget* parent) {
    DWORD type = w.style & BS_TYPEMASK;
    HWND hwnd = w.handle;
    QAbstractButton* b = nullptr;
    switch (type) {
    case BS_OWNERDRAW: {
        auto* o = new OwnerDrawButton(Mnemonic(w.text), parent);
        o->setAutoDefault(false);
        b = o;
        break;
    }
    case BS_GROUPBOX: {
        auto* g = new GroupBoxWidget(Plain(w.text), parent);
        g->setFlat(false);
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        return g;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        QCheckBox* c = (w.style & BS_MULTILINE) ? new WrappingButton<QCheckBox>(Mnemonic(w.text), parent)
                                                : new WholeAreaButton<QCheckBox>(Mnemonic(w.text), parent);
        c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        b = c;
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        QRadioButton* r = (w.style & BS_MULTILINE) ? new WrappingButton<QRadioButton>(Mnemonic(w.text), parent)
                                                   : new WholeAreaButton<QRadioButton>(Mnemonic(w.text), parent);
        r->setAutoExclusive(false);
        b = r;
        break;
    }
    default: {
        auto* p = new PushButton(Mnemonic(w.text), parent);
        p->setAutoDefault(false);
        p->setDefault(type == BS_DEFPUSHBUTTON);
        b = p;
        break;
    }
    }
    b->setCheckable(type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW && type != BS_USERBUTTON);
    // Qt has already toggled a checkable button when clicked arrives; the state before is the opposite.
    QObject::connect(b, &QAbstractButton::clicked, b, [hwnd, b](bool checkedNow) {
        OnButtonClicked(hwnd, b, b->isCheckable() ? !checkedNow : false);
    });
    b->setAccessibleName(Plain(w.text));
    return b;
}

// ---------------- text in its box ----------------

// How a text's glyphs sit in the lines it takes: the lines' size, and the empty rows above its tallest glyph and
// below its lowest (a CJK face's ascent leaves more room above its glyphs than a Latin face's).
struct TextBox {
    int width = 0, height = 0, spaceAbove = 0, spaceBelow = 0, inkHeight = 0;
};

TextBox MeasureTextBox(const QFont& font, const QString& text, int wrapWidth /* 0: one line */) {
    TextBox b;
    if (text.isEmpty()) return b;
    QFontMetrics fm(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | (wrapWidth > 0 ? 0 : Qt::TextSingleLine);
    QRect r = fm.boundingRect(QRect(0, 0, wrapWidth > 0 ? wrapWidth : 1 << 20, 1 << 20), flags,
                              wrapWidth > 0 ? WrapAsWindows(fm, text, wrapWidth) : text);
    b.width = r.width();
    b.height = r.height();
    int ascent = 0, descent = 0;
    LineExtent(font, text, &ascent, &descent);
    QRect ink = fm.tightBoundingRect(QString(text).replace('\n', ' '));
    b.spaceAbove = std::max(0, ascent + ink.top());
    b.spaceBelow = std::max(0, descent - (ink.bottom() + 1));
    b.inkHeight = ink.height();
    return b;
}

// ---------------- static ----------------

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* l = qobject_cast<QLabel*>(WidgetOf(hwnd));
    switch (msg) {
    case STM_SETIMAGE:
    case STM_SETICON: {
        LRESULT old = GetWindowLongPtr(hwnd, 0x100);
        SetWindowLongPtr(hwnd, 0x100, msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam);
        if (!l) return old;
        if (msg == STM_SETIMAGE && wParam == IMAGE_BITMAP) {
            QImage* img = ImageOf(reinterpret_cast<HBITMAP>(lParam));
            l->setPixmap(img ? QPixmap::fromImage(*img) : QPixmap());
        } else {
            HICON icon = reinterpret_cast<HICON>(msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam);
            l->setPixmap(PixmapOfIcon(icon));
        }
        return old;
    }
    case STM_GETIMAGE:
    case STM_GETICON: return GetWindowLongPtr(hwnd, 0x100);
    case WM_NCDESTROY:
        // The picture named by the template belongs to the control; pictures set by the program stay the program's.
        if (LONG_PTR own = GetWindowLongPtr(hwnd, 0x102)) DeleteObject(reinterpret_cast<HGDIOBJ>(own));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
        if (l) l->setFont(FontOf(reinterpret_cast<HFONT>(wParam)));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class StaticWidget : public QLabel {
public:
    using QLabel::QLabel;
    // SS_SUNKEN: the frame keeps the text one pixel in; the edge itself is drawn as Windows draws it, not by the style.
    bool sunken = false;
    // The room inside the control's frame, where Windows draws and clips its text.
    QRect TextRoom() const {
        const int frame = frameWidth();
        return rect().adjusted(frame, frame, -frame, -frame);
    }
    // How the control lays out `text`, as the Windows control does through DrawText: the wrapping types break lines
    // between words; the ellipsis styles (read at every paint, as there) shorten one line to the room.
    QString Shown(const QString& text) const {
        const DWORD style = StyleOf(WindowOf(this));
        const DWORD ellipsis = style & SS_ELLIPSISMASK;
        if (ellipsis) {
            QString line = text;
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return ElideAsWindows(fontMetrics(), line, TextRoom().width(),
                                  ellipsis == SS_PATHELLIPSIS ? Ellipsis::kPath : Ellipsis::kEnd);
        }
        return wordWrap() ? WrapAsWindows(fontMetrics(), text, TextRoom().width()) : text;
    }
    TextBox BoxOf(const QString& text) const {
        const QString shown = Shown(text);
        return MeasureTextBox(font(), shown, shown.contains(QLatin1Char('\n')) ? 1 << 20 : 0);
    }
    // Lines taller than the control (a CJK face's ascent, or a fallback face's) would lose the bottom of their
    // glyphs: the text moves up into the empty space above its tallest glyph, as far as it must.
    int TextShift() const {
        if (!pixmap().isNull() || text().isEmpty()) return 0;
        TextBox b = BoxOf(text());
        return std::clamp(b.height - b.spaceBelow - TextRoom().height(), 0, b.spaceAbove);
    }
protected:
    // The parent chooses colours through WM_CTLCOLORSTATIC, as on Windows; with the system's colours the text takes
    // the toolkit's palette.
    void paintEvent(QPaintEvent* e) override {
        if (int shift = TextShift(); contentsMargins().top() != -shift) setContentsMargins(0, -shift, 0, 0);
        HWND h = WindowOf(this);
        HWND parent = h ? GetParent(h) : nullptr;
        const bool plainText = pixmap().isNull() && !text().isEmpty();
        if (!plainText) {
            if (parent) {
                QPainter p(this);
                HandlerScope s;
                FillCtlBackground(&p, AskCtlColor(&p, h, parent, WM_CTLCOLORSTATIC), rect());
            }
            QLabel::paintEvent(e);
            if (sunken) {
                QPainter p(this);
                DrawThinEdge(&p, rect(), false);
            }
            return;
        }
        QPainter p(this);
        CtlColor c;
        if (parent) {
            HandlerScope s;
            c = AskCtlColor(&p, h, parent, WM_CTLCOLORSTATIC);
            FillCtlBackground(&p, c, rect());
        }
        if (sunken) DrawThinEdge(&p, rect(), false);
        else drawFrame(&p);
        const QRect cr = contentsRect();
        const QString shown = Shown(text());
        // Lines are laid out already: what does not fit runs on and is clipped at the frame.
        const int flags = static_cast<int>(alignment());
        p.setClipRect(TextRoom());
        p.setFont(font());
        if (parent && !c.defaultText && isEnabled()) {
            if (c.bkMode == OPAQUE) p.fillRect(p.fontMetrics().boundingRect(cr, flags, shown) & cr, ColorOf(c.bk));
            p.setPen(ColorOf(c.text));
            p.drawText(cr, flags, shown);
            return;
        }
        style()->drawItemText(&p, cr, flags, palette(), isEnabled(), shown, foregroundRole());
    }
    void mousePressEvent(QMouseEvent* e) override {
        HWND h = WindowOf(this);
        if (StyleOf(h) & SS_NOTIFY) {
            HandlerScope s;
            NotifyParent(h, STN_CLICKED);
        }
        QLabel::mousePressEvent(e);
    }
};

QWidget* CreateStatic(zs::win::Window& w, QWidget* parent) {
    auto* l = new StaticWidget(parent);
    DWORD type = w.style & SS_TYPEMASK;
    l->setAlignment(Qt::AlignTop | (type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft));
    if (type <= SS_RIGHT) {
        l->setWordWrap(true);
        l->setText(Plain(w.text));
    } else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
        l->setText(Plain(w.text));
    } else if (type == SS_BITMAP || type == SS_ICON) {
        // The template names the picture by its resource id.
        std::string t = w.text;
        if (!t.empty() && t[0] == '#') t.erase(0, 1);
        UINT id = static_cast<UINT>(std::strtoul(t.c_str(), nullptr, 10));
        if (id) {
            if (type == SS_BITMAP) {
                HBITMAP bm = LoadResourceBitmap(id);
                if (QImage* img = ImageOf(bm)) l->setPixmap(QPixmap::fromImage(*img));
                w.extra[0x100] = reinterpret_cast<LONG_PTR>(bm);
                w.extra[0x102] = reinterpret_cast<LONG_PTR>(bm);  // loaded here, so freed here
            } else {
                HICON ic = LoadResourceIcon(id);
                l->setPixmap(PixmapOfIcon(ic));
                w.extra[0x100] = reinterpret_cast<LONG_PTR>(ic);
                w.extra[0x102] = reinterpret_cast<LONG_PTR>(ic);
            }
        }
        if (w.style & SS_CENTERIMAGE) l->setAlignment(Qt::AlignCenter);
    } else if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME || type == SS_BLACKFRAME ||
               type == SS_GRAYFRAME || type == SS_WHITEFRAME) {
        l->setFrameShape(type == SS_ETCHEDHORZ ? QFrame::HLine : type == SS_ETCHEDVERT ? QFrame::VLine : QFrame::Box);
        l->setFrameShadow(type >= SS_ETCHEDHORZ ? QFrame::Sunken : QFrame::Plain);
    }
    if (w.style & SS_SUNKEN) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->sunken = true;
    }
    return l;
}

// ---------------- edit ----------------

// What a user may type: digits only with ES_NUMBER, and at most the text limit (in bytes of the text).
class EditValidator : public QValidator {
public:
    EditValidator(QObject* parent, HWND hwnd) : QValidator(parent), m_hwnd(hwnd) {}
    State validate(QString& input, int&) const override {
        DWORD style = StyleOf(m_hwnd);
        if (style & ES_NUMBER)
            for (QChar c : input)
                if (!c.isDigit()) return Invalid;
        LONG_PTR limit = GetWindowLongPtr(m_hwnd, 0x101);
        if (limit > 0 && input.toUtf8().size() > limit) {
            PostMessage(GetParent(m_hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_hwnd), EN_MAXTEXT),
                        reinterpret_cast<LPARAM>(m_hwnd));
            return Invalid;
        }
        return Acceptable;
    }
private:
    HWND m_hwnd;
};

const LONG_PTR kDefaultEditLimit = 30000;

// How long lines added at the end of a shown log view wait before the box takes them: a receiver's burst of
// sentences arrives as several pieces spread over some tens of milliseconds, and the box then lays out, scrolls and
// paints once for the burst instead of once a piece. The window's text (what the program reads) changes at once.
const int kAppendPaintDelayMs = 50;

class MultiLineEdit : public StillScrollBars<QPlainTextEdit> {
public:
    explicit MultiLineEdit(QWidget* parent) : StillScrollBars(parent) {
        m_takeLater.setSingleShot(true);
        m_takeLater.setInterval(kAppendPaintDelayMs);
        QObject::connect(&m_takeLater, &QTimer::timeout, this, [this] { TakeAppended(); });
    }
    bool programmatic = false;
    // Text for the end of the box, put in with what else comes within the wait (a hidden box waits until shown:
    // nobody sees it, and a log view is often cleared before).
    void AppendLater(const QString& t) {
        m_appended += t;
        if (isVisible() && !m_takeLater.isActive()) m_takeLater.start();
    }
    // Puts in what waits: before anything reads, moves in or shows the box's own text.
    void TakeAppended() {
        m_takeLater.stop();
        if (m_appended.isEmpty()) return;
        QString t = std::move(m_appended);
        m_appended.clear();
        programmatic = true;
        insertPlainText(t);
        programmatic = false;
        // The newest line comes into view, as the caret does after a replacement on Windows; the view follows the
        // text down only, so the lines keep showing from their start.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    // The box's text replaced as a whole: what waited was part of the old text.
    void DropAppended() {
        m_takeLater.stop();
        m_appended.clear();
    }
    int AppendedLength() const { return static_cast<int>(m_appended.size()); }

protected:
    bool event(QEvent* e) override {
        if (TakesAppendedFirst(e->type())) TakeAppended();
        return StillScrollBars::event(e);
    }
    bool viewportEvent(QEvent* e) override {
        if (TakesAppendedFirst(e->type())) TakeAppended();
        return QPlainTextEdit::viewportEvent(e);
    }

private:
    // Showing the box, and the user's own acts on it, see the whole text.
    static bool TakesAppendedFirst(QEvent::Type t) {
        switch (t) {
        case QEvent::Show:
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::FocusIn:
        case QEvent::DragEnter:
        case QEvent::Drop: return true;
        default: return false;
        }
    }
    QTimer m_takeLater;
    QString m_appended;
};

// Text put at the end of a multi-line edit with nothing selected (a log view adding its next line) costs what the
// text costs: the window's copy of the text grows by it instead of being rebuilt from the whole. False when the
// caret is elsewhere or the text needs the full conversion; the caller then replaces the selection the plain way.
bool AppendAtEnd(HWND hwnd, QPlainTextEdit* pe, const QString& t) {
    auto* m = dynamic_cast<MultiLineEdit*>(pe);
    if (!m) return false;
    const int end = pe->document()->characterCount() - 1;
    QTextCursor c = pe->textCursor();
    if (c.hasSelection() || c.position() != end) return false;
    // Plain ASCII only: its line ends are all the conversion it needs.
    std::string added;
    added.reserve(static_cast<size_t>(t.size()) + 8);
    for (int i = 0; i < t.size(); ++i) {
        ushort ch = t.at(i).unicode();
        if (ch >= 0x80 || ch == 0) return false;
        if (ch == '\r') {
            if (i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\n')) ++i;
            added += "\r\n";
        } else if (ch == '\n') {
            added += "\r\n";
        } else {
            added += static_cast<char>(ch);
        }
    }
    m->AppendLater(t);
    zs::win::WithWindow(hwnd, [&](zs::win::Window& w) { w.text += added; });
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
    return true;
}

// Whether a selection [start, end) lies at the end of a box with text waiting to go in after its own (a log view's
// caret put at the end before its next line): it needs nothing of what waits.
bool SelectsTheEnd(MultiLineEdit* m, int start, int end) {
    const int whole = m->document()->characterCount() - 1 + m->AppendedLength();
    return start >= whole && (end < 0 || end >= whole);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QWidget* w = WidgetOf(hwnd);
    auto* le = qobject_cast<QLineEdit*>(w);
    auto* pe = qobject_cast<QPlainTextEdit*>(w);
    // Every message that reads or moves in the box's own text sees the text added at its end.
    if (auto* m = dynamic_cast<MultiLineEdit*>(w); m && m->AppendedLength() > 0) {
        switch (msg) {
        case EM_SETSEL:
            if (!SelectsTheEnd(m, static_cast<int>(wParam), static_cast<int>(lParam))) m->TakeAppended();
            break;
        case EM_GETSEL:
        case EM_GETLINECOUNT:
        case EM_SCROLLCARET:
        case EM_GETMODIFY:
        case EM_SETMODIFY: m->TakeAppended(); break;
        default: break;   // EM_REPLACESEL appends to what waits, WM_SETTEXT replaces it
        }
    }
    switch (msg) {
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        // Windows reports a program's text change too.
        NotifyParent(hwnd, EN_UPDATE);
        NotifyParent(hwnd, EN_CHANGE);
        return r;
    }
    case EM_LIMITTEXT:
        SetWindowLongPtr(hwnd, 0x101, wParam ? static_cast<LONG_PTR>(wParam) : 0x7FFFFFFE);
        return 0;
    case EM_GETLIMITTEXT: return GetWindowLongPtr(hwnd, 0x101);
    case EM_SETREADONLY:
        if (le) le->setReadOnly(wParam != 0);
        if (pe) pe->setReadOnly(wParam != 0);
        SetWindowLongPtr(hwnd, GWL_STYLE, wParam ? (StyleOf(hwnd) | ES_READONLY) : (StyleOf(hwnd) & ~static_cast<DWORD>(ES_READONLY)));
        return TRUE;
    case EM_SETSEL: {
        int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        if (le) {
            int len = le->text().size();
            if (start < 0) {
                le->deselect();
                return 0;
            }
            if (end < 0 || end > len) end = len;
            le->setSelection(start, end - start);
        }
        if (pe) {
            QTextCursor c = pe->textCursor();
            int len = pe->document()->characterCount() - 1;   // without copying the text
            if (start < 0) return 0;
            if (end < 0 || end > len) end = len;
            const int anchor = std::min(start, len);
            // The selection it already has (a log view's caret at its end before the next line) changes nothing:
            // setting it again would lay out, scroll and repaint the box for nothing.
            if (c.anchor() == anchor && c.position() == end) return 0;
            c.setPosition(anchor);
            c.setPosition(end, QTextCursor::KeepAnchor);
            pe->setTextCursor(c);
        }
        return 0;
    }
    case EM_GETSEL: {
        int s = 0, e = 0;
        if (le) {
            s = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
            e = le->hasSelectedText() ? le->selectionEnd() : s;
        }
        if (pe) {
            s = pe->textCursor().selectionStart();
            e = pe->textCursor().selectionEnd();
        }
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
        return MAKELONG(s, e);
    }
    case EM_REPLACESEL: {
        QString t = Q(reinterpret_cast<const char*>(lParam));
        if (le) le->insert(t);
        if (pe && !AppendAtEnd(hwnd, pe, t)) {
            if (auto* m = dynamic_cast<MultiLineEdit*>(pe)) m->TakeAppended();
            pe->insertPlainText(t);
            pe->ensureCursorVisible();
        }
        return 0;
    }
    case EM_GETLINECOUNT: return pe ? pe->document()->blockCount() : 1;
    case EM_SCROLLCARET:
        if (pe) pe->ensureCursorVisible();
        return TRUE;
    case EM_GETMODIFY: return le ? le->isModified() : (pe ? pe->document()->isModified() : 0);
    case EM_SETMODIFY:
        if (le) le->setModified(wParam != 0);
        if (pe) pe->document()->setModified(wParam != 0);
        return 0;
    case WM_SETFONT:
        if (w) w->setFont(FontOf(reinterpret_cast<HFONT>(wParam)));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}


QWidget* CreateEdit(zs::win::Window& w, QWidget* parent) {
    HWND hwnd = w.handle;
    w.extra[0x101] = kDefaultEditLimit;
    if (w.style & ES_MULTILINE) {
        auto* e = new MultiLineEdit(parent);
        e->setPlainText(Q(w.text));
        e->setReadOnly(w.style & ES_READONLY);
        e->setLineWrapMode((w.style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        e->setFrameShape((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel : QFrame::NoFrame);
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [hwnd, e] {
            if (e->programmatic) return;
            HandlerScope s;
            SetRecordText(hwnd, e->toPlainText().replace("\n", "\r\n"));
            NotifyParent(hwnd, EN_UPDATE);
            NotifyParent(hwnd, EN_CHANGE);
        });
        return e;
    }
    auto* e = new QLineEdit(Q(w.text), parent);
    e->setReadOnly(w.style & ES_READONLY);
    e->setFrame((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE));
    e->setAlignment((w.style & ES_CENTER) ? Qt::AlignHCenter : (w.style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
    if (w.style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    e->setValidator(new EditValidator(e, hwnd));
    QObject::connect(e, &QLineEdit::textEdited, e, [hwnd](const QString& text) {
        HandlerScope s;
        SetRecordText(hwnd, text);
        NotifyParent(hwnd, EN_UPDATE);
        NotifyParent(hwnd, EN_CHANGE);
    });
    QObject::connect(e, &QLineEdit::textChanged, e, [hwnd](const QString& text) { TextSetFromOutside(hwnd, text, EN_UPDATE, EN_CHANGE); });
    return e;
}

// ---------------- combo box ----------------

const int kItemDataRole = Qt::UserRole + 1;
const int kComboHeight = 21;

int SortedPosition(const QStringList& items, const QString& text) {
    int i = 0;
    while (i < items.size() && QString::compare(items[i], text, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

int FindPrefix(const QStringList& items, int start, const QString& text, bool exact) {
    int n = items.size();
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (start < 0 || start >= n) i = k - 1;
        bool hit = exact ? QString::compare(items[i], text, Qt::CaseInsensitive) == 0
                         : items[i].startsWith(text, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}

class ComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
};

const char* kRecordedIndex = "zs_index";

void SyncComboRecord(HWND hwnd, QComboBox* c) {
    SetRecordText(hwnd, c->currentIndex() >= 0 || c->isEditable() ? c->currentText() : QString());
    c->setProperty(kRecordedIndex, c->currentIndex());
}

QStringList ComboItems(QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* c = qobject_cast<QComboBox*>(WidgetOf(hwnd));
    if (!c) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool sorted = StyleOf(hwnd) & CBS_SORT;
    QSignalBlocker block(c);
    switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        QString t = Q(reinterpret_cast<const char*>(lParam));
        int at = msg == CB_ADDSTRING ? (sorted ? SortedPosition(ComboItems(c), t) : c->count())
                                     : (static_cast<int>(wParam) < 0 ? c->count() : static_cast<int>(wParam));
        if (at > c->count()) return CB_ERR;
        int cur = c->currentIndex();
        c->insertItem(at, t);
        // Windows keeps the selection where it was unless the list was empty.
        c->setCurrentIndex(cur >= at ? cur + 1 : cur);
        SyncComboRecord(hwnd, c);
        return at;
    }
    case CB_DELETESTRING: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= c->count()) return CB_ERR;
        int cur = c->currentIndex();
        c->removeItem(i);
        c->setCurrentIndex(cur == i ? -1 : (cur > i ? cur - 1 : cur));
        SyncComboRecord(hwnd, c);
        return c->count();
    }
    case CB_RESETCONTENT:
        c->clear();
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText(QString());
        SyncComboRecord(hwnd, c);
        return 0;
    case CB_GETCOUNT: return c->count();
    case CB_GETCURSEL: return c->currentIndex();
    case CB_SETCURSEL: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= c->count()) {
            c->setCurrentIndex(-1);
            if (c->isEditable()) c->setEditText(QString());
            SyncComboRecord(hwnd, c);
            return CB_ERR;
        }
        c->setCurrentIndex(i);
        SyncComboRecord(hwnd, c);
        return i;
    }
    case CB_GETLBTEXT: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= c->count()) return CB_ERR;
        CopyOut(c->itemText(i), lParam);
        return c->itemText(i).toUtf8().size();
    }
    case CB_GETLBTEXTLEN: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= c->count()) return CB_ERR;
        return c->itemText(i).toUtf8().size();
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return FindPrefix(ComboItems(c), static_cast<int>(wParam), Q(reinterpret_cast<const char*>(lParam)),
                          msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        int i = FindPrefix(ComboItems(c), static_cast<int>(wParam), Q(reinterpret_cast<const char*>(lParam)), false);
        if (i < 0) return CB_ERR;
        c->setCurrentIndex(i);
        SyncComboRecord(hwnd, c);
        return i;
    }
    case CB_SETITEMDATA: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= c->count()) return CB_ERR;
        c->setItemData(i, QVariant::fromValue<qlonglong>(lParam), kItemDataRole);
        return 0;
    }
    case CB_GETITEMDATA: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= c->count()) return CB_ERR;
        return static_cast<LRESULT>(c->itemData(i, kItemDataRole).toLongLong());
    }
    case CB_SHOWDROPDOWN:
        if (wParam) c->showPopup();
        else c->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->view() && c->view()->isVisible();
    case CB_GETDROPPEDCONTROLRECT: {
        // Where the list is (screen coordinates): the dropped list itself, or where it drops to.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !c->view()) return FALSE;
        QRect g;
        if (c->view()->isVisible()) {
            g = c->view()->window()->frameGeometry();
        } else {
            int rows = std::min(c->count(), c->maxVisibleItems());
            int rowHeight = c->count() > 0 ? c->view()->sizeHintForRow(0) : 0;
            g = QRect(c->mapToGlobal(QPoint(0, 0)),
                      QSize(std::max(c->width(), c->view()->minimumWidth()), c->height() + rows * rowHeight));
        }
        *r = RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
        return TRUE;
    }
    case CB_SETDROPPEDWIDTH:
        if (!c->view()) return CB_ERR;
        c->view()->setMinimumWidth(static_cast<int>(wParam));
        return std::max(c->width(), c->view()->minimumWidth());
    case CB_GETDROPPEDWIDTH: return std::max(c->width(), c->view() ? c->view()->minimumWidth() : 0);
    case CB_LIMITTEXT:
        if (c->lineEdit()) c->lineEdit()->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
        return TRUE;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        if (!c->isEditable()) {
            // A drop-down list takes only the text of one of its items.
            int i = c->findText(Q(reinterpret_cast<const char*>(lParam)), Qt::MatchFixedString);
            c->setCurrentIndex(i);
            SyncComboRecord(hwnd, c);
            return i >= 0 ? TRUE : CB_ERR;
        }
        return r;
    }
    case WM_SETFONT:
        c->setFont(FontOf(reinterpret_cast<HFONT>(wParam)));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

QWidget* CreateCombo(zs::win::Window& w, QWidget* parent) {
    HWND hwnd = w.handle;
    auto* c = new ComboWidget(parent);
    DWORD kind = w.style & 0x3;
    c->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCurrentIndex(-1);
    c->setMaxVisibleItems(std::max(1, (w.rect.bottom - w.rect.top) / 16));
    // The template gives the height with the list dropped; the closed box is one line high.
    w.rect.bottom = w.rect.top + kComboHeight;
    QObject::connect(c, &QComboBox::activated, c, [hwnd, c](int) {
        HandlerScope s;
        SyncComboRecord(hwnd, c);
        NotifyParent(hwnd, CBN_SELCHANGE);
        if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_SELENDOK);
    });
    if (c->lineEdit()) {
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [hwnd](const QString& t) {
            HandlerScope s;
            SetRecordText(hwnd, t);
            NotifyParent(hwnd, CBN_EDITUPDATE);
            NotifyParent(hwnd, CBN_EDITCHANGE);
        });
        c->setProperty(kRecordedIndex, -1);
        QObject::connect(c->lineEdit(), &QLineEdit::textChanged, c, [hwnd, c](const QString& t) {
            // The program's own changes run with the box's signals blocked; a choice from the list has moved the
            // selection first (CBN_SELCHANGE follows).
            if (c->signalsBlocked() || c->currentIndex() != c->property(kRecordedIndex).toInt()) return;
            TextSetFromOutside(hwnd, t, CBN_EDITUPDATE, CBN_EDITCHANGE);
        });
    }
    return c;
}

// ---------------- list box ----------------

class ListWidget : public StillScrollBarsView<QListWidget> {
public:
    using StillScrollBarsView::StillScrollBarsView;
    int extent = 0;
    bool programmatic = false;
    // A top line asked for while the list is hidden (a page not in front): scrolled to when the list shows, so a
    // hidden log that takes a line per sentence is not laid out for each.
    QPersistentModelIndex pendingTop;
    void SetTop(QListWidgetItem* it) {
        if (!isVisible()) {
            pendingTop = indexFromItem(it);
            return;
        }
        pendingTop = QPersistentModelIndex();
        scrollToItem(it, QAbstractItemView::PositionAtTop);
    }
    int Top() {
        if (pendingTop.isValid()) return pendingTop.row();
        QListWidgetItem* it = itemAt(2, 2);
        return it ? row(it) : 0;
    }
    void showEvent(QShowEvent* e) override {
        StillScrollBarsView::showEvent(e);
        if (!pendingTop.isValid()) return;
        const QModelIndex top = pendingTop;
        pendingTop = QPersistentModelIndex();
        scrollTo(top, QAbstractItemView::PositionAtTop);
    }
    void ApplyExtent() {
        for (int i = 0; i < count(); ++i) Measure(item(i));
    }
    // Without LBS_NOINTEGRALHEIGHT the box shows whole lines only, as on Windows: it is the height the program gave
    // it less what a line cut at the bottom would take (its border and a shown horizontal bar kept); a box with room
    // for one line or less keeps its height. Done again when the line or the room for lines changes.
    int askedHeight = -1;
    void FitWholeLines() {
        HWND h = WindowOf(this);
        if (fitting_ || !h || askedHeight < 0 || (StyleOf(h) & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE))) return;
        const QScrollBar* bar = horizontalScrollBar();
        const int around = 2 * frameWidth() + (bar->isVisibleTo(this) ? bar->sizeHint().height() : 0);
        const int line = LineOfFace(), room = askedHeight - around;
        const int shown = line > 0 && room > line ? around + room - room % line : askedHeight;
        RECT now;
        GetClientRect(h, &now);
        if (shown == now.bottom) return;
        fitting_ = true;
        SetWindowPos(h, nullptr, 0, 0, now.right, shown, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        fitting_ = false;
    }
    bool Fitting() const { return fitting_; }
    // Each item is measured once, when it comes (or the font or extent changes), not at every relayout of the
    // list: with an extent the horizontal range is what the program set, not what the items measure, and each
    // line is as tall as the faces that draw it; without one the item keeps the size the list gives it.
    void Measure(QListWidgetItem* it) {
        if (extent > 0) {
            it->setSizeHint(QSize(extent, LineHeight(font(), it->text()) + 1));
            return;
        }
        it->setData(Qt::SizeHintRole, QVariant());
        QSize plain;
        if (PlainSize(it->text(), &plain)) {
            it->setSizeHint(plain);
            return;
        }
        it->setSizeHint(StyleSize(it));
        LearnPlainSize(it);
    }
    // The size the style gives an item: its text laid out in a line of its own.
    QSize StyleSize(QListWidgetItem* it) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return itemDelegate()->sizeHint(option, indexFromItem(it));
    }
    // The same for a line of printable ASCII without the layout: such a line is as tall as the list's face makes
    // it, and as wide as its glyphs' advances plus what the style adds around any text
    // (learnt from the first such line the style measured). A log that takes a line per sentence lays none out.
    static bool IsPlain(const QString& text) {
        if (text.isEmpty()) return false;
        for (QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
        return true;
    }
    static int PlainWidth(const QFontMetricsF& fm, const QString& text) { return qCeil(fm.horizontalAdvance(text)); }
    bool PlainSize(const QString& text, QSize* size) {
        if (!plainKnown_ || !IsPlain(text) || !(plainFont_ == font())) return false;
        *size = QSize(PlainWidth(QFontMetricsF(font()), text) + plainExtra_, plainHeight_);
        return true;
    }
    // The height of a line in the list's own face, as Measure sizes it.
    int LineOfFace() {
        const QString sample = QStringLiteral("Ag");
        if (extent > 0) return LineHeight(font(), sample) + 1;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = sample;
        return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    }
    void LearnPlainSize(QListWidgetItem* it) {
        if ((plainKnown_ && plainFont_ == font()) || !IsPlain(it->text()) || !it->sizeHint().isValid()) return;
        QFontMetricsF fm(font());
        // Every ASCII glyph in the list's own face: no fallback face changes a line's height.
        for (char16_t c = 0x20; c <= 0x7E; ++c)
            if (!fm.inFontUcs4(c)) return;
        plainExtra_ = it->sizeHint().width() - PlainWidth(fm, it->text());
        plainHeight_ = it->sizeHint().height();
        plainFont_ = font();
        plainKnown_ = true;
    }

protected:
    // The room for lines changes as the toolkit shows or hides the horizontal bar, while it lays the box out: the
    // height follows once that is done.
    bool viewportEvent(QEvent* e) override {
        if (e->type() == QEvent::Resize && !fitQueued_ && askedHeight >= 0) {
            fitQueued_ = true;
            QMetaObject::invokeMethod(this, [this] {
                fitQueued_ = false;
                FitWholeLines();
            }, Qt::QueuedConnection);
        }
        return StillScrollBarsView::viewportEvent(e);
    }

private:
    bool fitting_ = false, fitQueued_ = false;
    bool plainKnown_ = false;
    QFont plainFont_;  // the face the two below were learnt in
    int plainExtra_ = 0, plainHeight_ = 0;
};

// Draws each row from a picture of it, made when the row's text, size, state or colours last changed: a list that
// scrolls as lines come lays out only its new lines, not every visible line at every paint. The picture is the row
// as the style draws it over the list's own background, so it shows the same pixels.
class RowPictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget);
        const QWidget* surface = view ? view->viewport() : nullptr;
        const QBrush ground = surface ? surface->palette().brush(surface->backgroundRole()) : QBrush();
        const bool plain = surface && surface->autoFillBackground() && ground.style() == Qt::SolidPattern &&
                           ground.color().alpha() == 255 && opt.backgroundBrush.style() == Qt::NoBrush &&
                           !(opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator)) &&
                           p->transform().type() <= QTransform::TxTranslate && p->device()->devicePixelRatio() == 1 &&
                           !opt.rect.isEmpty() && opt.rect.width() <= 4096;
        if (!plain) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The face's key is long to make: it is made again only when the face changes.
        if (!keyKnown_ || !(opt.font == keyFont_)) {
            keyFont_ = opt.font;
            fontKey_ = opt.font.key();
            keyKnown_ = true;
        }
        QString key;
        key.reserve(96 + fontKey_.size() + opt.text.size());
        key += QLatin1String("zs-row:");
        for (qint64 n : {qint64(opt.rect.width()), qint64(opt.rect.height()), qint64(static_cast<uint>(opt.state)),
                         qint64(ground.color().rgb()), qint64(opt.palette.cacheKey()), qint64(opt.displayAlignment)}) {
            key += QString::number(n);
            key += QLatin1Char(':');
        }
        key += fontKey_;
        key += QLatin1Char(':');
        key += opt.text;
        QPixmap row;
        if (!QPixmapCache::find(key, &row)) {
            row = QPixmap(opt.rect.size());
            row.fill(ground.color());
            QPainter rp(&row);
            rp.setRenderHints(p->renderHints());
            QStyleOptionViewItem at = option;
            at.rect.moveTo(0, 0);
            QStyledItemDelegate::paint(&rp, at, index);
            rp.end();
            QPixmapCache::insert(key, row);
        }
        p->drawPixmap(opt.rect.topLeft(), row);
    }

private:
    mutable bool keyKnown_ = false;
    mutable QFont keyFont_;
    mutable QString fontKey_;
};

// An item keeps the program's text as given; what it shows is that text on one line, as a Windows list box
// draws it: control characters (a kept line end) break nothing and take no room.
const int kItemTextRole = Qt::UserRole + 2;

QString OneLine(const QString& t) {
    QString shown;
    shown.reserve(t.size());
    for (QChar c : t)
        if ((c.unicode() >= 0x20 || c == QLatin1Char('\t')) && c.unicode() != 0x7F && c != QChar::LineSeparator &&
            c != QChar::ParagraphSeparator)
            shown += c;
    return shown;
}

QListWidgetItem* NewListItem(const QString& t) {
    auto* item = new QListWidgetItem(OneLine(t));
    item->setData(kItemTextRole, t);
    return item;
}

QString ItemText(const QListWidgetItem* item) { return item->data(kItemTextRole).toString(); }

QStringList ListItems(QListWidget* l) {
    QStringList r;
    for (int i = 0; i < l->count(); ++i) r << ItemText(l->item(i));
    return r;
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* l = dynamic_cast<ListWidget*>(WidgetOf(hwnd));
    if (!l) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool sorted = StyleOf(hwnd) & LBS_SORT;
    struct Guard {
        ListWidget* l;
        bool old;
        explicit Guard(ListWidget* x) : l(x), old(x->programmatic) { l->programmatic = true; }
        ~Guard() { l->programmatic = old; }
    } guard(l);
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        QString t = Q(reinterpret_cast<const char*>(lParam));
        int at = msg == LB_ADDSTRING ? (sorted ? SortedPosition(ListItems(l), t) : l->count())
                                     : (static_cast<int>(wParam) < 0 ? l->count() : static_cast<int>(wParam));
        if (at > l->count()) return LB_ERR;
        auto* item = NewListItem(t);
        l->insertItem(at, item);
        l->Measure(item);
        return at;
    }
    case LB_DELETESTRING: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= l->count()) return LB_ERR;
        delete l->takeItem(i);
        return l->count();
    }
    case LB_RESETCONTENT: l->clear(); return 0;
    case LB_GETCOUNT: return l->count();
    case LB_GETCURSEL: return l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : LB_ERR;
    case LB_SETCURSEL: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= l->count()) {
            l->clearSelection();
            l->setCurrentRow(-1);
            return i == -1 ? LB_ERR : LB_ERR;
        }
        l->setCurrentRow(i);
        l->pendingTop = QPersistentModelIndex();
        l->scrollToItem(l->item(i));
        return i;
    }
    case LB_GETTEXT: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= l->count()) return LB_ERR;
        CopyOut(ItemText(l->item(i)), lParam);
        return ItemText(l->item(i)).toUtf8().size();
    }
    case LB_GETTEXTLEN: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= l->count()) return LB_ERR;
        return ItemText(l->item(i)).toUtf8().size();
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return FindPrefix(ListItems(l), static_cast<int>(wParam), Q(reinterpret_cast<const char*>(lParam)),
                          msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int i = FindPrefix(ListItems(l), static_cast<int>(wParam), Q(reinterpret_cast<const char*>(lParam)), false);
        if (i >= 0) l->setCurrentRow(i);
        return i;
    }
    case LB_SETITEMDATA: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= l->count()) return LB_ERR;
        l->item(i)->setData(kItemDataRole, QVariant::fromValue<qlonglong>(lParam));
        return 0;
    }
    case LB_GETITEMDATA: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= l->count()) return LB_ERR;
        return static_cast<LRESULT>(l->item(i)->data(kItemDataRole).toLongLong());
    }
    case LB_SETHORIZONTALEXTENT:
        l->extent = static_cast<int>(wParam);
        l->ApplyExtent();
        l->FitWholeLines();
        return 0;
    case LB_GETHORIZONTALEXTENT: return l->extent;
    case LB_SETTOPINDEX: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= l->count()) return LB_ERR;
        l->SetTop(l->item(i));
        return 0;
    }
    case LB_GETTOPINDEX: return l->Top();
    case LB_SETSEL: {
        int i = static_cast<int>(lParam);
        if (i == -1) {
            for (int k = 0; k < l->count(); ++k) l->item(k)->setSelected(wParam != 0);
            return 0;
        }
        if (i < 0 || i >= l->count()) return LB_ERR;
        l->item(i)->setSelected(wParam != 0);
        return 0;
    }
    case LB_GETSEL: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= l->count()) return LB_ERR;
        return l->item(i)->isSelected() ? 1 : 0;
    }
    case LB_GETSELCOUNT: return static_cast<LRESULT>(l->selectedItems().size());
    case WM_SETFONT:
        l->setFont(FontOf(reinterpret_cast<HFONT>(wParam)));
        l->ApplyExtent();
        l->FitWholeLines();
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CREATE:
    case WM_SIZE: {
        RECT r;
        GetClientRect(hwnd, &r);
        if (!l->Fitting()) l->askedHeight = r.bottom;
        l->FitWholeLines();
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

QWidget* CreateList(zs::win::Window& w, QWidget* parent) {
    HWND hwnd = w.handle;
    auto* l = new ListWidget(parent);
    l->setItemDelegate(new RowPictureDelegate(l));
    l->setSelectionMode((w.style & LBS_NOSEL) ? QAbstractItemView::NoSelection
                        : (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? QAbstractItemView::ExtendedSelection
                                                                         : QAbstractItemView::SingleSelection);
    l->setHorizontalScrollBarPolicy((w.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy((w.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setFrameShape((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel : QFrame::NoFrame);
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [hwnd, l] {
        if (l->programmatic || !(StyleOf(hwnd) & LBS_NOTIFY)) return;
        HandlerScope s;
        NotifyParent(hwnd, LBN_SELCHANGE);
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [hwnd](QListWidgetItem*) {
        if (!(StyleOf(hwnd) & LBS_NOTIFY)) return;
        HandlerScope s;
        NotifyParent(hwnd, LBN_DBLCLK);
    });
    return l;
}

// ---------------- progress bar ----------------

struct ProgressState {
    int low = 0, high = 100, pos = 0, step = 10;
};

class ProgressWidget : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    ProgressState st;
    void Apply() {
        setRange(st.low, std::max(st.low, st.high));
        setValue(std::clamp(st.pos, st.low, std::max(st.low, st.high)));
    }
};

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* p = dynamic_cast<ProgressWidget*>(WidgetOf(hwnd));
    if (!p) return DefWindowProc(hwnd, msg, wParam, lParam);
    ProgressState& s = p->st;
    auto clampPos = [&](int v) { return std::clamp(v, std::min(s.low, s.high), std::max(s.low, s.high)); };
    LRESULT r = 0;
    switch (msg) {
    case PBM_SETRANGE:
        r = MAKELONG(s.low, s.high);
        s.low = static_cast<short>(LOWORD(lParam)) < 0 ? LOWORD(lParam) : LOWORD(lParam);
        s.high = HIWORD(lParam);
        s.pos = clampPos(s.pos);
        break;
    case PBM_SETRANGE32:
        r = MAKELONG(s.low, s.high);
        s.low = static_cast<int>(wParam);
        s.high = static_cast<int>(lParam);
        s.pos = clampPos(s.pos);
        break;
    case PBM_GETRANGE:
        if (lParam) {
            auto* pr = reinterpret_cast<PBRANGE*>(lParam);
            pr->iLow = s.low;
            pr->iHigh = s.high;
        }
        return wParam ? s.low : s.high;
    case PBM_SETPOS: r = s.pos; s.pos = clampPos(static_cast<int>(wParam)); break;
    case PBM_DELTAPOS: r = s.pos; s.pos = clampPos(s.pos + static_cast<int>(wParam)); break;
    case PBM_SETSTEP: r = s.step; s.step = static_cast<int>(wParam); break;
    case PBM_STEPIT:
        r = s.pos;
        s.pos += s.step;
        if (s.pos > s.high) s.pos = s.low + (s.pos - s.high);  // wraps, as Windows does
        s.pos = clampPos(s.pos);
        break;
    case PBM_GETPOS: return s.pos;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    p->Apply();
    return r;
}

QWidget* CreateProgress(zs::win::Window& w, QWidget* parent) {
    auto* p = new ProgressWidget(parent);
    p->setTextVisible(false);
    p->setOrientation((w.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    p->Apply();
    return p;
}

// ---------------- up-down ----------------

class UpDownWidget : public QWidget {
public:
    explicit UpDownWidget(QWidget* parent) : QWidget(parent) {
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        up = new QToolButton(this);
        down = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setAccessibleName("Up");
        down->setAccessibleName("Down");
        for (auto* b : {up, down}) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        lay->addWidget(up);
        lay->addWidget(down);
    }
    QToolButton* up;
    QToolButton* down;
    int lower = 100, upper = 0, pos = 0, base = 10;
    HWND buddy = nullptr;
};

UpDownWidget* UpDownOf(HWND hwnd) { return dynamic_cast<UpDownWidget*>(WidgetOf(hwnd)); }

std::string BuddyText(HWND hwnd, UpDownWidget* u) {
    if (u->base == 16) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(u->pos));
        return buf;
    }
    std::string digits = std::to_string(std::abs(static_cast<long long>(u->pos)));
    bool separators = !(StyleOf(hwnd) & UDS_NOTHOUSANDS);
    std::string out = u->pos < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // Thousands separators, as the control shows them unless told not to.
        if (separators && i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

void UpdateBuddy(HWND hwnd, UpDownWidget* u) {
    if (u->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) SetWindowText(u->buddy, BuddyText(hwnd, u).c_str());
}

int ClampPos(UpDownWidget* u, int v) { return std::clamp(v, std::min(u->lower, u->upper), std::max(u->lower, u->upper)); }

void AttachBuddy(HWND hwnd, UpDownWidget* u, HWND buddy) {
    u->buddy = buddy;
    if (!buddy) return;
    DWORD style = StyleOf(hwnd);
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        RECT br{}, ur{};
        zs::win::WithWindow(buddy, [&](zs::win::Window& w) { br = w.rect; });
        zs::win::WithWindow(hwnd, [&](zs::win::Window& w) { ur = w.rect; });
        int width = ur.right - ur.left;
        if (style & UDS_ALIGNRIGHT) {
            SetWindowPos(buddy, nullptr, br.left, br.top, br.right - br.left - width, br.bottom - br.top, SWP_NOZORDER);
            SetWindowPos(hwnd, nullptr, br.right - width, br.top, width, br.bottom - br.top, SWP_NOZORDER);
        } else {
            SetWindowPos(buddy, nullptr, br.left + width, br.top, br.right - br.left - width, br.bottom - br.top, SWP_NOZORDER);
            SetWindowPos(hwnd, nullptr, br.left, br.top, width, br.bottom - br.top, SWP_NOZORDER);
        }
    }
    UpdateBuddy(hwnd, u);
}

// A user's arrow click: UDN_DELTAPOS (which may refuse), the new position, the buddy's text, then WM_VSCROLL.
void UpDownStep(HWND hwnd, bool upArrow) {
    UpDownWidget* u = UpDownOf(hwnd);
    if (!u || !IsWindowEnabled(hwnd)) return;
    HandlerScope s;
    if (u->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) SendMessage(hwnd, UDM_GETPOS, 0, 0);
    int delta = (u->upper >= u->lower) == upArrow ? 1 : -1;
    NMUPDOWN nm;
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = u->pos;
    nm.iDelta = delta;
    HWND parent = GetParent(hwnd);
    if (SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
    u = UpDownOf(hwnd);
    if (!u) return;
    int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
    int next = u->pos + nm.iDelta;
    if (next > hi) next = (StyleOf(hwnd) & UDS_WRAP) ? lo : hi;
    if (next < lo) next = (StyleOf(hwnd) & UDS_WRAP) ? hi : lo;
    if (next == u->pos) return;
    u->pos = next;
    UpdateBuddy(hwnd, u);
    UINT scroll = (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    SendMessage(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, next), reinterpret_cast<LPARAM>(hwnd));
    SendMessage(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, next), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UpDownWidget* u = UpDownOf(hwnd);
    if (!u) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        if (StyleOf(hwnd) & UDS_AUTOBUDDY) AttachBuddy(hwnd, u, GetWindow(hwnd, GW_HWNDPREV));
        return 0;
    case UDM_SETRANGE:
        u->upper = static_cast<short>(LOWORD(lParam));
        u->lower = static_cast<short>(HIWORD(lParam));
        return 0;
    case UDM_SETRANGE32:
        u->lower = static_cast<int>(wParam);
        u->upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE: return MAKELONG(u->upper, u->lower);
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
        if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = u->pos;
        u->pos = ClampPos(u, msg == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam));
        UpdateBuddy(hwnd, u);
        return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        bool error = false;
        if (u->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) {
            char buf[64];
            GetWindowText(u->buddy, buf, sizeof buf);
            std::string t;
            for (char* p = buf; *p; ++p)
                if (*p != ',') t += *p;
            char* end = nullptr;
            long v = std::strtol(t.c_str(), &end, u->base == 16 ? 16 : 10);
            if (t.empty() || *end || v != ClampPos(u, static_cast<int>(v))) error = true;
            else u->pos = static_cast<int>(v);
        }
        if (msg == UDM_GETPOS32) {
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = error;
            return u->pos;
        }
        return MAKELONG(u->pos, error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
        HWND old = u->buddy;
        AttachBuddy(hwnd, u, reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETBASE: {
        int old = u->base;
        if (wParam != 10 && wParam != 16) return 0;
        u->base = static_cast<int>(wParam);
        UpdateBuddy(hwnd, u);
        return old;
    }
    case UDM_GETBASE: return u->base;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

QWidget* CreateUpDown(zs::win::Window& w, QWidget* parent) {
    HWND hwnd = w.handle;
    auto* u = new UpDownWidget(parent);
    u->setAccessibleName("Spin");
    QObject::connect(u->up, &QToolButton::clicked, u, [hwnd] { UpDownStep(hwnd, true); });
    QObject::connect(u->down, &QToolButton::clicked, u, [hwnd] { UpDownStep(hwnd, false); });
    return u;
}

// ---------------- registration ----------------

struct StandardClass {
    const char* name;
    WNDPROC proc;
    QWidget* (*create)(zs::win::Window&, QWidget*);
};

const StandardClass kClasses[] = {
    {"Button", ButtonProc, CreateButton},
    {"Static", StaticProc, CreateStatic},
    {"Edit", EditProc, CreateEdit},
    {"ComboBox", ComboProc, CreateCombo},
    {"ListBox", ListProc, CreateList},
    {"msctls_progress32", ProgressProc, CreateProgress},
    {"msctls_updown32", UpDownProc, CreateUpDown},
    {"SysTabControl32", TabProc, CreateTab},
    {"msctls_statusbar32", StatusBarProc, CreateStatusBar},
    {"SysListView32", ListViewProc, CreateListView},
};

}  // namespace

QWidget* CreateControlWidget(zs::win::Window& w, QWidget* parent) {
    for (auto& c : kClasses)
        if (QString::compare(Q(w.className), c.name, Qt::CaseInsensitive) == 0) return c.create(w, parent);
    return nullptr;
}

void RegisterControlClasses() {
    for (auto& c : kClasses) {
        WNDCLASS wc;
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        RegisterClass(&wc);
    }
}

void SyncControlText(HWND hwnd, QWidget* widget, const std::string& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
        b->setText(Mnemonic(text));
        b->setAccessibleName(Plain(text));
    } else if (auto* g = qobject_cast<QGroupBox*>(widget)) {
        g->setTitle(Plain(text));
    } else if (auto* l = qobject_cast<QLabel*>(widget)) {
        DWORD type = StyleOf(hwnd) & SS_TYPEMASK;
        if (type != SS_BITMAP && type != SS_ICON) l->setText((StyleOf(hwnd) & SS_NOPREFIX) ? Q(text) : Plain(text));
    } else if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        // Setting the text bypasses the validator, so a program may set any text, as on Windows.
        ++g_programText;
        e->setText(Q(text));
        --g_programText;
    } else if (auto* m = dynamic_cast<MultiLineEdit*>(widget)) {
        m->DropAppended();
        m->programmatic = true;
        m->setPlainText(Q(text).replace("\r\n", "\n"));
        m->programmatic = false;
    } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
        if (c->isEditable()) {
            QSignalBlocker b(c);
            ++g_programText;
            c->setEditText(Q(text));
            --g_programText;
        }
    }
}

void InstallButtonAccessibility() { QAccessible::installFactory(ButtonAccessibleFactory); }

void QueueAccessibleAction(QWidget* widget, std::function<void()> act) {
    QMetaObject::invokeMethod(
        widget,
        [widget, act = std::move(act)] {
            if (!widget->isEnabled() || !widget->isVisible()) return;
            HandlerScope s;
            act();
        },
        Qt::QueuedConnection);
}

}  // namespace zs::qt

// ---- test seams: how texts fit their controls ----
namespace zs::test {

using namespace zs::qt;

TextFit MeasureTextFit(HWND hwnd, const std::string& utf8) {
    TextFit fit;
    QWidget* w = WidgetOf(hwnd);
    if (!w) return fit;
    const QString shown = Plain(utf8);
    const TextBox one = MeasureTextBox(w->font(), shown, 0);
    auto centred = [&](const QRect& room) {
        // One line centred in the room: every glyph must show.
        fit.measured = true;
        fit.needWidth = one.width;
        fit.haveWidth = room.width();
        fit.needHeight = one.inkHeight;
        fit.haveHeight = room.height();
    };
    auto wrapped = [&](const QRect& room) {
        // Lines wrapped at word boundaries, centred as a block: every glyph must show.
        TextBox b = MeasureTextBox(w->font(), shown, room.width());
        fit.measured = true;
        fit.needWidth = b.width;
        fit.haveWidth = room.width();
        fit.needHeight = b.height - b.spaceAbove - b.spaceBelow;
        fit.haveHeight = room.height();
    };
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const GroupBoxPlaces places = PlacesOf(g->font(), shown);
        // The caption and the gap it leaves in the top line lie inside the box.
        fit.measured = true;
        fit.needWidth = places.gap.right() + 1;
        fit.haveWidth = g->width();
        fit.needHeight = one.inkHeight;
        fit.haveHeight = g->height();
        return fit;
    }
    if (auto* m = dynamic_cast<WrappingButton<QCheckBox>*>(w)) {
        wrapped(m->TextRoom());
        return fit;
    }
    if (auto* m = dynamic_cast<WrappingButton<QRadioButton>*>(w)) {
        wrapped(m->TextRoom());
        return fit;
    }
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(c);
        opt.text = Q(utf8);
        centred(c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c));
        return fit;
    }
    if (auto* r = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(r);
        opt.text = Q(utf8);
        centred(r->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, r));
        return fit;
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        if (dynamic_cast<OwnerDrawButton*>(b)) return fit;   // the parent draws it
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = Q(utf8);
        if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
        centred(b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b));
        return fit;
    }
    if (auto* l = dynamic_cast<StaticWidget*>(w)) {
        if (!l->pixmap().isNull()) return fit;
        const int roomW = l->TextRoom().width(), roomH = l->TextRoom().height();
        const QString text = (StyleOf(hwnd) & SS_NOPREFIX) ? Q(utf8) : shown;
        TextBox b = l->BoxOf(text);
        fit.measured = true;
        fit.needWidth = b.width;
        fit.haveWidth = roomW;
        // The lines may move up into the empty space above their glyphs (see TextShift).
        fit.needHeight = b.height - b.spaceBelow - b.spaceAbove;
        fit.haveHeight = roomH;
        return fit;
    }
    auto* e = qobject_cast<QLineEdit*>(w);
    // An editable combo box shows its text in its own line edit, with the same margins (it scrolls what does not fit).
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) e = c->lineEdit();
    if (e) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        room.adjust(2, 1, -2, -1);   // the line edit's own text margins
        centred(room);
        return fit;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.subControls = QStyle::SC_All;
        centred(c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c));
        return fit;
    }
    return fit;
}

bool ListItemsSizedAsStyled(HWND list, std::string* first) {
    auto* l = dynamic_cast<ListWidget*>(WidgetOf(list));
    if (!l) return false;
    for (int i = 0; i < l->count(); ++i) {
        QListWidgetItem* it = l->item(i);
        const QSize kept = it->sizeHint();
        it->setData(Qt::SizeHintRole, QVariant());
        const QSize styled = l->StyleSize(it);
        it->setSizeHint(kept);
        if (styled != kept) {
            if (first)
                *first = U(it->text()) + ": " + std::to_string(kept.width()) + "x" + std::to_string(kept.height()) +
                         ", styled " + std::to_string(styled.width()) + "x" + std::to_string(styled.height());
            return false;
        }
    }
    return true;
}

int ListLineHeight(HWND list, int index) {
    auto* l = qobject_cast<QListWidget*>(WidgetOf(list));
    if (!l || index < 0 || index >= l->count()) return 0;
    return l->visualItemRect(l->item(index)).height();
}

int TextLineHeight(HWND control, const std::string& text) {
    QWidget* w = WidgetOf(control);
    return w ? LineHeight(w->font(), Q(text)) : 0;
}

std::string FaceOfText(HWND control, const std::string& text) {
    QWidget* w = WidgetOf(control);
    if (!w || text.empty()) return "";
    QTextLayout layout(Q(text), w->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    auto runs = layout.glyphRuns();
    return runs.isEmpty() ? "" : U(runs.front().rawFont().familyName());
}

int FontPixelSize(HWND control) {
    QWidget* w = WidgetOf(control);
    return w ? w->font().pixelSize() : 0;
}

}  // namespace zs::test

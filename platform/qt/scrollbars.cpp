// The scroll bars of the controls that scroll: repainted when what they show changes, and alone.
#include "platform/qt/scrollbars.h"
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include "platform/qt/host.h"
#include "platform/win/testing.h"

namespace zs::qt {
namespace {

QSet<const QAbstractScrollArea*>& HeldAreas() {
    static QSet<const QAbstractScrollArea*> areas;
    return areas;
}

void Hold(ScrollBarsHeld::Part& part, QWidget* w) {
    part.widget = w;
    part.geometry = w->geometry();
    part.visible = w->isVisible();
    part.held = !w->testAttribute(Qt::WA_UpdatesDisabled);
    // The attribute alone, not setUpdatesEnabled: turning repaints on again would repaint the whole widget.
    if (part.held) w->setAttribute(Qt::WA_UpdatesDisabled, true);
}

// Repaints back on; whether the part moved, resized, showed or hid meanwhile.
bool Release(const ScrollBarsHeld::Part& part) {
    QWidget* w = part.widget;
    if (!w) return false;
    if (part.held) w->setAttribute(Qt::WA_UpdatesDisabled, false);
    return w->geometry() != part.geometry || w->isVisible() != part.visible;
}

ScrollBarsHeld::Look LookOf(const QScrollBar* bar) {
    return {bar->minimum(), bar->maximum(), bar->pageStep(), bar->value(), bar->sliderPosition(), bar->isSliderDown(),
            bar->isEnabled()};
}

// The raster engine hands every shaded fill of 96 rows or more to the toolkit's thread pool and waits for it; the
// style shades a bar's groove and thumb, so a tall bar's paint cost twenty times its drawing in hand-overs between
// threads. A bar at rest is drawn here in bands lower than that, each into an image of its own: the same pixels, on
// this thread alone. Under the mouse (its hovered or pressed part is the bar's own to know) it draws itself.
constexpr int kPooledFillRows = 96;
constexpr int kBandRows = 64;

// The bar's style option, as it fills it in for its own paint.
struct OptionOf : QScrollBar {
    static void Get(const QScrollBar* bar, QStyleOptionSlider* option) { (bar->*(&OptionOf::initStyleOption))(option); }
};

class BandedPaint : public QObject {
public:
    explicit BandedPaint(QScrollBar* bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Paint || m_bar->height() < kPooledFillRows || m_bar->underMouse() ||
            QGuiApplication::mouseButtons() != Qt::NoButton)
            return false;
        QStyleOptionSlider option;
        OptionOf::Get(m_bar, &option);
        option.subControls = QStyle::SC_All;
        const QRegion asked = static_cast<QPaintEvent*>(e)->region();
        const QBrush ground = m_bar->palette().brush(m_bar->backgroundRole());
        QPainter p(m_bar);
        for (int top = 0; top < m_bar->height(); top += kBandRows) {
            const QRect band(0, top, m_bar->width(), std::min(kBandRows, m_bar->height() - top));
            if (!asked.intersects(band)) continue;
            if (m_band.size() != band.size()) m_band = QImage(band.size(), QImage::Format_RGB32);
            QPainter bp(&m_band);
            bp.translate(0, -top);
            bp.fillRect(band, ground);
            m_bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &bp, m_bar);
            bp.end();
            p.drawImage(band.topLeft(), m_band);
        }
        return true;
    }

private:
    QScrollBar* m_bar;
    QImage m_band;
};

}  // namespace

ScrollBarsHeld::ScrollBarsHeld(QAbstractScrollArea* area) : m_area(area) {
    if (!area || HeldAreas().contains(area)) return;
    m_outer = true;
    HeldAreas().insert(area);
    QScrollBar* bars[2] = {area->horizontalScrollBar(), area->verticalScrollBar()};
    for (int i = 0; i < 2; ++i) {
        m_looks[i] = LookOf(bars[i]);
        Hold(m_bars[i], bars[i]);
        QWidget* holder = bars[i]->parentWidget();
        if (holder && holder != area) Hold(m_holders[i], holder);
    }
}

ScrollBarsHeld::~ScrollBarsHeld() {
    if (!m_outer) return;
    HeldAreas().remove(m_area.data());
    if (!m_area) return;
    QRegion uncovered;   // in the control's coordinates
    for (int i = 0; i < 2; ++i) {
        const Part& holder = m_holders[i];
        const bool holderChanged = Release(holder);
        const bool barChanged = Release(m_bars[i]);
        auto* bar = qobject_cast<QScrollBar*>(m_bars[i].widget.data());
        if (holderChanged) {
            if (holder.visible) uncovered += holder.geometry;
            if (holder.widget && holder.widget->isVisible()) uncovered += holder.widget->geometry();
        }
        if (bar && (barChanged || !(LookOf(bar) == m_looks[i]))) bar->update();
        if (bar && barChanged && holder.widget) uncovered += holder.widget->geometry();
    }
    if (!uncovered.isEmpty()) m_area->update(uncovered);
}

bool LaysOutScrollBars(QEvent::Type type) {
    switch (type) {
    case QEvent::MetaCall:        // the queued showing or hiding of the bars after a range change
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Timer:           // an item view's delayed layout
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::Polish: return true;
    default: return false;
    }
}

void KeepScrollBarsStill(QAbstractScrollArea* area) {
    // A bar covers its whole rectangle: when it changes it repaints alone, not with the frame and windows beneath.
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        bar->setAutoFillBackground(true);
        new BandedPaint(bar);
    }
}

}  // namespace zs::qt

namespace zs::test {
namespace {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QScrollBar* bar) : QObject(bar), bar(bar) { bar->installEventFilter(this); }
    QScrollBar* bar;
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace

ScrollBarPaints::ScrollBarPaints(HWND control, Bar bar) : m_counter(nullptr) {
    auto* area = qobject_cast<QAbstractScrollArea*>(zs::qt::WidgetOf(control));
    if (area) m_counter = new QPointer<PaintCounter>(new PaintCounter(bar == Bar::Horizontal ? area->horizontalScrollBar()
                                                                                     : area->verticalScrollBar()));
}

ScrollBarPaints::~ScrollBarPaints() {
    auto* counter = static_cast<QPointer<PaintCounter>*>(m_counter);
    if (counter) delete counter->data();
    delete counter;
}

int ScrollBarPaints::Count() const {
    auto* counter = static_cast<QPointer<PaintCounter>*>(m_counter);
    return counter && *counter ? (*counter)->count : -1;
}

RECT ScrollBarPaints::Rect() const {
    auto* counter = static_cast<QPointer<PaintCounter>*>(m_counter);
    if (!counter || !*counter || !(*counter)->bar->isVisible()) return RECT{};
    QScrollBar* bar = (*counter)->bar;
    QWidget* control = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
    const QPoint at = control ? bar->mapTo(control, QPoint()) : bar->pos();
    return RECT{at.x(), at.y(), at.x() + bar->width(), at.y() + bar->height()};
}

}  // namespace zs::test

// The scroll bars of the controls that scroll: repainted when what they show changes, and alone.
#include "platform/qt/scrollbars.h"
#include <QRegion>
#include <QScrollBar>
#include <QSet>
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
    area->horizontalScrollBar()->setAutoFillBackground(true);
    area->verticalScrollBar()->setAutoFillBackground(true);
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

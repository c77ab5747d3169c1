// The scroll bars of the controls that scroll (list boxes, multi-line edits): a bar repaints when its range, page
// or position changes, and only itself, as a Windows scroll bar does when its values are set.
#pragma once
#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QRect>

namespace zs::qt {

// While one lives, the toolkit's new layout of the control's scroll bars repaints nothing by itself. When it ends, a
// bar whose range, page, position, state or place changed repaints itself, and the area a bar left or newly covers
// is repainted. Nested holds of one control act as the outermost one.
class ScrollBarsHeld {
public:
    explicit ScrollBarsHeld(QAbstractScrollArea* area);
    ~ScrollBarsHeld();
    ScrollBarsHeld(const ScrollBarsHeld&) = delete;
    ScrollBarsHeld& operator=(const ScrollBarsHeld&) = delete;

    struct Part {
        QPointer<QWidget> widget;
        QRect geometry;
        bool visible = false;
        bool held = false;   // its repaints were turned off here (not by someone else's hold)
    };
    struct Look {
        int minimum = 0, maximum = 0, page = 0, value = 0, position = 0;
        bool down = false, enabled = false;
        bool operator==(const Look&) const = default;
    };

private:
    QPointer<QAbstractScrollArea> m_area;
    bool m_outer = false;
    Part m_holders[2], m_bars[2];
    Look m_looks[2];
};

// Events in which the toolkit lays a scrolling control's scroll bars out again (and in which no program code runs).
bool LaysOutScrollBars(QEvent::Type type);

// The toolkit raises both scroll-bar holders at every new layout of a scrolling control, after each change of its
// contents; with both bars shown each raise puts one above the other and repaints both bars with the frame and the
// windows beneath them, and an item view sets a line step that draws nothing. These hold the bars meanwhile.
template <class Base>
class StillScrollBars : public Base {
public:
    using Base::Base;

protected:
    bool event(QEvent* e) override {
        if (!LaysOutScrollBars(e->type())) return Base::event(e);
        ScrollBarsHeld held(this);
        return Base::event(e);
    }
};

template <class Base>
class StillScrollBarsView : public StillScrollBars<Base> {
public:
    using StillScrollBars<Base>::StillScrollBars;
    void doItemsLayout() override {
        ScrollBarsHeld held(this);
        Base::doItemsLayout();
    }

protected:
    void updateGeometries() override {
        ScrollBarsHeld held(this);
        Base::updateGeometries();
    }
};

}  // namespace zs::qt

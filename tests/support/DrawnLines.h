// What a control's drawn pixels show of its lines: the edge drawn around a sunken static, and the whole lines of a
// list box.
#pragma once
#include <algorithm>
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace zs::test {

// The pixels of the control's outermost ring that are not a one-pixel sunken edge: the shadow along the top and the
// left, the highlight along the bottom and the right (which hold the two far corners), as Windows draws SS_SUNKEN.
inline int OffSunkenEdge(const Pixels& px) {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    int off = 0;
    for (int x = 0; x < px.width - 1; ++x) off += px.At(x, 0) != shadow;
    for (int y = 0; y < px.height - 1; ++y) off += px.At(0, y) != shadow;
    for (int x = 0; x < px.width; ++x) off += px.At(x, px.height - 1) != light;
    for (int y = 0; y < px.height; ++y) off += px.At(px.width - 1, y) != light;
    return off;
}

// What a list box's pixels show of its lines: the first line's height (the rows that change when it is selected) and
// the room for lines from its top down to the border or the horizontal bar (the run of the list's ground down a
// column in the lines' left margin, where no text reaches). Whole lines only: the room is a whole number of lines.
// Leaves nothing selected.
struct LinesSeen {
    int line = 0, room = 0;
    bool Whole() const { return line > 0 && room % line == 0; }
};

inline LinesSeen SeeLines(HWND list) {
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    const Pixels plain = Grab(list);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    const Pixels chosen = Grab(list);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    int top = -1, bottom = -1, left = plain.width;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
            if (plain.At(x, y) != chosen.At(x, y)) {
                if (top < 0) top = y;
                bottom = y + 1;
                left = std::min(left, x);
            }
    if (top < 0) return {};
    const int margin = left + 1;
    const COLORREF ground = plain.At(margin, top);
    int end = top;
    while (end < plain.height && plain.At(margin, end) == ground) ++end;
    return {bottom - top, end - top};
}

}  // namespace zs::test

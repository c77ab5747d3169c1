// How Windows lays a text out in a rectangle: where DrawText's DT_WORDBREAK (and a static control, which draws
// with it) breaks lines, and how the ellipsis formats shorten a line. The toolkit's own wrapping breaks inside
// words and after every '/', which turns a folder's path into two half-cut lines.
#pragma once
#include <QFontMetrics>
#include <QString>

namespace zs::qt {

// The lines of `text` broken as DT_WORDBREAK breaks them in `width` pixels, joined by '\n': only between words (at
// spaces and tabs, which the break swallows, and beside East Asian characters, which stand as words of their own);
// a word wider than the line stays whole on a line of its own and runs on past its right edge, where the drawing
// clips it. Line ends in the text end lines too.
QString WrapAsWindows(const QFontMetrics& fm, const QString& text, int width);

enum class Ellipsis { kNone, kEnd, kPath };
// One line shortened as DT_END_ELLIPSIS or DT_PATH_ELLIPSIS shortens it when it is wider than `width`: the end cut
// and "..." put in its place; or for a path the middle, keeping its start and its last part whole after the
// "..." (when even the last part does not fit, as much of its end as fits: where a path leads shows first).
QString ElideAsWindows(const QFontMetrics& fm, const QString& text, int width, Ellipsis how);

}  // namespace zs::qt

#include "platform/qt/textlines.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace zs::qt {
namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Ideographs, kana, hangul, their punctuation and the full-width forms: a line may break before or after each.
bool IsEastAsian(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF) ||
           (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

// Punctuation that never starts a line, and that never ends one.
bool ClosesLine(QChar c) { return QStringLiteral("、。，．：；？！）］｝〉》」』】〕").contains(c); }
bool OpensLine(QChar c) { return QStringLiteral("（［｛〈《「『【〔").contains(c); }

// Where a line may break between text[i - 1] and text[i].
bool BreakBetween(const QString& text, int i) {
    const QChar a = text[i - 1], b = text[i];
    if (IsBlank(a)) return !IsBlank(b);
    if (IsBlank(b)) return false;
    return (IsEastAsian(a) || IsEastAsian(b)) && !ClosesLine(b) && !OpensLine(a);
}

// The next place after `from` where a line may end: the end of its text (blanks before the break left out) and
// where the next line starts.
void NextBreak(const QString& text, int lineStart, int from, int* end, int* next) {
    const int n = static_cast<int>(text.size());
    for (int i = from + 1; i <= n; ++i) {
        if (i < n && !BreakBetween(text, i)) continue;
        int e = i;
        while (e > lineStart && IsBlank(text[e - 1])) --e;
        if (e == lineStart && i < n) continue;   // only blanks so far: no line to end
        *end = e;
        *next = i;
        return;
    }
    *end = *next = n;
}

void WrapParagraph(const QFontMetrics& fm, const QString& text, int width, QStringList* lines) {
    const int n = static_cast<int>(text.size());
    int start = 0;
    do {
        int lineEnd = -1, nextStart = n, pos = start;
        while (true) {
            int end = 0, next = 0;
            NextBreak(text, start, pos, &end, &next);
            const bool fits = fm.horizontalAdvance(text.mid(start, end - start)) <= width;
            if (!fits && lineEnd >= 0) break;
            lineEnd = end;
            nextStart = next;
            if (!fits || next >= n) break;   // a word wider than the line stands alone on it
            pos = next;
        }
        lines->append(text.mid(start, lineEnd - start));
        start = nextStart;
    } while (start < n);
}

// The places where `text` may be cut without splitting a character.
std::vector<int> CharacterBounds(const QString& text) {
    std::vector<int> bounds;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = 0; p >= 0; p = f.toNextBoundary()) bounds.push_back(static_cast<int>(p));
    return bounds;
}

// The last of `count` growing candidates that fits (candidates grow with their index), or -1.
template <class Candidate>
int LastFitting(int count, const Candidate& fits) {
    int lo = 0, hi = count - 1, found = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (fits(mid)) found = mid, lo = mid + 1;
        else hi = mid - 1;
    }
    return found;
}

}  // namespace

QString WrapAsWindows(const QFontMetrics& fm, const QString& text, int width) {
    QStringList lines;
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& paragraph : flat.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) lines.append(QString());
        else WrapParagraph(fm, paragraph, width, &lines);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ElideAsWindows(const QFontMetrics& fm, const QString& text, int width, Ellipsis how) {
    if (how == Ellipsis::kNone || fm.horizontalAdvance(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    auto fitsIn = [&](const QString& s) { return fm.horizontalAdvance(s) <= width; };
    if (how == Ellipsis::kEnd) {
        const std::vector<int> b = CharacterBounds(text);
        const int i = LastFitting(static_cast<int>(b.size()), [&](int k) { return fitsIn(text.left(b[static_cast<size_t>(k)]) + dots); });
        return i >= 0 ? text.left(b[static_cast<size_t>(i)]) + dots : QString();
    }
    const int sep = static_cast<int>(std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\'))));
    // A path: as much of its start as fits before "..." and its last part.
    const QString head = sep >= 0 ? text.left(sep) : QString(), tail = sep >= 0 ? text.mid(sep) : text;
    const std::vector<int> hb = CharacterBounds(head);
    const int h = LastFitting(static_cast<int>(hb.size()), [&](int k) { return fitsIn(head.left(hb[static_cast<size_t>(k)]) + dots + tail); });
    if (h >= 0) return head.left(hb[static_cast<size_t>(h)]) + dots + tail;
    // Not even the last part fits: as much of the path's end as fits after "...".
    const std::vector<int> tb = CharacterBounds(tail);
    const int count = static_cast<int>(tb.size());
    const int t = LastFitting(count, [&](int k) { return fitsIn(dots + tail.mid(tb[static_cast<size_t>(count - 1 - k)])); });
    return t >= 0 ? dots + tail.mid(tb[static_cast<size_t>(count - 1 - t)]) : QString();
}

}  // namespace zs::qt

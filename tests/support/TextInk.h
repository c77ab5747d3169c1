// Where the ink of drawn texts lands, found in the drawn pixels: the box of the pixels that differ from the
// background, in a window's grabbed pixels or on a canvas a text is drawn on alone.
#pragma once
#include <algorithm>
#include <string>
#include <vector>
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace zs::test {

// The box of the pixels inside `area` whose colour is not `background` (empty when there are none).
inline RECT InkBox(const Pixels& px, const RECT& area, COLORREF background) {
    RECT ink{area.right, area.bottom, area.left, area.top};
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, px.height); ++y)
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, px.width); ++x)
            if (px.At(x, y) != background)
                ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                           std::max<LONG>(ink.bottom, y + 1)};
    return ink.right > ink.left ? ink : RECT{};
}

// The colour most pixels inside `area` have: what a text there is drawn on.
inline COLORREF Background(const Pixels& px, const RECT& area) {
    std::vector<COLORREF> seen;
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, px.height); ++y)
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, px.width); ++x) seen.push_back(px.At(x, y));
    if (seen.empty()) return RGB(255, 255, 255);
    std::sort(seen.begin(), seen.end());
    COLORREF best = seen.front();
    size_t bestRun = 0;
    for (size_t i = 0; i < seen.size();) {
        size_t j = i;
        while (j < seen.size() && seen[j] == seen[i]) ++j;
        if (j - i > bestRun) best = seen[i], bestRun = j - i;
        i = j;
    }
    return best;
}

inline bool Inside(const RECT& in, const RECT& out) {
    return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

inline std::string Px(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A memory bitmap that texts are drawn on in black on white, one at a time, through DrawText in one font.
class TextCanvas {
public:
    static constexpr int kWidth = 260, kHeight = 120;
    // A font of the face at this pixel height.
    TextCanvas(const char* face, int pixels)
        : TextCanvas(CreateFont(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face), true) {}
    // The caller's font (kept by the caller).
    explicit TextCanvas(HFONT font, bool own = false) : font_(font), ownFont_(own) {
        screen_ = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateCompatibleBitmap(screen_, kWidth, kHeight);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        oldFont_ = SelectObject(dc_, font_);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, RGB(0, 0, 0));
    }
    ~TextCanvas() {
        SelectObject(dc_, oldFont_);
        SelectObject(dc_, oldBitmap_);
        if (ownFont_) DeleteObject(font_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        ReleaseDC(nullptr, screen_);
    }
    TextCanvas(const TextCanvas&) = delete;
    TextCanvas& operator=(const TextCanvas&) = delete;

    // Draws `text` into `r` on white: the pixels of the whole canvas.
    Pixels Drawn(const std::string& text, RECT r, UINT format) {
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawText(dc_, text.c_str(), -1, &r, format);
        Pixels px;
        px.width = kWidth, px.height = kHeight;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) px.data.push_back(GetPixel(dc_, x, y));
        return px;
    }
    // Draws `text` into `r` on white: the box of the pixels it touched (empty when none).
    RECT Draw(const std::string& text, RECT r, UINT format) {
        return InkBox(Drawn(text, r, format), RECT{0, 0, kWidth, kHeight}, RGB(255, 255, 255));
    }
    HDC Dc() const { return dc_; }

private:
    HFONT font_;
    bool ownFont_;
    HDC screen_, dc_;
    HBITMAP bitmap_;
    HGDIOBJ oldBitmap_, oldFont_;
};

}  // namespace zs::test

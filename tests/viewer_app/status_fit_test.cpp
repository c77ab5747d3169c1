// The status panel's texts at their longest values show whole in their rectangles in the font the renderer draws
// them in (both builds, every desktop language): every DrawText of a rendering is measured by its width and by the
// pixels its ink takes, drawn again alone as the panel drew it, clipped and unclipped; each line's rectangle holds
// the face's deepest letters too. And a panel that draws only what changed shows the pixels of one that draws
// everything, fix after fix.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <tuple>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/windows.h"
#include "tests/support/TextInk.h"
#include "viewer/app/GpsStatus.h"

namespace {

GpsFix LongestFix(char northSouth, char eastWest, double altitude) {
    GpsFix f;
    f.utc = SYSTEMTIME{2094, 12, 0, 31, 23, 59, 59, 0};
    f.status = 'A';
    f.northSouth = northSouth;
    f.eastWest = eastWest;
    f.latDeg = 88, f.latMin = 58, f.latSec = 58.94;
    f.lonDeg = 178, f.lonMin = 58, f.lonSec = 58.94;
    f.knots = 537.1;  // 999 km/hr
    f.altitude = altitude;
    f.hdop = 99.9;
    f.pdop = 99.9;
    f.course = 359;
    f.fixMode = '1';  // "Acquiring: No Fix", the longest mode
    f.inView = kGpsSatelliteSlots;
    for (int i = 0; i < kGpsSatelliteSlots; ++i) {
        f.sats[i] = GpsSatellite{i == 0 ? 138 : 88 - i, 45, 30 * i, 99};
        f.used[i] = static_cast<uint8_t>(i % 2 ? f.sats[i].number : 0);
    }
    return f;
}

struct Drawn {
    RECT rect;
    std::string text;
    UINT format = 0;
};

std::vector<Drawn> DrawnTexts(const std::vector<std::string>& lines) {
    std::vector<Drawn> out;
    for (const std::string& l : lines) {
        Drawn d{};
        int n = 0;
        if (std::sscanf(l.c_str(), "DrawText %d,%d,%d,%d \"%n", &d.rect.left, &d.rect.top, &d.rect.right,
                        &d.rect.bottom, &n) != 4 || n == 0)
            continue;
        const size_t end = l.rfind("\" format=");
        d.text = l.substr(static_cast<size_t>(n), end - static_cast<size_t>(n));
        d.format = static_cast<UINT>(std::strtoul(l.c_str() + end + 9, nullptr, 16));
        out.push_back(d);
    }
    return out;
}

using zs::test::Inside;
using zs::test::Px;

// Where the ink of `text` lands when drawn into `rect` as the panel draws it, found in the pixels of a canvas it is
// drawn on alone (the rectangle moved onto the canvas and the ink moved back): clipped at the rectangle, and not.
struct Ink {
    RECT clipped, unclipped;
};
Ink InkOf(zs::test::TextCanvas& canvas, const std::string& text, const RECT& rect, UINT format) {
    constexpr int kAt = 5;
    const RECT onCanvas{kAt, kAt, kAt + rect.right - rect.left, kAt + rect.bottom - rect.top};
    auto back = [&](RECT r) {
        if (IsRectEmpty(&r)) return r;
        OffsetRect(&r, rect.left - kAt, rect.top - kAt);
        return r;
    };
    return Ink{back(canvas.Draw(text, onCanvas, format)), back(canvas.Draw(text, onCanvas, format | DT_NOCLIP))};
}

// The letters that reach lowest and highest, as the mode line shows them.
const char* const kDeepLetters[] = {"Acquiring", "g", "q", "y", "Hbdfgjpqy"};

// In every desktop language: the panel's texts are the program's own (English), drawn in its narrow face.
class StatusFitTest : public testing::TestWithParam<std::tuple<GpsFix, const char*>> {
protected:
    void SetUp() override {
        const char* lang = getenv("LANG");
        lang_ = lang ? lang : "";
        setenv("LANG", std::get<1>(GetParam()), 1);
        SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
        window_ = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 240, 250, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
        ASSERT_EQ(1, renderer_.Init(GetModuleHandle(nullptr), window_));
    }
    void TearDown() override {
        renderer_.Release();
        DestroyWindow(window_);
        if (lang_.empty()) unsetenv("LANG");
        else setenv("LANG", lang_.c_str(), 1);
        SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
    }
    std::string lang_;
    HWND window_ = nullptr;
    GpsStatusRenderer renderer_;
};

TEST_P(StatusFitTest, EveryTextShowsWholeInItsRectangle) {
    const GpsFix fix = std::get<0>(GetParam());
    renderer_.SetPortOpen(1);
    renderer_.SetFix(&fix);
    std::vector<std::string> lines;
    {
        zs::test::GdiRecording rec;
        renderer_.Render();
        lines = rec.Lines();
    }
    const std::vector<Drawn> texts = DrawnTexts(lines);
    ASSERT_GE(texts.size(), 10u);
    HDC dc = GetDC(window_);
    HFONT font = GpsStatusRenderer::MakeStatusFont(dc);
    {
        zs::test::TextCanvas canvas(font);
        for (const Drawn& t : texts) {
            if (t.text.empty()) continue;
            // The ink the rendering drew lies inside each rectangle: the clipping there cuts none of it.
            const Ink ink = InkOf(canvas, t.text, t.rect, t.format);
            EXPECT_TRUE(IsRectEmpty(&ink.unclipped) || Inside(ink.unclipped, t.rect))
                << "\"" << t.text << "\" ink " << Px(ink.unclipped) << " outside " << Px(t.rect);
            EXPECT_EQ(Px(ink.clipped), Px(ink.unclipped)) << "\"" << t.text << "\" cut at " << Px(t.rect);
            SIZE size{};
            GetTextExtentPoint32(canvas.Dc(), t.text.c_str(), static_cast<int>(t.text.size()), &size);
            EXPECT_LE(size.cx, t.rect.right - t.rect.left) << "\"" << t.text << "\" at " << t.rect.left << "," << t.rect.top;
            // Every rectangle of a text line holds the face's deepest and tallest letters too (in height: the
            // widths are the texts' own).
            for (const char* letters : kDeepLetters) {
                const Ink deep = InkOf(canvas, letters, t.rect, t.format | DT_NOCLIP);
                EXPECT_TRUE(deep.unclipped.top >= t.rect.top && deep.unclipped.bottom <= t.rect.bottom)
                    << "\"" << letters << "\" ink " << Px(deep.unclipped) << " outside " << Px(t.rect);
            }
        }
    }
    DeleteObject(font);
    ReleaseDC(window_, dc);
    // The values asked for are the ones drawn.
    const std::string all = [&] {
        std::string s;
        for (const Drawn& t : texts) s += t.text + "\n";
        return s;
    }();
    EXPECT_NE(std::string::npos, all.find("178'58'58.9\"")) << all;
    EXPECT_NE(std::string::npos, all.find("999 km/hr")) << all;
}

// The ink measured is the glyphs' own: a rectangle one row shorter than a line's ink cuts it, one as tall holds it
// (the line moves up into the empty rows above its glyphs as far as it must).
TEST(StatusInk, ARectangleOneRowShorterThanTheInkCutsIt) {
    HWND window = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 240, 250, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    HDC dc = GetDC(window);
    HFONT font = GpsStatusRenderer::MakeStatusFont(dc);
    {
        zs::test::TextCanvas canvas(font);
        for (const char* text : {"Acquiring: 3D", "23:58:08", "0.9 "}) {
            const RECT roomy{150, 100, 240, 160};
            const RECT ink = InkOf(canvas, text, roomy, DT_SINGLELINE).unclipped;
            ASSERT_FALSE(IsRectEmpty(&ink)) << text;
            const int height = ink.bottom - ink.top;
            const RECT tight{150, 132, 240, 132 + height}, shorter{150, 132, 240, 132 + height - 1};
            const Ink inTight = InkOf(canvas, text, tight, DT_SINGLELINE), inShorter = InkOf(canvas, text, shorter, DT_SINGLELINE);
            EXPECT_TRUE(Inside(inTight.clipped, tight) && Px(inTight.clipped) == Px(inTight.unclipped))
                << text << ": " << Px(inTight.unclipped) << " in " << Px(tight);
            EXPECT_LT(inShorter.clipped.bottom - inShorter.clipped.top, height) << text << ": " << Px(inShorter.clipped);
        }
    }
    DeleteObject(font);
    ReleaseDC(window, dc);
    DestroyWindow(window);
}

// The back buffer's pixels, row by row.
std::vector<COLORREF> Shown(GpsStatusRenderer& renderer, HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
    HGDIOBJ old = SelectObject(memory, bitmap);
    renderer.Blit(memory);
    std::vector<COLORREF> px;
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x) px.push_back(GetPixel(memory, x, y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return px;
}

// Satellites 5 and 6 share the sky near the zenith (their balls overlap); 7 and 8 stand apart.
GpsFix MovingFix() {
    GpsFix f;
    f.utc = SYSTEMTIME{2024, 5, 0, 17, 8, 5, 3, 0};
    f.status = 'A';
    f.northSouth = 'N', f.eastWest = 'E';
    f.latDeg = 25, f.latMin = 3, f.latSec = 7.4;
    f.lonDeg = 121, f.lonMin = 34, f.lonSec = 34.5;
    f.knots = 10.0;
    f.altitude = 35.2;
    f.hdop = 0.9, f.pdop = 1.6;
    f.course = 45;
    f.fixMode = '3';
    f.inView = 4;
    f.sats[0] = GpsSatellite{5, 80, 10, 40};
    f.sats[1] = GpsSatellite{6, 78, 20, 33};
    f.sats[2] = GpsSatellite{7, 20, 200, 25};
    f.sats[3] = GpsSatellite{8, 40, 300, 0};
    f.used[0] = 5, f.used[1] = 7;
    return f;
}

TEST(StatusDrawing, OnlyWhatChangedIsDrawnAndThePixelsAreTheWholeDrawings) {
    HWND partWindow = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 242, 250, nullptr, nullptr, nullptr, nullptr);
    HWND wholeWindow = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 242, 250, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(partWindow && wholeWindow);
    GpsStatusRenderer part, whole;
    ASSERT_EQ(1, part.Init(GetModuleHandle(nullptr), partWindow));
    ASSERT_EQ(1, whole.Init(GetModuleHandle(nullptr), wholeWindow));

    struct Step {
        const char* what;
        std::function<void(GpsFix&)> change;
        int open = 1;
    };
    const Step steps[] = {
        {"first fix", [](GpsFix&) {}},
        {"a second later", [](GpsFix& f) { f.utc.wSecond = 4; }},
        {"the position moves", [](GpsFix& f) { f.latSec = 7.9, f.lonSec = 35.1, f.knots = 12.5, f.course = 47; }},
        {"the ball under the other one turns unused", [](GpsFix& f) { f.used[0] = 0; }},
        {"the ball on top moves off", [](GpsFix& f) { f.sats[1].azimuth = 120, f.sats[1].elevation = 30; }},
        {"it moves back over the other", [](GpsFix& f) { f.sats[1].azimuth = 20, f.sats[1].elevation = 78; }},
        {"two satellites trade places in the table", [](GpsFix& f) { std::swap(f.sats[0], f.sats[1]); }},
        {"a signal comes up, another fades", [](GpsFix& f) { f.sats[3].snr = 44, f.sats[2].snr = 0; }},
        {"a satellite sets", [](GpsFix& f) { f.inView = 3; }},
        {"the altitude goes below the sea", [](GpsFix& f) { f.altitude = -12.5, f.fixMode = '2'; }},
        {"the port closes", [](GpsFix&) {}, 0},
        {"and opens again", [](GpsFix&) {}},
    };
    GpsFix fix = MovingFix();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(fix);
        for (GpsStatusRenderer* r : {&part, &whole}) {
            r->SetPortOpen(step.open);
            r->SetFix(&fix);
        }
        RECT announced{}, changed{};
        const bool announces = part.Changes(&announced);
        const std::vector<COLORREF> before = Shown(part, partWindow);
        part.Render(&announced, &changed);
        whole.Render();
        const std::vector<COLORREF> after = Shown(part, partWindow);
        ASSERT_TRUE(after == Shown(whole, wholeWindow));
        // Every pixel that changed lies inside what the update announced (the part a window repaints).
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] == before[i]) continue;
            const POINT at{static_cast<LONG>(i % 242), static_cast<LONG>(i / 242)};
            ASSERT_TRUE(announces && PtInRect(&announced, at)) << at.x << "," << at.y;
        }
    }
    // Nothing changed, nothing drawn.
    RECT changed{};
    EXPECT_FALSE(part.Changes(&changed));
    zs::test::GdiRecording rec;
    RECT none{};
    EXPECT_FALSE(part.Render(&none, &changed));
    EXPECT_TRUE(rec.Lines().empty()) << rec.Lines().size() << " drawing calls";

    part.Release();
    whole.Release();
    DestroyWindow(partWindow);
    DestroyWindow(wholeWindow);
}

const char* const kDesktopLocales[] = {"en_US.UTF-8", "de_DE.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"};

INSTANTIATE_TEST_SUITE_P(LongestValues, StatusFitTest,
                         testing::Combine(testing::Values(LongestFix('N', 'E', -99999.9), LongestFix('S', 'W', 99999.9),
                                                          LongestFix('S', 'W', -1.5)),
                                          testing::ValuesIn(kDesktopLocales)),
                         [](const testing::TestParamInfo<std::tuple<GpsFix, const char*>>& info) {
                             const std::string lang = std::get<1>(info.param);
                             return "case" + std::to_string(info.index / std::size(kDesktopLocales)) + "_" +
                                    lang.substr(0, lang.find('.'));
                         });

}  // namespace

/*
 * The status window's drawing. The renderer composes a scene, an ordered list of texts, satellite
 * balls and signal bars, from its own copy of the fix. It compares that scene with the one the
 * back buffer last showed and redraws only the pieces whose bounds reach a changed or requested
 * area, over the white fill and background picture. The panel feeds it the port state and fix from
 * the global manager on creation and on each update, invalidates the area Changes reports, and in
 * WM_PAINT renders and then blits the back buffer. Render, Changes and Blit do nothing until Init
 * has made the back buffer.
 */
#include "viewer/app/GpsStatus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "viewer/app/resource.h"
#ifdef GPS_HANDHELD
#include "platform/ce/aygshell.h"
#endif

// Null until the main window sets it; every panel method below checks it before use.
GpsManager* g_gpsManager = nullptr;

namespace {
constexpr int kSkyCentreX = 78;
constexpr int kSkyCentreY = 73;
// The zenith sits at the centre and the horizon (elevation 0) at 90 * 0.7 = 63 pixels out.
constexpr double kSkyScale = 0.7;  // pixels per degree below the zenith
// Bars grow upward from this row; their SNR text sits in the band from 170 to here.
constexpr int kBarBase = 185;
// Satellite slot s owns the column from 20 * s to 20 * (s + 1), for its bar and its label.
constexpr int kBarWidth = 20;
constexpr int kFontPoints = 10;
// The texts' rectangles are narrow (80 pixels for a position such as E 121'59'59.9"): a narrow face
// at the usual size shows the longest values whole.
constexpr char kNarrowFace[] = "Arial Narrow";
constexpr COLORREF kUsedSky = RGB(0, 0, 255);
constexpr COLORREF kUnusedSky = RGB(255, 0, 0);
constexpr COLORREF kUsedBar = RGB(0, 0, 200);
constexpr COLORREF kUnusedOutline = RGB(200, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
#ifdef GPS_HANDHELD
constexpr int kBackgroundBitmap = IDB_STATUS_BACKGROUND_PPC;
constexpr int kLongitudeBottom = 112;
#else
constexpr int kBackgroundBitmap = IDB_STATUS_BACKGROUND;
constexpr int kLongitudeBottom = 115;
#endif

// The rectangle is taken by value because DrawText needs a writable one; callers can pass
// temporaries.
void Text(HDC dc, const char* text, RECT r, UINT format = DT_SINGLELINE) {
    DrawText(dc, text, -1, &r, format);
}

// Whole numbers of a text: a value beyond int (a field of many digits) is held at int's ends.
int TruncInt(double v) {
    // NaN maps to 0, and the clamp keeps the conversion in int's range: 3e9 gives 2147483647, and
    // 2.9 truncates to 2.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// "N  25' 2'2.3" ": letter, whole degrees and minutes, seconds with one decimal.
void FormatCoordinate(char* out, size_t size, char letter, double deg, double min, double sec) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%02.01f", sec);
    // A zero letter prints as a space, so the columns line up before the hemisphere is known.
    std::snprintf(out, size, "%c %3d'%2d'%s\" ", letter ? letter : ' ', TruncInt(deg), TruncInt(min), seconds);
}

bool EqualRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool EqualRect(const RECT* a, const RECT* b) { return EqualRect(*a, *b); }

// The smallest rectangle holding both (an empty one holds nothing).
void UnionRect(RECT* out, const RECT* a, const RECT* b) {
    if (IsRectEmpty(a)) {
        *out = *b;
        return;
    }
    if (IsRectEmpty(b)) {
        *out = *a;
        return;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
}

}  // namespace

// Every field DrawPiece reads takes part, so any change in text, colour, place or use makes the
// piece differ and be redrawn.
bool GpsStatusPiece::operator==(const GpsStatusPiece& o) const {
    return kind == o.kind && EqualRect(rect, o.rect) && EqualRect(bounds, o.bounds) && text == o.text &&
           colour == o.colour && format == o.format && at.x == o.at.x && at.y == o.at.y && used == o.used;
}

int GpsStatusRenderer::Init(HINSTANCE instance, HWND window) {
    // Init can be repeated: the old bitmaps are freed and the drawn scene forgotten first.
    Release();
    instance_ = instance;
    window_ = window;
#ifndef GPS_HANDHELD
    background_ = LoadBitmap(instance_, MAKEINTRESOURCE(kBackgroundBitmap));
#endif
    RECT r{};
    GetWindowRect(window_, &r);
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    HDC dc = GetDC(window_);
    // Sized to the window rectangle; Init returns 0 when the bitmap fails, and the other calls
    // then do nothing.
    backBuffer_ = CreateCompatibleBitmap(dc, width_, height_);
    ReleaseDC(window_, dc);
    return backBuffer_ ? 1 : 0;
}

void GpsStatusRenderer::Release() {
    if (backBuffer_) DeleteObject(backBuffer_);
    backBuffer_ = nullptr;
    if (background_) DeleteObject(background_);
    background_ = nullptr;
    drawn_.clear();
    // With the drawn scene forgotten, the next Render draws the whole buffer.
    drawnValid_ = false;
    extents_.clear();
}

int GpsStatusRenderer::SetPortOpen(int open) {
    // Returns 1 only when the value actually changes.
    if (portOpen_ == open) return 0;
    portOpen_ = open;
    return 1;
}

void GpsStatusRenderer::SetFix(const GpsFix* fix) {
    // A null fix leaves fix_ as it was; Compose ignores it because hasFix_ is false.
    hasFix_ = fix != nullptr;
    if (fix) fix_ = *fix;
}

void GpsStatusRenderer::Render() { Render(nullptr, nullptr); }

bool GpsStatusRenderer::Render(const RECT* area, RECT* changed) {
    if (!backBuffer_) return false;
    HDC windowDc = GetDC(window_);
    // The window's context is needed only to make a compatible one, so it is released at once.
    HDC dc = CreateCompatibleDC(windowDc);
    ReleaseDC(window_, windowDc);
    HGDIOBJ oldBitmap = SelectObject(dc, backBuffer_);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // Selected before Compose, so labels measured there use the status font.
    HFONT font = MakeStatusFont(dc);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    GpsStatusScene scene = Compose(dc);

    const RECT whole{0, 0, width_, height_};
    RECT client{};
    GetClientRect(window_, &client);
    RECT wanted{};
    // A whole redraw happens when the buffer was never drawn whole, no area is given, or the area
    // covers the client. An area wholly outside the client leaves `wanted` empty and adds nothing.
    const bool all = !drawnValid_ || !area || (IntersectRect(&wanted, area, &client) && EqualRect(&wanted, &client));
    // Differences lists both old and new bounds, so where a piece vanished is cleared to
    // background.
    std::vector<RECT> differ = all ? std::vector<RECT>{whole} : Differences(scene);
    std::vector<RECT> dirty = differ;
    // The requested area is redrawn even where nothing changed, since the paint asked for it.
    if (!all && !IsRectEmpty(&wanted)) dirty.push_back(wanted);
    // A piece drawn again is drawn whole: the area grows by every piece that reaches into it, so what lies over
    // or under a redrawn piece is redrawn too, in its order, and pixels outside the area stay as they were.
    std::vector<bool> drawAgain(scene.size(), all);
    // Repeats until no piece joins. Each joining piece adds its bounds, so chains of overlapping
    // pieces are caught. Each piece joins at most once, so the loop ends.
    for (bool grew = !all && !dirty.empty(); grew;) {
        grew = false;
        for (size_t i = 0; i < scene.size(); ++i) {
            if (drawAgain[i]) continue;
            RECT overlap{};
            for (const RECT& r : dirty) {
                if (!IntersectRect(&overlap, &scene[i].bounds, &r)) continue;
                drawAgain[i] = true;
                dirty.push_back(scene[i].bounds);
                grew = true;
                break;
            }
        }
    }
    // Nothing changed and nothing requested means no drawing. Pieces are drawn in scene order, so
    // later ones lie over earlier ones as in a whole redraw.
    if (!dirty.empty()) {
        if (all) DrawBackground(dc);
        else DrawBackgroundIn(dc, dirty);
        for (size_t i = 0; i < scene.size(); ++i)
            if (drawAgain[i]) DrawPiece(dc, scene[i]);
    }
    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    // The scene now matches the buffer, since every difference was drawn.
    drawn_ = std::move(scene);
    drawnValid_ = true;
    RECT box{};
    // Only real differences are reported, not the requested area, so OnPaint can spot changes
    // outside its paint rectangle.
    for (const RECT& r : differ) UnionRect(&box, &box, &r);
    RECT inside{};
    if (!IntersectRect(&inside, &box, &client)) return false;
    if (changed) *changed = inside;
    return true;
}

SIZE GpsStatusRenderer::LabelExtent(HDC dc, const char* label) const {
    const auto known = extents_.find(label);
    // Cached by label text, so a cached label needs no context at all.
    if (known != extents_.end()) return known->second;
    // Measured once in the status font: a satellite's label is drawn at every update.
    HDC measure = dc ? dc : GetDC(window_);
    // With no context given, the window's own context gets a freshly made status font, so the size
    // matches what is drawn.
    HFONT font = dc ? nullptr : MakeStatusFont(measure);
    HGDIOBJ oldFont = font ? SelectObject(measure, font) : nullptr;
    SIZE extent{};
    GetTextExtentPoint32(measure, label, static_cast<int>(std::strlen(label)), &extent);
    if (font) {
        SelectObject(measure, oldFont);
        DeleteObject(font);
    }
    if (!dc) ReleaseDC(window_, measure);
    extents_.emplace(label, extent);
    return extent;
}

bool GpsStatusRenderer::Changes(RECT* changed) {
    if (!backBuffer_) return false;
    const RECT whole{0, 0, width_, height_};
    std::vector<RECT> differ;
    // Composed without a context; unmeasured labels are measured on the window's own context.
    if (drawnValid_) differ = Differences(Compose(nullptr));
    else differ.push_back(whole);
    RECT box{};
    for (const RECT& r : differ) UnionRect(&box, &box, &r);
    RECT inside{};
    // Clipped to the back buffer's size, not the client rectangle as Render does.
    if (!IntersectRect(&inside, &box, &whole)) return false;
    if (changed) *changed = inside;
    return true;
}

std::vector<RECT> GpsStatusRenderer::Differences(const GpsStatusScene& scene) const {
    // Compared in drawing order: a piece that moved in the order counts as changed, as what overlaps it may too.
    std::vector<RECT> differ;
    // If the old scene had 15 pieces and the new one 12, pieces 12 to 14 give only their old
    // bounds, which are cleared.
    for (size_t i = 0; i < std::max(scene.size(), drawn_.size()); ++i) {
        const bool was = i < drawn_.size(), is = i < scene.size();
        if (was && is && drawn_[i] == scene[i]) continue;
        if (was) differ.push_back(drawn_[i].bounds);
        if (is) differ.push_back(scene[i].bounds);
    }
    return differ;
}

HFONT GpsStatusRenderer::MakeStatusFont(HDC dc) {
#ifdef GPS_HANDHELD
    // The size of the context's own font, in the narrow face.
    (void)dc;
    LOGFONT lf{};
    // The default GUI font's description supplies the size and the face name is replaced. The new
    // name is shorter than the limit, so strncpy's zero padding ends it.
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    std::strncpy(lf.lfFaceName, kNarrowFace, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
#else
    return MakeFont(dc, kFontPoints, false, kNarrowFace);
#endif
}

void GpsStatusRenderer::Blit(HDC dc) {
    if (!backBuffer_) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, backBuffer_);
    // The whole buffer is copied at the origin; a paint context clips it to the update region.
    BitBlt(dc, 0, 0, width_, height_, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

void GpsStatusRenderer::DrawBackground(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    DrawBackgroundIn(dc, {client});
}

void GpsStatusRenderer::DrawBackgroundIn(HDC dc, const std::vector<RECT>& area) {
    RECT client{};
    GetClientRect(window_, &client);
    HBRUSH white = CreateSolidBrush(kWhite);
    for (const RECT& a : area) {
        RECT r{};
        // White first, clipped to the client, so parts beyond the picture's size stay white.
        if (IntersectRect(&r, &a, &client)) FillRect(dc, &r, white);
    }
    DeleteObject(white);
    // The handheld loads the picture for each paint; the desktop holds it while turned on.
    const bool loaded = background_ == nullptr;
    HBITMAP picture = loaded ? LoadBitmap(instance_, MAKEINTRESOURCE(kBackgroundBitmap)) : background_;
    if (picture) {
        BITMAP info{};
        GetObject(picture, sizeof info, &info);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, picture);
        const RECT all{0, 0, info.bmWidth, info.bmHeight};
        for (const RECT& a : area) {
            RECT r{};
            if (EqualRect(&a, &client)) r = all;  // the whole picture, in one copy
            else if (!IntersectRect(&r, &a, &all)) continue;
            // The picture is copied at the same coordinates it is drawn to, so it stays anchored
            // at the window's origin.
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top, SRCCOPY);
        }
        SelectObject(source, old);
        DeleteDC(source);
    }
    // Only a picture loaded here is deleted; background_ stays owned until Release.
    if (loaded && picture) DeleteObject(picture);
}

namespace {
// How far a text's or a label's antialiased edge may reach past its box.
constexpr int kInk = 2;

RECT Grown(RECT r) {
    InflateRect(&r, kInk, kInk);
    return r;
}

GpsStatusPiece TextPiece(const char* text, RECT r, UINT format = DT_SINGLELINE) {
    GpsStatusPiece p;
    p.kind = GpsStatusPiece::kText;
    p.rect = r;
    // Grown so a redraw clears any antialiased edge left from the previous text.
    p.bounds = Grown(r);
    p.text = text;
    p.colour = CLR_INVALID;  // the context's own colour
    p.format = format;
    return p;
}
}  // namespace

void GpsStatusRenderer::DrawPiece(HDC dc, const GpsStatusPiece& p) {
    switch (p.kind) {
    case GpsStatusPiece::kText: {
        // CLR_INVALID leaves the context's colour untouched rather than being set as a colour.
        if (p.colour == CLR_INVALID) {
            Text(dc, p.text.c_str(), p.rect, p.format);
            return;
        }
        const COLORREF old = SetTextColor(dc, p.colour);
        Text(dc, p.text.c_str(), p.rect, p.format);
        SetTextColor(dc, old);
        return;
    }
    case GpsStatusPiece::kBall: {
        HBRUSH brush = CreateSolidBrush(p.used ? kUsedSky : kUnusedSky);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Ellipse(dc, p.rect.left, p.rect.top, p.rect.right, p.rect.bottom);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        const COLORREF oldColour = SetTextColor(dc, kWhite);
        // Exactly two characters are drawn, the width of the "%2d" label.
        TextOut(dc, p.at.x, p.at.y, p.text.c_str(), 2);
        SetTextColor(dc, oldColour);
        return;
    }
    case GpsStatusPiece::kBar: {
        HBRUSH fill = CreateSolidBrush(p.used ? kUsedBar : kWhite);
        FillRect(dc, &p.rect, fill);
        DeleteObject(fill);
        // An unused satellite's bar is white with a red frame; its SNR is drawn in black, a used
        // one's in white.
        if (!p.used) {
            HBRUSH outline = CreateSolidBrush(kUnusedOutline);
            FrameRect(dc, &p.rect, outline);
            DeleteObject(outline);
        }
        const COLORREF old = SetTextColor(dc, p.used ? kWhite : kBlack);
        // The SNR band is fixed at 170 to 185 whatever the bar's height, which is why a bar's
        // bounds include it.
        Text(dc, p.text.c_str(), RECT{p.rect.left, 170, p.rect.right, kBarBase}, DT_SINGLELINE | DT_CENTER);
        SetTextColor(dc, old);
        return;
    }
    }
}

GpsStatusScene GpsStatusRenderer::Compose(HDC dc) const {
    GpsStatusScene scene;
    // An empty scene makes Differences list every drawn piece, so Render clears them all to the
    // background.
    if (!portOpen_ || !hasFix_) return scene;
    // Ten texts, plus at most a ball, a label and a bar per slot.
    scene.reserve(10 + 3 * kGpsSatelliteSlots);
    const GpsFix& f = fix_;
    SYSTEMTIME local{};
    // The current local time is used only when any of the three conversions of the fix's UTC
    // fails.
    GetLocalTime(&local);
    FILETIME utc{}, localFile{};
    SYSTEMTIME converted{};
    if (SystemTimeToFileTime(&f.utc, &utc) && FileTimeToLocalFileTime(&utc, &localFile) &&
        FileTimeToSystemTime(&localFile, &converted))
        local = converted;

    char text[128];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.wYear, local.wMonth, local.wDay);
    scene.push_back(TextPiece(text, RECT{165, 13, 240, 30}));
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.wHour, local.wMinute, local.wSecond);
    scene.push_back(TextPiece(text, RECT{165, 37, 240, 50}));
#ifdef GPS_HANDHELD
    // The handheld build passes these through single precision first.
    const double latSec = static_cast<float>(f.latSec), lonSec = static_cast<float>(f.lonSec);
    const double hdop = static_cast<float>(f.hdop), pdop = static_cast<float>(f.pdop);
#else
    const double latSec = f.latSec, lonSec = f.lonSec, hdop = f.hdop, pdop = f.pdop;
#endif
    FormatCoordinate(text, sizeof text, f.northSouth, f.latDeg, f.latMin, latSec);
    scene.push_back(TextPiece(text, RECT{160, 70, 240, 85}));
    FormatCoordinate(text, sizeof text, f.eastWest, f.lonDeg, f.lonMin, lonSec);
    scene.push_back(TextPiece(text, RECT{160, 100, 240, kLongitudeBottom}));
    std::snprintf(text, sizeof text, "%02.01f ", hdop);
    scene.push_back(TextPiece(text, RECT{185, 117, 240, 130}));
    // Any other mode character leaves the text empty.
    const char* mode = f.fixMode == '1' ? "Acquiring: No Fix"
                       : f.fixMode == '2' ? "Acquiring: 2D"
                       : f.fixMode == '3' ? "Acquiring: 3D"
                                          : "";
    scene.push_back(TextPiece(mode, RECT{150, 132, 240, 146}));
    // Hemisphere letters and the course: N, E and course 7 give "NE 7".
    std::snprintf(text, sizeof text, "%c%c%2d", f.northSouth ? f.northSouth : ' ', f.eastWest ? f.eastWest : ' ',
                  f.course);
    scene.push_back(TextPiece(text, RECT{65, 207, 120, 225}));
    // Truncated toward zero: 12.9 km/h shows as "12 km/hr".
    std::snprintf(text, sizeof text, "%d km/hr", TruncInt(f.knots * GpsManager::kKmhPerKnot));
    scene.push_back(TextPiece(text, RECT{175, 207, 240, 225}));
    std::snprintf(text, sizeof text, "%d m", TruncInt(f.altitude));
    scene.push_back(TextPiece(text, RECT{65, 225, 120, 245}));
    std::snprintf(text, sizeof text, "%02.01f ", pdop);
    scene.push_back(TextPiece(text, RECT{175, 225, 240, 245}));
    ComposeSatellites(dc, scene);
    return scene;
}

void GpsStatusRenderer::ComposeSatellites(HDC dc, GpsStatusScene& scene) const {
    const GpsFix& f = fix_;
    // A negative count shows no satellites, and a count above the slots shows only the slots.
    const int slots = std::clamp(f.inView, 0, kGpsSatelliteSlots);
    for (int s = 0; s < slots; ++s) {
        const GpsSatellite& sat = f.sats[s];
        // A skipped slot still keeps its column, so the remaining bars leave a gap.
        if (sat.number == 0) continue;
        // The range check matters because the cast to uint8_t would match 257 against 1.
        const bool used = std::find(std::begin(f.used), std::end(f.used), static_cast<uint8_t>(sat.number)) !=
                              std::end(f.used) &&
                          sat.number > 0 && sat.number < 256;
        char label[16];
        std::snprintf(label, sizeof label, "%2d", sat.number);
        const SIZE extent = LabelExtent(dc, label);

        // Azimuth 0 points up and 90 to the right. Azimuth 90 at elevation 30 gives radius 60 *
        // 0.7 = 42 and a point at (120, 73).
        const double angle = sat.azimuth * 6.2832 / 360;
        // A receiver's noise can name any elevation; the plot holds -90 to 90 degrees.
        const double radius = (90.0 - std::clamp(sat.elevation, -90, 90)) * kSkyScale;
        const int x = TruncInt(std::sin(angle) * radius + kSkyCentreX);
        const int y = TruncInt(kSkyCentreY - std::cos(angle) * radius);
        GpsStatusPiece ball;
        ball.kind = GpsStatusPiece::kBall;
        // The ellipse is the label's extent plus one pixel on each side, centred on the point;
        // halves are truncated, so an extent of 15 gives 7.
        ball.rect = RECT{x - extent.cx / 2 - 1, y - extent.cy / 2 - 1, x + extent.cx / 2 + 1, y + extent.cy / 2 + 1};
        ball.at = POINT{x - extent.cx / 2, y - extent.cy / 2};
        ball.text = label;
        ball.used = used;
        const RECT labelBox{ball.at.x, ball.at.y, ball.at.x + extent.cx, ball.at.y + extent.cy};
        UnionRect(&ball.bounds, &ball.rect, &labelBox);
        ball.bounds = Grown(ball.bounds);
        scene.push_back(std::move(ball));

        // The label under the slot's bar is drawn even when the satellite has no signal.
        scene.push_back(TextPiece(label, RECT{kBarWidth * s, 186, kBarWidth * s + extent.cx, 186 + extent.cy}));

        // No bar for a signal of zero or less.
        if (sat.snr <= 0) continue;
#ifdef GPS_HANDHELD
        // Capped at 43 and scaled to 33 pixels: an SNR of 20 gives 20 * 33 / 43 = 15.
        const int height = std::min(sat.snr, 43) * 33 / 43;
#else
        // At most 43 scales to at most 30 pixels (20 gives 13). Anything above 43 counts as 50,
        // giving 34, a bar that stands out.
        const int height = (sat.snr > 43 ? 50 : sat.snr) * 30 / 43;
#endif
        GpsStatusPiece bar;
        bar.kind = GpsStatusPiece::kBar;
        // The bar is 14 pixels wide inside its 20-pixel column.
        bar.rect = RECT{kBarWidth * s + 2, kBarBase - height, kBarWidth * (s + 1) - 4, kBarBase};
        char snr[16];
        std::snprintf(snr, sizeof snr, "%2d", sat.snr);
        bar.text = snr;
        bar.used = used;
        const RECT snrBox{bar.rect.left, 170, bar.rect.right, kBarBase};
        UnionRect(&bar.bounds, &bar.rect, &snrBox);
        bar.bounds = Grown(bar.bounds);
        scene.push_back(std::move(bar));
    }
}

int GpsStatusPanel::Create(HINSTANCE instance, HWND parent, const RECT& rect) {
    // A second call keeps the existing window.
    if (hwnd_) return 1;
    return CreatePanel(this, instance, parent, rect, "GpsStausWndClass", "GpsStausWnd");
}

void GpsStatusPanel::Refresh() {
    if (!g_gpsManager) {
        renderer_.SetPortOpen(0);
        renderer_.SetFix(nullptr);
        return;
    }
    const bool open = g_gpsManager->IsOpen();
    renderer_.SetPortOpen(open ? 1 : 0);
    GpsFix fix;
    // The fix is read into a local copy only while the port is open, and SetFix copies it again.
    renderer_.SetFix(open && g_gpsManager->GetFix(&fix) ? &fix : nullptr);
}

int GpsStatusPanel::OnCreate() {
    // If Init fails there is no back buffer and OnPaint shows the closed look; creation still
    // succeeds.
    renderer_.Init(g_hInstance, hwnd_);
    if (g_gpsManager) g_gpsManager->Subscribe(hwnd_);
    Refresh();
    return 1;
}

void GpsStatusPanel::Activate(bool on) {
#ifdef GPS_HANDHELD
    ShowWindow(hwnd_, on ? SW_SHOW : SW_HIDE);
#endif
    if (on) {
        // Reuses the creation path: Init frees and remakes the back buffer, so the first paint
        // draws whole.
        OnCreate();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    // Without a back buffer, paints show the closed look until the panel is turned on again.
    renderer_.Release();
    renderer_.SetPortOpen(0);
    renderer_.SetFix(nullptr);
    if (g_gpsManager) g_gpsManager->Unsubscribe(hwnd_);
}

void GpsStatusPanel::OnDestroy() {
    renderer_.Release();
    renderer_.SetPortOpen(0);
    renderer_.SetFix(nullptr);
    if (g_gpsManager) g_gpsManager->Unsubscribe(hwnd_);
    // Posts WM_QUIT to this thread's queue, so destroying the panel ends its message loop.
    PostQuitMessage(0);
}

void GpsStatusPanel::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (renderer_.HasBackBuffer()) {
        // The part asked for is drawn anew with whatever changed since; a change outside it gets a paint of its own.
        RECT changed{}, inside{};
        // Render may report a change outside the paint rectangle; that area is invalidated so its
        // own WM_PAINT brings it to the screen.
        if (renderer_.Render(&ps.rcPaint, &changed) &&
            !(IntersectRect(&inside, &changed, &ps.rcPaint) && EqualRect(inside, changed)))
            InvalidateRect(hwnd_, &changed, FALSE);
        renderer_.Blit(dc);
    } else {
        // Turned off after a close or a failed open: the closed look, whatever asked for the paint.
        renderer_.DrawClosed(dc);
    }
    EndPaint(hwnd_, &ps);
}

void GpsStatusPanel::OnGpsUpdate(WPARAM sequence) {
    if (!g_gpsManager) return;
#ifdef GPS_HANDHELD
    keybd_event(VK_LBUTTON, 0, KEYEVENTF_SILENT, 0);  // user activity: keeps the handheld awake
#endif
    GpsUpdate update;
    // The sequence names which update to fetch.
    g_gpsManager->GetUpdate(sequence, &update);
    if (update.connection != g_gpsManager->Connection()) return;  // from a connection closed since
    Refresh();
    renderer_.SetState(update.position.state);
    // Only what the update changes is drawn again: a fix that moves nothing shown costs no drawing.
    RECT changed{};
    // Drawing is left to WM_PAINT; here only the part that would change is invalidated.
    if (renderer_.Changes(&changed)) InvalidateRect(hwnd_, &changed, FALSE);
}

LRESULT GpsStatusPanel::MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return OnCreate() ? 0 : -1;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    // Not erasing is fine because every paint covers the window from the back buffer or the
    // background, which avoids flicker.
    case WM_ERASEBKGND: return 0;
    case WM_COMMAND: return 0;
    // The update is handled here and still passed on to the default procedure.
    case WM_GPS_UPDATE: OnGpsUpdate(wParam); return DefWindowProc(hwnd, msg, wParam, lParam);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

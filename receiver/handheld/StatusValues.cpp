/*
 * Formats a receiver state's fields as the status page's texts, and maps elevation, azimuth and
 * SNR to sky-plot points and bar rectangles. Values are clamped, so out-of-range input still
 * yields a position.
 */
#include "receiver/handheld/StatusValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
std::string Format(const char* format, double v) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
}  // namespace

std::string DateText(const rx::TPositionInfo& p) {
    char b[64];
    std::snprintf(b, sizeof b, "%u/%d/%d", static_cast<unsigned>(p.Year), static_cast<int>(p.Month), static_cast<int>(p.Day));
    return b;
}

std::string TimeText(const rx::TPositionInfo& p) {
    char b[80];
    std::snprintf(b, sizeof b, "%d:%d:%2.3f", static_cast<int>(p.Hour), static_cast<int>(p.Minute), static_cast<double>(p.Second));
    return b;
}

std::string LatitudeText(float latitude) {
    // The sign stays in the number: -12.5 shows as "S  -12.50000".
    return (latitude > 0 ? "N  " : "S  ") + Format("%3.5f", latitude);
}

std::string LongitudeText(float longitude) {
    return (longitude > 0 ? "E " : "W ") + Format("%3.5f", longitude);
}

std::string AltitudeText(float altitude) { return Format("%3.1f", altitude); }

std::string FixText(uint8_t fixType, uint8_t mode) {
    if (fixType == 0) return "NoFix ";
    // Fix types other than 0 to 2 add no dimension text, and modes other than 1, 2 and 6 add
    // nothing, so the text can be empty.
    std::string t = fixType == 1 ? "2D " : fixType == 2 ? "3D " : "";
    if (mode == 1) t += "SPS";
    else if (mode == 2) t += "DGPS";
    else if (mode == 6) t += "Est";
    return t;
}

int WholeSecond(float second) {
    // Seconds of a day at most; anything else (a broken time field) is no second a receiver reports.
    if (!(second >= 0.0f && second < 86400.0f)) return 0;
    return static_cast<int>(second);
}

POINT SkyPlotPoint(int w, int h, int elevation, int azimuth) {
    int cx = w / 2, cy = h / 2;
    double sx = static_cast<double>(w / 2) / 90, sy = static_cast<double>(h / 2) / 90;
    double a = static_cast<double>(azimuth) * 3.14 / 180;
    // Distance from the zenith in degrees, drawn at 0.8 of full scale. Example: w = h = 200,
    // elevation 0 and azimuth 90 give x = 100 + 79 = 179 and y = 100.
    double r = 90 - std::clamp(elevation, kLowestElevation, kHighestElevation);
    POINT p;
    p.x = cx + static_cast<int>(0.8 * r * std::sin(a) * sx);
    p.y = cy - static_cast<int>(0.8 * r * std::cos(a) * sy);
    return p;
}

RECT SnrBarRect(const RECT& area, int k, int w, int snr) {
    double scale = (area.bottom - area.top) / 60.0;
    int x = area.left + 2 * k * w;
    // An area 120 high gives 2 px per dB, so SNR 45 stands 90 px tall. Bars start 2w apart, which
    // leaves a gap of w.
    return RECT{x, static_cast<LONG>(area.bottom - std::clamp(snr, 0, kHighestSnr) * scale), x + w, area.bottom};
}

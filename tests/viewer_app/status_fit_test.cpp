// The status panel's texts at their longest values fit their rectangles in the font the renderer draws them in
// (both builds): every DrawText of a rendering is measured as the platform lays it out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/windows.h"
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
};

std::vector<Drawn> DrawnTexts(const std::vector<std::string>& lines) {
    std::vector<Drawn> out;
    for (const std::string& l : lines) {
        Drawn d{};
        int n = 0;
        if (std::sscanf(l.c_str(), "DrawText %d,%d,%d,%d \"%n", &d.rect.left, &d.rect.top, &d.rect.right,
                        &d.rect.bottom, &n) != 4 || n == 0)
            continue;
        d.text = l.substr(static_cast<size_t>(n), l.rfind("\" format=") - static_cast<size_t>(n));
        out.push_back(d);
    }
    return out;
}

class StatusFitTest : public testing::TestWithParam<GpsFix> {
protected:
    void SetUp() override {
        window_ = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 240, 250, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
        ASSERT_EQ(1, renderer_.Init(GetModuleHandle(nullptr), window_));
    }
    void TearDown() override {
        renderer_.Release();
        DestroyWindow(window_);
    }
    HWND window_ = nullptr;
    GpsStatusRenderer renderer_;
};

TEST_P(StatusFitTest, EveryTextFitsItsRectangle) {
    const GpsFix fix = GetParam();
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
    HGDIOBJ old = SelectObject(dc, font);
    for (const Drawn& t : texts) {
        if (t.text.empty()) continue;
        SIZE size{};
        GetTextExtentPoint32(dc, t.text.c_str(), static_cast<int>(t.text.size()), &size);
        EXPECT_LE(size.cx, t.rect.right - t.rect.left) << "\"" << t.text << "\" at " << t.rect.left << "," << t.rect.top;
    }
    SelectObject(dc, old);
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

INSTANTIATE_TEST_SUITE_P(LongestValues, StatusFitTest,
                         testing::Values(LongestFix('N', 'E', -99999.9), LongestFix('S', 'W', 99999.9),
                                         LongestFix('S', 'W', -1.5)),
                         [](const testing::TestParamInfo<GpsFix>& info) { return "case" + std::to_string(info.index); });

}  // namespace

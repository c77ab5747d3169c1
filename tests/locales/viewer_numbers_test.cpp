// The viewer's status panel of one fix read by its NMEA reader, the same texts on every desktop (both builds).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/win/testing.h"
#include "platform/win/windows.h"
#include "tests/support/DesktopLocales.h"
#include "viewer/app/GpsStatus.h"
#include "viewer/gps/GpsNmea.h"

namespace {

// Feeds the replay file to the viewer's NMEA parser, renders the status panel into a hidden window
// while drawn text is recorded, and picks out five values by where they are drawn.
TEST(DesktopNumbers, TheViewerShowsTheFixAsTheReceiverSentIt) {
    GpsNmeaParser parser;
    GpsFix fix;
    std::ifstream in(ZS_ONE_FIX, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // getline on a binary stream keeps the '\r' of each CRLF line, so it is dropped before the
        // sentence is parsed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parser.Parse(line.c_str(), static_cast<int>(line.size()), &fix);
    }
    // A 242 by 250 popup static window is the renderer's target. It is never shown.
    HWND window = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 242, 250, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    GpsStatusRenderer renderer;
    // Init must return 1 before SetPortOpen, SetFix and Render are called.
    ASSERT_EQ(1, renderer.Init(GetModuleHandle(nullptr), window));
    renderer.SetPortOpen(1);
    renderer.SetFix(&fix);
    std::vector<zs::test::DrawnText> texts;
    {
        // The recording covers only this Render call, and its texts are copied out before it is
        // destroyed.
        zs::test::TextInkRecording drawn;
        renderer.Render();
        texts = drawn.Texts();
    }
    // The panel's value boxes by their top left corner.
    const std::map<std::pair<int, int>, std::string> boxes = {
        {{160, 70}, "lat"}, {{160, 100}, "lon"}, {{185, 117}, "hdop"}, {{175, 225}, "pdop"}, {{65, 225}, "alt"}};
    std::map<std::string, std::string> shown;
    for (const zs::test::DrawnText& t : texts) {
        // Texts are matched only by the exact top left corner, so labels drawn elsewhere are
        // ignored. A value drawn at none of these corners leaves its key absent, and shown[] then
        // compares an empty string.
        auto box = boxes.find({t.rect.left, t.rect.top});
        if (box != boxes.end()) shown[box->second] = t.text;
    }
    for (auto& [key, text] : shown) zs::test::ReportValue("viewer-" + key, text);
    // 25.05206 degrees as degrees, minutes and seconds: 0.05206 × 60 = 3.1236 minutes, and 0.1236
    // × 60 = 7.4 seconds.
    EXPECT_EQ(shown["lat"], "N  25' 3'7.4\" ");
    EXPECT_EQ(shown["lon"], "E 121'34'34.0\" ");
    EXPECT_EQ(shown["hdop"], "0.9 ");
    EXPECT_EQ(shown["pdop"], "1.6 ");
    // Whole metres above the sea, without the geoid's part: 115.5 is shown as 115.
    EXPECT_EQ(shown["alt"], "115 m");
    // The renderer is released before its window is destroyed.
    renderer.Release();
    DestroyWindow(window);
}

TEST(DesktopNumbers, TheViewerShowsTheSameTextsOnEveryDesktop) {
    zs::test::ExpectTheSameUnderEveryDesktop("DesktopNumbers.TheViewerShowsTheFixAsTheReceiverSentIt");
}

}  // namespace

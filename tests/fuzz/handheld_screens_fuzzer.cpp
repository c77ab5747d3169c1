// What OrvexCE's status page shows of a receiver stream: the stream is parsed as the link's reader parses it (in
// pieces whose length follows the input's first byte), and every frame becomes the page's texts, the sky plot's
// marks and the signal bars of the three bar modes, on the page's own sizes. A mark off the plot's neighbourhood or
// a bar that leaves its area is a fault; undefined arithmetic on the way is caught by the sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "receiver/handheld/CeLink.h"
#include "receiver/handheld/StatusValues.h"
#include "receiver/nmea/NmeaParsers.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr int kPlotSize = 90;                      // the sky plot's picture on the device screen
constexpr RECT kBarArea{3, 178, 234, 228};         // the bar area of the status page on the device screen

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckBar(const RECT& bar) {
    Check(bar.top <= bar.bottom && bar.top >= kBarArea.top - (kBarArea.bottom - kBarArea.top));
    Check(bar.left >= kBarArea.left && bar.right <= kBarArea.right + 1);
}

void ShowState(rx::TSentenceState state) {
    const rx::TPositionInfo& p = state.FPosition;
    size_t length = DateText(p).size() + TimeText(p).size() + LatitudeText(p.Latitude).size() +
                    LongitudeText(p.Longitude).size() + AltitudeText(p.Altitude).size() + FixText(p.FixType, p.Quality).size();
    Check(length > 0);
    Check(WholeSecond(p.Second) >= 0);
    rx::SortSatsByPrn(state);
    const int count = rx::SatCount(p);
    int heard = 0;
    for (int i = 0; i < count; ++i) {
        const rx::TSatInfo& s = state.FSats[i];
        if (s.Prn <= 0) continue;
        POINT pt = SkyPlotPoint(kPlotSize, kPlotSize, s.Elevation, s.Azimuth);
        // Below the horizon a mark may lie outside the circle, never far from the plot.
        Check(pt.x >= -kPlotSize && pt.x <= 2 * kPlotSize && pt.y >= -kPlotSize && pt.y <= 2 * kPlotSize);
        heard += s.Snr > 0;
    }
    if (heard > 0) {
        const int w = (kBarArea.right - kBarArea.left) / (2 * heard);
        int k = 0;
        for (int i = 0; i < count; ++i) {
            const rx::TSatInfo& s = state.FSats[i];
            if (s.Prn > 0 && s.Snr > 0) CheckBar(SnrBarRect(kBarArea, k++, w, s.Snr));
        }
    }
    const int w = (kBarArea.right - kBarArea.left) / 32;
    for (int c = 0; c < 32; ++c) CheckBar(SnrBarRect(kBarArea, c % 16, w, state.FChannels[c].Snr));
}

class ScreenView : public orvexce::LinkView {
public:
    void ShowMessage(const std::string&) override {}
    void QueueFrame(orvexce::DisplayFrame frame) override { ShowState(frame.state); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] % orvexce::kReadPiece + 1;
    ScreenView view;
    orvexce::CeLink link(view);
    char buffer[orvexce::kReadPiece];
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        std::copy_n(data + at, n, buffer);
        link.HandlePiece(buffer, n);
    }
    return 0;
}

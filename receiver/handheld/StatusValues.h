// What the status page shows of a receiver state, apart from any window: the texts of its statics, where a
// satellite's mark goes on the sky plot and where a signal bar stands. Values outside what a receiver can report
// are drawn at the edge of their range, so no value of the stream reaches undefined arithmetic.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/winuser.h"
#include "receiver/nmea/ReceiverState.h"

// The texts of the display for one state.
std::string DateText(const rx::TPositionInfo& p);
std::string TimeText(const rx::TPositionInfo& p);
std::string LatitudeText(float latitude);
std::string LongitudeText(float longitude);
std::string AltitudeText(float altitude);
std::string FixText(uint8_t fixType, uint8_t mode);
// The whole seconds of a time, for the first-fix counter (a value no clock shows counts as 0).
int WholeSecond(float second);

// Elevations are drawn within -90 to 90 degrees, signal levels within 0 to 99 dB.
constexpr int kLowestElevation = -90, kHighestElevation = 90;
constexpr int kHighestSnr = 99;
// Where a satellite is drawn on a w x h sky plot.
POINT SkyPlotPoint(int w, int h, int elevation, int azimuth);
// The k-th signal bar of width w for an SNR in the bar area: area height / 60 pixels a dB, from the bottom up.
RECT SnrBarRect(const RECT& area, int k, int w, int snr);

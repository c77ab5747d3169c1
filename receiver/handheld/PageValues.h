// What the setup, test and NMEA-log pages compute from their boxes, apart from any window: the checked
// values of typed texts, the serial-load estimate, the framed command within the command buffer, the
// elapsed-time text and the default log name. Plain C++ so each rule is tested alone.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvexce {

// Composed commands are built in a buffer of this size: the framed sentence and its terminating zero.
constexpr size_t kCommandBuffer = 100;
// The name of the NMEA log goes to the file system through a buffer of this size.
constexpr size_t kLogNameBuffer = 100;

// The command body framed ("*", checksum digits, CR LF); empty when the sentence with its terminating zero
// would not fit the command buffer (nothing is then sent).
std::string FrameInBuffer(std::string_view body);

// Typed box texts, accepted only as plain integers in their range (blanks around them allowed).
bool ParseRateText(std::string_view text, int32_t* rate);        // 0-255
bool ParseFixRateText(std::string_view text, int32_t* hz);       // 1-5

// Sentence sizes of the load estimate, in the boxes' order GLL, RMC, VTG, GSA, GSV, GGA, ZDA, MCHN.
constexpr std::array<int, 8> kSentenceSizes = {60, 75, 41, 65, 258, 76, 50, 203};

// The serial load in percent: the sizes of the sentences whose box text is not "0", over a tenth of the
// baud rate, times the fix rate (both read as the C library reads a number). A baud text under 10 leaves
// no room at all: the load is infinite, so it counts as over the limit.
float BandwidthLoad(const std::array<std::string, 8>& rateTexts, std::string_view baudText,
                    std::string_view fixRateText);
bool OverLimit(float load);
std::string BandwidthText(float load);   // "86.2%"

// The fix rate shown for a 500 reply's interval: 0 above 1000 ms, else 1000 / interval; false (nothing
// shown) for an interval of 0 or below.
bool FixRateFromInterval(int32_t intervalMs, int32_t* hz);

// The refresh period of the NMEA page for the setup page's fix-rate text, in ms; 0 (no refresh) when the
// text gives no rate above 0.
int32_t RefreshPeriodMs(std::string_view fixRateText);

// "5.007sec(s)": whole seconds, a point, the milliseconds in three digits.
std::string ElapsedText(uint64_t elapsedMs);

// The TCXO text of the test page for the 556 reply's deviation: "No Fix" without a fix, "%.1fppm" below
// 100 ppm, an empty text otherwise.
std::string TcxoAccuracyText(uint8_t fixType, double fraction);

// The default NMEA log name: the folder (with its trailing separator), day, hour, minute and second without
// leading zeros, ".nma".
std::string DefaultLogName(const std::string& folderWithSeparator, int day, int hour, int minute, int second);

// The handheld datum list: 16 named entries, then "(16)" to "(182)".
constexpr int kHandheldDatumCount = 183;
std::string HandheldDatumItem(int index);

}  // namespace orvexce

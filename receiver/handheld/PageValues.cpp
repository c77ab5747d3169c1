/*
 * Turns page box texts and reply values into checked numbers and display texts, with no window
 * involved. The parsers write their out value only on success. The load, period and rate helpers
 * guard their divisors, so bad text gives infinity, 0 or false.
 */
#include "receiver/handheld/PageValues.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "receiver/nmea/NmeaText.h"

namespace orvexce {

std::string FrameInBuffer(std::string_view body) {
    std::string framed = rx::FrameCommand(body);
    // The + 1 is the terminating zero: a framed sentence of 99 characters fits the 100-byte
    // buffer, but one of 100 characters gives an empty result.
    if (framed.size() + 1 > kCommandBuffer) return {};
    return framed;
}

bool ParseRateText(std::string_view text, int32_t* rate) {
    int32_t v = 0;
    // A rejected text leaves *rate unwritten, so the caller's earlier value stands.
    if (!rx::StrToIntStrict(text, &v) || v < 0 || v > 255) return false;
    *rate = v;
    return true;
}

bool ParseFixRateText(std::string_view text, int32_t* hz) {
    int32_t v = 0;
    if (!rx::StrToIntStrict(text, &v) || v < 1 || v > 5) return false;
    *hz = v;
    return true;
}

float BandwidthLoad(const std::array<std::string, 8>& rateTexts, std::string_view baudText,
                    std::string_view fixRateText) {
    int sum = 0;
    // Only a text exactly "0" leaves a sentence out; "00" or a blank box still counts its size.
    for (size_t i = 0; i < rateTexts.size(); ++i)
        if (rateTexts[i] != "0") sum += kSentenceSizes[i];
    // Example: at 9600 baud b is 960, so GLL and RMC on (135 characters) at 1 Hz give 135 / 960 *
    // 100 = 14.06, shown as "14.1%".
    int32_t b = rx::TextToInt(std::string(baudText).c_str()) / 10;
    int32_t f = rx::TextToInt(std::string(fixRateText).c_str());
    // No room on the line (a baud rate under 10, or none): infinite, never a division by zero or NaN.
    if (b <= 0) return std::numeric_limits<float>::infinity();
    float perChar = static_cast<float>(sum) / static_cast<float>(b);
    float percent = static_cast<float>(perChar * 100.0);
    return percent * static_cast<float>(f);
}

bool OverLimit(float load) { return load > 100.0f; }

std::string BandwidthText(float load) {
    char b[64];
    std::snprintf(b, sizeof b, "%.1f%%", static_cast<double>(load));
    return b;
}

bool FixRateFromInterval(int32_t intervalMs, int32_t* hz) {
    // Integer division: 300 ms gives 3, and any interval over 1000 ms gives 0.
    if (intervalMs <= 0) return false;
    *hz = intervalMs > 1000 ? 0 : 1000 / intervalMs;
    return true;
}

int32_t RefreshPeriodMs(std::string_view fixRateText) {
    int32_t f = rx::TextToInt(std::string(fixRateText).c_str());
    // A rate of 3 gives 333 ms, and a text that reads as 0 or less gives 0.
    return f > 0 ? 1000 / f : 0;
}

std::string ElapsedText(uint64_t elapsedMs) {
    char b[64];
    std::snprintf(b, sizeof b, "%llu.%03usec(s)", static_cast<unsigned long long>(elapsedMs / 1000),
                  static_cast<unsigned>(elapsedMs % 1000));
    return b;
}

std::string TcxoAccuracyText(uint8_t fixType, double fraction) {
    if (fixType == 0) return "No Fix";
    float ppm = static_cast<float>(fraction * 1000000.0);
    // Because the test is written as a negated "less than", a NaN deviation also gives the empty
    // text. A fraction of 0.0000123 gives "12.3ppm".
    if (!(std::fabs(ppm) < 100.0f)) return "";
    char b[64];
    std::snprintf(b, sizeof b, "%.1fppm", static_cast<double>(ppm));
    return b;
}

std::string DefaultLogName(const std::string& folderWithSeparator, int day, int hour, int minute, int second) {
    char b[64];
    // No padding: day 1 at 2:03:04 gives "1234".
    std::snprintf(b, sizeof b, "%d%d%d%d", day, hour, minute, second);
    return folderWithSeparator + b + ".nma";
}

std::string HandheldDatumItem(int index) {
    static const char* const kNamed[16] = {
        "(0) WGS1984-International",
        "(1) Tokyo-Japan",
        "(2) Tokyo-Mean For Japan;South Korea;Okinawa",
        "(3) User-Setting\tUser Setting",
        "(4) Adindan-Burkina Faso",
        "(5) Adindan-Cameroon",
        "(6) Adindan-Ethiopia",
        "(7) Adindan-Mali",
        "(8) Adindan-Mean For Ethiopia;Sudan",
        "(9) Adindan-Senegal",
        "(10) Adindan-Sudan",
        "(11) Afgooye-Somalia",
        "(12) Ain El Abd1970-Bahrain",
        "(13) Ain El Abd1970-Saudi Arabia",
        "(14) American Samoa1962-American Samoa Islands",
        "(15) Anna 1 Astro1965-Cocos Island",
    };
    // Outside 0 to 182 the item is empty, and from 16 up an item carries only its number.
    if (index < 0 || index >= kHandheldDatumCount) return {};
    if (index < 16) return kNamed[index];
    return "(" + std::to_string(index) + ")";
}

}  // namespace orvexce

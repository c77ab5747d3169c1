/*
 * Cuts one NMEA line into fields and fills a shared fix record from RMC, GSV, GGA and GSA
 * sentences. The tokenizer copies at most 1024 bytes and keeps each field as a start and length
 * into its buffer. FieldText copies one field into a zeroed 100-byte array, so a missing field
 * reads as an empty string and then as 0. Parse dispatches on field 0, the name after '$', and
 * each parser overwrites only the members its sentence carries, leaving the rest from earlier
 * sentences. RMC restarts the sentence counter; GSV reports success only when the last message of
 * its cycle arrives.
 */
#include "viewer/gps/GpsNmea.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxFieldOffset = 255;  // field start and length are kept in 8 bits
constexpr int kSlotsPerGsv = 4;
// The number of GSV messages that fit the 12-slot table: 12 / 4 = 3.
constexpr int kMaxGsvMessage = kGpsSatelliteSlots / kSlotsPerGsv;

// A line end counts as a separator, so the last field before CR or LF is recorded too.
bool IsSeparator(char c) { return c == ',' || c == '*' || c == '\r' || c == '\n'; }

// atoi that saturates instead of overflowing on noise.
int32_t ToInt(const char* text) {
    // Empty or non-numeric text gives 0, and out-of-range values are clamped to the int32 limits.
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

int32_t SaturatingTrunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

struct FieldText {
    char text[GpsNmeaTokenizer::kFieldText];
    FieldText(const GpsNmeaTokenizer* t, int index) {
        std::memset(text, 0, sizeof text);
        t->GetField(index, text);
    }
};

}  // namespace

void GpsNmeaTokenizer::Reset() {
    std::memset(buffer_, 0, sizeof buffer_);
    length_ = 0;
    count_ = 0;
    for (auto& f : fields_) f.Set(0, 0);
}

void GpsNmeaTokenizer::SetSentence(const char* text, int length) {
    Reset();
    if (!text || length <= 0) return;
    // Longer input is cut at 1024 bytes, and any field beyond that point is lost.
    length_ = std::min(length, kBufferSize);
    std::memcpy(buffer_, text, static_cast<size_t>(length_));
    Split();
}

void GpsNmeaTokenizer::Split() {
    int run = 0;
    // Starting at 1 skips the leading '$'. Example: "$GPRMC,1235\r" gives field 0 at offset 1 with
    // length 5, and field 1 at offset 7 with length 4. A field is recorded only when a separator
    // ends it, and two adjacent commas record a field of length 0.
    for (int i = 1; i < length_; ++i) {
        if (!IsSeparator(buffer_[i])) {
            ++run;
            continue;
        }
        // Noise past the first 256 bytes forms no field, rather than one at a wrapped offset.
        const int start = i - run;
        if (count_ < kMaxFields && start <= kMaxFieldOffset) {
            // The length is capped at 255 to fit the 8-bit field, and fields after the 49th are
            // ignored.
            fields_[count_].Set(static_cast<uint8_t>(start), static_cast<uint8_t>(std::min(run, kMaxFieldOffset)));
            ++count_;
        }
        run = 0;
    }
}

int GpsNmeaTokenizer::Checksum() const {
    int sum = 0;
    // XOR of the bytes between '$' and the first '*' or line end.
    for (int i = 1; i < length_; ++i) {
        const char c = buffer_[i];
        if (c == '*' || c == '\r' || c == '\n') break;
        sum ^= static_cast<unsigned char>(c);
    }
    return sum;
}

bool GpsNmeaTokenizer::ChecksumMatches(int index) const {
    char text[kFieldText] = {};
    if (!GetField(index, text)) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 16);
    // The whole field must read as hexadecimal; trailing characters or an empty field fail the
    // match.
    return end != text && *end == 0 && v == Checksum();
}

int GpsNmeaTokenizer::GetField(int index, char* destination) const {
    // An out-of-range index returns 0 and leaves the destination untouched, which FieldText has
    // already zeroed.
    if (index < 0 || index >= count_ || !destination) return 0;
    // At most 99 characters are copied, so the terminator always fits.
    const int n = std::min<int>(fields_[index].GetLength(), kFieldText - 1);
    std::memcpy(destination, buffer_ + fields_[index].GetStart(), static_cast<size_t>(n));
    destination[n] = 0;
    return 1;
}

const char* GpsNmeaTokenizer::GetFieldPtr(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    return buffer_ + fields_[index].GetStart();
}

int GpsNmeaTokenizer::GetFieldLength(int index) const {
    if (index < 0 || index >= count_) return 0;
    return fields_[index].GetLength();
}

double ParseDecimal(const char* text) {
    double value = 0;
    bool fraction = false;
    double scale = 1;
    // A null pointer reads as 0. Example: "12.5" gives 12 + 5 × 0.1. A second '.' is not rejected;
    // the digits after it continue the fraction.
    for (const char* p = text; p && *p; ++p) {
        const char c = *p;
        if (c == '.') {
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            if (!fraction) {
                value = value * 10 + (c - '0');
            } else {
                scale /= 10;
                value += (c - '0') * scale;
            }
        } else {
            // A sign, space or letter anywhere makes the whole number 0.
            return 0;
        }
    }
    return value;
}

double ParseSignedDecimal(const char* text) {
    if (text && text[0] == '-') return -ParseDecimal(text + 1);
    return ParseDecimal(text);
}

void ParseDegMinSec(const char* text, double& degrees, double& minutes, double& seconds) {
    const size_t len = std::strlen(text);
    const char* dot = std::strchr(text, '.');
    // The offset of the decimal point, or the text length when there is none.
    const size_t p = dot ? static_cast<size_t>(dot - text) : len;
    // Example: "4807.038" gives frac "0.038", so seconds are 0.038 × 60 = 2.28, minutes 7 and
    // degrees 48. "01131.000" gives degrees 11 and minutes 31. With two or fewer digits before the
    // point, degrees and minutes are 0.
    std::string frac = "0";
    frac.append(text + p);
    seconds = ParseDecimal(frac.c_str()) * 60;
    minutes = p > 2 ? ParseDecimal(std::string(text + p - 2, 2).c_str()) : 0;
    degrees = p > 2 ? ParseDecimal(std::string(text, p - 2).c_str()) : 0;
}

int GpsRmcParser::ParseRmc(const GpsNmeaTokenizer* t, GpsFix* fix) {
    if (!t || !fix) return 0;
    int a = 0, b = 0, c = 0;
    // The time is hhmmss. If fewer than three numbers scan, the previous time stays, and any
    // fraction after the seconds is ignored.
    if (std::sscanf(FieldText(t, 1).text, "%2d%2d%2d", &a, &b, &c) == 3) {
        fix->utc.wHour = static_cast<uint16_t>(a);
        fix->utc.wMinute = static_cast<uint16_t>(b);
        fix->utc.wSecond = static_cast<uint16_t>(c);
    }
    // The date is ddmmyy, and a two-digit year gets 2000 added.
    if (std::sscanf(FieldText(t, 9).text, "%2d%2d%2d", &a, &b, &c) == 3) {
        fix->utc.wDay = static_cast<uint16_t>(a);
        fix->utc.wMonth = static_cast<uint16_t>(b);
        fix->utc.wYear = static_cast<uint16_t>(c < 2000 ? c + 2000 : c);
    }
    fix->northSouth = FieldText(t, 4).text[0];
    fix->eastWest = FieldText(t, 6).text[0];
    const FieldText lon(t, 5);
    fix->lonRaw = ParseDecimal(lon.text);
    // An empty or unreadable coordinate sets the raw value to 0 but leaves the previous degrees,
    // minutes and seconds in place.
    if (fix->lonRaw != 0) ParseDegMinSec(lon.text, fix->lonDeg, fix->lonMin, fix->lonSec);
    const FieldText lat(t, 3);
    fix->latRaw = ParseDecimal(lat.text);
    if (fix->latRaw != 0) ParseDegMinSec(lat.text, fix->latDeg, fix->latMin, fix->latSec);
    fix->status = FieldText(t, 2).text[0];
    fix->knots = ParseDecimal(FieldText(t, 7).text);
    // The course is truncated to whole degrees and saturates for huge inputs.
    fix->course = SaturatingTrunc(ParseDecimal(FieldText(t, 8).text));
    return 1;
}

int GpsGsvParser::ParseGsv(const GpsNmeaTokenizer* t, GpsFix* fix) {
    if (!t || !fix) return 0;
    // Field 1 is the number of messages in the cycle and field 2 is this message's number; both
    // are cut to 8 bits.
    const uint8_t total = static_cast<uint8_t>(ToInt(FieldText(t, 1).text));
    const uint8_t number = static_cast<uint8_t>(ToInt(FieldText(t, 2).text));
    fix->inView = ToInt(FieldText(t, 3).text);
    // The first message clears the whole satellite table and the completion flag, and the last
    // sets the flag, so a one-message cycle does both.
    if (number == 1) {
        for (auto& s : fix->sats) s = GpsSatellite{};
        complete_ = 0;
    }
    if (number == total) complete_ = 1;
    // Only messages 1 to 3 have slots in the 12-satellite table; later ones still end a cycle.
    if (number < 1 || number > kMaxGsvMessage) return 1;
    for (int j = 0; j < kSlotsPerGsv; ++j) {
        // Example: message 2 fills slots 4 to 7 from the groups starting at fields 4, 8, 12 and
        // 16.
        GpsSatellite& s = fix->sats[(number - 1) * kSlotsPerGsv + j];
        s.number = ToInt(FieldText(t, 4 + 4 * j).text);
        s.elevation = ToInt(FieldText(t, 5 + 4 * j).text);
        s.azimuth = ToInt(FieldText(t, 6 + 4 * j).text);
        s.snr = ToInt(FieldText(t, 7 + 4 * j).text);
    }
    return 1;
}

int GpsGgaParser::ParseGga(const GpsNmeaTokenizer* t, GpsFix* fix) {
    if (!t || !fix) return 0;
    fix->hdop = ParseDecimal(FieldText(t, 8).text);
    // Below sea level the altitude is negative; the viewer's other numbers keep reading a sign as 0.
    fix->altitude = ParseSignedDecimal(FieldText(t, 9).text);
    return 1;
}

int GpsGsaParser::ParseGsa(const GpsNmeaTokenizer* t, GpsFix* fix) {
    if (!t || !fix) return 0;
    fix->fixMode = FieldText(t, 2).text[0];
    for (int i = 0; i < kGpsSatelliteSlots; ++i)
        fix->used[i] = static_cast<uint8_t>(ToInt(FieldText(t, 3 + i).text));
    fix->pdop = ParseDecimal(FieldText(t, 15).text);
    return 1;
}

int GpsNmeaParser::Parse(const char* line, int length, GpsFix* fix) {
    tokenizer_.Reset();
    tokenizer_.SetSentence(line, length);
    const FieldText name(&tokenizer_, 0);
    // Only the GP talker is matched. Any other name returns 0 and leaves the counter and the flag
    // unchanged.
    if (std::strcmp(name.text, "GPRMC") == 0) {
        counter_ = 0;
        lastWasRmc_ = true;
        return ParseRmc(&tokenizer_, fix);
    }
    int result = 0;
    if (std::strcmp(name.text, "GPGSV") == 0) {
        ParseGsv(&tokenizer_, fix);
        // A GSV sentence counts as shown only when it completes its cycle.
        result = IsComplete();
    } else if (std::strcmp(name.text, "GPGGA") == 0) {
        result = ParseGga(&tokenizer_, fix);
    } else if (std::strcmp(name.text, "GPGSA") == 0) {
        result = ParseGsa(&tokenizer_, fix);
    } else {
        return 0;
    }
    ++counter_;
    lastWasRmc_ = false;
    return result;
}

// NMEA $GPRMC sentences of a track, one per good point, in UTC, with lower-case checksum digits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "logger/tracks/NumberText.h"
#include "logger/tracks/TrackWriters.h"
#include "logger/tracks/WriterSupport.h"
#include "platform/sys/timezone.h"

using zs::convert::AppendFixed;
using zs::convert::AppendTwoDigits;

namespace {

// Degrees without padding, then minutes "%f" padded to two integer digits: 25.05 -> 2502.999954.
void AppendPosition(std::string& out, double value, double minutes) {
    // Whole degrees without a sign, since the sign becomes the N/S or E/W letter.
    AppendFixed(out, std::fabs(std::trunc(value)), 0);
    // Minutes below ten get a leading zero: 3.5 is written as "03.500000".
    if (minutes < 10) out += '0';
    AppendFixed(out, minutes, 6);
}

}  // namespace

BYTE NmeaChecksum(const char* text) {
    BYTE sum = 0;
    // Returns 0 for a null or empty text; otherwise it XORs the bytes after the first character
    // ('$') up to '*', CR or LF, as NMEA defines the checksum.
    if (!text || !*text) return 0;
    for (const char* p = text + 1; *p && *p != '*' && *p != '\r' && *p != '\n'; ++p) sum ^= static_cast<BYTE>(*p);
    return sum;
}

bool FormatRmcSentence(char* buffer, double longitude, double latitude, int64_t time) {
    zs::sys::CivilTime t;
    if (!zs::sys::ToUtcTime(time, &t)) return false;
    // The latitude's minutes pass through single precision, the longitude's do not.
    const float latMinutes = std::fabs(static_cast<float>((latitude - std::trunc(latitude)) * 60.0));
    const double lonMinutes = std::fabs((longitude - std::trunc(longitude)) * 60.0);

    std::string s = "$GPRMC,";
    AppendTwoDigits(s, t.hour);
    AppendTwoDigits(s, t.minute);
    AppendTwoDigits(s, t.second);
    s += ",A,";
    AppendPosition(s, latitude, latMinutes);
    s += latitude < 0 ? ",S," : ",N,";
    AppendPosition(s, longitude, lonMinutes);
    s += longitude < 0 ? ",W," : ",E,";
    // Speed and course are written as zero; the two empty fields before '*' are the magnetic
    // variation and its direction.
    s += "0,0,";
    AppendTwoDigits(s, t.day);
    AppendTwoDigits(s, t.month);
    // Keeps the two-digit year non-negative: year -1 gives 99.
    AppendTwoDigits(s, ((t.year % 100) + 100) % 100);
    s += ",,*";
    static const char* hex = "0123456789abcdef";
    const BYTE sum = NmeaChecksum(s.c_str());
    // The high nibble comes first, in lower case: a sum of 0x4F is written as "4f".
    s += hex[sum >> 4];
    s += hex[sum & 15];
    s += "\r\n";
    // Cuts the sentence to fit the buffer, which must hold kRmcBufferSize bytes, and keeps room
    // for the terminator.
    const size_t n = std::min(s.size(), kRmcBufferSize - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return true;
}

bool WriteNmeaTrack(std::span<const TrackRecord> records, zs::sys::OutputFile& output) {
    std::string text;
    char sentence[kRmcBufferSize];
    for (const TrackRecord& r : records) {
        if (!r.IsGood()) continue;
        // A point whose time cannot be converted to UTC gets no sentence.
        if (!FormatRmcSentence(sentence, r.Longitude(), r.Latitude(), r.Time())) continue;
        text += sentence;
        if (!zs::convert::FlushIfFull(text, output)) break;
    }
    return zs::convert::FinishOutput(text, output);
}

bool WriteNmeaFile(FILE* source, zs::sys::OutputFile& output) {
    std::vector<TrackRecord> records;
    if (!zs::convert::ReadSourceRecords(source, &records, output)) return false;
    return WriteNmeaTrack(records, output);
}

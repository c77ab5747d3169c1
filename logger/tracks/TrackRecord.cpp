/*
 * Reads and builds the 16-byte track record field by field in little-endian order, independent of
 * the host's byte order. Floats are read by copying their bit pattern into a float, and written by
 * copying it back out. The check byte is the XOR of the first fifteen bytes: IsGood compares
 * against it and Make stores it. ClassifyRecord tells markers, separators and empty slots apart
 * from points by fixed byte patterns.
 */
#include "logger/tracks/TrackRecord.h"

#include <cmath>
#include <cstring>

namespace {

uint32_t ReadLe32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

float FloatFromLe(const BYTE* p) {
    const uint32_t bits = ReadLe32(p);
    float f;
    // Copying the bits with memcpy avoids reading a uint32_t through a float pointer.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void WriteLe32(BYTE* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

uint32_t TrackRecord::RawTime() const { return ReadLe32(bytes); }
float TrackRecord::Latitude() const { return FloatFromLe(bytes + 4); }
float TrackRecord::Longitude() const { return FloatFromLe(bytes + 8); }

float TrackRecord::Altitude() const {
    // The low byte of the float is missing from the record and is read as zero, so only its lowest
    // mantissa bits are lost.
    const BYTE b[4] = {0, bytes[12], bytes[13], bytes[14]};
    return FloatFromLe(b);
}

bool TrackRecord::IsGood() const { return bytes[15] == CalcRecordChecksum(bytes); }

bool TrackRecord::HasUsablePosition() const {
    const float lat = Latitude(), lon = Longitude(), alt = Altitude();
    return std::isfinite(lat) && std::isfinite(lon) && std::isfinite(alt) && lat >= -90.0f && lat <= 90.0f &&
           lon >= -180.0f && lon <= 180.0f;
}

TrackRecord TrackRecord::Make(uint32_t time, float latitude, float longitude, float altitude) {
    TrackRecord r{};
    WriteLe32(r.bytes, time);
    WriteLe32(r.bytes + 4, FloatBits(latitude));
    WriteLe32(r.bytes + 8, FloatBits(longitude));
    const uint32_t alt = FloatBits(altitude);
    // Shifting by 8, 16 and 24 keeps bytes 1 to 3 of the float, the same three that Altitude reads
    // back.
    r.bytes[12] = static_cast<BYTE>(alt >> 8);
    r.bytes[13] = static_cast<BYTE>(alt >> 16);
    r.bytes[14] = static_cast<BYTE>(alt >> 24);
    r.bytes[15] = CalcRecordChecksum(r.bytes);
    return r;
}

TrackRecord TrackRecord::FromText(const char (&text)[17]) {
    TrackRecord r{};
    // Only the 16 characters are copied; the string's terminator is left out.
    std::memcpy(r.bytes, text, 16);
    return r;
}

BYTE CalcRecordChecksum(const BYTE* record) {
    BYTE x = 0;
    for (int i = 0; i < 15; ++i) x ^= record[i];
    return x;
}

RecordKind ClassifyRecord(const TrackRecord& record) {
    const BYTE* b = record.bytes;
    if (std::memcmp(b, kTrackStartMarker, 16) == 0) return RecordKind::TrackStart;
    bool separator = true;
    // Bytes 7 to 11 are not tested, so a separator matches whatever those five bytes hold.
    for (int i = 0; i < 7; ++i) separator = separator && b[i] == 0xAA;
    for (int i = 12; i < 16; ++i) separator = separator && b[i] == 0xBB;
    if (separator) return RecordKind::Separator;
    bool empty = true;
    for (int i = 0; i < 16; ++i) empty = empty && b[i] == 0xFF;
    if (empty) return RecordKind::Empty;
    // Tested after the empty slot, so an all-0xFF slot is never taken for a marker.
    if (std::memcmp(b, kWaypointMarker, 16) == 0) return RecordKind::WaypointMarker;
    return RecordKind::Point;
}

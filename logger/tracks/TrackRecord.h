// The 16-byte record of the logger's memory and of track files (.trl): a point with its check byte,
// and the other kinds of slot the memory holds (markers, separators, empty slots).
#pragma once
#include <cstdint>
#include "platform/win/windef.h"

// Bytes 0-3 time (UTC seconds since 1970, unsigned), 4-7 latitude, 8-11 longitude (floats),
// 12-14 the upper three bytes of the altitude float, 15 the XOR of bytes 0-14. All little-endian.
struct TrackRecord {
    BYTE bytes[16];

    uint32_t RawTime() const;
    // The time widened to 64 bits, so that times after 2038 stay positive.
    int64_t Time() const { return RawTime(); }
    float Latitude() const;
    float Longitude() const;
    // The float whose little-endian bytes are 0x00, byte 12, byte 13, byte 14.
    float Altitude() const;
    bool IsGood() const;
    // Latitude and longitude finite and on the globe, altitude finite: a record passing its check byte by chance
    // (a file that is no track log) or damaged in the logger has no place in a written track.
    bool HasUsablePosition() const;

    // A good record (check byte set) from its values; the altitude keeps its upper three bytes.
    static TrackRecord Make(uint32_t time, float latitude, float longitude, float altitude);
    // One of the 16-character markers of the memory.
    static TrackRecord FromText(const char (&text)[17]);
};
static_assert(sizeof(TrackRecord) == 16);

inline constexpr char kTrackStartMarker[17] = "ZARVOVN414LOGGER";
inline constexpr char kWaypointMarker[17] = "ZARVOVN414WAYPNT";

// XOR of bytes 0 to 14 of a 16-byte record.
BYTE CalcRecordChecksum(const BYTE* record);

// The kinds of 16-byte slot in the log memory, in the order a slot is tested.
enum class RecordKind { TrackStart, Separator, Empty, WaypointMarker, Point };
RecordKind ClassifyRecord(const TrackRecord& record);

// The receiver state that the sentence parsers fill: position record, satellite table and channel table.
#pragma once
#include <cstdint>

namespace rx {

constexpr int kSatSlots = 20;       // satellites the table holds
constexpr int kUsedSlots = 20;      // entries of the used-PRN list (GSA fills at most 12)
constexpr int kChannelSlots = 32;   // receiver channels of the channel sentence

// 1 knot in km/h as the receiver tools have always converted it.
constexpr float kKnotsToKmh = 1.8532f;

struct TPositionInfo {
    int32_t Year;
    uint32_t Month;
    uint32_t Day;
    uint32_t Hour;
    uint32_t Minute;
    float Second;
    float Latitude;    // degrees, north positive
    float Longitude;   // degrees, east positive
    float Altitude;    // metres: altitude plus geoid separation
    uint8_t Quality;   // 0 none, 1 SPS, 2 DGPS, 6 estimated (GGA stores its digit as it comes)
    uint8_t FixType;   // 0 no fix, 1 2D, 2 3D
    float Speed;       // km/h
    float Course;      // degrees true
    float PDOP;
    float HDOP;
    float VDOP;
    int32_t InView;    // as reported; SatCount() is what the table holds of it
    int32_t UsedPrn[kUsedSlots];
};

struct TSatInfo {
    int32_t Prn;
    int32_t Snr;
    int32_t Elevation;
    int32_t Azimuth;
    uint8_t Used;
};

struct TChannelInfo {
    int32_t Prn;
    int32_t Snr;
    uint8_t Status;   // 0 idle, 1 searching, 2 tracking
};

// What the sentences of one reader leave behind; all zero when the reader starts.
struct TSentenceState {
    TPositionInfo FPosition;
    TSatInfo FSats[kSatSlots];
    uint8_t FGsvDone;          // a GSV cycle has been completed
    TChannelInfo FChannels[kChannelSlots];
    uint8_t FChannelsReady;    // a channel sentence has been parsed to its end
};

// Records of the satellite table that belong to the reported count: InView clamped to 0-20. Every loop over
// the table uses this, so a receiver reporting more than 20 satellites, or a negative count, stays inside it.
inline int SatCount(const TPositionInfo& p) {
    return p.InView < 0 ? 0 : (p.InView > kSatSlots ? kSatSlots : p.InView);
}

}  // namespace rx

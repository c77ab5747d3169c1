/*
 * Turns one NMEA sentence at a time into the shared TSentenceState: position, time, speed, fix and
 * DOP go into FPosition, GSV records into FSats and channel records into FChannels. Each parser
 * steps through its fields with a FieldCursor and writes a value only when its field is non-empty,
 * so a blank field keeps what an earlier sentence stored. FixType and Quality are changed by
 * several sentences in turn. MarkUsedSatellites then joins the UsedPrn list of the last GSA with
 * the table GSV filled.
 */
#include "receiver/nmea/NmeaParsers.h"

#include <algorithm>
#include <cstring>
#include "receiver/nmea/NmeaText.h"

namespace rx {
namespace {

constexpr float kMinutesToDegrees = 1.0f / 60.0f;

// ddmm.mmmm or dddmm.mmmm: degrees are what stands before the two digits ahead of the decimal point.
// Fewer than two digits there is no coordinate; a field without "." reads as if it stood at the end.
bool ReadCoordinate(const char* field, float* out) {
    // Example: "4807.038" has whole 4, so degrees 48 and minutes 7.038 give 48.1173; "01131.000"
    // has whole 5 and gives 11.5167.
    const char* dot = std::strchr(field, '.');
    size_t whole = dot ? static_cast<size_t>(dot - field) : std::strlen(field);
    if (whole < 2) return false;
    int32_t degrees = PieceToInt(field, 0, whole - 2);
    float minutes = static_cast<float>(TextToFloat(field + whole - 2));
    *out = static_cast<float>(degrees) + minutes * kMinutesToDegrees;
    return true;
}

// hhmmss.sss
void ReadTime(const char* field, TPositionInfo& p) {
    // Example: "123519.00" gives 12:35 and 19 s; a field of four characters or fewer gives 0 s.
    p.Hour = static_cast<uint32_t>(PieceToInt(field, 0, 2));
    p.Minute = static_cast<uint32_t>(PieceToInt(field, 2, 2));
    p.Second = std::strlen(field) > 4 ? static_cast<float>(TextToFloat(field + 4)) : 0.0f;
}

// Letters other than A, D and E leave the Quality an earlier sentence set.
void ApplyModeLetter(char mode, TPositionInfo& p) {
    if (mode == 'A') p.Quality = 1;
    else if (mode == 'D') p.Quality = 2;
    else if (mode == 'E') p.Quality = 6;
}

// One coordinate field and its hemisphere field, the cursor standing on the coordinate. The hemisphere
// only turns the value just read; false when a "," is missing (the parse stops).
bool ReadCoordinatePair(FieldCursor& c, float& value, char negative) {
    char f[kFieldSize];
    float v = 0;
    // A blank coordinate keeps the stored value and skips its hemisphere, so an old value's sign
    // cannot flip.
    bool have = c.Get(f, sizeof f) && ReadCoordinate(f, &v);
    if (have) value = v;
    if (!c.Next()) return false;
    if (have && c.Get(f, sizeof f) && f[0] == negative) value = -value;
    return true;
}

// Latitude, hemisphere, longitude, hemisphere: the cursor on the latitude, left on the last hemisphere.
bool ReadPosition(FieldCursor& c, TPositionInfo& p) {
    if (!ReadCoordinatePair(c, p.Latitude, 'S')) return false;
    if (!c.Next()) return false;
    return ReadCoordinatePair(c, p.Longitude, 'W');
}

bool Skip(FieldCursor& c, int fields) {
    for (int i = 0; i < fields; ++i)
        if (!c.Next()) return false;
    return true;
}

}  // namespace

// GLL: latitude, N/S, longitude, E/W, time, status, mode letter.
void ParseGLL(std::string_view s, TSentenceState& st) {
    if (!VerifyChecksum(s)) return;
    TPositionInfo& p = st.FPosition;
    FieldCursor c(s);
    char f[kFieldSize];
    if (!c.Next() || !ReadPosition(c, p)) return;
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) ReadTime(f, p);
    if (!c.Next() || !c.Get(f, sizeof f)) return;
    if (f[0] != 'A') {
        p.FixType = 0;
        p.Quality = 0;
        return;
    }
    if (p.FixType == 0) p.FixType = 1;
    if (!c.Next() || !c.Get(f, sizeof f)) return;
    ApplyModeLetter(f[0], p);
}

void ParseRMC(std::string_view s, TSentenceState& st) {
    if (!VerifyChecksum(s)) return;
    TPositionInfo& p = st.FPosition;
    FieldCursor c(s);
    char f[kFieldSize];
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) ReadTime(f, p);
    if (!c.Next() || !c.Get(f, sizeof f)) return;
    // Status A lifts a zero FixType and a zero Quality to 1 but never lowers what GSA or GGA set;
    // any other status clears both.
    if (f[0] == 'A') {
        if (p.FixType == 0) p.FixType = 1;
        if (p.Quality == 0) p.Quality = 1;
    } else {
        p.FixType = 0;
        p.Quality = 0;
    }
    if (!c.Next() || !ReadPosition(c, p)) return;
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) p.Speed = static_cast<float>(TextToFloat(f)) * kKnotsToKmh;
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) p.Course = static_cast<float>(TextToFloat(f));
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) {
        p.Day = static_cast<uint32_t>(PieceToInt(f, 0, 2));
        p.Month = static_cast<uint32_t>(PieceToInt(f, 2, 2));
        // Two-digit year: "230394" gives day 23, month 3, year 2094.
        p.Year = PieceToInt(f, 4, 2) + 2000;
    }
    // Three steps from the date pass both variation fields and reach the mode letter. It counts
    // only under status A, because any other status left FixType at 0.
    if (!Skip(c, 3) || !c.Get(f, sizeof f)) return;
    if (p.FixType != 0) ApplyModeLetter(f[0], p);
}

// VTG: course, T, magnetic course, M, knots, N, km/h, K, mode; only the knots field is read and
// converted.
void ParseVTG(std::string_view s, TSentenceState& st) {
    if (!VerifyChecksum(s)) return;
    TPositionInfo& p = st.FPosition;
    FieldCursor c(s);
    char f[kFieldSize];
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) p.Course = static_cast<float>(TextToFloat(f));
    if (!Skip(c, 4)) return;
    if (c.Get(f, sizeof f)) p.Speed = static_cast<float>(TextToFloat(f)) * kKnotsToKmh;
    if (!Skip(c, 4) || !c.Get(f, sizeof f)) return;
    // N marks invalid data; any other letter, unknown ones included, lifts a zero FixType to 1.
    if (f[0] == 'N') {
        p.FixType = 0;
        p.Quality = 0;
        return;
    }
    if (p.FixType == 0) p.FixType = 1;
    ApplyModeLetter(f[0], p);
}

void ParseGSA(std::string_view s, TSentenceState& st) {
    if (!VerifyChecksum(s)) return;
    TPositionInfo& p = st.FPosition;
    // Emptied first, so even a GSA cut short leaves none of the previous PRNs.
    std::fill(std::begin(p.UsedPrn), std::end(p.UsedPrn), 0);
    FieldCursor c(s);
    char f[kFieldSize];
    if (!c.Next() || !c.Get(f, sizeof f)) return;
    bool selected = f[0] == 'A' || f[0] == 'M';
    if (!c.Next()) return;
    if (selected) {
        if (!c.Get(f, sizeof f)) return;
        // The field counts 1 none, 2 2D, 3 3D; FixType is one lower, so 3 gives 2.
        p.FixType = static_cast<uint8_t>(TextToInt(f) - 1);
        if (p.FixType == 0) p.Quality = 0;
        else if (p.Quality == 0) p.Quality = 1;
    } else {
        p.FixType = 0;
        p.Quality = 0;
    }
    int used = 0;
    // Fields 3 to 14 hold twelve PRNs. Empty ones are skipped, so the used PRNs are packed at the
    // front and the zeros behind them end the list MarkUsedSatellites walks.
    for (int field = 3; field <= 14; ++field) {
        if (!c.Next()) return;
        if (c.Get(f, sizeof f) && used < kUsedSlots) p.UsedPrn[used++] = TextToInt(f);
    }
    if (!c.Next() || !c.Get(f, sizeof f)) return;
    p.PDOP = static_cast<float>(TextToFloat(f));
    if (!c.Next() || !c.Get(f, sizeof f)) return;
    p.HDOP = static_cast<float>(TextToFloat(f));
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) p.VDOP = static_cast<float>(TextToFloat(f));
}

void ParseGSV(std::string_view s, TSentenceState& st) {
    if (!VerifyChecksum(s)) return;
    // With a one-digit total, the third character after the first comma is the first character of
    // the message number.
    size_t comma = s.find(',');
    if (comma == std::string_view::npos) return;
    // Message 1 of a cycle starts a fresh table.
    if (comma + 3 < s.size() && s[comma + 3] == '1') {
        std::memset(st.FSats, 0, sizeof st.FSats);
        st.FGsvDone = 0;
    }
    TPositionInfo& p = st.FPosition;
    FieldCursor c(s);
    char f[kGsvFieldSize];
    if (!c.Next()) return;
    char totalFirst = c.Rest().empty() ? '\0' : c.Rest()[0];
    if (!c.Next()) return;
    char numberFirst = c.Rest().empty() ? '\0' : c.Rest()[0];
    // Equal first characters of total and number mark the cycle's last message, as in "3" and "3".
    if (totalFirst == numberFirst) st.FGsvDone = 1;
    if (!c.Get(f, sizeof f)) return;
    int32_t number = TextToInt(f);
    // Messages are numbered from 1; anything else has no place in the table.
    if (number < 1) return;
    // Four records per message: message 2 fills slots 4 to 7.
    int64_t base = (static_cast<int64_t>(number) - 1) * 4;
    if (!c.Next() || !c.Get(f, sizeof f)) return;
    p.InView = TextToInt(f);
    if (p.InView == 0) return;
    for (int k = 0; k < 4; ++k) {
        int64_t slot = base + k;
        TSatInfo scratch{};
        // Records past the table go to a scratch record so their fields are still stepped over.
        TSatInfo& sat = (slot >= 0 && slot < kSatSlots) ? st.FSats[slot] : scratch;
        int32_t* values[] = {&sat.Prn, &sat.Elevation, &sat.Azimuth, &sat.Snr};
        for (int32_t* v : values) {
            if (!c.Next()) return;
            *v = c.Get(f, sizeof f) ? TextToInt(f) : 0;
        }
        // With 10 in view, message 3 stops after slot 9, its second record.
        if (slot + 1 == p.InView) return;
    }
}

// GGA: time, position, quality, satellites used, HDOP, altitude, M, geoid separation, M. Quality
// must be present and is stored as given.
void ParseGGA(std::string_view s, TSentenceState& st) {
    if (!VerifyChecksum(s)) return;
    TPositionInfo& p = st.FPosition;
    FieldCursor c(s);
    char f[kFieldSize];
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) ReadTime(f, p);
    if (!c.Next() || !ReadPosition(c, p)) return;
    if (!c.Next() || !c.Get(f, sizeof f)) return;
    p.Quality = static_cast<uint8_t>(TextToInt(f));
    if (p.Quality != 0 && p.FixType == 0) p.FixType = 1;
    if (!Skip(c, 2)) return;
    if (c.Get(f, sizeof f)) p.HDOP = static_cast<float>(TextToFloat(f));
    if (!c.Next()) return;
    bool altitude = c.Get(f, sizeof f);
    if (altitude) p.Altitude = static_cast<float>(TextToFloat(f));
    if (!Skip(c, 2)) return;
    // The separation completes this sentence's altitude; alone it would pile up on an old one.
    if (altitude && c.Get(f, sizeof f)) p.Altitude += static_cast<float>(TextToFloat(f));
}

void ParseZDA(std::string_view s, TSentenceState& st) {
    if (!VerifyChecksum(s)) return;
    TPositionInfo& p = st.FPosition;
    FieldCursor c(s);
    char f[kFieldSize];
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) ReadTime(f, p);
    if (!c.Next()) return;
    // ZDA gives the year in full, unlike RMC's two digits.
    if (c.Get(f, sizeof f)) p.Day = static_cast<uint32_t>(TextToInt(f));
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) p.Month = static_cast<uint32_t>(TextToInt(f));
    if (!c.Next()) return;
    if (c.Get(f, sizeof f)) p.Year = TextToInt(f);
}

void ParseCHN(std::string_view s, TSentenceState& st) {
    if (!VerifyChecksum(s)) return;
    FieldCursor c(s);
    if (!c.Next()) return;
    char f[kFieldSize];
    for (int i = 0; i < kChannelSlots; ++i) {
        if (!c.Get(f, sizeof f)) return;
        TChannelInfo& ch = st.FChannels[i];
        // Each field packs PRN, SNR and status: "12451" gives PRN 12, SNR 45, status 1. A status
        // other than '0' or '1', or none at all, gives 2.
        ch.Prn = PieceToInt(f, 0, 2);
        ch.Snr = PieceToInt(f, 2, 2);
        char status = std::strlen(f) > 4 ? f[4] : '\0';
        ch.Status = status == '0' ? 0 : (status == '1' ? 1 : 2);
        // The table is ready once the field before the "*" or the last slot is read. An empty
        // field ends the parse without marking it ready, and slots not reached keep their old
        // records.
        if (!c.HasNext() || i == kChannelSlots - 1) {
            st.FChannelsReady = 1;
            return;
        }
        c.Next();
    }
}

void MarkUsedSatellites(TSentenceState& st) {
    // Cleared first so satellites absent from the last GSA lose their mark.
    for (TSatInfo& sat : st.FSats) sat.Used = 0;
    const int32_t* used = st.FPosition.UsedPrn;
    for (int i = 0; i < SatCount(st.FPosition); ++i) {
        for (int j = 0; j < kUsedSlots && used[j] > 0; ++j) {
            if (used[j] == st.FSats[i].Prn) {
                st.FSats[i].Used = 1;
                break;
            }
        }
    }
}

void SortSatsByPrn(TSentenceState& st) {
    std::stable_sort(st.FSats, st.FSats + SatCount(st.FPosition),
                     [](const TSatInfo& a, const TSatInfo& b) { return a.Prn < b.Prn; });
}

}  // namespace rx

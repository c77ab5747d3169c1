// The viewer's NMEA reader: a tokenizer that cuts one sentence into fields, four sentence
// parsers (RMC, GSV, GGA, GSA) and the fix record they fill. Checksums are not verified.
#pragma once

#include <cstdint>

#include "platform/win/winbase.h"

typedef SYSTEMTIME GpsTime;

struct GpsSatellite {
    int32_t number = 0;  // 0 marks an empty slot
    int32_t elevation = 0;
    int32_t azimuth = 0;
    int32_t snr = 0;
};

constexpr int kGpsSatelliteSlots = 12;

struct GpsFix {
    GpsTime utc{};
    char status = 0;  // 'A' valid
    double latRaw = 0, lonRaw = 0;
    double latDeg = 0, latMin = 0, latSec = 0;
    double lonDeg = 0, lonMin = 0, lonSec = 0;
    char northSouth = 0;
    char eastWest = 0;
    double knots = 0;
    double altitude = 0;
    double hdop = 0;
    int32_t course = 0;
    char fixMode = 0;  // '1' none, '2' 2D, '3' 3D
    uint8_t used[kGpsSatelliteSlots] = {};
    double pdop = 0;
    int32_t inView = 0;
    GpsSatellite sats[kGpsSatelliteSlots];
};

class GpsNmeaField {
public:
    virtual ~GpsNmeaField() = default;
    void Set(uint8_t start, uint8_t length) { start_ = start; length_ = length; }
    uint8_t GetStart() const { return start_; }
    uint8_t GetLength() const { return length_; }

private:
    uint8_t start_ = 0;
    uint8_t length_ = 0;
};

class GpsNmeaTokenizer {
public:
    static constexpr int kBufferSize = 1024;
    static constexpr int kFieldSlots = 50;
    static constexpr int kMaxFields = 49;
    static constexpr int kFieldText = 100;  // destination size the parsers pass to GetField

    virtual ~GpsNmeaTokenizer() = default;
    virtual int Checksum() const;
    virtual void Split();

    void Reset();
    void SetSentence(const char* text, int length);
    int GetField(int index, char* destination) const;
    const char* GetFieldPtr(int index) const;
    int GetFieldLength(int index) const;
    int GetFieldCount() const { return count_; }
    // Compares the computed checksum with a field holding two hexadecimal digits.
    bool ChecksumMatches(int index) const;

private:
    char buffer_[kBufferSize] = {};
    int32_t length_ = 0;
    int32_t count_ = 0;
    GpsNmeaField fields_[kFieldSlots];
};

// A plain decimal number; anything else, a sign too, reads as 0.
double ParseDecimal(const char* text);
// The same with a leading "-" read as a negative sign, for the fields where a negative value means
// something (the altitude).
double ParseSignedDecimal(const char* text);
void ParseDegMinSec(const char* text, double& degrees, double& minutes, double& seconds);

class GpsRmcParser {
public:
    int ParseRmc(const GpsNmeaTokenizer* tokenizer, GpsFix* fix);
};

class GpsGsvParser {
public:
    int ParseGsv(const GpsNmeaTokenizer* tokenizer, GpsFix* fix);
    int IsComplete() const { return complete_; }

private:
    int complete_ = 0;
};

class GpsGgaParser {
public:
    int ParseGga(const GpsNmeaTokenizer* tokenizer, GpsFix* fix);
};

class GpsGsaParser {
public:
    int ParseGsa(const GpsNmeaTokenizer* tokenizer, GpsFix* fix);
};

// Parses nothing; offered for sentences the viewer does not read.
class GpsStubParser {
public:
    int Parse(const GpsNmeaTokenizer* tokenizer, GpsFix* fix) { return tokenizer && fix ? 1 : 0; }
};

class GpsNmeaParser : public GpsRmcParser, public GpsGsvParser, public GpsGgaParser, public GpsGsaParser {
public:
    virtual ~GpsNmeaParser() = default;
    // Nonzero when the sentence was taken and should be shown.
    int Parse(const char* line, int length, GpsFix* fix);
    // Sentences taken since the last RMC (8 bits, wraps).
    uint8_t SentenceCounter() const { return counter_; }
    // True right after an RMC; unlike the counter it cannot come round to zero again.
    bool LastWasRmc() const { return lastWasRmc_; }

private:
    GpsNmeaTokenizer tokenizer_;
    uint8_t counter_ = 0;
    bool lastWasRmc_ = false;
};

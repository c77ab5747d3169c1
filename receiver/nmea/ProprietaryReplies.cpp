/*
 * Decodes the receiver's $PQZR replies and turns them into display values. ParseProprietaryReply
 * picks the kind from the sentence's first eight characters and fills a ProprietaryReply.
 * StoreReply copies the wanted values into TReplyValues and returns the DisplayStep naming the
 * part of the form to refresh. The remaining functions build the texts and list indices the form
 * shows from those values.
 */
#include "receiver/nmea/ProprietaryReplies.h"

#include <cmath>
#include <cstring>
#include "receiver/nmea/NmeaText.h"

namespace rx {
namespace {

struct ReplyName {
    const char* name;
    ReplyKind kind;
};
// Matched against the first eight characters of the sentence.
constexpr ReplyName kReplies[] = {
    {"$PQZR001", ReplyKind::Ack},        {"$PQZR500", ReplyKind::FixInterval}, {"$PQZR501", ReplyKind::Correction},
    {"$PQZR514", ReplyKind::NmeaRates},  {"$PQZR519", ReplyKind::SbasMode},    {"$PQZR530", ReplyKind::Datum},
    {"$PQZR556", ReplyKind::Tcxo},       {"$PQZR590", ReplyKind::FlashRemain}, {"$PQZR702", ReplyKind::RtcmPort},
    {"$PQZR705", ReplyKind::Firmware},
};

// Steps to field n (counted from 1 after the name) and reads it; false when it is empty or missing.
bool ReadField(std::string_view s, int n, char* buffer, size_t size) {
    FieldCursor c(s);
    for (int i = 0; i < n; ++i)
        if (!c.Next()) return false;
    return c.Get(buffer, size);
}

bool ReadIntField(std::string_view s, int n, int32_t* value) {
    char f[kFieldSize];
    if (!ReadField(s, n, f, sizeof f)) return false;
    *value = TextToInt(f);
    return true;
}

// The firmware texts: fields of up to 29 characters, an empty field giving an empty text.
void ReadFirmware(std::string_view s, ProprietaryReply* r) {
    char f[30];
    FieldCursor c(s);
    if (!c.Next()) return;
    c.Get(f, sizeof f);
    // Get empties the buffer before it fails, so an empty field gives an empty text rather than
    // the previous one.
    r->release = f;
    if (!c.Next()) return;
    c.Get(f, sizeof f);
    r->build = f;
    if (!c.Next()) return;
    // The model and SDK count as present once a comma follows the build, even when they are empty.
    r->hasModel = true;
    c.Get(f, sizeof f);
    r->model = f;
    if (!c.Next()) return;
    c.Get(f, sizeof f);
    r->sdk = f;
}

void CopyText(char* to, size_t size, const std::string& from) {
    // Cuts to size - 1 characters and always ends the text with a zero.
    size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

}  // namespace

bool ParseProprietaryReply(std::string_view s, ProprietaryReply* r) {
    *r = ProprietaryReply{};
    if (!VerifyChecksum(s) || s.size() < 8) return false;
    ReplyKind kind = ReplyKind::None;
    for (const ReplyName& n : kReplies)
        if (s.compare(0, 8, n.name) == 0) kind = n.kind;
    if (kind == ReplyKind::None) return false;
    r->kind = kind;
    switch (kind) {
    case ReplyKind::Ack:
        // Fields 1 and 2 must both be present; a missing second field still leaves value set and
        // returns false.
        return ReadIntField(s, 1, &r->value) && ReadIntField(s, 2, &r->result);
    case ReplyKind::FixInterval:
    case ReplyKind::Correction:
    case ReplyKind::SbasMode:
    case ReplyKind::Datum:
        return ReadIntField(s, 1, &r->value);
    case ReplyKind::FlashRemain: {
        // The handheld tool shows the field as it came, the desktop tool its number.
        char f[kFieldSize];
        if (ReadField(s, 1, f, sizeof f)) r->text = f;
        return ReadIntField(s, 1, &r->value);
    }
    case ReplyKind::RtcmPort:
        // True only when fields 1 and 2 are exactly "1" and "0"; the baud rate is field 3.
        r->rtcmFixedFields = s.compare(0, 13, "$PQZR702,1,0,") == 0;
        return ReadIntField(s, 3, &r->value);
    case ReplyKind::Tcxo: {
        char f[kFieldSize];
        // Field 2 is the fraction StoreReply turns into ppm; field 1 is not read here.
        if (!ReadField(s, 2, f, sizeof f)) return false;
        r->fraction = TextToFloat(f);
        return true;
    }
    case ReplyKind::NmeaRates: {
        size_t comma = s.find(',');
        if (comma == std::string_view::npos) return false;
        // The text keeps every field after the name, checksum included.
        r->text = std::string(s.substr(comma + 1));
        FieldCursor c(s);
        char f[kFieldSize];
        // Reads up to kRateCount fields; an empty field counts as 0.
        while (r->rateCount < kRateCount && c.Next()) {
            r->rates[r->rateCount++] = c.Get(f, sizeof f) ? TextToInt(f) : 0;
        }
        return true;
    }
    case ReplyKind::Firmware:
        ReadFirmware(s, r);
        return true;
    case ReplyKind::None:
        break;
    }
    return false;
}

void ClearReplyValues(TReplyValues& v) {
    v = TReplyValues{};
}

DisplayStep StoreReply(const ProprietaryReply& r, TReplyValues& v) {
    switch (r.kind) {
    case ReplyKind::FixInterval:
        // The rate is 1000 / value: 200 gives 5, 300 gives 3; values outside 1 to 1000 store
        // nothing.
        if (r.value < 1 || r.value > 1000) return DisplayStep::None;
        v.FFixRateHz = static_cast<uint8_t>(1000 / r.value);
        return DisplayStep::FixRate;
    case ReplyKind::Correction:
        // 2 selects SBAS, 1 RTCM, and any other value none.
        return r.value == 2 ? DisplayStep::DgpsSbas : (r.value == 1 ? DisplayStep::DgpsRtcm : DisplayStep::DgpsNone);
    case ReplyKind::NmeaRates:
        CopyText(v.FRateText, sizeof v.FRateText, r.text);
        return DisplayStep::NmeaRates;
    case ReplyKind::SbasMode:
        return r.value != 0 ? DisplayStep::SbasIntegrity : DisplayStep::SbasTest;
    case ReplyKind::Datum:
        v.FDatum = static_cast<uint8_t>(r.value);
        return DisplayStep::Datum;
    case ReplyKind::Tcxo:
        // Fraction to ppm: 0.0000025 gives 2.5.
        v.FTcxoPpm = static_cast<float>(r.fraction * 1000000.0);
        return DisplayStep::Tcxo;
    case ReplyKind::FlashRemain:
        v.FFlashRemain = static_cast<uint32_t>(r.value);
        return DisplayStep::FlashRemain;
    case ReplyKind::RtcmPort:
        v.FRtcmBaud = static_cast<uint32_t>(r.value);
        return DisplayStep::RtcmBaud;
    case ReplyKind::Firmware:
        CopyText(v.FRelease, sizeof v.FRelease, r.release);
        CopyText(v.FBuild, sizeof v.FBuild, r.build);
        // Without model fields, the earlier model and SDK texts stay.
        if (r.hasModel) {
            CopyText(v.FModel, sizeof v.FModel, r.model);
            CopyText(v.FSdk, sizeof v.FSdk, r.sdk);
        }
        return DisplayStep::Firmware;
    case ReplyKind::Ack:
    case ReplyKind::None:
        break;
    }
    return DisplayStep::None;
}

std::array<int, 8> RateBoxIndices(const ProprietaryReply& r) {
    // Fields 1-6, then 18 and 19 (the eleven between are always 0).
    constexpr size_t kFields[8] = {0, 1, 2, 3, 4, 5, 17, 18};
    std::array<int, 8> out{};
    for (size_t i = 0; i < 8; ++i) {
        // Fields the reply did not carry give kKeep; rates outside 0 to 10 give -1.
        if (kFields[i] >= r.rateCount) {
            out[i] = kKeep;
            continue;
        }
        int32_t rate = r.rates[kFields[i]];
        out[i] = (rate >= 0 && rate <= 10) ? rate : -1;
    }
    return out;
}

std::string TcxoText(uint8_t fixType, float ppm) {
    if (fixType == 0) return "No Fix(Unknown)";
    // The negated test also turns NaN into the empty text; 2.46 ppm shows "2.5  (ppm)".
    if (!(std::fabs(ppm) < 100.0f)) return "";
    return FormatFixed(ppm, 1) + "  (ppm)";
}

std::string FlashRemainCaption(uint32_t remain) {
    return "Write setting into flash (remain  " + std::to_string(remain) + "  times to modify)";
}

int RtcmBaudIndex(uint32_t baud) {
    switch (baud) {
    case 4800: return 0;
    case 14400: return 2;
    case 19200: return 3;
    case 38400: return 4;
    case 57600: return 5;
    case 115200: return 6;
    // Every rate not listed gives index 1, which no listed rate uses.
    default: return 1;
    }
}

std::string VersionLabel(const TReplyValues& v) { return std::string(v.FRelease) + "   " + v.FBuild; }

std::string FirmwareCaption(const TReplyValues& v) {
    return std::string("Orvex (f/w: ") + v.FRelease + " " + v.FBuild + ")";
}

std::string ModelSdkText(const TReplyValues& v) { return std::string(v.FModel) + " / " + v.FSdk; }

}  // namespace rx

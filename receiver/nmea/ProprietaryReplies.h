// The receiver's proprietary replies ($PQZR001 acknowledgement and the query replies), read into plain
// data. Each tool stores and shows them in its own way; the desktop tool's storing rules are StoreReply.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rx {

enum class ReplyKind {
    None,
    Ack,            // $PQZR001: command, result
    FixInterval,    // $PQZR500: interval in ms
    Correction,     // $PQZR501: 0 none, 1 RTCM, 2 SBAS
    NmeaRates,      // $PQZR514: the 19 rates in the order of command 314
    SbasMode,       // $PQZR519
    Datum,          // $PQZR530
    Tcxo,           // $PQZR556: deviation as a fraction (field 2)
    FlashRemain,    // $PQZR590
    RtcmPort,       // $PQZR702: three fields, the baud rate third
    Firmware,       // $PQZR705: release, build and, when present, model and SDK
};

constexpr size_t kRateCount = 19;

struct ProprietaryReply {
    ReplyKind kind = ReplyKind::None;
    int32_t value = 0;          // the number the reply carries (Ack: the command number)
    int32_t result = 0;         // Ack: 3 done, 2 failed
    double fraction = 0;        // Tcxo
    std::string text;           // NmeaRates: everything after the first "," (checksum included); FlashRemain: its field
    std::array<int32_t, kRateCount> rates{};
    size_t rateCount = 0;       // NmeaRates: fields present
    bool rtcmFixedFields = false;   // RtcmPort: the reply begins with the fields 1,0
    std::string release, build, model, sdk;   // Firmware
    bool hasModel = false;      // Firmware: a field follows the build
};

// Reads one "$PQZR" sentence (not $PQZRCHN). False when the checksum fails, the name is not one of the
// replies, or the fields the reply needs are missing.
bool ParseProprietaryReply(std::string_view sentence, ProprietaryReply* reply);

// The desktop reader's reply values, all zero when a reader starts except the TCXO figure.
struct TReplyValues {
    char FRelease[30] = {};
    char FBuild[30] = {};
    char FSdk[30] = {};
    char FModel[30] = {};
    float FTcxoPpm = 1000.0f;
    uint8_t FFixRateHz = 0;
    uint8_t FDatum = 0;
    uint32_t FRtcmBaud = 0;
    char FRateText[75] = {};
    uint32_t FFlashRemain = 0;
};
void ClearReplyValues(TReplyValues& v);

// The display step a reply asks of the desktop form, after StoreReply has stored it.
enum class DisplayStep {
    None,
    FixRate,         // ShowFixRate
    DgpsSbas,        // ShowDgpsSbas
    DgpsRtcm,        // ShowDgpsRtcm
    DgpsNone,        // ShowDgpsNone
    NmeaRates,       // ShowNmeaRates
    SbasIntegrity,   // ShowSbasIntegrity
    SbasTest,        // ShowSbasTest
    Datum,           // ShowDatum
    Tcxo,            // ShowTcxo
    FlashRemain,     // ShowFlashRemain
    RtcmBaud,        // ShowRtcmBaud
    Firmware,        // ShowFirmwareVersion
};

// Stores a reply the way the desktop reader does and names the display step; acknowledgements are not
// stored here (they go to the form's fields) and give None.
DisplayStep StoreReply(const ProprietaryReply& reply, TReplyValues& v);

// Texts and selections of the desktop form's display steps.
// Item index of each rate box (GLL, RMC, VTG, GGA, GSA, GSV, ZDA, MCHN) from the 514 reply: the rate itself,
// -1 (no selection) above 10; a box whose field did not arrive keeps its selection (kKeep).
constexpr int kKeep = -2;
std::array<int, 8> RateBoxIndices(const ProprietaryReply& reply);
std::string TcxoText(uint8_t fixType, float ppm);               // "2.5  (ppm)", "No Fix(Unknown)", ""
std::string FlashRemainCaption(uint32_t remain);
int RtcmBaudIndex(uint32_t baud);
std::string VersionLabel(const TReplyValues& v);                // release, three blanks, build
std::string FirmwareCaption(const TReplyValues& v);             // "Orvex (f/w: R130 B2007)"
std::string ModelSdkText(const TReplyValues& v);                // model " / " sdk

}  // namespace rx

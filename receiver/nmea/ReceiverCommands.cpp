/*
 * Defines the receiver's fixed command sentences, builds the composed ones by appending
 * comma-separated integer fields to a head and handing the text to FrameCommand, and writes them
 * to a CommandLink with pauses taken through the clock's Sleep. SendCommand is the basic writer
 * that the start-up queries and restarts go through. SendOutputRates instead writes 314 whole over
 * a socket or through WriteInPieces over the serial port. SendStart chains the start command, the
 * caller's callback and, after a cold start or factory reset, the version query.
 */
#include "receiver/nmea/ReceiverCommands.h"

#include "platform/sys/clock.h"
#include "receiver/nmea/NmeaText.h"

namespace rx {

const char kCmdHotStart[] = "$PQZR101*39\r\n";
const char kCmdWarmStart[] = "$PQZR102*3A\r\n";
const char kCmdColdStart[] = "$PQZR103*3B\r\n";
const char kCmdFactoryReset[] = "$PQZR104*3C\r\n";
const char kCmdCurrentTest[] = "$PQZR160*3E\r\n";
const char kCmdWakeUp[] = "$PQZR188*38\r\n";
const char kCmdCorrectionNone[] = "$PQZR301,0*27\r\n";
const char kCmdCorrectionRtcm[] = "$PQZR301,1*26\r\n";
const char kCmdCorrectionSbas[] = "$PQZR301,2*25\r\n";
const char kCmdSbasSearchOff[] = "$PQZR313,0*24\r\n";
const char kCmdSbasSearchOn[] = "$PQZR313,1*25\r\n";
const char kCmdSbasTest[] = "$PQZR319,0*2E\r\n";
const char kCmdSbasIntegrity[] = "$PQZR319,1*2F\r\n";
const char kCmdPowerSaveOff[] = "$PQZR320,0*24\r\n";
const char kCmdPowerSaveOn[] = "$PQZR320,1*25\r\n";
const char kCmdQueryFixRate[] = "$PQZR400*3D\r\n";
const char kCmdQueryCorrection[] = "$PQZR401*3C\r\n";
const char kCmdQueryNmeaRates[] = "$PQZR414*38\r\n";
const char kCmdQuerySbasMode[] = "$PQZR419*35\r\n";
const char kCmdQueryDatum[] = "$PQZR430*3E\r\n";
const char kCmdQueryTcxo[] = "$PQZR456*3E\r\n";
const char kCmdQueryFlash[] = "$PQZR490*34\r\n";
const char kCmdQueryRtcmPort[] = "$PQZR602*3D\r\n";
const char kCmdQueryVersion[] = "$PQZR605*3A\r\n";

// Each of these goes out through SendCommand with its default 100 ms pause, in this order.
const std::array<const char*, kStartupQueryCount> kStartupQueries = {
    kCmdQueryVersion, kCmdQueryNmeaRates, kCmdQueryFixRate, kCmdQueryRtcmPort,
    kCmdQueryCorrection, kCmdQuerySbasMode, kCmdQueryFlash, kCmdQueryDatum,
};

namespace {
// Each field is appended as "," plus its decimal text, so Join("$PQZR251", {38400}) passes
// "$PQZR251,38400" to FrameCommand.
std::string Join(std::string head, std::initializer_list<int32_t> fields) {
    for (int32_t f : fields) head += "," + std::to_string(f);
    return FrameCommand(head);
}
// Accepts 0 to kMaxRate (255) inclusive; negatives fail too.
bool RateOk(int32_t r) { return r >= 0 && r <= kMaxRate; }
}  // namespace

std::string BuildFixRateCommand(int32_t hz) {
    // This also keeps the division below from dividing by zero.
    if (hz < 1) return {};
    // Integer division: 5 Hz gives 200, 3 Hz gives 333, and any rate above 1000 gives 0.
    return Join("$PQZR220", {1000 / hz});
}

// For 9600 this frames "$PQZR250,1,0,9600".
std::string BuildRtcmPortCommand(int32_t baud) { return Join("$PQZR250", {1, 0, baud}); }

std::string BuildBaudRateCommand(int32_t baud) { return Join("$PQZR251", {baud}); }

// Only values above 255 count here; a negative rate gives -1 unless a later box is too large.
int FirstRateAbove255(const NmeaRates& r) {
    const int32_t order[] = {r.gll, r.rmc, r.vtg, r.gga, r.gsa, r.gsv, r.zda, r.mchn};
    for (int i = 0; i < 8; ++i)
        if (order[i] > kMaxRate) return i;
    return -1;
}

// Every rate is checked before anything is built, so a single bad value, negative or above 255,
// gives an empty string.
std::string BuildOutputRatesCommand(const NmeaRates& r) {
    for (int32_t v : {r.gll, r.rmc, r.vtg, r.gga, r.gsa, r.gsv, r.zda, r.mchn})
        if (!RateOk(v)) return {};
    // Nineteen fields in all, matching kRateCount: six rates, eleven zeros in fields 7 to 17, then
    // ZDA and MCHN as fields 18 and 19.
    return Join("$PQZR314", {r.gll, r.rmc, r.vtg, r.gga, r.gsa, r.gsv, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, r.zda, r.mchn});
}

std::string BuildDatumCommand(int32_t index) { return Join("$PQZR330", {index}); }

// Fourteen fields: the protect flag as 1 or 0, fix rate, baud, the eight rates in flash order,
// then datum, correction and RTCM baud.
std::string BuildFlashCommand(const FlashSettings& s) {
    const NmeaRates& r = s.rates;
    // Flash order differs from 314: GSA, GSV, GGA.
    return Join("$PQZR390", {s.writeProtect ? 1 : 0, s.fixRateHz, s.baud, r.gll, r.rmc, r.vtg, r.gsa, r.gsv, r.gga,
                             r.zda, r.mchn, s.datum, s.correction, s.rtcmBaud});
}

// True means only that the link was open; the result of Write is not checked. A pause of 0 skips
// the sleep.
bool SendCommand(CommandLink& link, std::string_view command, uint32_t pauseMs) {
    if (!link.IsOpen()) return false;
    link.Write(command);
    if (pauseMs) Sleep(pauseMs);
    return true;
}

// A 40-character command goes out as 16, pause, 16, pause, 8; the last piece of 16 or fewer gets
// no pause.
bool WriteInPieces(CommandLink& link, std::string_view command) {
    bool ok = true;
    while (command.size() > kPieceSize) {
        // Write stands left of && so it still runs after an earlier piece failed; ok only records
        // that some write failed.
        ok = link.Write(command.substr(0, kPieceSize)) && ok;
        command.remove_prefix(kPieceSize);
        Sleep(kCommandPauseMs);
    }
    if (!command.empty()) ok = link.Write(command) && ok;
    return ok;
}

// True once the link was open, whatever the writes returned.
bool SendOutputRates(CommandLink& link, std::string_view command) {
    if (!link.IsOpen()) return false;
    Sleep(kRatesLeadPauseMs);
    if (link.IsSocket()) link.Write(command);
    else WriteInPieces(link, command);
    Sleep(kCommandPauseMs);
    return true;
}

// The last arm of the chain is reached only by Factory, since the other three kinds are tested
// first.
bool SendStart(CommandLink& link, StartKind kind, const std::function<void()>& afterPause) {
    const char* command = kind == StartKind::Hot    ? kCmdHotStart
                          : kind == StartKind::Warm ? kCmdWarmStart
                          : kind == StartKind::Cold ? kCmdColdStart
                                                    : kCmdFactoryReset;
    // A closed link ends here, before the callback and before any query.
    if (!SendCommand(link, command, kStartPauseMs)) return false;
    if (afterPause) afterPause();
    // The version query's own result is not checked; true is returned regardless.
    if (kind == StartKind::Cold || kind == StartKind::Factory) SendCommand(link, kCmdQueryVersion);
    return true;
}

// On a closed link each SendCommand returns false at once, with no pause.
void SendStartupQueries(CommandLink& link) {
    for (const char* q : kStartupQueries) SendCommand(link, q);
}

}  // namespace rx

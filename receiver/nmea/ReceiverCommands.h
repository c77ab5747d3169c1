// The receiver's command set: the fixed command sentences, the builders of the composed ones, the datum
// list, and the desktop tool's way of writing them (whole, or in 16-byte pieces) with its pauses.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rx {

// Fixed commands, complete with checksum and line end.
extern const char kCmdHotStart[];        // 101
extern const char kCmdWarmStart[];       // 102
extern const char kCmdColdStart[];       // 103
extern const char kCmdFactoryReset[];    // 104
extern const char kCmdCurrentTest[];     // 160
extern const char kCmdWakeUp[];          // 188
extern const char kCmdCorrectionNone[];  // 301,0
extern const char kCmdCorrectionRtcm[];  // 301,1
extern const char kCmdCorrectionSbas[];  // 301,2
extern const char kCmdSbasSearchOff[];   // 313,0
extern const char kCmdSbasSearchOn[];    // 313,1
extern const char kCmdSbasTest[];        // 319,0
extern const char kCmdSbasIntegrity[];   // 319,1
extern const char kCmdPowerSaveOff[];    // 320,0
extern const char kCmdPowerSaveOn[];     // 320,1
extern const char kCmdQueryFixRate[];    // 400
extern const char kCmdQueryCorrection[]; // 401
extern const char kCmdQueryNmeaRates[];  // 414
extern const char kCmdQuerySbasMode[];   // 419
extern const char kCmdQueryDatum[];      // 430
extern const char kCmdQueryTcxo[];       // 456
extern const char kCmdQueryFlash[];      // 490
extern const char kCmdQueryRtcmPort[];   // 602
extern const char kCmdQueryVersion[];    // 605

constexpr int kMaxRate = 255;

// Output rates in the boxes' order of command 314.
struct NmeaRates {
    int32_t gll = 1, rmc = 1, vtg = 1, gga = 1, gsa = 1, gsv = 1, zda = 0, mchn = 0;
};

// 220: fix interval 1000 / hz ms. Empty for a rate below 1 (nothing may be sent).
std::string BuildFixRateCommand(int32_t hz);
// 250: RTCM port, "1,0," and the baud rate.
std::string BuildRtcmPortCommand(int32_t baud);
// 251: the receiver's NMEA port speed.
std::string BuildBaudRateCommand(int32_t baud);
// 314: GLL, RMC, VTG, GGA, GSA, GSV, eleven zeros, ZDA, MCHN. Empty when a rate is outside 0-255.
std::string BuildOutputRatesCommand(const NmeaRates& rates);
// The first rate above 255 in the order GLL, RMC, VTG, GGA, GSA, GSV, ZDA, MCHN, or -1.
int FirstRateAbove255(const NmeaRates& rates);
// 330: the datum item index (-1 when no item is selected, as the form sends it).
std::string BuildDatumCommand(int32_t index);

// 390: the settings written into the receiver's flash.
struct FlashSettings {
    bool writeProtect = false;
    int32_t fixRateHz = 1;
    int32_t baud = 38400;
    NmeaRates rates;
    int32_t datum = 0;
    int32_t correction = 0;   // 2 SBAS, 1 RTCM, 0 none
    int32_t rtcmBaud = 9600;
};
std::string BuildFlashCommand(const FlashSettings& s);

// The start-up queries, in the order the form sends them when a link opens.
constexpr int kStartupQueryCount = 8;
extern const std::array<const char*, kStartupQueryCount> kStartupQueries;

constexpr int kDatumCount = 223;
extern const char* const kDatumItems[kDatumCount];

// Pauses of the desktop tool after its writes.
constexpr uint32_t kCommandPauseMs = 100;
constexpr uint32_t kStartPauseMs = 1000;
constexpr uint32_t kRatesLeadPauseMs = 1500;
constexpr size_t kPieceSize = 16;

// Where the desktop tool's commands go: the serial port or the TCP link, whichever is open.
class CommandLink {
public:
    virtual ~CommandLink() = default;
    virtual bool IsOpen() const = 0;
    virtual bool IsSocket() const = 0;
    // Writes all of the text; false when it could not.
    virtual bool Write(std::string_view text) = 0;
};

// Writes the command when the link is open, then pauses (through the clock). False when nothing was sent.
bool SendCommand(CommandLink& link, std::string_view command, uint32_t pauseMs = kCommandPauseMs);
// Writes in pieces of 16 characters with a 100 ms pause after each while more than 16 remain.
bool WriteInPieces(CommandLink& link, std::string_view command);
// 314: 1.5 s pause, the whole sentence over the socket or pieces over the serial port, then 100 ms.
bool SendOutputRates(CommandLink& link, std::string_view command);
// The eight start-up queries with their pauses (602 and 401 are the DGPS query's pair).
void SendStartupQueries(CommandLink& link);

enum class StartKind { Hot, Warm, Cold, Factory };
// A restart: the start command, 1 s pause, `afterPause` (the form times the start and starts a fresh reader
// there), then, after a cold start or factory reset, the version query with its pause. False without a link.
bool SendStart(CommandLink& link, StartKind kind, const std::function<void()>& afterPause);

}  // namespace rx

/*
 * Splits a work text into lines and sends each line to a parser chosen by its prefix. $PQZRCHN
 * goes to the channel parser, other "$PQZR" lines go to the reply reader, and only replies the
 * reader accepts reach the handler. "$GP" lines of at least 11 characters go to the parser whose
 * type matches the three letters after "$GP".
 */
#include "receiver/nmea/SentenceDispatch.h"

#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/SentenceAssembly.h"

namespace rx {
namespace {

struct NmeaParser {
    const char* type;
    void (*parse)(std::string_view, TSentenceState&);
};
// The search stops at the first match; a "$GP" type missing from this table is dropped without a
// call.
constexpr NmeaParser kParsers[] = {
    {"GLL", ParseGLL}, {"RMC", ParseRMC}, {"VTG", ParseVTG}, {"GSA", ParseGSA},
    {"GSV", ParseGSV}, {"GGA", ParseGGA}, {"ZDA", ParseZDA},
};

// Shorter "$GP" lines are cut-off remains, not sentences.
constexpr size_t kMinNmeaLength = 11;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

void DispatchSentence(std::string_view line, TSentenceState& state, const ReplyHandler& onReply) {
    // This must be tested before the shorter "$PQZR" prefix, which it also begins with.
    if (StartsWith(line, "$PQZRCHN")) {
        ParseCHN(line, state);
    } else if (StartsWith(line, "$PQZR")) {
        ProprietaryReply reply;
        // With an empty handler the reply is still read but then dropped.
        if (ParseProprietaryReply(line, &reply) && onReply) onReply(reply);
    } else if (StartsWith(line, "$GP") && line.size() >= kMinNmeaLength) {
        // For "$GPGGA,..." this is "GGA"; the length check above ensures all three letters are
        // present.
        std::string_view type = line.substr(3, 3);
        for (const NmeaParser& p : kParsers) {
            if (type == p.type) {
                p.parse(line, state);
                break;
            }
        }
    }
}

// The lines are views into work, so work must stay alive for the whole call.
void DispatchSentences(std::string_view work, TSentenceState& state, const ReplyHandler& onReply) {
    for (std::string_view line : SplitLines(work)) DispatchSentence(line, state, onReply);
}

}  // namespace rx

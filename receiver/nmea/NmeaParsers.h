// The parsers of the NMEA sentences GLL, RMC, VTG, GSA, GSV, GGA and ZDA and of the channel sentence
// $PQZRCHN, each given one sentence without its line end. Each checks the checksum first and drops the
// sentence when it fails; a missing "," ends the parse with what was stored before it kept.
#pragma once
#include <string_view>
#include "receiver/nmea/ReceiverState.h"

namespace rx {

void ParseGLL(std::string_view s, TSentenceState& st);
void ParseRMC(std::string_view s, TSentenceState& st);
void ParseVTG(std::string_view s, TSentenceState& st);
void ParseGSA(std::string_view s, TSentenceState& st);
void ParseGSV(std::string_view s, TSentenceState& st);
void ParseGGA(std::string_view s, TSentenceState& st);
void ParseZDA(std::string_view s, TSentenceState& st);
void ParseCHN(std::string_view s, TSentenceState& st);

// Marks the satellites of the table whose PRN is in the used list of the last GSA.
void MarkUsedSatellites(TSentenceState& st);

// Orders the first SatCount() records by PRN; records with the same PRN keep their order.
void SortSatsByPrn(TSentenceState& st);

}  // namespace rx

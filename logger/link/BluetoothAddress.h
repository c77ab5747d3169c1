// The logger's Bluetooth address around a firmware update: the query $PQZR492, its answer
// $PQZR592,<12 hex digits>, the restore $PQZR392 and the registry copy "XX:XX:XX:XX:XX:XX".
// addr[5] is the first digit pair of the sentences; the registry text starts with addr[0].
#pragma once
#include <string>
#include "platform/win/windef.h"

constexpr int kMacSize = 6;
constexpr char kMacAnswerHead[] = "$PQZR592";
constexpr char kMacConfirmHead[] = "$PQZR010";
constexpr char kMacRegistryValue[] = "T580BTMacAddress";

// "$PQZR492*36" CR LF.
std::string MacQuerySentence();
// "$PQZR392,<addr[5]><addr[4]><addr[3]>,<addr[2]><addr[1]><addr[0]>*hh" CR LF.
std::string MacRestoreSentence(const BYTE addr[kMacSize]);

enum class MacReply {
    None,       // no answer has begun
    Partial,    // an answer has begun and may still be arriving
    Valid,      // addr holds a whole answer with a good checksum
};
// Looks through what has arrived for "$PQZR592,<12 hex digits>*hh" CR LF with a good checksum; the first
// such answer fills addr. An answer broken off before its end counts only while it may still go on.
MacReply ParseMacReply(const std::string& received, BYTE addr[kMacSize]);

// "%02X:%02X:%02X:%02X:%02X:%02X" of addr[0] to addr[5].
std::string MacRegistryText(const BYTE addr[kMacSize]);
// Exactly six hexadecimal digit pairs separated by colons; false (addr untouched) for anything else.
bool ParseMacRegistryText(const std::string& text, BYTE addr[kMacSize]);

// Every byte 0xFF: the logger has lost its address.
bool IsBlankMac(const BYTE addr[kMacSize]);

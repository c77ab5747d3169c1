// The memory-read data reply "$PQZR182,8,<address %08X>,<4096 hex digits>*hh" CR LF: its fixed
// layout and the checks a download applies to one reply found in the receive buffer.
#pragma once
#include <cstddef>
#include "platform/win/windef.h"

namespace data_reply {

constexpr char kHead[] = "$PQZR182,8,";
constexpr size_t kHeadLength = 11;
constexpr size_t kAddressDigits = 8;
constexpr size_t kChunkBytes = 2048;
constexpr size_t kDataOffset = kHeadLength + kAddressDigits + 1;   // 20
constexpr size_t kDataDigits = 2 * kChunkBytes;                    // 4,096
constexpr size_t kStarOffset = kDataOffset + kDataDigits;          // 4,116
constexpr size_t kLength = kStarOffset + 3 + 2;                    // 4,121 with "*hh" and CR LF

// CheckDataReply results.
constexpr int kChecksumGood = 1;
constexpr int kChecksumBad = 2;
constexpr int kNoStar = 3;

// What one sentence starting with "$PQZR182" at the search position turned out to be.
enum class Verdict {
    Incomplete,   // still arriving: look again when more bytes came
    NotData,      // another $PQZR182 sentence (not a data reply): skip it
    Stale,        // a whole good reply of a chunk already received: skip it
    Expected,     // the whole good reply of the expected chunk
    Bad,          // bad checksum, a later chunk (one was lost) or a malformed reply
};

struct Examined {
    Verdict verdict = Verdict::Incomplete;
    size_t length = 0;      // bytes to skip past this sentence (NotData, Stale, Expected)
    DWORD address = 0;
    const char* why = "";   // for Bad: what was wrong
    bool later = false;     // Bad only because it is the whole good reply of a later chunk (one was lost)
};

// XOR of the characters after "$" up to the first "*" within `length`, compared with the two
// upper-case hexadecimal digits after it.
int CheckDataReply(const char* reply, size_t length);

// Examines the sentence at `text` (which starts with "$PQZR182"), of which `available` bytes have
// arrived. Order: completeness (CR LF at their fixed place), then the checksum, then the address.
Examined ExamineDataReply(const char* text, size_t available, DWORD expected);

}  // namespace data_reply

// The download's memory-read data replies: every "$PQZR182" sentence of what arrived, examined as the
// download does while bytes still arrive and once they all have, against the chunk it expects; an expected
// chunk's digits go into the sector as the download stores them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include "logger/link/DataReply.h"
#include "logger/link/LoggerProtocol.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes that arrived, in a block of exactly their size (nothing after them has arrived).
    std::unique_ptr<char[]> block(new char[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);
    const std::string_view text(block.get(), size);
    static BYTE sector[data_reply::kChunkBytes];
    for (size_t at = text.find("$PQZR182"); at != std::string_view::npos; at = text.find("$PQZR182", at + 1)) {
        const char* start = block.get() + at;
        const size_t rest = size - at;
        data_reply::CheckDataReply(start, rest);
        for (size_t available : {rest / 2, rest}) {
            data_reply::Examined first = data_reply::ExamineDataReply(start, available, 0);
            if (first.length > available) std::abort();
            for (DWORD expected : {first.address, first.address + static_cast<DWORD>(data_reply::kChunkBytes)}) {
                const data_reply::Examined e = data_reply::ExamineDataReply(start, available, expected);
                if (e.length > available) std::abort();
                if (e.verdict == data_reply::Verdict::Expected) {
                    if (e.length != data_reply::kLength || e.address != expected) std::abort();
                    HexToBytes(start + data_reply::kDataOffset, sector, static_cast<int>(data_reply::kChunkBytes));
                }
            }
        }
    }
    return 0;
}

// The logger's replies to commands, as the pages take them apart: the reply searches, the completeness test,
// the cuts and value readings of the senders (the connection page's 81-byte reply area and the track-log
// page's receive buffer), the hexadecimal conversions, and the Bluetooth address answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "logger/link/BluetoothAddress.h"
#include "logger/link/LoggerPort.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/link/LoggerSender.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The text in a block of exactly its length and terminator, as a reply buffer holds it.
std::unique_ptr<char[]> Terminated(std::string_view text, size_t limit) {
    const size_t n = std::min(text.size(), limit);
    std::unique_ptr<char[]> block(new char[n + 1]);
    std::memcpy(block.get(), text.data(), n);
    block[n] = '\0';
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = zs::fuzz::AsText(data, size);

    // The track-log page's receive buffer: the reply lies somewhere in the text read so far.
    {
        auto text = Terminated(input, input.size());
        IsNotConnected(text.get());
        FindLogReply(static_cast<const char*>(text.get()), kReplySearchLength);
        FindZarvoReply(static_cast<const char*>(text.get()), kReplySearchLength);
        IsReplyComplete(text.get(), kReplySearchLength);
        if (const char* reply = FindLogReply(static_cast<const char*>(text.get()), kReplySearchLength))
            IsReplyComplete(reply, kReplySearchLength);
        HexToInt(text.get());
        BYTE bytes[64];
        HexToBytes(text.get(), bytes, sizeof bytes);
    }
    LoggerSender sender;
    // The cuts the pages make (skip, keep), each on a fresh copy: a cut ends the text in place.
    static constexpr int kCuts[][2] = {{0, 0}, {9, 0}, {13, 10}, {14, 8}, {10, 3}, {11, 16}, {19, 80}, {100, 100}};
    for (const auto& cut : kCuts) {
        auto a = Terminated(input, input.size());
        if (char* digits = sender.CutLogReply(a.get(), cut[0], cut[1])) HexToInt(digits);
        auto b = Terminated(input, input.size());
        if (char* digits = sender.CutZarvoReply(b.get(), cut[0], cut[1])) HexToInt(digits);
        // The connection page's short sender: 80 characters and the terminator.
        auto c = Terminated(input, LoggerPort::kShortReplySize - 1);
        if (char* digits = LoggerPort::CutLogReply(c.get(), cut[0], cut[1])) HexToInt(digits);
    }
    for (int hex = 0; hex < 2; ++hex) {
        auto text = Terminated(input, input.size());
        sender.ParseReplyValue(text.get(), hex);
        auto shortText = Terminated(input, LoggerPort::kShortReplySize - 1);
        sender.ParseReplyValue(shortText.get(), hex);
    }

    // The Bluetooth address answer gathered from the pieces read; a valid one must restore to itself.
    BYTE addr[kMacSize];
    if (ParseMacReply(std::string(input), addr) == MacReply::Valid) {
        BYTE again[kMacSize];
        if (!ParseMacRegistryText(MacRegistryText(addr), again) || std::memcmp(addr, again, kMacSize) != 0)
            std::abort();
        if (ParseMacReply(MacRestoreSentence(addr), again) == MacReply::Valid) std::abort();
    }
    return 0;
}

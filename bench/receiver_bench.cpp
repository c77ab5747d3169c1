// Sentence assembly plus parsing of the captured receiver logs, replayed from memory in the reader's
// 100-byte pieces: prints the rate against the fastest line the receiver tool offers (921,600 baud, about
// 92 KB/s). Run by hand: build/normal/bench/receiver_bench
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/SentenceAssembly.h"
#include "receiver/nmea/SentenceDispatch.h"

namespace {

// At 10 bits a byte on the wire (start, 8 data, stop), 921,600 baud carries 92,160 bytes a second.
constexpr double kFastestLineBytesPerSecond = 921600.0 / 10.0;
constexpr size_t kPiece = 100;

// Lines starting with '#' are dropped and the others keep their newline. A last line without a
// newline is kept too. A missing file gives an empty string.
std::string ReadLog(const std::string& path) {
    std::string text, line;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') {
            // line is never empty here, because the character was appended before the test.
            if (line[0] != '#') text += line;
            line.clear();
        }
    }
    if (!line.empty() && line[0] != '#') text += line;
    std::fclose(f);
    return text;
}

}  // namespace

int main() {
    const char* logs[] = {"beidou-bd.log", "bt451.log", "et-332.log", "gp-320fw-2019-04-07-coldboot.log",
                          "myguide-3100.log", "polarx2.log", "ublox-lea-5h.log"};
    std::string stream;
    for (const char* name : logs) stream += ReadLog(std::string(ZS_NMEA_FIXTURES) + "/" + name);
    if (stream.empty()) {
        std::fprintf(stderr, "no logs found in %s\n", ZS_NMEA_FIXTURES);
        return 1;
    }
    const int rounds = 400;
    rx::SentenceAssembler assembler;
    rx::TSentenceState state{};
    size_t replies = 0, viewLines = 0;
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        // substr clamps at the end, so the last piece can be shorter than 100 bytes.
        for (size_t i = 0; i < stream.size(); i += kPiece) {
            assembler.AssembleBuffer(std::string_view(stream).substr(i, kPiece));
            // Each piece goes through the same steps, in the same order, as a live read: view
            // lines, dispatch, satellites in use, and sorting once a GSV set is complete.
            viewLines += rx::NmeaViewLines(assembler.Work()).size();
            rx::DispatchSentences(assembler.Work(), state, [&](const rx::ProprietaryReply&) { ++replies; });
            rx::MarkUsedSatellites(state);
            if (state.FGsvDone) rx::SortSatsByPrn(state);
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double bytes = static_cast<double>(stream.size()) * rounds;
    double rate = bytes / seconds;
    std::printf("assembly + parsing: %.1f MB in %.3f s = %.1f MB/s, %.0f times the 921600-baud line (%zu view lines)\n",
                bytes / 1e6, seconds, rate / 1e6, rate / kFastestLineBytesPerSecond, viewLines);
    // Success needs at least 100 times the line rate, that is 9,216,000 bytes a second.
    return rate / kFastestLineBytesPerSecond >= 100.0 ? 0 : 1;
}

// The handheld receiver tool's link: the receiver's stream in pieces of at most 100 bytes (the piece length
// follows the input's first byte), each logged, joined, parsed and turned into a display frame as the reader does.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include "receiver/handheld/CeLink.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class QuietView : public orvexce::LinkView {
public:
    void ShowMessage(const std::string&) override {}
    void QueueFrame(orvexce::DisplayFrame frame) override {
        for (const std::string& line : frame.nmeaLines)
            if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] % orvexce::kReadPiece + 1;
    QuietView view;
    orvexce::CeLink link(view);
    // The reader's buffer holds one piece; the parsers read it as text.
    char buffer[orvexce::kReadPiece];
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        std::copy_n(data + at, n, buffer);
        link.HandlePiece(buffer, n);
    }
    link.State();
    link.Replies();
    return 0;
}

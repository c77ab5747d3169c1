// The desktop receiver tool's reader: the stream from the receiver read in pieces of at most 100 bytes (the
// piece length follows the input's first byte), joined into sentences and parsed into the receiver state and
// reply values by the reader thread itself, until the link reports it lost.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include "receiver/desktop/NMEAThread.h"
#include "receiver/nmea/NmeaParsers.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class InputLink : public orvex::ReceiverLink {
public:
    InputLink(std::string_view stream, size_t piece) : m_stream(stream), m_piece(piece) {}
    orvex::ReadResult Read(char* buffer, size_t size, size_t* got) override {
        if (m_stream.empty()) return orvex::ReadResult::Lost;
        const size_t n = std::min({size, m_piece, m_stream.size()});
        std::copy_n(m_stream.data(), n, buffer);
        m_stream.remove_prefix(n);
        *got = n;
        return orvex::ReadResult::Data;
    }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool IsSocket() const override { return false; }
    bool Write(std::string_view) override { return true; }

private:
    std::string_view m_stream;
    size_t m_piece;
};

// The form's part, done at once on the reader's own thread.
class DirectView : public orvex::ReaderView {
public:
    void Synchronize(orvex::TNMEAThread&, const std::function<void()>& call) override { call(); }
    void AppendToNmeaView(const std::vector<std::string>&) override {}
    void ShowReply(rx::DisplayStep) override {}
    void UpdateDisplay() override {}
    void Acknowledged(int32_t, int32_t) override {}
    void LinkLost() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    InputLink link(zs::fuzz::AsText(data + 1, size - 1), data[0] % orvex::kReadPiece + 1);
    DirectView view;
    orvex::TNMEAThread reader(link, view);
    reader.WaitFor();   // the link reports it lost once the input is read
    rx::SortSatsByPrn(reader.State());
    return 0;
}

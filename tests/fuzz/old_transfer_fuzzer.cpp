// The older loggers' block transfers, the device's answers and blocks coming from the input (the wait bounds
// pass on the fast clock). A first byte below 0x80: the upload, every accepted block going to the track writer
// in the mode the byte names (raw, text or KML) as the upload page stores them. From 0x80: the waypoint page's
// sending of a file, whose length in 16-byte steps is the byte's low six bits, with the answers after it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include "logger/link/OldBlockTransfer.h"
#include "logger/tracks/OldTrackOutput.h"
#include "platform/sys/clock.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The transfer runs on the harness's own thread: its polls let the time pass without giving the processor away.
class HarnessClock : public zs::sys::FastClock {
public:
    void SleepMs(uint32_t ms) override { Advance(ms); }
};

HarnessClock g_clock;

class InputLink : public OldTransferLink {
public:
    explicit InputLink(std::string_view stream) : m_stream(stream) {}
    bool IsUsbBridgePort() override { return false; }
    int PortNumber() override { return 0; }
    void SetPortNumber(int) override {}
    void ResetPortName() override {}
    bool EnsurePortOpen() override { return true; }
    void PurgePort() override {}
    DWORD Read(void* buffer, DWORD count) override {
        // The device answers in pieces of up to 37 bytes, then falls silent: each read of the silence lets a
        // whole silence bound pass, so that every wait ends at its bound at once. Once a few bounds have passed,
        // the rest of the retries would only repeat them: the transfer is told to stop.
        if (m_stream.empty()) {
            g_clock.Advance(OldBlockTransfer::kSilenceMs);
            if (++m_silentReads > kSilentReads && m_transfer) m_transfer->RequestStop();
        }
        const size_t n = std::min<size_t>({count, 37, m_stream.size()});
        std::copy_n(m_stream.data(), n, static_cast<char*>(buffer));
        m_stream.remove_prefix(n);
        return static_cast<DWORD>(n);
    }
    bool Write(const void*, DWORD) override { return true; }
    void SetTransfer(OldBlockTransfer* transfer) { m_transfer = transfer; }

private:
    static constexpr int kSilentReads = 4;
    std::string_view m_stream;
    int m_silentReads = 0;
    OldBlockTransfer* m_transfer = nullptr;
};

class QuietView : public OldTransferView {
public:
    void SetTransferStatus(const std::string&) override {}
    void SetTransferProgress(int percent) override {
        if (percent < 0 || percent > 100) std::abort();
    }
    void ShowTransferMessage(const std::string&, bool) override {}
    void CloseMainDialog() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    zs::sys::SetClock(&g_clock);
    QuietView view;
    if (data[0] & 0x80) {
        const size_t length = std::min<size_t>((data[0] & 0x3F) * 16u, size - 1);
        const std::vector<BYTE> file(data + 1, data + 1 + length);
        InputLink link(zs::fuzz::AsText(data + 1 + length, size - 1 - length));
        OldBlockTransfer transfer(link, view);
        link.SetTransfer(&transfer);
        transfer.Send(file, (data[0] & 0x40) == 0);
        zs::sys::SetClock(nullptr);
        return 0;
    }
    OldTrackWriter writer;
    if (!writer.Open(zs::fuzz::ScratchFolder() + "/upload.out", data[0] % 3)) std::abort();
    InputLink link(zs::fuzz::AsText(data + 1, size - 1));
    OldBlockTransfer transfer(link, view);
    link.SetTransfer(&transfer);
    transfer.Upload(5, [&](const BYTE* block, DWORD length, uint64_t offset) { writer.StoreBlock(block, length, offset); });
    if (data[0] % 3 == OldTrackWriter::kKml) writer.WriteKml();
    writer.Close();
    zs::sys::SetClock(nullptr);
    return 0;
}

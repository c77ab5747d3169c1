// The block-transfer protocol against the older-logger device model, in-process: the link hands the
// PC's bytes to the model at once and reads back what it sent, on a clock where waits pass at once.
#pragma once
#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "logger/link/AppSettings.h"
#include "logger/link/OldBlockTransfer.h"
#include "platform/sys/clock.h"
#include "tools/old_logger_sim/OldLoggerDevice.h"

namespace oldtest {

// Links the transfer to the in-process device model. Writes go straight to the model's Receive,
// and reads drain its output through a local queue.
class DeviceLink : public OldTransferLink {
public:
    explicit DeviceLink(oldsim::OldLoggerDevice& device) : m_device(device) {}

    // Returned by IsUsbBridgePort. Tests set it to false to get the off-bridge port scan.
    bool bridge = true;
    // Zero-based, as SetPortNumber's event shows n + 1.
    int port = 4;                 // COM5
    std::set<int> missingPorts;   // ports that cannot be opened
    size_t piece = 0;             // at most this many bytes per read (0: all that is there)
    // Each port change is logged as "port:COMn", with n one-based, and each reset as "reset", in
    // call order.
    std::vector<std::string> events;
    // Reads and writes do nothing until EnsurePortOpen sets this, and every port change clears it
    // again.
    bool open = false;

    bool IsUsbBridgePort() override { return bridge; }
    int PortNumber() override { return port; }
    void SetPortNumber(int n) override {
        open = false;
        port = n;
        events.push_back("port:COM" + std::to_string(n + 1));
    }
    void ResetPortName() override {
        port = 0;
        events.push_back("reset");
    }
    bool EnsurePortOpen() override {
        // A port in missingPorts fails to open and leaves open unchanged.
        if (missingPorts.count(port)) return false;
        open = true;
        return true;
    }
    // Purging drops both the bytes already taken from the device and the device's unread output.
    void PurgePort() override {
        m_pending.clear();
        m_device.DropOutput();
    }
    DWORD Read(void* buffer, DWORD count) override {
        if (!open) return 0;
        // Each read first moves all of the device's output into m_pending. It then hands out at
        // most count bytes, and at most piece bytes when piece is non-zero, and the rest waits for
        // later reads. With piece 37, a 512-byte block takes 14 reads.
        oldsim::Bytes out = m_device.TakeOutput();
        m_pending.insert(m_pending.end(), out.begin(), out.end());
        size_t n = std::min<size_t>(count, m_pending.size());
        if (piece) n = std::min(n, piece);
        std::copy_n(m_pending.begin(), n, static_cast<BYTE*>(buffer));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(n));
        return static_cast<DWORD>(n);
    }
    bool Write(const void* buffer, DWORD count) override {
        // On a closed port the bytes never reach the device, so Received does not show them.
        if (!open) return false;
        m_device.Receive(static_cast<const uint8_t*>(buffer), count);
        return true;
    }

private:
    oldsim::OldLoggerDevice& m_device;
    std::deque<BYTE> m_pending;
};

// Records every view call in order so that tests can compare statuses, percentages, messages with
// their error flag, and close requests.
class RecordingView : public OldTransferView {
public:
    std::vector<std::string> statuses;
    std::vector<int> progress;
    std::vector<std::string> messages;
    // Parallel to messages: entry i is the error flag of message i.
    std::vector<bool> errorIcons;
    int closes = 0;

    void SetTransferStatus(const std::string& text) override { statuses.push_back(text); }
    void SetTransferProgress(int percent) override { progress.push_back(percent); }
    void ShowTransferMessage(const std::string& text, bool error) override {
        messages.push_back(text);
        errorIcons.push_back(error);
    }
    void CloseMainDialog() override { ++closes; }
};

// Byte i is i*7 + i/512 cut to 8 bits, so blocks of 512 differ from one another. Bytes 0, 512 and
// 1024 are 0, 1 and 2.
inline oldsim::Bytes Pattern(size_t size) {
    oldsim::Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 512);
    return b;
}

// Copies the bytes unchanged, so that protocol bytes can be compared as text.
inline std::string AsText(const oldsim::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace oldtest

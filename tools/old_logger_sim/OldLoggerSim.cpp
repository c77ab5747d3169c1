/*
 * Puts the byte-level device model behind the simulator base. Each chunk of raw bytes from the PC
 * is fed to the model under the base's mutex, and whatever the model now has to send is drained
 * under that same lock. That output is queued as one piece and waiters are notified. The read
 * accessors take the same mutex, so tests can inspect the model while the simulator thread runs.
 * ParseDeviceOption maps one command-line or scenario option onto the device options.
 */
#include "tools/old_logger_sim/OldLoggerSim.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace oldsim {

OldLoggerSim::OldLoggerSim(OldSimOptions options)
    : DeviceSim(static_cast<const zs::sim::PortOptions&>(options), kDeviceBaud), m_device(std::move(options.device)) {
    SetInput(Input::Raw);
}

OldLoggerSim::~OldLoggerSim() { Stop(); }

// Receive and TakeOutput run under one lock, so the answer taken is the one caused by these bytes;
// logging and queuing stay outside the lock.
size_t OldLoggerSim::OnRaw(const std::string& bytes) {
    Bytes out;
    {
        std::lock_guard<std::mutex> g(Mutex());
        m_device.Receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        out = m_device.TakeOutput();
    }
    Log("IN", zs::sim::Printable(bytes));
    if (!out.empty()) {
        Output piece;
        piece.bytes.assign(out.begin(), out.end());
        Log("OUT", zs::sim::Printable(piece.bytes));
        Queue(std::move(piece));
    }
    Notify();
    return bytes.size();   // the device model keeps what it has not used yet
}

Bytes OldLoggerSim::Received() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_device.Received();
}

Bytes OldLoggerSim::FileReceived() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_device.FileReceived();
}

uint32_t OldLoggerSim::AnnouncedLength() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_device.AnnouncedLength();
}

bool OldLoggerSim::Finished() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_device.Finished();
}

DeviceOptions OldLoggerSim::Settings() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_device.Settings();
}

bool ParseDeviceOption(const std::string& name, const std::string& value, DeviceOptions* o) {
    auto number = [&] { return static_cast<int>(zs::sim::Number(value)); };
    if (name == "blocks") {
        // Each block is 512 bytes of i*7 plus the block index. i*7 alone repeats every 256 bytes,
        // which would make every block identical. For example, byte 513 is (3591 + 1) mod 256 = 8.
        o->memory.resize(static_cast<size_t>(number()) * 512);
        for (size_t i = 0; i < o->memory.size(); ++i) o->memory[i] = static_cast<uint8_t>(i * 7 + i / 512);
    } else if (name == "memory") {
        // An unreadable file throws with its name instead of returning false, so the message
        // reaches the user rather than an unknown-option error.
        std::ifstream in(value, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + value);
        o->memory.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (name == "bad-once") {
        o->badOnce.insert(number());
    } else if (name == "silent-after-blocks") {
        o->silentAfterBlocks = number();
    } else if (name == "break-after-blocks") {
        o->breakAfterBlocks = number();
    } else if (name == "type-answer" && value.size() == 1) {
        o->typeAnswer = value[0];
    } else if (name == "wake-answer" && value.size() == 1) {
        o->wakeAnswer = value[0];
    } else if (name == "no-wake") {
        o->answerWake = false;
    } else if (name == "end-questions") {
        o->endQuestions = number();
    } else if (name == "silent-after-frames") {
        o->silentAfterFrames = number();
    } else if (name == "reject-frame-once") {
        o->rejectFrameOnce.insert(number());
    } else {
        return false;
    }
    return true;
}

}  // namespace oldsim

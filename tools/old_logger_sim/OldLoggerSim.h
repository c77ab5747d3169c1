// The older logger on a pseudo-terminal: the device model behind the simulator base, with raw-byte
// input (its blocks and frames carry CR and its answers are single characters).
#pragma once
#include <string>
#include <vector>
#include "tools/old_logger_sim/OldLoggerDevice.h"
#include "tools/sim_base/DeviceSim.h"

namespace oldsim {

// The port's options (where the simulator shows up) and the device's.
struct OldSimOptions : zs::sim::PortOptions {
    DeviceOptions device;
};

class OldLoggerSim : public zs::sim::DeviceSim {
public:
    static constexpr uint32_t kDeviceBaud = 38400;

    explicit OldLoggerSim(OldSimOptions options);
    ~OldLoggerSim() override;

    // What the PC wrote so far, the file the PC sent, and whether the end phase finished.
    Bytes Received() const;
    Bytes FileReceived() const;
    uint32_t AnnouncedLength() const;
    bool Finished() const;
    DeviceOptions Settings() const;

protected:
    size_t OnRaw(const std::string& bytes) override;

private:
    OldLoggerDevice m_device;
};

// Options of the simulator program besides the port's: --blocks N (memory of N blocks of a pattern),
// --memory FILE, --bad-once I, --silent-after-blocks N, --break-after-blocks N, --type-answer C,
// --wake-answer C, --no-wake, --end-questions N, --silent-after-frames N, --reject-frame-once I.
bool ParseDeviceOption(const std::string& name, const std::string& value, DeviceOptions* options);

}  // namespace oldsim

// siggen-sim: plays the RF signal generator of the receiver's sensitivity bench on a pseudo-terminal (through the
// port map). The generator simulates one satellite and takes three text commands, each ended by CR LF:
//   "MAIN:TEST 1"      test mode on ("MAIN:TEST 0" off)
//   "MAIN:SV n"        the satellite it simulates
//   "MAIN:RFLVL l"     the output level in dBm, a signed whole number
// It answers nothing. Each command is logged with its time ("CMD MAIN:RFLVL -90"); a text it does not know is
// logged and ignored. What it radiates goes to a signal file (--signal-file) that receiver-sim reads, so the
// simulated receiver sees that satellite at a strength following the level. Written apart from the receiver tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim_base/DeviceSim.h"
#include "tools/sim_base/SignalFile.h"

namespace zs::sim {

struct SigGenOptions : PortOptions {
    uint32_t baud = 19200;       // the generator's own port speed
    std::string signalFile;      // where the radiated signal goes; empty: nowhere
};

// The generator's options besides the port's: --baud N, --signal-file FILE. False with a message.
bool ParseSigGenArgs(const std::vector<std::string>& args, SigGenOptions* options, std::string* error);

class SigGenSim : public DeviceSim {
public:
    explicit SigGenSim(SigGenOptions options);
    ~SigGenSim() override;

    // Every line received, without its line end, in order.
    std::vector<std::string> Commands() const;
    bool WaitCommands(size_t n, int timeoutMs) const;
    RadiatedSignal Signal() const;

protected:
    bool OnStart(std::string* error) override;
    void OnLine(const std::string& line) override;

private:
    void Publish();

    SigGenOptions m_opt;
    std::vector<std::string> m_commands;   // under Mutex()
    RadiatedSignal m_signal;                // under Mutex()
};

}  // namespace zs::sim

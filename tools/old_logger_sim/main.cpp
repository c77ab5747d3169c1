// old-logger-sim: an older logger (block transfers, settings commands) on a pseudo-terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/old_logger_sim/OldLoggerSim.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    oldsim::OldSimOptions options;
    std::vector<zs::sim::Fault> faults;
    oldsim::DeviceOptions& device = options.device;
    std::string error;
    auto option = [&](const std::string& name, const std::string& value) {
        return oldsim::ParseDeviceOption(name, value, &device);
    };
    if (!zs::sim::ParseOptions(args, &options, &faults, {"no-wake"}, option, &error)) {
        std::fprintf(stderr, "old-logger-sim: %s\n", error.c_str());
        return 2;
    }
    oldsim::OldLoggerSim sim(options);
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "old-logger-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s %s\n", sim.ComName().c_str(), sim.PortPath().c_str());
    std::fflush(stdout);
    sim.Wait();
    return 0;
}

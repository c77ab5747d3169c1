// old-logger-sim: an older logger (block transfers, settings commands) on a pseudo-terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/old_logger_sim/OldLoggerSim.h"

namespace {

const char kUsage[] =
    "usage: old-logger-sim [options]\n"
    "  --map FILE         port map to enter the port in\n"
    "  --com N            COM number (default 12)     --plain   a plain port instead of a CP210x bridge\n"
    "  --link PATH        symlink to the port         --log FILE  received/sent bytes with timestamps\n"
    "  --no-pacing        no faster than the computer instead of the line speed\n"
    "  --blocks N         memory of N 512-byte blocks of a test pattern   --memory FILE  memory from a file\n"
    "  --bad-once N       upload: block N's first sending carries a wrong check\n"
    "  --silent-after-blocks N  --break-after-blocks N    upload: silence, or '^', after N blocks\n"
    "  --type-answer C    answer to \"$TLG\" or the \"$WRT\" header: ! ? #\n"
    "  --wake-answer C    answer to the wake-up ('$': TRANSMISSION TYPE ERROR)   --no-wake  never answers it\n"
    "  --end-questions N  answers '?' to the first N \"$END\"\n"
    "  --silent-after-frames N  --reject-frame-once N     send: silence after N frames, '@' for frame N once\n"
    "  --scenario FILE    options one a line without the leading --\n"
    "  --tcp PORT         listen on 127.0.0.1:PORT instead of a pseudo-terminal (0: any free port)\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    oldsim::OldSimOptions options;
    std::vector<zs::sim::Fault> faults;
    oldsim::DeviceOptions& device = options.device;
    std::string error;
    auto option = [&](const std::string& name, const std::string& value) {
        return oldsim::ParseDeviceOption(name, value, &device);
    };
    if (!zs::sim::ParseOptions(args, &options, &faults, {"no-wake"}, option, &error)) {
        std::fprintf(stderr, "old-logger-sim: %s\n%s", error.c_str(), kUsage);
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

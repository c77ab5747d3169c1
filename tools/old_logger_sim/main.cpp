// old-logger-sim: an older logger (block transfers, settings commands) on a pseudo-terminal.
#include <memory>
#include <string>
#include <vector>

#include "tools/old_logger_sim/OldLoggerSim.h"
#include "tools/sim_base/SimMain.h"

namespace {

// The text covers both the port options the shared parser handles and the device options
// ParseDeviceOption handles. "--no-wake" is the only value-less device option and must also stay
// in the flag set passed to ParseOptions.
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

// RunSimMain calls the factory with the arguments. An empty pointer from it means the options did
// not parse, and error carries whatever ParseOptions wrote.
int main(int argc, char** argv) {
    // The map comes from --map alone: $ZS_PORT_MAP does not name one for this simulator.
    return zs::sim::RunSimMain("old-logger-sim", kUsage, argc, argv,
                               [](const std::vector<std::string>& args, const std::string&, std::string* error) {
                                   oldsim::OldSimOptions options;
                                   std::vector<zs::sim::Fault> faults;
                                   // Device options go into options.device; a false return for an
                                   // unknown name lets ParseOptions report it.
                                   auto option = [&](const std::string& name, const std::string& value) {
                                       return oldsim::ParseDeviceOption(name, value, &options.device);
                                   };
                                   std::unique_ptr<zs::sim::DeviceSim> sim;
                                   // {"no-wake"} names the options that take no value; every other
                                   // device option expects one.
                                   if (zs::sim::ParseOptions(args, &options, &faults, {"no-wake"}, option, error))
                                       sim = std::make_unique<oldsim::OldLoggerSim>(options);
                                   return sim;
                               });
}

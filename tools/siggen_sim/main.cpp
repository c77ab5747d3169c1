// siggen-sim: the sensitivity bench's RF signal generator on a pseudo-terminal, for tests and trying the receiver
// tool together with receiver-sim (give both the same --signal-file).
#include <memory>
#include <string>
#include <vector>

#include "tools/siggen_sim/SigGenSim.h"
#include "tools/sim_base/SimMain.h"

namespace {

// Usage text for RunSimMain. The generator only takes commands and writes the signal file, so it
// has no pacing, trickle or fault options.
const char kUsage[] =
    "usage: siggen-sim [options]\n"
    "  --map FILE          port map to enter the port in (default: $ZS_PORT_MAP)\n"
    "  --com N             COM number (default 12)     --plain   a plain port instead of a CP210x bridge\n"
    "  --link PATH         symlink to the port         --log FILE  commands with timestamps\n"
    "  --baud N            the generator's own speed (default 19200)\n"
    "  --signal-file FILE  where the radiated satellite and level go (receiver-sim --signal-file FILE reads it)\n"
    "  --scenario FILE     options one a line without the leading --\n";
}  // namespace

int main(int argc, char** argv) {
    // The factory builds a SigGenSim from the parsed options, or returns null with error set when
    // parsing fails.
    return zs::sim::RunSimMain("siggen-sim", kUsage, argc, argv,
                               [](const std::vector<std::string>& args, const std::string& map, std::string* error) {
                                   zs::sim::SigGenOptions options;
                                   // Set before parsing, so a --map in the arguments wins.
                                   options.mapFile = map;
                                   std::unique_ptr<zs::sim::DeviceSim> sim;
                                   // The constructor takes the options by value, so this object is
                                   // copied into it.
                                   if (zs::sim::ParseSigGenArgs(args, &options, error))
                                       sim = std::make_unique<zs::sim::SigGenSim>(options);
                                   return sim;
                               });
}

// logger-sim: a track logger on a pseudo-terminal, for tests and trying the utility without a device.
#include <memory>
#include <string>
#include <vector>

#include "tools/logger_sim/LoggerSim.h"
#include "tools/sim_base/SimMain.h"

namespace {

// RunSimMain prints this as the help text; ParseSimArgs reads the listed options, and a scenario
// file holds the same options one per line without the leading dashes.
const char kUsage[] =
    "usage: logger-sim [options]\n"
    "  --map FILE         port map to enter the port in (default: $ZS_PORT_MAP)\n"
    "  --com N            COM number (default 12)     --plain   a plain port instead of a CP210x bridge\n"
    "  --link PATH        symlink to the port         --log FILE  received/sent bytes with timestamps\n"
    "  --interval N --distance N --method N --address HEX --version S --hardware S --user S\n"
    "  --by-distance N --zone S --unit N --logger-baud N     (texts take \\xHH escapes)\n"
    "  --delay MS         reply delay (default 10)    --erase-delay MS   --no-pacing\n"
    "  --memory LINE      memory script line          --memory-file FILE\n"
    "  --bt-address HEX   the Bluetooth address, 12 hex digits (default 0A1B2C3D4E5F)\n"
    "  --fault FAULT      CMD[#n]:KIND[=VALUE], e.g. PQZR182,2,8#1:silent  data@0x2000:bad-checksum\n"
    "                     PQZR492:truncate=14  image#3:corrupt (image: the firmware frames; silent, nak, corrupt, hangup)\n"
    "  --scenario FILE    options one a line without the leading --\n"
    "  --tcp PORT         listen on 127.0.0.1:PORT instead of a pseudo-terminal (0: any free port)\n";
}  // namespace

int main(int argc, char** argv) {
    // RunSimMain gets the program name, the usage text and the lambda below, which builds the
    // simulator from the arguments and the port map.
    return zs::sim::RunSimMain("logger-sim", kUsage, argc, argv,
                               [](const std::vector<std::string>& args, const std::string& map, std::string* error) {
                                   zs::sim::SimOptions opts;
                                   // The port map is handed in separately from args, so it is
                                   // placed in the options before the arguments are parsed.
                                   opts.mapFile = map;
                                   std::unique_ptr<zs::sim::DeviceSim> sim;
                                   if (zs::sim::ParseSimArgs(args, &opts, error))
                                       sim = std::make_unique<zs::sim::LoggerSim>(opts);
                                   // On a parse error sim stays empty and error holds the message,
                                   // so the caller gets a null pointer instead of a simulator.
                                   return sim;
                               });
}

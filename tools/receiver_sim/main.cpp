// receiver-sim: a GPS receiver on a pseudo-terminal or a TCP port, for tests and trying the receiver tools.
#include <memory>
#include <string>
#include <vector>

#include "tools/receiver_sim/ReceiverSim.h"
#include "tools/sim_base/SimMain.h"

namespace {

// Usage text handed to RunSimMain. The fault forms follow Fault::Parse: "GPRMC#5:hangup" is
// command GPRMC, its fifth match, kind hangup, with no value.
const char kUsage[] =
    "usage: receiver-sim [options]\n"
    "  --map FILE         port map to enter the port in (default: $ZS_PORT_MAP)\n"
    "  --com N            COM number (default 12)     --plain   a plain port instead of a CP210x bridge\n"
    "  --link PATH        symlink to the port         --log FILE  commands and bytes with timestamps\n"
    "  --tcp PORT         listen on 127.0.0.1:PORT instead of a pseudo-terminal (0: any free port)\n"
    "  --baud N           the receiver's own speed (default 38400)    --no-pacing\n"
    "  --trickle          the stream leaves in 1-ms slices at the line rate, as a UART hands it over\n"
    "  --period MS        one fix per period (default 1000)    --fix-after MS   fix lost after a restart\n"
    "  --in-view N        satellites in view (default 8)       --replay FILE    play a captured log\n"
    "  --hold-output      silent until the wake-up command     --silent         never streams\n"
    "  --check-speed      a program at another line speed hears only noise\n"
    "  --fix-interval MS --correction N --sbas N --datum N --tcxo FRACTION --flash-remain N --rtcm-baud N\n"
    "  --rates R1,...,R19 --firmware RELEASE,BUILD,MODEL,SDK\n"
    "  --signal-file FILE the signal generator's satellite (siggen-sim --signal-file FILE) is the sky in its test mode\n"
    "  --signal-offset N  its SNR is the level (dBm) + N (default 115)\n"
    "  --acquire-limit L  lowest level acquired after a restart (default -108)   --track-limit L  kept (default -112)\n"
    "  --fault FAULT      CMD[#n]:KIND[=VALUE]: PQZR314:ack=failed  PQZR605:late=2000  PQZR330:dup\n"
    "                     GPGGA:badsum  GPGSV:split  GPRMC:glue  GPGLL:garbage  GPVTG:nul  GPZDA:lf  GPGGA:long\n"
    "                     GPGSV#1:number=0  GPGSV:count=-3  GPRMC#5:hangup\n"
    "  --scenario FILE    options one a line without the leading --\n";
}  // namespace

int main(int argc, char** argv) {
    // RunSimMain gets the tool's name, its usage text, the arguments and a factory. The factory
    // turns a list of arguments and a map file into a simulator, or returns null with error set.
    return zs::sim::RunSimMain("receiver-sim", kUsage, argc, argv,
                               [](const std::vector<std::string>& args, const std::string& map, std::string* error) {
                                   zs::sim::PortOptions port;
                                   // Set before parsing, so a --map among the arguments replaces
                                   // the default map.
                                   port.mapFile = map;
                                   zs::sim::ReceiverOptions receiver;
                                   // Faults from --fault and from scenario files collect here and
                                   // are handed to the simulator.
                                   std::vector<zs::sim::Fault> faults;
                                   // Held as the base type so the factory matches what RunSimMain
                                   // takes.
                                   std::unique_ptr<zs::sim::DeviceSim> sim;
                                   // On a false parse, sim stays null and error holds the parser's
                                   // message.
                                   if (zs::sim::ParseReceiverArgs(args, &port, &receiver, &faults, error))
                                       sim = std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults);
                                   return sim;
                               });
}

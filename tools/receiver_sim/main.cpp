// receiver-sim: a GPS receiver on a pseudo-terminal or a TCP port, for tests and trying the receiver tools.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tools/receiver_sim/ReceiverSim.h"

namespace {
volatile std::sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }

const char kUsage[] =
    "usage: receiver-sim [options]\n"
    "  --map FILE         port map to enter the port in (default: $ZS_PORT_MAP)\n"
    "  --com N            COM number (default 12)     --plain   a plain port instead of a CP210x bridge\n"
    "  --link PATH        symlink to the port         --log FILE  commands and bytes with timestamps\n"
    "  --tcp PORT         listen on 127.0.0.1:PORT instead of a pseudo-terminal (0: any free port)\n"
    "  --baud N           the receiver's own speed (default 38400)    --no-pacing\n"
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
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    zs::sim::PortOptions port;
    if (const char* map = std::getenv("ZS_PORT_MAP")) port.mapFile = map;
    zs::sim::ReceiverOptions receiver;
    std::vector<zs::sim::Fault> faults;
    std::string error;
    if (!zs::sim::ParseReceiverArgs(args, &port, &receiver, &faults, &error)) {
        std::fprintf(stderr, "receiver-sim: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    zs::sim::ReceiverSim sim(port, receiver, faults);
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "receiver-sim: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s %s\n", sim.ComName().c_str(), sim.PortPath().c_str());
    std::fflush(stdout);
    while (!g_quit && !sim.HungUp()) {
        struct timespec ts {0, 50 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    sim.Stop();
    return 0;
}

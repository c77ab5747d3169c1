// logger-sim: a track logger on a pseudo-terminal, for tests and trying the utility without a device.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tools/logger_sim/LoggerSim.h"

namespace {
volatile std::sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }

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
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    zs::sim::SimOptions opts;
    if (const char* map = std::getenv("ZS_PORT_MAP")) opts.mapFile = map;
    std::string error;
    if (!zs::sim::ParseSimArgs(args, &opts, &error)) {
        std::fprintf(stderr, "logger-sim: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    zs::sim::LoggerSim sim(opts);
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "logger-sim: %s\n", error.c_str());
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

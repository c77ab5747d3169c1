// siggen-sim: the sensitivity bench's RF signal generator on a pseudo-terminal, for tests and trying the receiver
// tool together with receiver-sim (give both the same --signal-file).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tools/siggen_sim/SigGenSim.h"

namespace {
volatile std::sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }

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
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    zs::sim::SigGenOptions options;
    if (const char* map = std::getenv("ZS_PORT_MAP")) options.mapFile = map;
    std::string error;
    if (!zs::sim::ParseSigGenArgs(args, &options, &error)) {
        std::fprintf(stderr, "siggen-sim: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    zs::sim::SigGenSim sim(options);
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "siggen-sim: %s\n", error.c_str());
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

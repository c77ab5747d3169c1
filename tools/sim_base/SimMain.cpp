#include "tools/sim_base/SimMain.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zs::sim {

namespace {

// Every way a simulator is told to end: Ctrl+C, kill, a closed terminal. Each one leaves through Stop(), which
// takes the simulator's line out of the port map. A hang-up ignored when it started (under nohup) stays ignored:
// held back here it would be kept for the wait below, ignored or not.
sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM}) sigaddset(&set, s);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN) sigaddset(&set, SIGHUP);
    return set;
}

// Waits up to `ms` for an ending signal; true once one came.
bool EndingSignalWithin(const sigset_t& set, long ms) {
    const timespec wait{0, ms * 1000 * 1000};
    const int s = sigtimedwait(&set, nullptr, &wait);
    return s > 0;
}

}  // namespace

int RunSimMain(const char* program, const char* usage, int argc, char** argv, const MakeDevice& make) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
    const char* map = std::getenv("ZS_PORT_MAP");
    std::string error;
    std::unique_ptr<DeviceSim> sim = make(args, map ? map : "", &error);
    if (!sim) {
        std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), usage);
        return 2;
    }
    // Held back from before the port and its map line exist (the simulator's thread inherits the mask), and taken
    // here one at a time: a signal arriving while the simulator starts still ends it through Stop().
    const sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    if (!sim->Start(&error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    std::printf("%s %s\n", sim->ComName().c_str(), sim->PortPath().c_str());
    std::fflush(stdout);
    constexpr long kHangUpCheckMs = 50;
    while (!sim->HungUp() && !EndingSignalWithin(ending, kHangUpCheckMs)) {
    }
    sim->Stop();
    return 0;
}

}  // namespace zs::sim

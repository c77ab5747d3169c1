#include "tools/sim_base/SimMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zs::sim {

namespace {
volatile std::sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }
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
    if (!sim->Start(&error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s %s\n", sim->ComName().c_str(), sim->PortPath().c_str());
    std::fflush(stdout);
    while (!g_quit && !sim->HungUp()) {
        struct timespec ts {0, 50 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    sim->Stop();
    return 0;
}

}  // namespace zs::sim

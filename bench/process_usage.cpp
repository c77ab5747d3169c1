#include "bench/process_usage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zs::bench {
namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// utime and stime of /proc/<pid>/stat (fields 14 and 15, after the parenthesised name), every thread's.
double CpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int field = 3; field < 14; ++field) fields >> skip;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

uint64_t WakeupsOf(pid_t pid) {
    uint64_t sum = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::stoull(line.substr(line.find(':') + 1));
    }
    return sum;
}

}  // namespace

ProcessSample SampleProcess(pid_t pid) {
    ProcessSample s;
    s.at = std::chrono::steady_clock::now();
    if (pid == 0) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        s.cpuSeconds = Seconds(u.ru_utime) + Seconds(u.ru_stime);
        s.wakeups = static_cast<uint64_t>(u.ru_nvcsw);
        return s;
    }
    s.cpuSeconds = CpuSecondsOf(pid);
    s.wakeups = WakeupsOf(pid);
    return s;
}

ProcessCost CostBetween(const ProcessSample& from, const ProcessSample& to) {
    const double wall = std::chrono::duration<double>(to.at - from.at).count();
    if (wall <= 0) return {};
    return {(to.cpuSeconds - from.cpuSeconds) / wall * 100.0,
            static_cast<double>(to.wakeups - from.wakeups) / wall};
}

std::string CostText(const ProcessCost& cost) {
    char text[64];
    std::snprintf(text, sizeof text, "%5.2f %% of a core %6.0f wake-ups/s", cost.percentOfCore, cost.wakeupsPerSecond);
    return text;
}

std::string GoalText(double percentOfCore, double wakeupsPerSecond) {
    char text[64];
    if (wakeupsPerSecond > 0)
        std::snprintf(text, sizeof text, "(goal < %.1f %%, < %.0f/s)", percentOfCore, wakeupsPerSecond);
    else
        std::snprintf(text, sizeof text, "(goal < %.1f %%)", percentOfCore);
    return text;
}

}  // namespace zs::bench

/*
 * Measures a process's cost from outside or from inside, with Linux interfaces only. For this
 * process it uses getrusage. For another process it parses /proc/<pid>/stat for CPU ticks and sums
 * each live thread's voluntary context switches under /proc/<pid>/task. CostBetween turns two
 * timestamped samples into a share of one core and wake-ups a second. CostOfMessageLoop brackets a
 * timed GetMessage loop with two such samples. StartSimulator and StopProcess start and reap the
 * separate simulator process, so its work stays out of this process's figures.
 */
#include "bench/process_usage.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/winuser.h"

namespace zs::bench {
namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// utime and stime of /proc/<pid>/stat (fields 14 and 15, after the parenthesised name), every thread's.
double CpuSecondsOf(pid_t pid) {
    // The name field can hold spaces and parentheses, so parsing starts after the last ')'.
    // Skipping two characters (") ") lands on field 3, and the loop drops fields 3 to 13. A
    // missing process gives empty text and returns 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int field = 3; field < 14; ++field) fields >> skip;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    // utime and stime are in clock ticks, so dividing by _SC_CLK_TCK gives seconds. For example,
    // 150 ticks at 100 per second is 1.5 s.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

uint64_t WakeupsOf(pid_t pid) {
    uint64_t sum = 0;
    std::error_code ec;
    // The error_code form makes a vanished process yield an empty loop and a sum of 0 instead of
    // throwing.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::stoull(line.substr(line.find(':') + 1));
    }
    return sum;
}

// Killing the timer makes the callback fire only once. PostQuitMessage makes GetMessage return 0,
// which ends CostOfMessageLoop's loop.
void QuitLoop(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostQuitMessage(0);
}

}  // namespace

ProcessSample SampleProcess(pid_t pid) {
    ProcessSample s;
    s.at = std::chrono::steady_clock::now();
    if (pid == 0) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        s.cpuSeconds = Seconds(u.ru_utime) + Seconds(u.ru_stime);
        // ru_nvcsw counts voluntary switches, the same measure WakeupsOf reads from /proc for
        // other processes.
        s.wakeups = static_cast<uint64_t>(u.ru_nvcsw);
        return s;
    }
    s.cpuSeconds = CpuSecondsOf(pid);
    s.wakeups = WakeupsOf(pid);
    return s;
}

ProcessCost CostBetween(const ProcessSample& from, const ProcessSample& to) {
    const double wall = std::chrono::duration<double>(to.at - from.at).count();
    // A zero or negative interval returns a zero cost instead of dividing by it.
    if (wall <= 0) return {};
    // For example, 0.2 CPU seconds and 1,200 wake-ups over 20 s give 1 % of a core and 60 wake-ups
    // a second.
    return {(to.cpuSeconds - from.cpuSeconds) / wall * 100.0,
            static_cast<double>(to.wakeups - from.wakeups) / wall};
}

ProcessCost CostOfMessageLoop(double seconds) {
    const ProcessSample from = SampleProcess();
    // A timer with no window delivers its callback through DispatchMessage. For example, 20.0 s
    // becomes 20000 ms.
    SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000), QuitLoop);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return CostBetween(from, SampleProcess());
}

pid_t StartSimulator(const std::vector<std::string>& args, const std::string& mapFile) {
    // posix_spawn takes non-const char*, so the strings are copied and the copies outlive the argv
    // pointers into them.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptor 1 is opened on /dev/null, so its standard output is dropped.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // argv[0] must be a path: posix_spawn, unlike posix_spawnp, does not search PATH.
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return 0;
    // 1000 polls 10 ms apart give ten seconds. The simulator counts as ready once the map file has
    // any bytes.
    for (int i = 0; i < 1000; ++i) {   // ten seconds at the most
        std::error_code ec;
        if (std::filesystem::file_size(mapFile, ec) > 0 && !ec) return pid;
        usleep(10000);
    }
    StopProcess(pid);
    return 0;
}

void StopProcess(pid_t pid) {
    // A failed start returns 0, and kill with pid 0 would signal this whole process group, so such
    // values are ignored.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // waitpid reaps the child so it does not stay a zombie.
    waitpid(pid, nullptr, 0);
}

std::string CostText(const ProcessCost& cost) {
    char text[64];
    std::snprintf(text, sizeof text, "%5.2f %% of a core %6.0f wake-ups/s", cost.percentOfCore, cost.wakeupsPerSecond);
    return text;
}

std::string GoalText(double percentOfCore, double wakeupsPerSecond) {
    char text[64];
    // A wake-up goal of 0 means there is none, so only the CPU part is printed.
    if (wakeupsPerSecond > 0)
        std::snprintf(text, sizeof text, "(goal < %.1f %%, < %.0f/s)", percentOfCore, wakeupsPerSecond);
    else
        std::snprintf(text, sizeof text, "(goal < %.1f %%)", percentOfCore);
    return text;
}

}  // namespace zs::bench

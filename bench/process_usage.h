// What a process costs the machine while it runs: its CPU time and how often its threads went to sleep to be
// woken again (voluntary context switches: a read that waits, a timer, a message loop with nothing to do).
// Two samples give the share of one core and the wake-ups a second between them.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zs::bench {

struct ProcessSample {
    double cpuSeconds = 0;
    uint64_t wakeups = 0;
    std::chrono::steady_clock::time_point at;
};

// pid 0 is this process: every thread, those that ended too. Another process is read from /proc (its live
// threads' wake-ups); a process that is gone gives an empty sample.
ProcessSample SampleProcess(pid_t pid = 0);

struct ProcessCost {
    double percentOfCore = 0;
    double wakeupsPerSecond = 0;
};
ProcessCost CostBetween(const ProcessSample& from, const ProcessSample& to);

// Serves this thread's windows through a program's own message loop (GetMessage, TranslateMessage,
// DispatchMessage, as a program's main does) for `seconds`; what this process cost meanwhile.
ProcessCost CostOfMessageLoop(double seconds);

// " 0.84 % of a core     52 wake-ups/s"
std::string CostText(const ProcessCost& cost);
// "(goal < 1.0 %, < 60/s)"; without a wake-up goal (0) "(goal < 1.0 %)".
std::string GoalText(double percentOfCore, double wakeupsPerSecond = 0);

// A simulator started as a process of its own (its standard output dropped), once it has entered its port in
// `mapFile`; 0 when it did not start or never entered the port (it is stopped then).
pid_t StartSimulator(const std::vector<std::string>& args, const std::string& mapFile);
void StopProcess(pid_t pid);

}  // namespace zs::bench

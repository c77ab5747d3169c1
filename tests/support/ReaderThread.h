// A reading thread of this process as the kernel reports it in /proc: whether it sleeps and in which system call,
// how often it has gone to sleep, how many bytes its reads took; and a far end that trickles a line to it one
// piece at a time, each piece only once the one before has reached the port and the reader sleeps again.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace zs::test {

inline std::string TaskFile(pid_t tid, const char* name) {
    return "/proc/self/task/" + std::to_string(tid) + "/" + name;
}

// The system call thread `tid` sleeps in; -1 while it runs (or is about to: woken, not yet on a processor).
inline long SleepingIn(pid_t tid) {
    std::ifstream in(TaskFile(tid, "syscall"));
    long number = -1;
    return in >> number ? number : -1;
}

// How often thread `tid` has gone to sleep so far (each sleep is one wake-up to come).
inline uint64_t SleepsOf(pid_t tid) {
    std::ifstream in(TaskFile(tid, "status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stoull(line.substr(line.find(':') + 1));
    return 0;
}

// The bytes thread `tid` has taken with its reads so far.
inline uint64_t BytesReadBy(pid_t tid) {
    std::ifstream in(TaskFile(tid, "io"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(line.find(':') + 1));
    return 0;
}

// The threads of this process.
inline std::vector<pid_t> Threads() {
    std::vector<pid_t> tids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        tids.push_back(static_cast<pid_t>(std::stol(task.path().filename().string())));
    return tids;
}

// The one thread of this process that is not in `before` (0 unless exactly one was started since).
inline pid_t ThreadStartedSince(const std::vector<pid_t>& before) {
    pid_t started = 0;
    for (pid_t tid : Threads()) {
        if (std::find(before.begin(), before.end(), tid) != before.end()) continue;
        if (started != 0) return 0;
        started = tid;
    }
    return started;
}

// Until `pred` holds; false after a minute (a bound for a broken build only).
inline bool Until(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

// Sends `pieces` in turn to the port that thread `reader` reads, as a line that brings them while the reader
// sleeps: each piece goes out once all before it have reached the port (taken by the reader, or waiting at the
// port: `waiting` says how many bytes wait there) and the reader sleeps again. A reader that wakes for what a line
// brings so takes every piece on a wake of its own; one that sleeps on finds them waiting together.
inline bool Trickle(pid_t reader, const std::vector<std::string>& pieces,
                    const std::function<bool(const std::string&)>& send, const std::function<uint64_t()>& waiting) {
    if (!Until([&] { return SleepingIn(reader) >= 0; })) return false;
    const uint64_t readBefore = BytesReadBy(reader);
    uint64_t sent = 0;
    for (const std::string& piece : pieces) {
        // Read in this order, a byte taken between the two looks is counted in neither: never too early.
        const bool ready = Until([&] {
            const uint64_t taken = BytesReadBy(reader) - readBefore;
            return taken + waiting() >= sent && SleepingIn(reader) >= 0;
        });
        if (!ready || !send(piece)) return false;
        sent += piece.size();
    }
    return true;
}

}  // namespace zs::test

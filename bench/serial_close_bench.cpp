// Time from CloseHandle to the return of a ReadFile blocked on a silent pseudo-terminal.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/serial/comm.h"

namespace {

// One pseudo-terminal master serves the whole run, and nothing is ever written to it, so each read
// on the slave side can end only through the close. If no pseudo-terminal is available, the
// benchmark is skipped with an error.
void CloseEndsABlockedRead(benchmark::State& state) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string path = ptsname(master);
    double worstMs = 0;
    for (auto _ : state) {
        HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // An all-zero COMMTIMEOUTS sets no interval or total timeout, so the read has no deadline
        // of its own.
        COMMTIMEOUTS t{};
        SetCommTimeouts(h, &t);
        std::atomic<bool> started{false};
        std::chrono::steady_clock::time_point returned;
        std::thread reader([&] {
            char buffer[16];
            DWORD n = 0;
            // Set just before ReadFile, so the main thread knows the read is about to start; the 2
            // ms sleep after it makes it likely that the read is already blocked.
            started = true;
            ReadFile(h, buffer, sizeof buffer, &n, nullptr);
            returned = std::chrono::steady_clock::now();
        });
        while (!started) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));   // let it block in the read
        const auto closed = std::chrono::steady_clock::now();
        CloseHandle(h);
        reader.join();
        // The iteration's manual time is the close-to-return latency, given in seconds to
        // SetIterationTime; worst_ms keeps the largest of the 200, e.g. 0.3, 4.1 and 0.2 give 4.1.
        const double ms = std::chrono::duration<double, std::milli>(returned - closed).count();
        state.SetIterationTime(ms / 1000.0);
        if (ms > worstMs) worstMs = ms;
    }
    state.counters["worst_ms"] = worstMs;
    ::close(master);
}
BENCHMARK(CloseEndsABlockedRead)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

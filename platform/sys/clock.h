// The time seam: every sleep, tick count and deadline of the programs goes through the current clock.
// Programs run on the real clock; tests may install a clock on which long waits pass at once,
// without changing any count or order of the waits themselves.
#pragma once
#include <atomic>
#include <cstdint>
#include "platform/win/windef.h"

namespace zs::sys {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale (the value itself means nothing; differences do).
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    // Milliseconds since 1970 UTC (the wall clock behind GetSystemTime and GetLocalTime).
    virtual int64_t UtcNowMs();
};

Clock& CurrentClock();
// Installs a clock for the whole process (nullptr restores the real one). The caller keeps ownership.
void SetClock(Clock* clock);

}  // namespace zs::sys

void Sleep(DWORD ms);
DWORD GetTickCount();

namespace zs::sys {

// The real clock: steady_clock and this_thread::sleep_for.
class RealClock : public Clock {
public:
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;
};

// A clock for tests: a sleep advances the clock's own time at once (after a yield, so other threads
// still run), so a wait of dozens of polls or a 15 s watchdog passes in microseconds, with the same
// number of polls in the same order. Time is shared by all threads of the process.
class FastClock : public Clock {
public:
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;
    void Advance(uint64_t ms);
    // The wall clock starts at the real time and moves with the clock's own time; tests may set it.
    int64_t UtcNowMs() override;
    void SetUtcNowMs(int64_t ms);
private:
    static constexpr uint64_t kStart = 1000000;
    std::atomic<uint64_t> m_now{kStart};
    std::atomic<int64_t> m_utcAtStart{RealUtcNowMs()};
    static int64_t RealUtcNowMs();
};

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock* clock) { SetClock(clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace zs::sys

// The time seam: every sleep, tick count and deadline of the programs goes through the current clock.
// Programs run on the real clock; tests may install a clock on which long waits pass at once,
// without changing any count or order of the waits themselves.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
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
    // A wait of up to `ms` for the calling thread's events: the real clock blocks in `wait` itself, which ends at
    // the first event (true) or after the time it is given (false); a test's clock lets the time pass as its
    // sleep does, so a test sees the same waits in the same order.
    // A wait without a bound has no time to pass and waits on the events on every clock.
    virtual bool WaitForEvents(uint32_t ms, const std::function<bool(uint32_t)>& wait) {
        if (ms == kNoBound) return wait(ms);
        SleepMs(ms);
        return false;
    }
    static constexpr uint32_t kNoBound = 0xffffffffu;   // INFINITE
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
    bool WaitForEvents(uint32_t ms, const std::function<bool(uint32_t)>& wait) override { return wait(ms); }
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

// Keeps the clocks of a test for the keeper's lifetime (tests). Threads of the program (a keep-alive loop, a
// reader, a simulator) may call the current clock until the fixture's TearDown has stopped them, after the test
// body has returned: a fixture member declared before whatever owns those threads keeps its clocks alive until
// then, and puts the real clock back when it goes.
class ClockKeeper {
public:
    ClockKeeper() = default;
    ClockKeeper(const ClockKeeper&) = delete;
    ClockKeeper& operator=(const ClockKeeper&) = delete;
    ~ClockKeeper() {
        if (!m_clocks.empty()) SetClock(nullptr);
    }
    // A clock kept for later (SetClock it when the test wants it).
    template <class C, class... Args>
    C& Keep(Args&&... args) {
        auto clock = std::make_unique<C>(std::forward<Args>(args)...);
        C& kept = *clock;
        m_clocks.push_back(std::move(clock));
        return kept;
    }
    // A clock kept and installed at once.
    template <class C, class... Args>
    C& Use(Args&&... args) {
        C& kept = Keep<C>(std::forward<Args>(args)...);
        SetClock(&kept);
        return kept;
    }

private:
    std::vector<std::unique_ptr<Clock>> m_clocks;
};

}  // namespace zs::sys

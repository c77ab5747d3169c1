/*
 * Implements the real and test clocks and the process-wide switch between them. Sleep and
 * GetTickCount at the end route every wait and tick through CurrentClock, so an installed clock
 * reaches all of them.
 */
#include "platform/sys/clock.h"

#include <chrono>
#include <thread>

namespace zs::sys {

uint64_t RealClock::NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int64_t Clock::UtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t FastClock::RealUtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The wall time is the UTC at start plus how far the clock's own time has moved from kStart.
// SetUtcNowMs solves the same sum for m_utcAtStart: with m_now at kStart + 500, setting X stores X
// - 500.
int64_t FastClock::UtcNowMs() { return m_utcAtStart.load() + static_cast<int64_t>(m_now.load() - kStart); }

void FastClock::SetUtcNowMs(int64_t ms) { m_utcAtStart.store(ms - static_cast<int64_t>(m_now.load() - kStart)); }

uint64_t FastClock::NowMs() { return m_now.load(); }

void FastClock::SleepMs(uint32_t ms) {
    // Only the clock's own time moves, so other threads see the whole sleep pass at once.
    m_now.fetch_add(ms);
    std::this_thread::yield();
}

void FastClock::Advance(uint64_t ms) { m_now.fetch_add(ms); }

namespace {
RealClock g_realClock;
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

Clock& CurrentClock() {
    // With no clock installed, the static real clock answers.
    Clock* c = g_clock.load();
    return c ? *c : g_realClock;
}

void SetClock(Clock* clock) { g_clock.store(clock); }

}  // namespace zs::sys

void Sleep(DWORD ms) { zs::sys::CurrentClock().SleepMs(ms); }

// The 64-bit count is cut to 32 bits, so the tick count wraps about every 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(zs::sys::CurrentClock().NowMs()); }

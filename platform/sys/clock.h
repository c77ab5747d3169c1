// The time seam: every sleep, tick count and deadline of the programs goes through the current clock.
// Programs run on the real clock; tests may install a clock on which long waits pass at once,
// without changing any count or order of the waits themselves.
#pragma once
#include <cstdint>
#include "platform/win/windef.h"

namespace zs::sys {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale (the value itself means nothing; differences do).
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

Clock& CurrentClock();
// Installs a clock for the whole process (nullptr restores the real one). The caller keeps ownership.
void SetClock(Clock* clock);

}  // namespace zs::sys

void Sleep(DWORD ms);
DWORD GetTickCount();

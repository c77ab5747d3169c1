/*
 * A process-wide table turns shared kernel objects into handle values and back. Each slot keeps an
 * object and a generation count. RegisterHandle fills the next free slot round-robin and bumps its
 * generation. SlotOf accepts a value only while that slot holds an object of the same generation,
 * so a closed handle's stale value fails instead of reaching a newer object. CloseHandle empties
 * the slot under the table lock and calls OnClose after releasing it. WaitOnClock serves objects'
 * Wait calls on the real or a test clock.
 */
#include "platform/sys/handles.h"

#include <chrono>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/win/winbase.h"

namespace zs::sys {

namespace {

constexpr size_t kMaxHandles = 1024;
// Handle layout is base + (generation mod 65536) << 12 + slot * 4: slot 3 of generation 2 gives
// 0x5E0000 + 0x2000 + 12 = 0x5E200C. The 1024 slots times 4 stay below 0x1000, so slot and
// generation never overlap.
constexpr uintptr_t kHandleBase = 0x5E0000;   // handle values lie far from 0, -1 and small descriptor numbers
constexpr uint32_t kTestClockSliceMs = 10;

struct Slot {
    std::shared_ptr<KernelObject> object;
    unsigned generation = 0;
};

std::mutex g_tableLock;
std::vector<Slot> g_slots(kMaxHandles);
size_t g_nextSlot = 0;   // slots are handed out round-robin, so a closed handle's value comes back late

HANDLE MakeHandle(size_t slot, unsigned generation) {
    return reinterpret_cast<HANDLE>(kHandleBase + (static_cast<uintptr_t>(generation & 0xFFFF) << 12) + slot * 4);
}

// The slot of an open handle, or kMaxHandles.
size_t SlotOf(HANDLE h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v < kHandleBase) return kMaxHandles;
    v -= kHandleBase;
    // Values that are not a multiple of 4 from the base were never made here. Decoding 0x5E200C
    // gives v = 0x200C, slot 0xC / 4 = 3, generation 2.
    if (v & 3) return kMaxHandles;
    const size_t slot = (v & 0xFFF) / 4;
    const uintptr_t generation = v >> 12;
    if (slot >= kMaxHandles || !g_slots[slot].object || (g_slots[slot].generation & 0xFFFF) != generation)
        return kMaxHandles;
    return slot;
}

}  // namespace

DWORD KernelObject::Wait(DWORD) { return WAIT_FAILED; }

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(g_tableLock);
    for (size_t i = 0; i < kMaxHandles; ++i) {
        const size_t slot = (g_nextSlot + i) % kMaxHandles;
        if (g_slots[slot].object) continue;
        g_slots[slot].object = std::move(object);
        // The generation rises on every reuse of the slot, so the new handle differs from any
        // earlier one of this slot until 65536 reuses wrap it.
        ++g_slots[slot].generation;
        g_nextSlot = (slot + 1) % kMaxHandles;
        return MakeHandle(slot, g_slots[slot].generation);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_tableLock);
    const size_t slot = SlotOf(h);
    return slot < kMaxHandles ? g_slots[slot].object : nullptr;
}

bool WaitOnClock(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms,
                 const std::function<bool()>& ready) {
    Clock& clock = CurrentClock();
    // Only the real clock can use the condition variable's own timed wait. A test clock's time
    // moves only through SleepMs, so readiness is polled between slices instead.
    if (dynamic_cast<RealClock*>(&clock)) {
        if (ms == INFINITE) {
            cv.wait(lock, ready);
            return true;
        }
        return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
    }
    const uint64_t deadline = clock.NowMs() + ms;
    for (;;) {
        if (ready()) return true;
        const uint64_t now = clock.NowMs();
        if (ms != INFINITE && now >= deadline) return false;
        // Sleeps at most one 10 ms slice: with ms = 25 and nothing ready it sleeps 10, 10 and 5,
        // then returns false. Under INFINITE it keeps sleeping 10 ms slices until ready.
        const uint64_t left = ms == INFINITE ? kTestClockSliceMs : deadline - now;
        // The caller's lock is dropped while sleeping so other threads can change the state
        // `ready` reads, and it is taken again before the next check.
        lock.unlock();
        clock.SleepMs(static_cast<uint32_t>(left < kTestClockSliceMs ? left : kTestClockSliceMs));
        lock.lock();
    }
}

}  // namespace zs::sys

BOOL CloseHandle(HANDLE h) {
    std::shared_ptr<zs::sys::KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(zs::sys::g_tableLock);
        const size_t slot = zs::sys::SlotOf(h);
        if (slot >= zs::sys::kMaxHandles) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The object leaves the table under the lock, so no later lookup finds it. OnClose then
        // runs without the table lock held.
        object = std::move(zs::sys::g_slots[slot].object);
        zs::sys::g_slots[slot].object.reset();
    }
    object->OnClose();
    return TRUE;   // the object ends when the last call still holding it returns
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
    auto object = zs::sys::LookupHandle(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(ms);
}

// One table of kernel-object handles for the whole process: events, serial ports, processes. CloseHandle
// and WaitForSingleObject take any of them. A call holds the object (a shared pointer) for as long as it
// uses it, so a CloseHandle on another thread only wakes it: the object, and whatever descriptor it owns,
// goes away when the last call holding it has returned, never under a running call.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include "platform/win/windef.h"

namespace zs::sys {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Called once when the handle is closed, while other threads may still hold the object: ends their waits.
    virtual void OnClose() {}
    // WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for objects that cannot be waited on.
    virtual DWORD Wait(DWORD ms);
};

// A new handle for the object; nullptr (last error ERROR_NOT_ENOUGH_MEMORY) when the table is full.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// The object behind an open handle; empty for closed, unknown or foreign handles.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h) {
    return std::dynamic_pointer_cast<T>(LookupHandle(h));
}

// Waits until `ready()` holds (checked under `lock`, woken through `cv`) or `ms` passed on the current
// clock (INFINITE: no bound). The real clock waits on the condition; a test clock is stepped in slices,
// so a long time-out passes at once there. True when ready.
bool WaitOnClock(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms,
                 const std::function<bool()>& ready);

}  // namespace zs::sys

// Event objects on a mutex and a condition variable, in the handle table.
#include <map>
#include <string>

#include "platform/sys/handles.h"
#include "platform/win/winbase.h"

namespace {

// The signalled state lives under m_lock. Set wakes every waiter of a manual-reset event but only
// one waiter of an auto-reset event, since just one of them can consume the signal.
class Event : public zs::sys::KernelObject {
public:
    Event(bool manualReset, bool signalled) : m_manual(manualReset), m_signalled(signalled) {}

    void Set() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_signalled = true;
        // notify_one suffices here because Wait clears the state again for the waiter that gets
        // through.
        if (m_manual) m_cv.notify_all();
        else m_cv.notify_one();
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_signalled = false;
    }
    DWORD Wait(DWORD ms) override {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!zs::sys::WaitOnClock(m_cv, lock, ms, [this] { return m_signalled; })) return WAIT_TIMEOUT;
        if (!m_manual) m_signalled = false;   // an auto-reset event lets one waiter through
        return WAIT_OBJECT_0;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    const bool m_manual;
    bool m_signalled;
};

// Named events live as long as any handle holds them; the map only remembers them.
std::mutex g_namesLock;
std::map<std::string, std::weak_ptr<Event>> g_names;

// Runs f on the event behind h. A handle that is unknown or is not an event fails with
// ERROR_INVALID_HANDLE.
template <class F>
BOOL WithEvent(HANDLE h, F f) {
    auto event = zs::sys::LookupHandleAs<Event>(h);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    f(*event);
    return TRUE;
}

}  // namespace

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    std::shared_ptr<Event> event;
    bool existed = false;
    if (name && *name) {
        std::lock_guard<std::mutex> lock(g_namesLock);
        // Entries whose events are gone are dropped first, so a name reused after its last handle
        // closed creates a fresh event.
        std::erase_if(g_names, [](const auto& kv) { return kv.second.expired(); });
        auto& entry = g_names[name];
        event = entry.lock();
        // An existing named event keeps its own reset mode and state. manualReset and initialState
        // apply only when a new event is created.
        existed = event != nullptr;
        if (!event) {
            event = std::make_shared<Event>(manualReset != FALSE, initialState != FALSE);
            entry = event;
        }
    } else {
        event = std::make_shared<Event>(manualReset != FALSE, initialState != FALSE);
    }
    HANDLE h = zs::sys::RegisterHandle(event);
    // The last error is set only when a handle was made. ERROR_ALREADY_EXISTS tells the caller it
    // opened an event that was already named.
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL SetEvent(HANDLE h) {
    return WithEvent(h, [](Event& e) { e.Set(); });
}

BOOL ResetEvent(HANDLE h) {
    return WithEvent(h, [](Event& e) { e.Reset(); });
}

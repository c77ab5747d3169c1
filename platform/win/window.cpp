// The window core: handle table, classes, procedures, message delivery between threads, timers, menus.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>
#include "platform/win/wincore.h"
#include "platform/win/objectname.h"
#include "platform/win/foreign.h"
#include "platform/sys/clock.h"
#include "platform/sys/profile.h"

namespace zs::win {
namespace {

// Guards the window table, the class table, the timer table and the handle counter. It is
// recursive, so code already holding it (through CoreLock or inside a WithWindow callback) can
// call functions that take it again.
std::recursive_mutex g_lock;
// Owns every live Window record, keyed by handle value. DestroyRecursive erases a record, so a
// Window* from LockedFind is only usable while g_lock is held.
std::unordered_map<uintptr_t, std::unique_ptr<Window>> g_windows;
std::map<std::string, WindowClass> g_classes;   // names compared case-insensitively (stored lower-case)
// NewHandle adds 4 before each use, so the first handle is 0x10004. Handles are never reused, so a
// larger handle is a newer window (NewestDialog, NewestNamed and FindWindow rely on this), and the
// low two bits are always clear.
uintptr_t g_nextHandle = 0x10000;
// Each thread takes the next id when its queue is first made, so the first thread id is 1000.
std::atomic<DWORD> g_nextThreadId{1000};
std::mutex g_queuesLock;
// Weak pointers keep the map from holding a finished thread's queue alive; windows still hold
// theirs through Window::queue. QueueOf gives null for an expired or erased entry.
std::map<DWORD, std::weak_ptr<ThreadQueue>> g_queues;
// Zero until MarkHostThread runs. Thread ids start at 1000, so QueueOf(0) finds nothing and
// RunOnOwnerThread then runs its task on the calling thread.
std::atomic<DWORD> g_guiThreadId{0};
// The last input position packed with MAKELONG as x in the low half and y in the high half, the
// form GetMessagePos returns.
std::atomic<DWORD> g_lastInputPos{0};
// A one-shot hook of this thread: CreateWindowRecord clears it before running it.
thread_local std::function<void(HWND)> t_createHook;
thread_local int t_programLoop = 0;     // depth of the thread's own GetMessage waits
// The toolkit loop level saved by GetMessage while it waits; restored when that GetMessage
// returns.
thread_local int t_programLoopLevel = 0;
// Atomic, because DestroyRecursive reads it without holding any lock.
std::atomic<void (*)(HWND)> g_destroyListener{nullptr};

// Constructed on a thread's first use of t_queue, it makes the thread's queue with a fresh id and
// registers it. At thread exit the destructor removes the map entry, but windows that still hold
// the shared_ptr keep the queue object alive.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> q;
    QueueHolder() {
        q = std::make_shared<ThreadQueue>();
        q->thread = std::this_thread::get_id();
        q->threadId = g_nextThreadId++;
        std::lock_guard<std::mutex> g(g_queuesLock);
        g_queues[q->threadId] = q;
    }
    ~QueueHolder() {
        std::lock_guard<std::mutex> g(g_queuesLock);
        g_queues.erase(q->threadId);
    }
};
thread_local QueueHolder t_queue;

// A null name becomes an empty string. The unsigned char cast is needed because std::tolower on a
// negative char value is undefined.
std::string Lower(const char* s) {
    std::string r = s ? s : "";
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// For an MF_POPUP item, `id` holds the submenu's HMENU and not a command id; DestroyMenu, FindItem
// and GetSubMenu read it that way.
struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::string text;
};
struct Menu {
    std::vector<MenuItem> items;
};
// A plain mutex, separate from g_lock. Because it is not recursive, code holding it must not call
// a function that locks it again, which is why DestroyMenu and DeleteMenu release it before
// destroying submenus.
std::mutex g_menuLock;
std::map<HMENU, std::unique_ptr<Menu>> g_menus;
// Menu handles step by 4 from 0x20004, and accelerator tables by 4 from 0x30004.
uintptr_t g_nextMenu = 0x20000;

// Orders timers by window first and then by id. Thread timers use a null hwnd.
struct TimerKey {
    HWND hwnd;
    UINT_PTR id;
    bool operator<(const TimerKey& o) const { return hwnd != o.hwnd ? hwnd < o.hwnd : id < o.id; }
};
// Maps each timer to the id the host returned from StartTimer, which StopTimer needs.
std::map<TimerKey, UINT_PTR> g_timers;  // under g_lock
UINT_PTR g_nextTimerId = 0x7000;

}  // namespace

std::recursive_mutex& CoreLock() { return g_lock; }

// Returns null for null or unknown handles. The pointer is only valid while the caller holds
// g_lock.
Window* LockedFind(HWND hwnd) {
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == g_windows.end() ? nullptr : it->second.get();
}

// The callback runs under g_lock, so it must not wait on another thread that needs that lock, for
// example a SendMessage to a window of another thread.
bool WithWindow(HWND hwnd, const std::function<void(Window&)>& fn) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Window* w = LockedFind(hwnd);
    if (!w) return false;
    fn(*w);
    return true;
}

std::shared_ptr<ThreadQueue> CurrentQueue() { return t_queue.q; }

std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
    std::lock_guard<std::mutex> g(g_queuesLock);
    auto it = g_queues.find(threadId);
    return it == g_queues.end() ? nullptr : it->second.lock();
}

DWORD GuiThreadId() { return g_guiThreadId; }

// Each coordinate is cut to 16 bits: the point (-5, 10) is stored as 0x000AFFFB.
void SetLastInputPos(POINT screen) {
    g_lastInputPos = static_cast<DWORD>(MAKELONG(screen.x, screen.y));
}

void SetCreateHook(std::function<void(HWND)> hook) { t_createHook = std::move(hook); }
void SetDestroyListener(void (*listener)(HWND)) { g_destroyListener = listener; }

// The counter rises under q.lock, so a waiter that read `wakes` earlier and sleeps until it
// changes cannot miss this call. The GUI thread sleeps in the toolkit loop and not on the
// condition variable, so it also needs the toolkit wake.
void Wake(ThreadQueue& q) {
    {
        std::lock_guard<std::mutex> g(q.lock);
        ++q.wakes;
    }
    q.wake.notify_all();
    if (q.hostThread) zs::host::WakeHostThread();
}

// The procedure is read under the lock but called without it, so it can call back into the core
// and other threads are not blocked meanwhile. A dead window or a null procedure yields 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        Window* w = LockedFind(hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// The result and `done` are written under the sender's lock because SendAcross checks `done` under
// that lock before it sleeps.
static void Complete(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
    auto sender = sm->sender;
    {
        std::lock_guard<std::mutex> g(sender->lock);
        sm->result = result;
        sm->done = true;
    }
    Wake(*sender);
}

// Takes one send at a time and releases the lock while it runs, so a procedure can send to this
// thread again. Sends that arrive while one runs are served in the same call, and the loop ends
// only when the queue is empty.
bool ServeSentMessages() {
    auto q = CurrentQueue();
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> sm;
        {
            std::lock_guard<std::mutex> g(q->lock);
            if (q->sent.empty()) break;
            sm = q->sent.front();
            q->sent.pop_front();
        }
        any = true;
        LRESULT r = sm->task ? sm->task() : CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
        Complete(sm, r);
    }
    return any;
}

// Posted messages leave in arrival order, one per call; the queue lock is released before dispatch
// so the procedure can post.
bool DispatchOnePosted() {
    auto q = CurrentQueue();
    MSG m;
    bool more = false;
    {
        std::lock_guard<std::mutex> g(q->lock);
        if (q->posted.empty()) return false;
        m = q->posted.front();
        q->posted.pop_front();
        more = !q->posted.empty();
    }
    // Another wake keeps the rest moving if this dispatch enters a nested loop.
    if (more && q->hostThread) zs::host::WakeHostThread();
    ::DispatchMessage(&m);
    return true;
}

// Sends to a window of another thread and waits, serving sends addressed to this thread meanwhile.
static LRESULT SendAcross(const std::shared_ptr<ThreadQueue>& target, std::shared_ptr<SentMessage> sm) {
    // The sender is recorded so that Complete on the target thread can wake this thread.
    auto me = CurrentQueue();
    sm->sender = me;
    {
        std::lock_guard<std::mutex> g(target->lock);
        target->sent.push_back(sm);
    }
    Wake(*target);
    // Serving this thread's own incoming sends before each wait stops two threads that send to
    // each other from blocking forever. The wait also ends when a new send arrives for this
    // thread, and `continue` serves one that is already queued without sleeping.
    for (;;) {
        ServeSentMessages();
        std::unique_lock<std::mutex> g(me->lock);
        if (sm->done) return sm->result;
        if (!me->sent.empty()) continue;
        me->wake.wait(g, [&] { return sm->done || !me->sent.empty(); });
        if (sm->done) return sm->result;
    }
}

// A null or dead hwnd selects the GUI thread. When no GUI thread is registered, or the caller
// already is the target thread, the task runs at once on the calling thread.
LRESULT RunOnOwnerThread(HWND hwnd, std::function<LRESULT()> task) {
    std::shared_ptr<ThreadQueue> target;
    if (hwnd) {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        Window* w = LockedFind(hwnd);
        if (w) target = w->queue;
    }
    if (!target) target = QueueOf(g_guiThreadId);
    if (!target || target == CurrentQueue()) return task();
    auto sm = std::make_shared<SentMessage>();
    sm->task = std::move(task);
    return SendAcross(target, sm);
}

// OutsideProgramLoop makes keys go straight to their windows while this waits. The GUI thread
// blocks in the toolkit loop; other threads note `wakes`, check pred once more and then sleep
// until `wakes` changes or a send arrives, so a change between the check and the sleep still ends
// the wait.
void WaitServing(const std::function<bool()>& pred) {
    auto me = CurrentQueue();
    OutsideProgramLoop outside;
    while (!pred()) {
        ServeSentMessages();
        if (pred()) break;
        if (me->hostThread) {
            zs::host::WaitHostEvents();
        } else {
            // Whatever pred waits for wakes this thread when it changes (a thread's end, EndDialog, a post).
            uint64_t seen;
            {
                std::lock_guard<std::mutex> g(me->lock);
                seen = me->wakes;
            }
            if (pred()) break;
            std::unique_lock<std::mutex> g(me->lock);
            me->wake.wait(g, [&] { return me->wakes != seen || !me->sent.empty(); });
        }
    }
}

// The GUI thread registers itself when the toolkit starts.
void MarkHostThread() {
    // hostThread is set without q->lock, so this has to run before other threads wake or post to
    // this queue.
    auto q = CurrentQueue();
    q->hostThread = true;
    g_guiThreadId = q->threadId;
}


// The largest handle is the most recently created window. Windows being destroyed are skipped, and
// no match leaves best at 0, which is returned as a null HWND.
HWND NewestDialog(UINT templateId) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    uintptr_t best = 0;
    for (auto& [h, w] : g_windows)
        if (w->isDialog && w->templateId == templateId && !w->destroying && h > best) best = h;
    return reinterpret_cast<HWND>(best);
}

// A null `within` accepts every window. Otherwise the candidate itself or one of its ancestors has
// to be `within`.
HWND NewestNamed(const std::string& name, HWND within) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    uintptr_t best = 0;
    for (auto& [h, w] : g_windows) {
        if (w->destroying || w->objectName != name || h <= best) continue;
        bool inside = !within || w->handle == within;
        // The walk follows `parent` only, so a pop-up merely owned by `within` does not count as
        // inside it.
        for (Window* a = LockedFind(w->parent); a && !inside; a = LockedFind(a->parent)) inside = a->handle == within;
        if (inside) best = h;
    }
    return reinterpret_cast<HWND>(best);
}

// Callers hold g_lock, which serialises the counter.
static HWND NewHandle() {
    g_nextHandle += 4;
    return reinterpret_cast<HWND>(g_nextHandle);
}

// Host timer ids are gathered and erased under g_lock, and the host timers are stopped only after
// the lock is released.
static void KillAllTimers(HWND hwnd) {
    std::vector<UINT_PTR> ids;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        for (auto it = g_timers.begin(); it != g_timers.end();) {
            if (it->first.hwnd == hwnd) {
                ids.push_back(it->second);
                it = g_timers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto id : ids) zs::host::StopTimer(id);
}

// Window creation shared by CreateWindowEx and dialogs.
HWND CreateWindowRecord(DWORD exStyle, const char* className, const char* name, DWORD style, RECT rect, HWND parent,
                        int id, LPVOID param) {
    // The class is copied, so a later UnregisterClass does not change a window that is being
    // created.
    WindowClass cls;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        auto it = g_classes.find(Lower(className));
        if (it == g_classes.end()) {
            // An unknown class name fails with a last-error value and creates nothing.
            SetLastError(1407);
            return nullptr;
        }
        cls = it->second;
        // A parent handle that is not a live window fails without setting a last error.
        if (parent && !LockedFind(parent)) return nullptr;
        // A pop-up given a child window as its parent is owned by that child's top-level window, as on Windows:
        // that window is the one a modal dialog disables and is centred on.
        if (!(style & WS_CHILD))
            for (Window* p = parent ? LockedFind(parent) : nullptr; p && (p->style & WS_CHILD) && p->parent; p = LockedFind(p->parent))
                parent = p->parent;
    }
    // The record is filled in outside the lock and only becomes visible to other threads when it
    // enters g_windows.
    auto w = std::make_unique<Window>();
    w->className = cls.name;
    w->proc = cls.proc;
    w->style = style;
    w->exStyle = exStyle;
    w->text = name ? name : "";
    w->rect = rect;
    w->enabled = !(style & WS_DISABLED);
    // The window belongs to the creating thread's queue: sends from other threads are marshalled
    // to it, and DestroyWindow accepts only this thread.
    w->queue = CurrentQueue();
    w->background = cls.background;
    // For a child, `parent` and `id` are kept; for a top-level window, `parent` becomes the owner
    // and the id is dropped.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = id;
    } else {
        w->owner = parent;
    }
    HWND h;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        // The handle is made and the child is appended to its parent's list (the end is the bottom
        // of the z-order) under one lock, so no thread sees a child that is missing from its
        // parent's list.
        h = NewHandle();
        w->handle = h;
        if (style & WS_CHILD) {
            Window* p = LockedFind(parent);
            if (p) p->children.push_back(h);
        }
        g_windows[reinterpret_cast<uintptr_t>(h)] = std::move(w);
    }
    {
        // The record pointer is read under the lock and passed after the lock is released, because
        // CreateWidget expects the core lock not to be held.
        Window* rec;
        {
            std::lock_guard<std::recursive_mutex> g(g_lock);
            rec = LockedFind(h);
        }
        zs::host::CreateWidget(*rec);
    }
    // A top-level window of a class with a menu has that menu from the start.
    if (!(style & WS_CHILD) && cls.menuId) {
        // The class menu id comes from RegisterClassEx; a menu passed to CreateWindowEx later
        // replaces it through SetMenu.
        if (HMENU m = LoadMenu(nullptr, MAKEINTRESOURCE(cls.menuId))) SetMenu(h, m);
    }
    // The hook is moved out and cleared before it runs, so a window that the hook itself creates
    // does not run it again.
    if (t_createHook) {
        auto hook = std::move(t_createHook);
        t_createHook = nullptr;
        hook(h);
    }
    // Fields in CREATESTRUCT order: create parameter, instance, menu (here the child id), parent
    // (an owner that was moved up to its top-level window), cy, cx, y, x, style, name, class,
    // extended style.
    CREATESTRUCT cs{param, nullptr, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), parent,
                    rect.bottom - rect.top, rect.right - rect.left, rect.top, rect.left,
                    static_cast<LONG>(style), name, className, exStyle};
    // A FALSE from WM_NCCREATE or -1 from WM_CREATE destroys the half-made window and returns
    // null.
    if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(h);
        return nullptr;
    }
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    // The procedure may have destroyed the window itself during WM_CREATE.
    if (!IsWindow(h)) return nullptr;
    // Top-level windows are visible to the user's other programs of ours (FindWindow); the shell's are not.
    if (!(style & WS_CHILD) && Lower(className) != "hhtaskbar") PublishWindow(h, cls.name, name ? name : "");
    // Geometry and enabled state reach the widget before it is shown, so it appears at its
    // rectangle.
    zs::host::SyncGeometry(h);
    zs::host::SyncEnabled(h);
    // The record still has `visible` false here, so ShowWindow sees a change and sends
    // WM_SHOWWINDOW.
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    if ((style & WS_CHILD) && parent && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        // WM_PARENTNOTIFY is not needed by the programs.
    }
    return h;
}

// Returns FALSE for a dead window; otherwise the name is stored and passed on to the widget.
BOOL SetObjectName(HWND hwnd, const std::string& name) {
    if (!WithWindow(hwnd, [&](Window& w) { w.objectName = name; })) return FALSE;
    zs::host::SyncObjectName(hwnd);
    return TRUE;
}

std::string ObjectName(HWND hwnd) {
    std::string r;
    WithWindow(hwnd, [&](Window& w) { r = w.objectName; });
    return r;
}

}  // namespace zs::win

using namespace zs::win;

// ---- classes ----

ATOM RegisterClass(const WNDCLASS* wc) {
    // Requires a class name and a procedure. Names are unique without regard to case, and a
    // duplicate fails with a last error. The atom is 0xC000 plus the number of classes registered,
    // so the first class gets 0xC001.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    std::string key = Lower(wc->lpszClassName);
    if (g_classes.count(key)) {
        SetLastError(1410);
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.proc = wc->lpfnWndProc;
    c.style = wc->style;
    c.background = wc->hbrBackground;
    c.icon = wc->hIcon;
    c.wndExtra = wc->cbWndExtra;
    g_classes[key] = c;
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

// cbSize must equal sizeof(WNDCLASSEX). Only an integer resource menu name is kept (as menuId); a
// string menu name is not stored.
ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASS plain;
    plain.style = wc->style;
    plain.lpfnWndProc = wc->lpfnWndProc;
    plain.cbClsExtra = wc->cbClsExtra;
    plain.cbWndExtra = wc->cbWndExtra;
    plain.hInstance = wc->hInstance;
    plain.hIcon = wc->hIcon;
    plain.hCursor = wc->hCursor;
    plain.hbrBackground = wc->hbrBackground;
    plain.lpszClassName = wc->lpszClassName;
    ATOM a = RegisterClass(&plain);
    // menuId is set after RegisterClass has released g_lock, on the entry it just created.
    if (a && wc->lpszMenuName && IS_INTRESOURCE(wc->lpszMenuName)) {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        g_classes[Lower(wc->lpszClassName)].menuId = static_cast<UINT>(reinterpret_cast<uintptr_t>(wc->lpszMenuName));
    }
    return a;
}

// Windows already created keep the class name and procedure they copied.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    return g_classes.erase(Lower(className)) ? TRUE : FALSE;
}

// lpszClassName points into the stored class entry and stays valid only while the class stays
// registered; cbClsExtra is not kept and stays zero.
BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    auto it = g_classes.find(Lower(className));
    if (it == g_classes.end() || !out) return FALSE;
    *out = WNDCLASS{};
    out->lpfnWndProc = it->second.proc;
    out->style = it->second.style;
    out->hbrBackground = it->second.background;
    out->hIcon = it->second.icon;
    out->cbWndExtra = it->second.wndExtra;
    out->lpszClassName = it->second.name.c_str();
    return TRUE;
}

// Copies at most size-1 characters plus a terminator and returns the count copied. A dead window
// or an empty buffer returns 0 and leaves the buffer as it was.
int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    int n = 0;
    WithWindow(hwnd, [&](Window& w) {
        if (!buffer || size <= 0) return;
        n = std::min<int>(size - 1, static_cast<int>(w.className.size()));
        std::memcpy(buffer, w.className.data(), static_cast<size_t>(n));
        buffer[n] = 0;
    });
    return n;
}

// ---- windows ----

// A top-level window of default place goes where its whole frame, title bar included, is on the screen: each one a
// step down and right of the last from the work area's corner, as the system cascades them, and back to the corner
// when the next would reach past the work area.
static void DefaultPlace(int width, int height, int* x, int* y) {
    // Counts the windows placed so far, shared by all threads; n is the slot for this window.
    static std::atomic<int> placed{0};
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int border = 4;
    const int step = caption + border;
    int n = placed++;
    // The first try uses the cascade slot, the second the corner (n = 0). When the corner fits,
    // `placed` becomes 1 so the next window takes the first step again. If the caption were 20
    // pixels, step would be 24 and slot 2 would put x at left+52 and y at top+72.
    for (int tries = 0; tries < 2; ++tries, n = 0) {
        *x = work.left + border + n * step;
        *y = work.top + caption + border + n * step;
        if (*x + width + border <= work.right && *y + height + border <= work.bottom) {
            if (n == 0) placed = 1;
            return;
        }
    }
    // Larger than the work area: its title bar and left edge stay reachable.
    *x = work.left + border;
    *y = work.top + caption + border;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE, LPVOID param) {
    // On a handheld, a top-level window with CW_USEDEFAULT gets the work area's corner and size.
    if (zs::sys::IsHandheld() && !(style & WS_CHILD)) {
        // The handheld shell gives a top-level window of default place and size the whole work area.
        RECT work{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        if (x == CW_USEDEFAULT) x = work.left, y = work.top;
        if (width == CW_USEDEFAULT) width = work.right - work.left, height = work.bottom - work.top;
    }
    // A default width ignores the height given (640 by 480); a default x ignores y as well.
    if (width == CW_USEDEFAULT) width = 640, height = 480;
    if (x == CW_USEDEFAULT) {
        if (style & WS_CHILD) x = 0, y = 0;
        else DefaultPlace(width, height, &x, &y);
    }
    RECT r{x, y, x + width, y + height};
    // For a child, menuOrId carries the control id; for a top-level window it must be null or a
    // live menu.
    int id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<intptr_t>(menuOrId)) : 0;
    if (!(style & WS_CHILD) && menuOrId && !IsMenu(menuOrId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND h = CreateWindowRecord(exStyle, className, windowName, style, r, parent, id, param);
    // Setting the menu after creation replaces a menu that the class gave the window.
    if (h && !(style & WS_CHILD) && menuOrId) SetMenu(h, menuOrId);
    return h;
}

// Order: mark as destroying (a second call returns at once, which guards against DestroyWindow
// from inside WM_DESTROY), hide, WM_DESTROY to this window before its children, children,
// WM_NCDESTROY, timers, then unlink and erase the record, free menus and widget, and last the
// listener, by which time IsWindow is already FALSE.
static void DestroyRecursive(HWND hwnd) {
    std::vector<HWND> children;
    bool already = false;
    WithWindow(hwnd, [&](Window& w) {
        already = w.destroying;
        w.destroying = true;
        children = w.children;
    });
    if (already) return;
    if (IsWindowVisible(hwnd)) {
        WithWindow(hwnd, [](Window& w) { w.visible = false; });
        zs::host::SyncVisible(hwnd);
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // The child list is read again because the WM_DESTROY handler may have created or destroyed
    // children.
    WithWindow(hwnd, [&](Window& w) { children = w.children; });
    for (HWND c : children) DestroyRecursive(c);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    KillAllTimers(hwnd);
    void* widget = nullptr;
    HMENU sysMenu = nullptr;
    HMENU windowMenu = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        Window* w = LockedFind(hwnd);
        // The record can be gone if a handler destroyed it through another path meanwhile.
        if (!w) return;
        widget = w->host;
        sysMenu = w->sysMenu;
        windowMenu = w->menu;
        if (Window* p = LockedFind(w->parent)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
        // The label links are cleared on the partner window so that it keeps no handle to a dead
        // window.
        if (Window* l = LockedFind(w->label)) l->labelFor = nullptr;
        if (Window* l = LockedFind(w->labelFor)) l->label = nullptr;
        g_windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    UnpublishWindow(hwnd);
    if (sysMenu) DestroyMenu(sysMenu);
    // A window's menu goes with it, as on Windows.
    if (windowMenu) DestroyMenu(windowMenu);
    zs::host::DestroyWidget(widget);
    if (auto listener = g_destroyListener.load()) listener(hwnd);
}

// Only the owning thread may destroy a window (ERROR_ACCESS_DENIED otherwise). Owned windows are
// collected under the lock and destroyed first, each together with its own owned windows.
BOOL DestroyWindow(HWND hwnd) {
    std::shared_ptr<ThreadQueue> q;
    std::vector<HWND> owned;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        Window* w = LockedFind(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        q = w->queue;
        for (auto& [k, o] : g_windows)
            if (o->owner == hwnd) owned.push_back(o->handle);
    }
    if (q != CurrentQueue()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    for (HWND o : owned) DestroyWindow(o);
    DestroyRecursive(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return WithWindow(hwnd, [](Window&) {}) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) {
    // Visible means this window and every ancestor are shown.
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    while (w) {
        if (!w->visible) return FALSE;
        w = LockedFind(w->parent);
    }
    return TRUE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    BOOL r = FALSE;
    WithWindow(hwnd, [&](Window& w) { r = w.enabled ? TRUE : FALSE; });
    return r;
}

BOOL IsIconic(HWND hwnd) {
    BOOL r = FALSE;
    WithWindow(hwnd, [&](Window& w) { r = w.minimized ? TRUE : FALSE; });
    return r;
}

// Only the parent chain counts; an owner relation does not make a window a child.
BOOL IsChild(HWND parent, HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Window* w = LockedFind(hwnd);
    while (w && w->parent) {
        if (w->parent == parent) return TRUE;
        w = LockedFind(w->parent);
    }
    return FALSE;
}

// A child reports its parent and a top-level window reports its owner.
HWND GetParent(HWND hwnd) {
    HWND r = nullptr;
    WithWindow(hwnd, [&](Window& w) { r = (w.style & WS_CHILD) ? w.parent : w.owner; });
    return r;
}

// Moves the window between parents' child lists and returns the old parent. It does not change
// WS_CHILD or the owner, and a dead window returns null.
HWND SetParent(HWND hwnd, HWND parent) {
    HWND old = nullptr;
    bool ok = WithWindow(hwnd, [&](Window& w) {
        old = w.parent;
        if (Window* p = LockedFind(old)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
        w.parent = parent;
        if (Window* p = LockedFind(parent)) p->children.push_back(hwnd);
    });
    if (ok) zs::host::SyncGeometry(hwnd);
    return old;
}

// GW_CHILD gives the first child, which is the top of the z-order. The sibling commands need a
// live parent, so for a top-level window they return null.
HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Window* w = LockedFind(hwnd);
    if (!w) return nullptr;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    Window* p = LockedFind(w->parent);
    if (!p) return nullptr;
    auto& c = p->children;
    auto it = std::find(c.begin(), c.end(), hwnd);
    if (it == c.end()) return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST: return c.front();
    case GW_HWNDLAST: return c.back();
    case GW_HWNDNEXT: return (it + 1) == c.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == c.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

// Searches direct children only, in z-order, and returns the first one whose id matches.
HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Window* w = LockedFind(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children) {
        Window* cw = LockedFind(c);
        if (cw && cw->id == id) return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    int id = 0;
    WithWindow(hwnd, [&](Window& w) { id = w.id; });
    return id;
}

// Styles pass through LONG so their high bit extends the sign. Any other index reads the extra
// slots, where a slot never set reads 0; a dead window also gives 0.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    LONG_PTR r = 0;
    WithWindow(hwnd, [&](Window& w) {
        switch (index) {
        case GWLP_WNDPROC: r = reinterpret_cast<LONG_PTR>(w.proc); break;
        case GWLP_USERDATA: r = w.userData; break;
        case GWL_STYLE: r = static_cast<LONG_PTR>(static_cast<LONG>(w.style)); break;
        case GWL_EXSTYLE: r = static_cast<LONG_PTR>(static_cast<LONG>(w.exStyle)); break;
        case GWLP_ID: r = w.id; break;
        case GWLP_HWNDPARENT: r = reinterpret_cast<LONG_PTR>(w.parent ? w.parent : w.owner); break;
        case GWLP_HINSTANCE: r = 0; break;
        default: {
            auto it = w.extra.find(index);
            r = it == w.extra.end() ? 0 : it->second;
        }
        }
    });
    return r;
}

// Returns the old value. Setting GWL_STYLE replaces the style bits and invalidates the window, but
// leaves the `visible` and `enabled` flags unchanged. Other indexes create their extra slot on
// first write.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR old = 0;
    bool styleChanged = false;
    WithWindow(hwnd, [&](Window& w) {
        switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w.proc);
            w.proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_USERDATA: old = w.userData; w.userData = value; break;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(static_cast<LONG>(w.style));
            w.style = static_cast<DWORD>(value);
            styleChanged = true;
            break;
        case GWL_EXSTYLE: old = static_cast<LONG_PTR>(static_cast<LONG>(w.exStyle)); w.exStyle = static_cast<DWORD>(value); break;
        case GWLP_ID: old = w.id; w.id = static_cast<int>(value); break;
        default:
            old = w.extra[index];
            w.extra[index] = value;
        }
    });
    if (styleChanged) zs::host::Invalidate(hwnd, nullptr);
    return old;
}

// All windows live in one process, so the process id is 1 for a live window and 0 otherwise.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    DWORD tid = 0;
    WithWindow(hwnd, [&](Window& w) { tid = w.queue->threadId; });
    if (processId) *processId = tid ? 1 : 0;
    return tid;
}

DWORD GetCurrentThreadId() { return CurrentQueue()->threadId; }

// Returns the previous disabled state (TRUE when it was disabled). WS_DISABLED follows the flag,
// and the widget sync and WM_ENABLE happen only on a change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false, changed = false;
    bool ok = WithWindow(hwnd, [&](Window& w) {
        wasDisabled = !w.enabled;
        changed = w.enabled != (enable != FALSE);
        w.enabled = enable != FALSE;
        if (w.enabled) w.style &= ~static_cast<DWORD>(WS_DISABLED);
        else w.style |= WS_DISABLED;
    });
    if (!ok) return FALSE;
    if (changed) {
        zs::host::SyncEnabled(hwnd);
        SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

// Every command except SW_HIDE shows the window, including SW_MINIMIZE. Returns the previous
// visibility, and WM_SHOWWINDOW is sent only when it changes.
BOOL ShowWindow(HWND hwnd, int cmd) {
    bool wasVisible = false, changed = false;
    bool show = cmd != SW_HIDE;
    bool ok = WithWindow(hwnd, [&](Window& w) {
        wasVisible = w.visible;
        changed = w.visible != show;
        w.visible = show;
        if (show) w.style |= WS_VISIBLE;
        else w.style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) w.minimized = true;
        if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) w.minimized = false;
    });
    if (!ok) return FALSE;
    if (changed) {
        SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        zs::host::SyncVisible(hwnd);
    }
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
        zs::host::SyncMinimized(hwnd);
    return wasVisible ? TRUE : FALSE;
}

// Goes through WM_SETTEXT, so a procedure that handles or subclasses it sees the change;
// DefWindowProc stores the text.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) return FALSE;
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// The terminator is written first, so a procedure that ignores WM_GETTEXT leaves an empty string.
int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    return static_cast<UINT>(GetWindowText(GetDlgItem(dialog, id), buffer, size));
}

// A signed value is read back as int: 0xFFFFFFFF becomes "-1".
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, s.c_str());
}

// Spaces may come before and after the number; any other trailing text, an empty field or a range
// error from strtoll/strtoull returns 0 with *translated FALSE. "  42 " gives 42 and TRUE; "4x"
// gives 0 and FALSE.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    char buf[64];
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    GetWindowText(item, buf, sizeof buf);
    char* p = buf;
    while (*p == ' ') ++p;
    char* end = nullptr;
    errno = 0;
    long long v = isSigned ? std::strtoll(p, &end, 10) : static_cast<long long>(std::strtoull(p, &end, 10));
    if (end == p || errno) return 0;
    while (*end == ' ') ++end;
    if (*end) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND b = GetDlgItem(dialog, id);
    if (!b) return FALSE;
    SendMessage(b, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendMessage(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}

// Every id in first..last is set; an id with no control sends to a null window, which SendMessage
// answers with 0.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        SendMessage(GetDlgItem(dialog, id), BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

// A move keeps the size, and a size counts from the (possibly new) left and top; negative sizes
// become 0. Example: rect {10,10,110,60} with x 20, y 30, cx 50, cy 40 becomes {20,30,70,70}. The
// z-order changes only among a parent's children, so top-level windows keep theirs.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    bool ok = WithWindow(hwnd, [&](Window& w) {
        RECT r = w.rect;
        if (!(flags & SWP_NOMOVE)) {
            r.right = x + (r.right - r.left);
            r.bottom = y + (r.bottom - r.top);
            r.left = x;
            r.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(0, cx);
            r.bottom = r.top + std::max(0, cy);
        }
        w.rect = r;
        if (!(flags & SWP_NOZORDER)) {
            if (Window* p = LockedFind(w.parent)) {
                auto& c = p->children;
                c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
                if (after == HWND_BOTTOM) c.push_back(hwnd);
                else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) c.insert(c.begin(), hwnd);
                else {
                    auto it = std::find(c.begin(), c.end(), after);
                    c.insert(it == c.end() ? c.end() : it + 1, hwnd);
                }
            }
        }
    });
    if (!ok) return FALSE;
    zs::host::SyncGeometry(hwnd);
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    // WM_SIZE is sent whenever SWP_NOSIZE is absent, even when the size did not change, with
    // wParam 0 and the client size.
    if (!(flags & SWP_NOSIZE)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(rc.right, rc.bottom));
    }
    return TRUE;
}

// The menu bar's height is taken off the client area, never below 0.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    return WithWindow(hwnd, [&](Window& w) {
        if (rect) *rect = RECT{0, 0, w.rect.right - w.rect.left, std::max(0, w.rect.bottom - w.rect.top - w.menuHeight)};
    }) ? TRUE : FALSE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!IsWindow(hwnd) || !point) return FALSE;
    POINT o = zs::host::ClientOrigin(hwnd);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!IsWindow(hwnd) || !point) return FALSE;
    POINT o = zs::host::ClientOrigin(hwnd);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// Built from the client origin and client size, so the rectangle holds neither frame nor menu bar.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    RECT rc;
    if (!GetClientRect(hwnd, &rc) || !rect) return FALSE;
    POINT o = zs::host::ClientOrigin(hwnd);
    *rect = RECT{o.x, o.y, o.x + rc.right, o.y + rc.bottom};
    return TRUE;
}

// A null window stands for the screen. The return value packs the x and y offsets with MAKELONG.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a = from ? zs::host::ClientOrigin(from) : POINT{};
    POINT b = to ? zs::host::ClientOrigin(to) : POINT{};
    for (UINT i = 0; i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return MAKELONG(a.x - b.x, a.y - b.y);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
    if (!IsWindow(hwnd)) return FALSE;
    zs::host::Invalidate(hwnd, rect);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    zs::host::Update(hwnd);
    return TRUE;
}

HWND SetFocus(HWND hwnd) {
    HWND old = zs::host::FocusWindow();
    if (IsWindow(hwnd)) zs::host::SetFocus(hwnd);
    return old;
}

HWND GetFocus() { return zs::host::FocusWindow(); }

// Climbs from the focus window through GetParent until it reaches a window without WS_CHILD; null
// when nothing has focus.
HWND GetActiveWindow() {
    HWND f = GetFocus();
    while (f && (GetWindowLongPtr(f, GWL_STYLE) & WS_CHILD)) f = GetParent(f);
    return f;
}

namespace {
std::atomic<HWND> g_foreground{nullptr};
}  // namespace

BOOL SetForegroundWindow(HWND hwnd) {
    // The lowest bits may be set ("and its owned windows"): handles are multiples of four.
    HWND h = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hwnd) & ~static_cast<uintptr_t>(3));
    // Windows of our other programs are brought forward by the foreign-window layer and not
    // through this table.
    if (IsForeignHandle(h)) return BringForeignToFront(h) ? TRUE : FALSE;
    if (!IsWindow(h)) return FALSE;
    while (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) h = GetParent(h);
    g_foreground = h;
    zs::host::BringToFront(h);
    return TRUE;
}

namespace {
// A visible window is restored before it is raised, so a minimised one shows again; a hidden one
// stays hidden.
BOOL BringForwardForAnotherProgram(HWND hwnd) {
    HWND top = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hwnd) & ~static_cast<uintptr_t>(3));
    while (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
    if (IsWindowVisible(top)) ShowWindow(top, SW_RESTORE);
    return SetForegroundWindow(hwnd);
}
}  // namespace

// Only SetForegroundWindow sets this; once that window is destroyed, the result is null.
HWND GetForegroundWindow() {
    HWND h = g_foreground;
    return IsWindow(h) ? h : nullptr;
}

// Whole names are compared without regard to case, and a null argument matches any. The newest
// top-level window in this process wins; if none matches, the windows that our other programs
// published are searched.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    std::string cls = className ? Lower(className) : std::string();
    std::string title = windowName ? Lower(windowName) : std::string();
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        uintptr_t best = 0;
        for (auto& [h, w] : g_windows) {
            if (w->destroying || (w->style & WS_CHILD) || h <= best) continue;
            if (className && Lower(w->className.c_str()) != cls) continue;
            if (windowName && Lower(w->text.c_str()) != title) continue;
            best = h;
        }
        if (best) return reinterpret_cast<HWND>(best);
    }
    // The shell's windows exist only under the handheld profile, and in this process only.
    if (className && cls == "hhtaskbar") return nullptr;
    return FindForeignWindow(className, windowName);
}

// For SPI_GETPLATFORMTYPE, `param` is the buffer size in bytes and must hold the string with its
// terminator.
BOOL SystemParametersInfo(UINT action, UINT param, LPVOID data, UINT) {
    switch (action) {
    case SPI_GETPLATFORMTYPE: {
        // Only a handheld's shell knows its platform type.
        if (!zs::sys::IsHandheld()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        static const char kType[] = "PocketPC";
        if (!data || param < sizeof kType) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(data, kType, sizeof kType);
        return TRUE;
    }
    // The work area is the whole screen; on a handheld its top moves down by the shell task bar's
    // height.
    case SPI_GETWORKAREA: {
        if (!data) return FALSE;
        auto* r = static_cast<RECT*>(data);
        *r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (zs::sys::IsHandheld()) r->top = zs::sys::kHandheldTaskBar;   // below the shell's task bar
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

// ---- messages ----

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A dead window gives 0. On the owning thread the procedure is called directly and
    // reentrantly, without any queue; otherwise the caller blocks in SendAcross until the owner
    // has run it.
    std::shared_ptr<ThreadQueue> target;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        Window* w = LockedFind(hwnd);
        if (!w) return 0;
        target = w->queue;
    }
    if (target == CurrentQueue()) return CallProc(hwnd, msg, wParam, lParam);
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    return SendAcross(target, sm);
}

// The message is stamped with GetTickCount, and Wake rouses the receiving thread, including its
// toolkit loop when it is the GUI thread.
static BOOL PostTo(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!q) return FALSE;
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    {
        std::lock_guard<std::mutex> g(q->lock);
        q->posted.push_back(m);
    }
    Wake(*q);
    return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null hwnd posts a thread message to the calling thread's own queue.
    if (!hwnd) return PostTo(CurrentQueue(), nullptr, msg, wParam, lParam);
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        Window* w = LockedFind(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        q = w->queue;
    }
    return PostTo(q, hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PostTo(QueueOf(threadId), nullptr, msg, wParam, lParam);
}

// The quit is a flag and not a queued message: a second call overwrites the code, and PeekMessage
// reports WM_QUIT only when no matching posted message is left.
void PostQuitMessage(int exitCode) {
    auto q = CurrentQueue();
    {
        std::lock_guard<std::mutex> g(q->lock);
        q->quit = true;
        q->quitCode = exitCode;
    }
    Wake(*q);
}

// Zero for both bounds means no filter, and a null hwnd accepts any window, thread messages
// included.
static bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Order: one toolkit round on the GUI thread, then waiting sends, then the first matching posted
// message. The quit flag ignores the filters. The iterator is erased and the function returns at
// once, so it is never used after the erase.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    auto q = CurrentQueue();
    if (q->hostThread) zs::host::ProcessHostEvents();
    ServeSentMessages();
    std::lock_guard<std::mutex> g(q->lock);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
        if (msg) *msg = *it;
        if (remove & PM_REMOVE) q->posted.erase(it);
        return TRUE;
    }
    if (q->quit) {
        if (msg) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(q->quitCode);
        }
        if (remove & PM_REMOVE) q->quit = false;
        return TRUE;
    }
    return FALSE;
}

// Returns FALSE for WM_QUIT. Between tries, the GUI thread waits in the toolkit loop and other
// threads sleep until a post, a send or a quit arrives.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    auto q = CurrentQueue();
    // Keys typed while this loop waits travel through the queue, so that its TranslateAccelerator sees them.
    struct Scope {
        // Saving the outer level makes nested GetMessage loops restore each other's level
        // correctly.
        Scope() : level(t_programLoopLevel) {
            ++t_programLoop;
            t_programLoopLevel = zs::host::LoopLevel();
        }
        ~Scope() {
            --t_programLoop;
            t_programLoopLevel = level;
        }
        int level;
    } scope;
    for (;;) {
        if (PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        if (q->hostThread) {
            zs::host::WaitHostEvents();
        } else {
            std::unique_lock<std::mutex> g(q->lock);
            q->wake.wait(g, [&] { return !q->posted.empty() || !q->sent.empty() || q->quit; });
        }
    }
}

// Only a wait with no handles is supported; a nonzero count fails. A message, send or quit already
// pending returns WAIT_OBJECT_0 at once.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD ms, DWORD) {
    if (count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto q = CurrentQueue();
    uint64_t seen;
    {
        std::lock_guard<std::mutex> g(q->lock);
        if (!q->posted.empty() || !q->sent.empty() || q->quit) return WAIT_OBJECT_0;
        seen = q->wakes;
    }
    // The first message or event ends the wait; a test's clock lets the time pass its own way instead.
    auto wait = [&](uint32_t realMs) -> bool {
        if (q->hostThread) return zs::host::WaitHostEvents(realMs == INFINITE ? -1 : static_cast<int>(realMs));
        std::unique_lock<std::mutex> g(q->lock);
        auto woken = [&] { return q->wakes != seen || !q->posted.empty() || !q->sent.empty() || q->quit; };
        if (realMs == INFINITE) {
            q->wake.wait(g, woken);
            return true;
        }
        return q->wake.wait_for(g, std::chrono::milliseconds(realMs), woken);
    };
    return zs::sys::CurrentClock().WaitForEvents(ms, wait) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL TranslateMessage(const MSG* msg) { return msg && zs::host::PostCharOf(*msg) ? TRUE : FALSE; }

// Order: replay of a key the toolkit queued, a foreground request from another program, a WM_TIMER
// carrying a TIMERPROC in lParam, dropping thread messages, and finally the window procedure,
// whose result is returned.
LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A key the toolkit queued goes to its widget as the original event (which sends the key messages).
    if (zs::host::ReplayKey(*msg)) return 0;
    // Another program of ours asked for this window to come to the front (a second start of a program that runs
    // once): the user sees it again, also when it was minimised.
    if (msg->message == kForegroundRequest && msg->hwnd) return BringForwardForAnotherProgram(msg->hwnd);
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Always FALSE, so a program's loop dispatches every message itself.
BOOL IsDialogMessage(HWND, LPMSG) { return FALSE; }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

DWORD GetMessagePos() { return g_lastInputPos; }
LONG GetMessageTime() { return static_cast<LONG>(GetTickCount()); }

// ---- timers ----

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    // A window timer is keyed by the program's id; a thread timer (null hwnd) gets a new id from
    // the counter, 0x7001 first. Reusing a key stops the old host timer first. If the host fails,
    // 0 is returned and the old timer stays stopped.
    if (hwnd && !IsWindow(hwnd)) return 0;
    UINT_PTR useId;
    UINT_PTR old = 0;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        useId = hwnd ? id : ++g_nextTimerId;
        auto it = g_timers.find({hwnd, useId});
        if (it != g_timers.end()) {
            old = it->second;
            g_timers.erase(it);
        }
    }
    if (old) zs::host::StopTimer(old);
    UINT_PTR hostId = zs::host::StartTimer(hwnd, useId, elapseMs, proc);
    if (!hostId) return 0;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    g_timers[{hwnd, useId}] = hostId;
    // A window timer with id 0 still returns 1, so the call reads as success.
    return hwnd ? (useId ? useId : 1) : useId;
}

// For a thread timer, `id` must be the value SetTimer returned.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    UINT_PTR hostId = 0;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        auto it = g_timers.find({hwnd, id});
        if (it == g_timers.end()) return FALSE;
        hostId = it->second;
        g_timers.erase(it);
    }
    zs::host::StopTimer(hostId);
    return TRUE;
}

// ---- menus ----

static HMENU NewMenu() {
    std::lock_guard<std::mutex> g(g_menuLock);
    g_nextMenu += 4;
    HMENU h = reinterpret_cast<HMENU>(g_nextMenu);
    g_menus[h] = std::make_unique<Menu>();
    return h;
}

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

// Submenus found in MF_POPUP items are destroyed only after g_menuLock is released, since the
// recursive call takes it again.
BOOL DestroyMenu(HMENU menu) {
    std::vector<HMENU> popups;
    {
        std::lock_guard<std::mutex> g(g_menuLock);
        auto it = g_menus.find(menu);
        if (it == g_menus.end()) return FALSE;
        for (auto& i : it->second->items)
            if (i.flags & MF_POPUP) popups.push_back(reinterpret_cast<HMENU>(i.id));
        g_menus.erase(it);
    }
    for (HMENU p : popups) DestroyMenu(p);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard<std::mutex> g(g_menuLock);
    return g_menus.count(menu) ? TRUE : FALSE;
}

// MF_BYPOSITION and MF_END are stripped from the stored flags, and separators keep no text.
static MenuItem MakeItem(UINT flags, UINT_PTR id, LPCSTR text) {
    return {flags & ~static_cast<UINT>(MF_BYPOSITION | MF_END), id,
            (flags & MF_SEPARATOR) || !text ? std::string() : std::string(text)};
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    std::lock_guard<std::mutex> g(g_menuLock);
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) return FALSE;
    it->second->items.push_back(MakeItem(flags, id, text));
    return TRUE;
}

// The item by command (searching pop-ups too, as Windows does) or by position; caller holds g_menuLock.
static MenuItem* FindItem(HMENU menu, UINT id, UINT flags, int depth = 0) {
    // The depth limit stops the search in a menu that contains itself. By command, own items come
    // first and then submenus depth-first; by position, submenus are not searched.
    auto it = g_menus.find(menu);
    if (it == g_menus.end() || depth > 16) return nullptr;
    auto& items = it->second->items;
    if (flags & MF_BYPOSITION) return id < items.size() ? &items[id] : nullptr;
    for (auto& i : items)
        if (!(i.flags & MF_POPUP) && !(i.flags & MF_SEPARATOR) && i.id == id) return &i;
    for (auto& i : items)
        if (i.flags & MF_POPUP)
            if (MenuItem* r = FindItem(reinterpret_cast<HMENU>(i.id), id, flags, depth + 1)) return r;
    return nullptr;
}

// By position, -1 or a position past the end appends. By command, the item goes before the last
// item with that id at this level (submenus are not searched), and an unknown command appends.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    std::lock_guard<std::mutex> g(g_menuLock);
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) return FALSE;
    auto& items = it->second->items;
    size_t at = items.size();
    if (flags & MF_BYPOSITION) {
        if (position != 0xFFFFFFFFu && position < items.size()) at = position;
    } else {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == position && !(items[i].flags & MF_POPUP)) at = i;
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, id, text));
    return TRUE;
}

// The removed item's submenu is destroyed after the lock is released; a missing item returns
// FALSE.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    HMENU popup = nullptr;
    {
        std::lock_guard<std::mutex> g(g_menuLock);
        auto it = g_menus.find(menu);
        if (it == g_menus.end()) return FALSE;
        auto& items = it->second->items;
        size_t at = items.size();
        for (size_t i = 0; i < items.size(); ++i)
            if ((flags & MF_BYPOSITION) ? i == position : (items[i].id == position && !(items[i].flags & MF_POPUP))) at = i;
        if (at == items.size()) return FALSE;
        if (items[at].flags & MF_POPUP) popup = reinterpret_cast<HMENU>(items[at].id);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (popup) DestroyMenu(popup);
    return TRUE;
}

// Returns the old gray and disabled bits; the item's two bits are replaced by those in `flags`, so
// neither bit set enables it.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    std::lock_guard<std::mutex> g(g_menuLock);
    MenuItem* i = FindItem(menu, id, flags);
    if (!i) return -1;
    UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
    i->flags = (i->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags) {
    std::lock_guard<std::mutex> g(g_menuLock);
    MenuItem* i = FindItem(menu, id, flags);
    if (!i) return 0xFFFFFFFFu;
    DWORD old = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
    return old;
}

// For a submenu item, the submenu's item count goes in bits 8 and up above the low eight flag
// bits: three items under MF_POPUP (0x10) give 0x310.
UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    std::lock_guard<std::mutex> g(g_menuLock);
    MenuItem* i = FindItem(menu, id, flags);
    if (!i) return 0xFFFFFFFFu;
    if (i->flags & MF_POPUP) {
        auto it = g_menus.find(reinterpret_cast<HMENU>(i->id));
        UINT count = it == g_menus.end() ? 0 : static_cast<UINT>(it->second->items.size());
        return (count << 8) | (i->flags & 0xFF);
    }
    return i->flags;
}

// A null buffer or a zero size returns the full text length; otherwise the text is cut to size-1
// characters and terminated.
int GetMenuString(HMENU menu, UINT id, LPSTR buffer, int size, UINT flags) {
    std::lock_guard<std::mutex> g(g_menuLock);
    MenuItem* i = FindItem(menu, id, flags);
    if (!i) return 0;
    int n = static_cast<int>(i->text.size());
    if (!buffer || size <= 0) return n;
    n = std::min(n, size - 1);
    std::memcpy(buffer, i->text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> g(g_menuLock);
    auto it = g_menus.find(menu);
    return it == g_menus.end() ? -1 : static_cast<int>(it->second->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::mutex> g(g_menuLock);
    auto it = g_menus.find(menu);
    if (it == g_menus.end() || position < 0 || position >= static_cast<int>(it->second->items.size()))
        return 0xFFFFFFFFu;
    const MenuItem& i = it->second->items[static_cast<size_t>(position)];
    return (i.flags & MF_POPUP) ? 0xFFFFFFFFu : static_cast<UINT>(i.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::mutex> g(g_menuLock);
    auto it = g_menus.find(menu);
    if (it == g_menus.end() || position < 0 || position >= static_cast<int>(it->second->items.size())) return nullptr;
    const MenuItem& i = it->second->items[static_cast<size_t>(position)];
    return (i.flags & MF_POPUP) ? reinterpret_cast<HMENU>(i.id) : nullptr;
}

// Builds one level of a menu template into `menu`; returns the index after that level's last item.
static size_t BuildMenuLevel(HMENU menu, const ResMenuItem* items, size_t count, size_t at) {
    // A template lists a pop-up's items right after the pop-up, and MF_END closes a level. For
    // [File popup, Open, Exit END, Help popup END, About END], the recursion for File reads Open
    // and Exit and returns 3, Help's reads About and returns 5, and Help's END ends the top level.
    while (at < count) {
        const ResMenuItem& it = items[at++];
        UINT flags = it.flags & ~static_cast<UINT>(MF_END);
        if (it.flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            at = BuildMenuLevel(sub, items, count, at);
            // The submenu is filled before it is appended, so it is complete when the item
            // appears.
            AppendMenu(menu, flags, reinterpret_cast<UINT_PTR>(sub), it.text);
        } else {
            AppendMenu(menu, flags, it.id, it.text);
        }
        if (it.flags & MF_END) break;
    }
    return at;
}

// Only integer resource ids are looked up; a string name fails with ERROR_RESOURCE_NAME_NOT_FOUND.
HMENU LoadMenu(HINSTANCE, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const ResMenu* r = FindMenu(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    if (!r) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HMENU m = CreateMenu();
    BuildMenuLevel(m, r->items, static_cast<size_t>(r->itemCount), 0);
    return m;
}

// Fails for an unknown menu and for child windows; a null menu removes the bar.
BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (menu && !IsMenu(menu)) return FALSE;
    bool ok = false;
    WithWindow(hwnd, [&](Window& w) {
        if (w.style & WS_CHILD) return;
        w.menu = menu;
        ok = true;
    });
    if (!ok) return FALSE;
    zs::host::SyncMenuBar(hwnd);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    HMENU m = nullptr;
    WithWindow(hwnd, [&](Window& w) { m = w.menu; });
    return m;
}

BOOL DrawMenuBar(HWND hwnd) {
    if (!GetMenu(hwnd)) return FALSE;
    zs::host::SyncMenuBar(hwnd);
    return TRUE;
}

namespace zs::win {
// Menu items for the host's popup: (flags, id, text).
std::vector<std::tuple<UINT, UINT_PTR, std::string>> MenuItems(HMENU menu) {
    // Returns a copy, so the host can build its pop-up after g_menuLock has been released.
    std::vector<std::tuple<UINT, UINT_PTR, std::string>> r;
    std::lock_guard<std::mutex> g(g_menuLock);
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) return r;
    for (auto& i : it->second->items) r.emplace_back(i.flags, i.id, i.text);
    return r;
}
}  // namespace zs::win

// Built on first request with Move, Minimize, a separator and Close. `revert` destroys the stored
// menu and returns null, so the next call builds a fresh one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    HMENU existing = nullptr;
    bool ok = WithWindow(hwnd, [&](Window& w) { existing = w.sysMenu; });
    if (!ok) return nullptr;
    if (revert) {
        if (existing) DestroyMenu(existing);
        WithWindow(hwnd, [&](Window& w) { w.sysMenu = nullptr; });
        return nullptr;
    }
    if (existing) return existing;
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, "&Close");
    WithWindow(hwnd, [&](Window& w) { w.sysMenu = m; });
    return m;
}

// With TPM_RETURNCMD the chosen id is returned; otherwise WM_COMMAND is posted rather than sent,
// so it arrives after this call returns.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!IsMenu(menu) || !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    UINT_PTR chosen = zs::host::TrackPopup(menu, owner, POINT{x, y}, flags);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (!chosen) return FALSE;
    PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

// ---- accelerators ----

namespace {
std::mutex g_accelLock;
std::map<HACCEL, std::vector<ACCEL>> g_accels;
uintptr_t g_nextAccel = 0x30000;
}  // namespace

namespace zs::win {
bool InProgramMessageLoop() { return t_programLoop > 0; }
int ProgramLoopLevel() { return t_programLoopLevel; }
bool AcceleratorsInUse() {
    std::lock_guard<std::mutex> g(g_accelLock);
    return !g_accels.empty();
}
// Saves and zeroes the program-loop depth, and the destructor restores it, so nested scopes unwind
// in order.
OutsideProgramLoop::OutsideProgramLoop() : saved(t_programLoop) { t_programLoop = 0; }
OutsideProgramLoop::~OutsideProgramLoop() { t_programLoop = saved; }
}  // namespace zs::win

// Entries are copied into the table, so the caller's array may be freed afterwards.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_accelLock);
    g_nextAccel += 4;
    HACCEL h = reinterpret_cast<HACCEL>(g_nextAccel);
    g_accels[h].assign(entries, entries + count);
    return h;
}

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name) {
    const ResAccelTable* t = IS_INTRESOURCE(name) ? FindAccelerators(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)))
                                                  : nullptr;
    if (!t || t->count <= 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::vector<ACCEL> entries;
    for (int i = 0; i < t->count; ++i) entries.push_back(ACCEL{t->entries[i].fVirt, t->entries[i].key, t->entries[i].cmd});
    return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard<std::mutex> g(g_accelLock);
    return g_accels.erase(table) ? TRUE : FALSE;
}

// A null `out` returns the entry count; otherwise at most `count` entries are copied.
int CopyAcceleratorTable(HACCEL table, LPACCEL out, int count) {
    std::lock_guard<std::mutex> g(g_accelLock);
    auto it = g_accels.find(table);
    if (it == g_accels.end()) return 0;
    int n = static_cast<int>(it->second.size());
    if (!out) return n;
    n = std::min(n, count);
    std::copy(it->second.begin(), it->second.begin() + n, out);
    return n;
}

// A virtual-key entry needs its Shift, Ctrl and Alt set to equal the held modifiers exactly; a
// character entry compares only Alt. The first matching entry wins. Ctrl+S matches
// {FVIRTKEY|FCONTROL, 'S'} but Ctrl+Shift+S does not.
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!msg || !IsWindow(hwnd)) return 0;
    bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    std::vector<ACCEL> entries;
    {
        std::lock_guard<std::mutex> g(g_accelLock);
        auto it = g_accels.find(table);
        if (it == g_accels.end()) return 0;
        entries = it->second;
    }
    BYTE mods = zs::host::KeyModifiers(msg);
    for (const ACCEL& a : entries) {
        bool hit;
        if (a.fVirt & FVIRTKEY)
            hit = keyDown && a.key == msg->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mods;
        else
            hit = character && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == ((mods & FALT) != 0);
        if (!hit) continue;
        // A command whose menu item is disabled is swallowed, as Windows does.
        HMENU menu = GetMenu(hwnd);
        UINT state = menu ? GetMenuState(menu, a.cmd, MF_BYCOMMAND) : 0xFFFFFFFFu;
        // A command whose menu item is gray or disabled is swallowed: 1 is returned and no
        // WM_COMMAND is sent.
        if (state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED))) return 1;
        // Sent and not posted, with 1 in the high word of wParam.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// Only Shift, Ctrl and Alt are known; the high bit set means down, and every other key reads as up
// with no toggle bit.
SHORT GetKeyState(int vk) {
    BYTE mods = zs::host::KeyModifiers(nullptr);
    bool down = (vk == VK_SHIFT && (mods & FSHIFT)) || (vk == VK_CONTROL && (mods & FCONTROL)) ||
                (vk == VK_MENU && (mods & FALT));
    return down ? static_cast<SHORT>(0x8000) : 0;
}

// Rounds halves away from zero: MulDiv(5, 1, 2) is 3 and MulDiv(-5, 1, 2) is -3. A zero
// denominator or a result outside int returns -1; the negative bound still lets INT_MIN through.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long p = static_cast<long long>(number) * numerator;
    long long d = denominator;
    bool negative = (p < 0) != (d < 0);
    unsigned long long ap = p < 0 ? 0ULL - static_cast<unsigned long long>(p) : static_cast<unsigned long long>(p);
    unsigned long long ad = d < 0 ? 0ULL - static_cast<unsigned long long>(d) : static_cast<unsigned long long>(d);
    unsigned long long q = (ap + ad / 2) / ad;   // halves away from zero
    if (q > (negative ? 2147483648ULL : 2147483647ULL)) return -1;
    return negative ? static_cast<int>(-static_cast<long long>(q)) : static_cast<int>(q);
}

// ---- default procedure ----

namespace {
// F10 went down in this thread's window: its release selects the menu bar.
thread_local bool t_f10Down = false;
}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    // Stores the text, updates the widget, gives the control this label names the text as its
    // accessible name, and republishes a top-level window so that other programs' FindWindow sees
    // the new title.
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        HWND labelled = nullptr;
        if (!WithWindow(hwnd, [&](Window& w) {
                w.text = text ? text : "";
                labelled = w.labelFor;
            }))
            return FALSE;
        zs::host::SyncText(hwnd);
        if (labelled) zs::host::SyncAccessibleName(labelled, text ? text : "");
        std::string cls;
        bool topLevel = false;
        WithWindow(hwnd, [&](Window& w) {
            topLevel = !(w.style & WS_CHILD) && Lower(w.className.c_str()) != "hhtaskbar";
            cls = w.className;
        });
        if (topLevel) PublishWindow(hwnd, cls, text ? text : "");
        return TRUE;
    }
    // Returns the characters copied without the terminator, at most wParam-1.
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        int size = static_cast<int>(wParam);
        int n = 0;
        WithWindow(hwnd, [&](Window& w) {
            if (!buf || size <= 0) return;
            n = std::min<int>(size - 1, static_cast<int>(w.text.size()));
            std::memcpy(buf, w.text.data(), static_cast<size_t>(n));
            buf[n] = 0;
        });
        return n;
    }
    case WM_GETTEXTLENGTH: {
        int n = 0;
        WithWindow(hwnd, [&](Window& w) { n = static_cast<int>(w.text.size()); });
        return n;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    // F10 pressed and released is the keyboard's way into the menu bar of the window it was typed in (its
    // top-level window, wherever the focus is inside).
    case WM_SYSKEYDOWN:
        if (wParam == VK_F10) t_f10Down = true;
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_F10 && t_f10Down) {
            t_f10Down = false;
            HWND top = hwnd;
            while (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
            if (top) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before comparison.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_KEYMENU:
            // A window under a modal one takes no key, its menu bar none either.
            if (IsWindowEnabled(hwnd) && GetMenu(hwnd)) zs::host::SelectMenuBar(hwnd);
            break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Returns 1, which reports the background as erased.
    case WM_ERASEBKGND: return 1;
    case WM_SETREDRAW:
        zs::host::SetRedraw(hwnd, wParam != 0);
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The system colours: window text on the window colour for edits and lists, on the face colour otherwise.
        int face = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE;
        // The brush returned is the one the caller paints the control's background with.
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(face));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(face));
    }
    case WM_SETFONT:
        WithWindow(hwnd, [&](Window& w) { w.font = reinterpret_cast<HFONT>(wParam); });
        // A nonzero lParam asks for a redraw with the new font.
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: {
        HFONT f = nullptr;
        WithWindow(hwnd, [&](Window& w) { f = w.font; });
        return reinterpret_cast<LRESULT>(f);
    }
    case WM_SETICON: {
        HICON old = nullptr;
        WithWindow(hwnd, [&](Window& w) {
            // ICON_BIG goes to slot 1 and anything else to slot 0; the previous icon is returned.
            int i = wParam == ICON_BIG ? 1 : 0;
            old = w.icons[i];
            w.icons[i] = reinterpret_cast<HICON>(lParam);
        });
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_CONTEXTMENU: {
        // The system menu is reachable from a context menu on a top-level window with WS_SYSMENU.
        DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
        if (!(style & WS_CHILD) && (style & WS_SYSMENU)) {
            // lParam holds screen coordinates as signed 16-bit halves, so the casts keep negative
            // positions on multi-screen layouts.
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            zs::host::ShowSystemMenu(hwnd, pt);
            return 0;
        }
        HWND parent = GetParent(hwnd);
        // A child without its own handling passes the request up to its parent.
        if (style & WS_CHILD) return SendMessage(parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    }
    default: return 0;
    }
}

BOOL MessageBeep(UINT) { return TRUE; }

// ---- rectangles ----

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
    return TRUE;
}
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
    return TRUE;
}
// Right and bottom are exclusive, and a null rectangle contains no point.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
// A null rectangle counts as empty, as does one with zero or negative width or height.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    // An empty intersection zeroes `out` and returns FALSE.
    if (IsRectEmpty(&r)) {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

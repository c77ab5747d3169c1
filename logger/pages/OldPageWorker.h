// The worker of an older loggers' page: one device job at a time on its own thread, window calls carried
// to the thread that owns the page, and an end for the program's close (stop asked, thread joined while
// its calls to the window are still served, no message box).
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include "platform/win/windows.h"

class OldBlockTransfer;

class COldPageWorker {
public:
    // The message a page maps to RunTask (lParam: the task).
    static constexpr UINT kRunOnUiThreadMessage = WM_USER + 201;
    static constexpr DWORD kCloseJoinMs = 30000;

    COldPageWorker() = default;
    ~COldPageWorker();
    COldPageWorker(const COldPageWorker&) = delete;
    COldPageWorker& operator=(const COldPageWorker&) = delete;

    // Starts `job` on the worker thread; false when a job still runs. An ended job's thread is joined first.
    bool Start(std::function<void()> job);
    bool IsRunning() const { return m_running; }
    // The job asks this between its steps; a transfer set with SetTransfer is stopped at once.
    bool Stopping() const { return m_stop; }
    void SetTransfer(OldBlockTransfer* transfer);
    // The close path: stop asked, the thread joined within `milliseconds` while the window's sends are served.
    bool EndForClose(DWORD milliseconds = kCloseJoinMs);

    // Runs `task` on the thread that owns `window` and waits for it (at once on that thread).
    static void OnUiThread(HWND window, const std::function<void()>& task);
    // The page's handler of kRunOnUiThreadMessage.
    static LRESULT RunTask(WPARAM, LPARAM task);

private:
    void Join();

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;                  // guards m_transfer
    OldBlockTransfer* m_transfer = nullptr;
    std::mutex m_doneLock;
    std::condition_variable m_done;
};

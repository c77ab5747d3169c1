/*
 * Runs one job at a time on a std::thread and lets that job reach the page's window by sending it
 * a message that carries a pointer to a task. Stopping is cooperative: the job reads m_stop
 * through Stopping, and a registered transfer is told to stop directly. EndForClose waits on
 * m_done while peeking messages, so the owning thread keeps serving the job's sent calls.
 */
#include "logger/pages/OldPageWorker.h"

#include <chrono>

#include "logger/link/OldBlockTransfer.h"
#include "platform/sys/clock.h"

namespace {
constexpr DWORD kCloseServeMs = 20;
}  // namespace

COldPageWorker::~COldPageWorker() {
    m_stop = true;
    SetTransfer(nullptr);
    Join();
}

void COldPageWorker::Join() {
    if (m_thread.joinable()) m_thread.join();
}

bool COldPageWorker::Start(std::function<void()> job) {
    if (m_running) return false;
    // The previous job's finished thread is joined before m_thread is reassigned, because
    // assigning over a joinable std::thread terminates the program.
    Join();
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this, job = std::move(job)] {
        job();
        {
            // m_running is cleared under m_doneLock, so a waiter in EndForClose cannot miss the
            // notify between its check and its wait.
            std::lock_guard<std::mutex> g(m_doneLock);
            m_running = false;
        }
        m_done.notify_all();
    });
    return true;
}

void COldPageWorker::SetTransfer(OldBlockTransfer* transfer) {
    std::lock_guard<std::mutex> g(m_lock);
    m_transfer = transfer;
    if (m_transfer && m_stop) m_transfer->RequestStop();
}

bool COldPageWorker::EndForClose(DWORD milliseconds) {
    m_stop = true;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_transfer) m_transfer->RequestStop();
    }
    const DWORD start = GetTickCount();
    while (m_running) {
        // On timeout the call returns false and leaves the thread unjoined.
        if (GetTickCount() - start >= milliseconds) return false;
        MSG msg;
        ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);   // serves the worker's sends only
        std::unique_lock<std::mutex> l(m_doneLock);
        m_done.wait_for(l, std::chrono::milliseconds(kCloseServeMs), [this] { return !m_running; });
    }
    Join();
    return true;
}

void COldPageWorker::OnUiThread(HWND window, const std::function<void()>& task) {
    if (!window || !::IsWindow(window)) return;
    ::SendMessage(window, kRunOnUiThreadMessage, 0, reinterpret_cast<LPARAM>(&task));
}

LRESULT COldPageWorker::RunTask(WPARAM, LPARAM task) {
    (*reinterpret_cast<const std::function<void()>*>(task))();
    return 0;
}

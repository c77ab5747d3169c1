#include "logger/pages/LinkWait.h"

#include <algorithm>

#include "logger/pages/PageHost.h"
#include "platform/sys/clock.h"

namespace {

thread_local int t_depth = 0;

}  // namespace

LinkWait::LinkWait(CPageHost* host) : m_host(host) {
    if (t_depth++ == 0 && m_host) m_host->LockForExchange(TRUE);
}

LinkWait::~LinkWait() {
    if (--t_depth == 0 && m_host) m_host->LockForExchange(FALSE);
}

bool LinkWait::Active() { return t_depth > 0; }

void LinkWait::Pause(DWORD ms) {
    if (!Active()) {
        Sleep(ms);
        return;
    }
    const DWORD start = GetTickCount();
    for (;;) {
        ServeMessages();
        const DWORD passed = GetTickCount() - start;
        if (passed >= ms) return;
        // Whatever comes first ends the wait: a message, a screen reader's call, a paint, or the deadline.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min(ms - passed, kServeSliceMs), QS_ALLINPUT);
    }
}

void LinkWait::ShowNow(HWND window) {
    if (window && ::IsWindow(window)) ::UpdateWindow(window);
}

void LinkWait::ServeMessages() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The program's loop must still see the end it was asked for.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

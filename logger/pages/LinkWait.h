// A page's exchange with the logger that runs on the window's own thread (connect, identification, apply,
// clear, the name). While it lasts, the host keeps whatever could start another exchange or end the program
// from acting (the four buttons, the tabs, the close box), and every pause of the exchange serves the
// thread's messages, so the window paints, its timers run and it answers while the logger is waited for.
#pragma once
#include "platform/win/windef.h"

class CPageHost;

class LinkWait {
public:
    // A pause waits for the thread's messages and its deadline together, in pieces of at most this length (a
    // test's clock passes its time in the same pieces).
    static constexpr DWORD kServeSliceMs = 50;

    explicit LinkWait(CPageHost* host);
    ~LinkWait();
    LinkWait(const LinkWait&) = delete;
    LinkWait& operator=(const LinkWait&) = delete;

    // True while an exchange of this thread holds a LinkWait.
    static bool Active();
    // A pause of `ms` through the clock; inside an exchange of this thread the messages are served meanwhile.
    static void Pause(DWORD ms);
    // A text just given to a window is painted now, before the wait that follows it.
    static void ShowNow(HWND window);

private:
    static void ServeMessages();
    CPageHost* m_host;
};

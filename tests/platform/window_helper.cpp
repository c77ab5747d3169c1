// A second program for the cross-process window tests: shows a top-level window of the class and title given
// on its command line (a third argument "handheld": on the handheld's screen; "menu": with a menu bar), says
// "ready", says "front" when another program brought its window to the front, and ends when its standard input
// closes.
#include <unistd.h>
#include <cstdio>
#include <thread>
#include <cstring>
#include "platform/win/app.h"
#include "platform/win/screen.h"
#include "platform/win/windows.h"

namespace {
HWND g_window = nullptr;
bool g_told = false;

LRESULT HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void CheckFront(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_told && GetForegroundWindow() == g_window) {
        g_told = true;
        std::printf("front\n");
        std::fflush(stdout);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    zs::win::InitGui(argc, argv);
    if (argc > 3 && std::strcmp(argv[3], "handheld") == 0) zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
    WNDCLASSEX wc;
    wc.lpfnWndProc = HelperProc;
    wc.lpszClassName = argv[1];
    if (!RegisterClassEx(&wc)) return 3;
    g_window = CreateWindowEx(0, argv[1], argv[2], WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    if (!g_window) return 4;
    if (argc > 3 && std::strcmp(argv[3], "menu") == 0) {
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 100, "E&xit");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        SetMenu(g_window, bar);
    }
    ShowWindow(g_window, SW_SHOWNORMAL);
    SetTimer(nullptr, 0, 10, CheckFront);
    // The end of standard input closes the window.
    std::thread input([] {
        char c;
        while (read(0, &c, 1) > 0) {
        }
        PostMessage(g_window, WM_CLOSE, 0, 0);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    input.join();
    zs::win::ShutdownGui();
    return 0;
}

// A second start of a program that runs once: it finds the first one's window and brings it to the front. When the
// user had minimised that window, it comes back. Two real processes on a private X server under a real window
// manager (with_wm.sh): the first is the window helper, this test is the second start; the window's state is read
// back from the server with xprop, and the user's minimising is made with xdotool, as the window manager's
// minimise button makes it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include "platform/sys/profile.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"
#include "tests/platform/helper_process.h"
#include "tests/support/WindowManagerQueries.h"

namespace {

using zs::test::wm::Shell;

// Waits until `done` holds, at most 30 s (a loaded machine maps and restores windows slowly).
// The GUI thread serves its own windows meanwhile.
bool WaitFor(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        zs::test::ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The X window of the process that the window manager shows (its frame, or the device screen), 0 when none.
unsigned long VisibleWindowOf(pid_t pid) {
    std::string ids = Shell("xdotool search --onlyvisible --pid " + std::to_string(pid));
    return ids.empty() ? 0 : std::stoul(ids.substr(0, ids.find('\n')));
}

bool Minimised(unsigned long window) {
    return Shell("xprop -id " + std::to_string(window) + " _NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") !=
           std::string::npos;
}

bool Mapped(unsigned long window) {
    return Shell("xwininfo -id " + std::to_string(window)).find("Map State: IsViewable") != std::string::npos;
}

unsigned long ActiveWindow() {
    std::string line = Shell("xprop -root _NET_ACTIVE_WINDOW");
    size_t at = line.find("0x");
    return at == std::string::npos ? 0 : std::stoul(line.substr(at), nullptr, 16);
}

struct FirstStart {
    const char* name;
    const char* cls;
    const char* title;
    const char* mode;
};

void PrintTo(const FirstStart& p, std::ostream* os) { *os << p.name; }

class SecondStart : public testing::TestWithParam<FirstStart> {};

TEST_P(SecondStart, BringsTheFirstStartsMinimisedWindowBack) {
    const FirstStart& p = GetParam();
    zs::test::PrivateRuntimeDir dir;
    zs::test::Helper first(p.cls, p.title, p.mode);
    ASSERT_GT(first.m_pid, 0);
    ASSERT_EQ(first.ReadLine(), "ready");
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = VisibleWindowOf(first.m_pid)) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == window; }));

    // The user minimises it.
    Shell("xdotool windowminimize " + std::to_string(window));
    ASSERT_TRUE(WaitFor([&] { return Minimised(window) && !Mapped(window); }));

    // The second start finds it, as the viewer's start does, and brings it (with its owned windows) forward.
    zs::sys::ScreenProfile old = zs::sys::CurrentScreenProfile();
    if (std::string(p.mode) == "handheld") zs::sys::SetScreenProfile(zs::sys::ScreenProfile::kHandheld);
    HWND running = FindWindow(p.cls, p.title);
    zs::sys::SetScreenProfile(old);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(running) | 1)));

    // Back on the screen, no longer minimised, and the window manager's active window.
    EXPECT_TRUE(WaitFor([&] { return Mapped(window) && !Minimised(window) && ActiveWindow() == window; }))
        << "mapped " << Mapped(window) << ", minimised " << Minimised(window) << ", active " << ActiveWindow();
    EXPECT_EQ(first.ReadLine(), "front");
    int status = first.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A window that is not minimised stays as it is and still comes to the front.
TEST(SecondStartPlain, RaisesAWindowThatIsNotMinimisedWithoutChangingIt) {
    zs::test::PrivateRuntimeDir dir;
    zs::test::Helper first("GpsViewerClass", "Orvex viewer", "menu");
    ASSERT_GT(first.m_pid, 0);
    ASSERT_EQ(first.ReadLine(), "ready");
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = VisibleWindowOf(first.m_pid)) != 0; }));
    zs::test::Helper other("OtherClass", "Another program");
    ASSERT_EQ(other.ReadLine(), "ready");
    unsigned long otherWindow = 0;
    ASSERT_TRUE(WaitFor([&] { return (otherWindow = VisibleWindowOf(other.m_pid)) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == otherWindow; }));
    std::string geometry = Shell("xdotool getwindowgeometry " + std::to_string(window));

    HWND running = FindWindow("GpsViewerClass", nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(running) | 1)));
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == window; }));
    EXPECT_FALSE(Minimised(window));
    EXPECT_EQ(Shell("xdotool getwindowgeometry " + std::to_string(window)), geometry);
    EXPECT_EQ(first.ReadLine(), "front");
    int status = other.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    status = first.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The program's own ShowWindow minimises its window and brings it back, also one the user minimised, and IsIconic
// says what the user sees, also for a window with a menu bar (whose frame is what the window manager minimises).
TEST(ShowWindowState, MinimiseAndRestoreReachTheWindowManager) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ShowWindowState";
    RegisterClass(&wc);
    for (bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "with a menu bar" : "without a menu bar");
        HWND w = CreateWindowEx(0, "ShowWindowState", "State", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        if (menu) {
            HMENU bar = CreateMenu();
            AppendMenu(bar, MF_STRING, 100, "&File");
            SetMenu(w, bar);
        }
        ShowWindow(w, SW_SHOWNORMAL);
        unsigned long window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = VisibleWindowOf(getpid())) != 0; }));
        ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == window; }));
        // The user minimises it with the window manager; the program restores it.
        Shell("xdotool windowminimize " + std::to_string(window));
        EXPECT_TRUE(WaitFor([&] { return Minimised(window) && !Mapped(window) && IsIconic(w); }))
            << "minimised " << Minimised(window) << ", iconic " << IsIconic(w);
        ShowWindow(w, SW_RESTORE);
        EXPECT_TRUE(WaitFor([&] { return Mapped(window) && !Minimised(window) && !IsIconic(w); }));
        // The program minimises it and restores it.
        ShowWindow(w, SW_MINIMIZE);
        EXPECT_TRUE(WaitFor([&] { return Minimised(window) && !Mapped(window) && IsIconic(w); }));
        ShowWindow(w, SW_RESTORE);
        EXPECT_TRUE(WaitFor([&] { return Mapped(window) && !Minimised(window) && !IsIconic(w); }));
        EXPECT_TRUE(IsWindowVisible(w));
        DestroyWindow(w);
        WaitFor([&] { return VisibleWindowOf(getpid()) == 0; });
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, SecondStart,
                         testing::Values(FirstStart{"Plain", "PlainClass", "A program", "desktop"},
                                         FirstStart{"WithMenu", "GpsViewerClass", "Orvex viewer", "menu"},
                                         FirstStart{"Handheld", "GPSViewerClass", "Orvex Viewer_PPC", "handheld"}),
                         [](const testing::TestParamInfo<FirstStart>& i) { return std::string(i.param.name); });

}  // namespace

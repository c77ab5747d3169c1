// The real handheld viewer as a process on an X server of its own (Xvfb): the user opens the GPS with a click while
// the receiver streams, then closes the device's window the way a window manager does (WM_DELETE_WINDOW, what the
// close box and Alt+F4 send). One close ends the program, with status 0.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/XServer.h"
#include "tools/receiver_sim/ReceiverSim.h"
#include "viewer/app/GpsSetup.h"
#include "viewer/app/GpsViewer.h"

// Last: the X headers define names (Status, Window) the program's headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

// Polls `done` every few milliseconds for at most `seconds` (a bound for a start or an end that never comes on a
// loaded machine; the wait ends as soon as it holds).
bool PollUntil(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// This process's environment with some variables replaced.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (auto& [name, value] : changes) replaced = replaced || entry.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (auto& [name, value] : changes) env.push_back(name + "=" + value);
    return env;
}

// The top-level window named `title`, shown on the screen; 0 when there is none.
Window FindShownWindow(Display* dpy, const char* title) {
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attrs;
        if (XFetchName(dpy, children[i], &name) && name && std::strcmp(name, title) == 0 &&
            XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

// Whether process `pid` holds the file `path` open.
bool HoldsOpen(pid_t pid, const std::string& path) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(e.path(), linkError) == path) return true;
    }
    return false;
}

TEST(HandheldViewerProcess, OneCloseFromTheWindowManagerEndsWithTheGpsOpenAndStreaming) {
    zs::test::XServer display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";

    // Where "Open GPS" is on the device's screen: the same program's layout, made here.
    RECT open{};
    {
        GpsViewerWnd layout;
        ASSERT_EQ(1, layout.InitInstance(GetModuleHandle(nullptr), SW_SHOW));
        GetWindowRect(GetDlgItem(layout.Setup().GetHwnd(), IDC_OPEN), &open);
        DestroyWindow(layout.GetHwnd());
        UnregisterClass("GPSViewerClass", GetModuleHandle(nullptr));
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    ASSERT_GT(open.right, open.left);

    zs::test::PrivatePorts ports("zs-viewer-ppc-close");
    zs::sim::PortOptions port;
    zs::sim::ReceiverOptions receiver;
    std::vector<zs::sim::Fault> faults;
    std::string error;
    ASSERT_TRUE(zs::sim::ParseReceiverArgs({"--baud", "4800", "--period", "100"}, &port, &receiver, &faults, &error))
        << error;
    ports.Place(&port, 1);
    port.bridge = false;
    zs::sim::ReceiverSim sim(port, receiver, faults);
    ASSERT_TRUE(sim.Start(&error)) << error;

    const std::string runtime = ports.Dir() + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // The X client libraries keep memory to the end of the process: leaks are the in-process tests' to find.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    const pid_t viewer = Spawn({ORVEX_VIEWER_PPC_EXE}, EnvironmentWith({{"DISPLAY", display.Name()},
                                                                         {"QT_QPA_PLATFORM", "xcb"},
                                                                         {"XDG_RUNTIME_DIR", runtime},
                                                                         {"ASAN_OPTIONS", asanOptions}}));
    ASSERT_GT(viewer, 0);
    int status = -1;
    bool ended = false;
    const auto end = [&] { return ended || (ended = waitpid(viewer, &status, WNOHANG) == viewer); };

    Display* dpy = XOpenDisplay(display.Name().c_str());
    ASSERT_NE(nullptr, dpy);
    Window device = 0;
    EXPECT_TRUE(PollUntil([&] { return end() || (device = FindShownWindow(dpy, "Pocket PC")) != 0; }, 120));
    if (device) {
        // The user's click on "Open GPS", on the real screen.
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(dpy, device, DefaultRootWindow(dpy), (open.left + open.right) / 2,
                              (open.top + open.bottom) / 2, &x, &y, &child);
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        EXPECT_TRUE(PollUntil([&] { return end() || HoldsOpen(viewer, sim.PortPath()); }, 120))
            << "the GPS was not opened";
        EXPECT_FALSE(end()) << "the program ended before it was closed";

        // One close, as the window manager sends it.
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = device;
        close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, device, False, NoEventMask, &close);
        XFlush(dpy);
        EXPECT_TRUE(PollUntil(end, 60)) << "one close did not end the program";
    }
    XCloseDisplay(dpy);
    if (!end()) {
        kill(viewer, SIGKILL);
        waitpid(viewer, &status, 0);
        ADD_FAILURE() << "the program had to be killed";
        return;
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace

// The real OrvexCE as a user closes it: started as its own process on an X display with a window manager, its
// port opened with the Open button while receiver-sim streams, then closed by the window manager (Alt+F4 sends
// the close the title bar's button sends). The process ends by itself with status 0 and the port is free again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/comm.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/res/resource.h"
#include "receiver/nmea/NmeaText.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/XServer.h"
#include "tools/receiver_sim/ReceiverSim.h"

extern char** environ;

namespace {

// Bounds that only end a broken run; the times a user waits are measured by bench/handheld_exit_bench.sh.
constexpr auto kStartBound = std::chrono::seconds(60);
constexpr auto kExitBound = std::chrono::seconds(60);

// A process the test started, ended (SIGTERM, then SIGKILL) and reaped when the test is done with it.
class Child {
public:
    // Its standard error goes to `errPath` (a failure shows what the program said), its output nowhere.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& errPath = "/dev/null") {
        // The test's environment with `env` in place of the same names (the test itself runs offscreen).
        std::vector<std::string> envAll = env;
        auto overridden = [&](const std::string& entry) {
            for (const auto& own : env)
                if (entry.compare(0, own.find('=') + 1, own, 0, own.find('=') + 1) == 0) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e)) envAll.emplace_back(*e);
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (const auto& s : envAll) e.push_back(const_cast<char*>(s.c_str()));
        e.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (posix_spawnp(&m_pid, a[0], &actions, nullptr, a.data(), e.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Pid() const { return m_pid; }
    // Waits for the process to end by itself; true with its wait status when it did within the bound.
    bool WaitExit(std::chrono::milliseconds bound, int* status, std::chrono::milliseconds* took) {
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < bound) {
            pid_t r = waitpid(m_pid, status, WNOHANG);
            if (r == m_pid) {
                m_pid = -1;
                *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void Stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        std::chrono::milliseconds took{};
        if (!WaitExit(std::chrono::seconds(10), &status, &took)) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// The program's environment on the display; it says on its standard error how a close travels (ZS_TRACE_CLOSE), for
// a failure's message. On a real display the toolkit talks to the session bus, whose library
// keeps allocations for the life of the process that the leak checker cannot name; the program's own leaks are
// checked by the offscreen tests, and memory errors still end it here.
std::vector<std::string> ProgramEnv(const std::string& display, const std::string& portMap) {
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    return {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "ZS_PORT_MAP=" + portMap, "ZS_TRACE_CLOSE=1",
            "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "detect_leaks=0"};
}

// What a program wrote to its standard error, for a failure's message; whether it still runs.
std::string Said(const Child& program, const std::string& errPath) {
    std::ifstream in(errPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool running = program.Pid() > 0 && kill(program.Pid(), 0) == 0;
    return std::string(running ? "still running" : "no longer running") + "; it said: [" + text + "]";
}

// Runs a command line through the shell on the test's display; its standard output, trimmed.
std::string RunOn(const std::string& display, const std::string& command, int* status = nullptr) {
    std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* f = popen(line.c_str(), "r");
    if (!f) return "";
    std::string out;
    char b[256];
    while (fgets(b, sizeof b, f)) out += b;
    int s = pclose(f);
    if (status) *status = s;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// openbox names itself before it has handled the events of its start, and now and then sleeps with them unhandled
// (a window mapped then stays unmapped): the session script's wake, a request it must answer, shows it is awake.
bool WindowManagerAwake(const std::string& display) {
    int status = -1;
    RunOn(display, std::string("bash -c '. \"") + ZS_X_SESSION + "\" && zs_wm_awake $((SECONDS + 60))'", &status);
    return status == 0;
}

// Where the status page's Open button is on the device screen, from the program's own templates.
POINT OpenButtonOnTheScreen() {
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
    POINT centre{0, 0};
    {
        CReceiverToolDlg dlg;
        if (dlg.Create(CReceiverToolDlg::IDD, nullptr)) {
            dlg.ShowWindow(SW_SHOW);
            zs::test::ProcessEvents();
            RECT r;
            ::GetWindowRect(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN), &r);
            centre = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            dlg.DestroyWindow();
        }
    }
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    return centre;
}

bool PortTaken(const char* name) {
    HANDLE h = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    CloseHandle(h);
    return false;
}

template <class Pred>
bool WaitFor(Pred pred, std::chrono::seconds bound) {
    auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        if (std::chrono::steady_clock::now() - start > bound) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// receiver-sim on COM1 of `ports`, streaming at 9600 baud (a burst every 100 ms, a fix at once); null with a
// failure of the calling test when it does not start.
std::unique_ptr<zs::sim::ReceiverSim> StreamingReceiverOnCom1(zs::test::PrivatePorts& ports) {
    zs::sim::PortOptions port;
    zs::sim::ReceiverOptions receiver;
    std::vector<zs::sim::Fault> faults;
    std::string error;
    if (!zs::sim::ParseReceiverArgs({"--baud", "9600", "--period", "100", "--fix-after", "0"}, &port, &receiver,
                                    &faults, &error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    ports.Place(&port, 1);
    port.bridge = false;
    auto sim = std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults);
    if (!sim->Start(&error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return sim;
}

// OrvexCE on a private display under openbox: started with the port map given, its device screen found and
// placed. Ended in the reverse order (the program, the window manager, the display).
class OrvexCEOnADesktop {
public:
    OrvexCEOnADesktop(const std::string& errPath, const std::string& mapFile) : m_said(errPath), m_map(mapFile) {}

    // Every failure is a fatal one of the calling test (check HasFatalFailure after it).
    void Start() {
        ASSERT_FALSE(m_display.Name().empty()) << "Xvfb did not start";
        const std::string& d = m_display.Name();
        m_wm = std::make_unique<Child>(std::vector<std::string>{"openbox"}, std::vector<std::string>{"DISPLAY=" + d});
        ASSERT_TRUE(WaitFor([&] { return RunOn(d, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
                            std::chrono::duration_cast<std::chrono::seconds>(kStartBound)))
            << "the window manager did not start";
        ASSERT_TRUE(WindowManagerAwake(d)) << "the window manager does not answer";
        m_program = std::make_unique<Child>(std::vector<std::string>{ZS_ORVEXCE}, ProgramEnv(d, m_map), m_said);
        ASSERT_GT(m_program->Pid(), 0);
        ASSERT_TRUE(WaitFor([&] {
            m_window = RunOn(d, "xdotool search --onlyvisible --name '^Pocket PC$'");
            return !m_window.empty() && m_window.find('\n') == std::string::npos;
        }, std::chrono::duration_cast<std::chrono::seconds>(kStartBound)))
            << "no device screen; windows named so: [" << m_window << "]; all shown: ["
            << RunOn(d, "xdotool search --onlyvisible --name '.*' getwindowname %@") << "]; OrvexCE " << Said();
        // The device screen's client origin on the display.
        const std::string info = RunOn(d, "xwininfo -id " + m_window);
        for (const char* key : {"Absolute upper-left X:", "Absolute upper-left Y:"}) {
            const size_t at = info.find(key);
            ASSERT_NE(at, std::string::npos) << info;
            (key[20] == 'X' ? m_origin.x : m_origin.y) = std::atoi(info.c_str() + at + std::strlen(key));
        }
    }

    const std::string& Display() const { return m_display.Name(); }
    const std::string& Window() const { return m_window; }
    // A point of the device screen's client area on the display.
    POINT OnDisplay(POINT p) const { return {m_origin.x + p.x, m_origin.y + p.y}; }
    Child& Program() { return *m_program; }
    std::string Said() const { return ::Said(*m_program, m_said); }

    // Clicks the status page's Open button (at `open` on the device screen) until the program holds COM1.
    void OpenThePort(POINT open) {
        const POINT at = OnDisplay(open);
        ASSERT_TRUE(WaitFor([&] {
            RunOn(Display(), "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
            return WaitFor([&] { return PortTaken("COM1"); }, std::chrono::seconds(2));
        }, std::chrono::duration_cast<std::chrono::seconds>(kStartBound))) << "the port did not open";
    }

    // Closes the device screen as a user does (Alt+F4 to the window manager) and expects the program to end by
    // itself with status 0. A failure says which window had the focus and how far the close came in the program.
    void CloseAndExpectStatusZero() {
        int status = 0;
        RunOn(Display(), "xdotool windowactivate --sync " + m_window, &status);
        EXPECT_EQ(status, 0);
        const std::string active = RunOn(Display(), "xdotool getactivewindow");
        RunOn(Display(), "xdotool key alt+F4", &status);
        EXPECT_EQ(status, 0);
        std::chrono::milliseconds took{};
        // Without "close: the device screen's close request arrived" the key or the window manager's request was
        // lost; with it, the later lines say where in the program the close stopped.
        ASSERT_TRUE(m_program->WaitExit(kExitBound, &status, &took))
            << "still running after the close; the active window when the key went: " << active
            << " (the device screen: " << m_window << "); the close request "
            << (Said().find("close: the device screen's close request arrived") == std::string::npos
                    ? "never reached the device screen"
                    : "reached the device screen")
            << "; OrvexCE " << Said();
        std::printf("OrvexCE ended %lld ms after the close\n", static_cast<long long>(took.count()));
        EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "") << "; OrvexCE "
                                       << Said();
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "OrvexCE " << Said();
        }
    }

private:
    std::string m_said, m_map;
    zs::test::XServer m_display;
    std::unique_ptr<Child> m_wm;
    std::unique_ptr<Child> m_program;
    std::string m_window;
    POINT m_origin{};
};

class ProgramExit : public ::testing::Test {
protected:
    // OrvexCE started on its desktop, receiver-sim streaming into COM1 of a private port map (folder /tmp/TAG-...);
    // fatal failures of the test when anything does not start. The desktop ends first, the folder last.
    void StartWithAStreamingReceiver(const std::string& tag) {
        m_open = OpenButtonOnTheScreen();
        ASSERT_GT(m_open.x, 0);
        m_ports = std::make_unique<zs::test::PrivatePorts>(tag);
        m_sim = StreamingReceiverOnCom1(*m_ports);
        ASSERT_TRUE(m_sim);
        m_desktop = std::make_unique<OrvexCEOnADesktop>(m_ports->Dir() + "/orvexce.err", m_ports->MapFile());
        m_desktop->Start();
    }

    POINT m_open{};   // the status page's Open button on the device screen
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    std::unique_ptr<zs::sim::ReceiverSim> m_sim;
    std::unique_ptr<OrvexCEOnADesktop> m_desktop;
};

}  // namespace

TEST_F(ProgramExit, ClosedByTheWindowManagerWhileStreamingItEndsWithStatusZeroAndFreesThePort) {
    StartWithAStreamingReceiver("zs-hhexit");
    if (HasFatalFailure()) return;
    m_desktop->OpenThePort(m_open);
    if (HasFatalFailure()) return;
    // Streaming into the open port for a while (a few bursts).
    size_t sent = m_sim->Sent().size();
    ASSERT_TRUE(WaitFor([&] { return m_sim->Sent().size() > sent + 2000; }, std::chrono::seconds(60)));

    m_desktop->CloseAndExpectStatusZero();
    EXPECT_FALSE(PortTaken("COM1"));
    m_sim->Stop();
}

namespace {

// The device screen's pixels as the display holds them (ImageMagick's import), row by row, 3 bytes a pixel.
std::string ScreenPixels(const std::string& display, const std::string& window) {
    std::string line = "DISPLAY=" + display + " import -silent -window " + window + " -depth 8 rgb:- 2>/dev/null";
    FILE* f = popen(line.c_str(), "r");
    if (!f) return "";
    std::string out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
    pclose(f);
    return out;
}

// Whether the device's message box is up: its black frame runs across the screen's width, 6 pixels in from each
// edge, which nothing else on the status page draws.
bool MessageBoxFrameShown(const std::string& rgb) {
    constexpr int kWidth = 240, kHeight = 320, kMargin = 6;
    if (rgb.size() < static_cast<size_t>(kWidth * kHeight * 3)) return false;
    for (int y = 0; y < kHeight; ++y) {
        bool black = true;
        for (int x = kMargin; x < kWidth - kMargin && black; ++x)
            for (int c = 0; c < 3; ++c) black = black && rgb[static_cast<size_t>((y * kWidth + x) * 3 + c)] == 0;
        if (black) return true;
    }
    return false;
}

}  // namespace

// The receiver goes away while the port is open: "Connection to the receiver lost!!" comes up over the status page.
// One close from the window manager answers the box and closes the program, which ends by itself with status 0.
TEST_F(ProgramExit, ClosedByTheWindowManagerWhileTheLostReceiverBoxIsUpItEndsWithStatusZero) {
    StartWithAStreamingReceiver("zs-hhlost");
    if (HasFatalFailure()) return;
    const std::string& d = m_desktop->Display();
    const std::string& window = m_desktop->Window();
    // Once the screen is painted (a window not yet drawn reads black), no such frame crosses it before any box.
    EXPECT_TRUE(WaitFor([&] { return !MessageBoxFrameShown(ScreenPixels(d, window)); },
                        std::chrono::duration_cast<std::chrono::seconds>(kStartBound)))
        << "a frame across the screen before any box";
    m_desktop->OpenThePort(m_open);
    if (HasFatalFailure()) return;
    size_t sent = m_sim->Sent().size();
    ASSERT_TRUE(WaitFor([&] { return m_sim->Sent().size() > sent + 500; }, std::chrono::seconds(60)));
    // The receiver is unplugged: its line goes, and the program says so in its box.
    m_sim->Stop();

    ASSERT_TRUE(WaitFor([&] { return MessageBoxFrameShown(ScreenPixels(d, window)); },
                        std::chrono::duration_cast<std::chrono::seconds>(kStartBound)))
        << "no message box after the receiver hung up";

    m_desktop->CloseAndExpectStatusZero();
}

namespace {

long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        std::getline(in, key);
    }
    return 0;
}

}  // namespace

// The benchmark's flood (bench/handheld_flood_bench.sh runs it; ZS_FLOOD_SECONDS sets its length): a pty writes
// a receiver's sentences as fast as the line takes them into OrvexCE's open port; memory is sampled each second,
// then Close is clicked and the time until the port is free again is printed.
TEST_F(ProgramExit, DISABLED_FloodKeepsMemoryFlatAndCloseActs) {
    const POINT open = OpenButtonOnTheScreen();
    ASSERT_GT(open.x, 0);
    const char* env = std::getenv("ZS_FLOOD_SECONDS");
    const int seconds = env ? std::atoi(env) : 20;
    zs::test::PrivatePorts ports("zs-hhflood");
    const int master = zs::test::OpenRawPtyMaster();
    ASSERT_GE(master, 0);
    std::ofstream(ports.MapFile()) << "COM1 " << ptsname(master) << " uart\n";

    OrvexCEOnADesktop desktop(ports.Dir() + "/orvexce.err", ports.MapFile());
    desktop.Start();
    if (HasFatalFailure()) return;
    const std::string& d = desktop.Display();
    Child& program = desktop.Program();
    desktop.OpenThePort(open);
    if (HasFatalFailure()) return;
    const POINT at = desktop.OnDisplay(open);
    const std::string click = "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";

    std::string burst;
    for (int i = 0; i < 50; ++i)
        burst += rx::FrameCommand("GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45") +
                 rx::FrameCommand("GPGGA,080503.000,2503.1234,N,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000") +
                 rx::FrameCommand("GPZDA,080503.000,29,12,2026,,");
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> written{0};
    std::thread writer([&] {
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        char drain[4096];
        while (!stop) {
            ssize_t n = write(master, burst.data(), burst.size());
            if (n > 0) written += static_cast<uint64_t>(n);
            else {
                pollfd p{master, POLLOUT, 0};
                poll(&p, 1, 10);
            }
            while (read(master, drain, sizeof drain) > 0) {
            }
        }
    });
    const long startKb = RssKb(program.Pid());
    long peakKb = startKb;
    for (int s = 0; s < seconds; ++s) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        peakKb = std::max(peakKb, RssKb(program.Pid()));
    }
    const double mb = static_cast<double>(written.load()) / 1e6;
    auto clicked = std::chrono::steady_clock::now();
    RunOn(d, click);
    bool closed = WaitFor([&] { return !PortTaken("COM1"); }, std::chrono::seconds(60));
    auto closeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked).count();
    stop = true;
    writer.join();
    std::printf("flood %d s, %.1f MB (%.2f MB/s); memory %ld MB at the start, %ld MB at most (+%ld MB); "
                "Close acted %s after %lld ms\n",
                seconds, mb, mb / seconds, startKb / 1024, peakKb / 1024, (peakKb - startKb) / 1024,
                closed ? "" : "NOT", static_cast<long long>(closeMs));
    EXPECT_TRUE(closed);
    close(master);
}

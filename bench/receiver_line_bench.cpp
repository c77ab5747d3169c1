// CPU use of the two receiver tools on a busy line, side by side in one run: OrvexCE (its main dialog with the
// status page in front, on the handheld screen) and Orvex (its form), each in this process on the program's own
// message loop with the port open. receiver-sim runs as a process of its own; a second child process stands for
// the UART between them: it takes the simulator's bytes and hands them on to the program's port at the line rate,
// a millisecond's worth at a time (as a serial driver delivers them), never a whole sentence at once. So this
// process's CPU time is the program's alone. Cases: 10 fixes a second at 38400 baud, and the full 115200-baud line.
// The goals for OrvexCE: at most 3 % of a core at 10 Hz and 10 % on the full line.
// Run by hand: build/normal/bench/receiver_line_bench [seconds per measurement, default 20] [rounds, default 3]
//   [orvexce|orvex|both] [10hz|full|both]   (with ZS_BENCH_COUNTS set the line also prints its bytes a second)
// Each round measures every case and program in turn; the summary gives each one's range over the rounds.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/win/app.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/res/resource.h"

// Orvex's form with its status page in front, the port COM6 at `baud`; -1 when the port did not open (its own file:
// the two programs' headers each name their own window messages).
double MeasureOrvex(int baud, double seconds);
void DrainMessages();
double MeasureLoop(double seconds);

namespace {

struct Case {
    const char* key;
    const char* name;
    int baud;
    int periodMs;
};
const Case kCases[] = {{"10hz", "10 Hz, 38400 baud", 38400, 100}, {"full", "full 115200-baud line", 115200, 10}};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int64_t NowUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void MakeRaw(int fd, int baud) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    speed_t s = baud == 115200 ? B115200 : baud == 38400 ? B38400 : B9600;
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
    tcsetattr(fd, TCSANOW, &t);
}

// The UART: reads the simulator's port (opened raw at the line speed, which starts its stream) and writes what it
// read to `out` no faster than `baud` / 10 bytes a second, every millisecond what is due by then. Commands the
// program writes go to the simulator unchanged. Runs until killed.
[[noreturn]] void RunUart(const std::string& simPort, int out, int baud) {
    int sim = -1;
    for (int i = 0; i < 1000 && sim < 0; ++i) {
        sim = open(simPort.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (sim < 0) usleep(10000);
    }
    if (sim < 0) _exit(1);
    MakeRaw(sim, baud);
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    std::string waiting;
    const int64_t start = NowUs();
    int64_t sent = 0;   // bytes handed on since the line last ran dry
    int64_t lineStart = start;
    char buf[4096];
    int64_t total = 0;
    const bool counts = std::getenv("ZS_BENCH_COUNTS") != nullptr;
    int64_t reported = start;
    for (;;) {
        if (counts && NowUs() - reported >= 5000000) {
            std::fprintf(stderr, "  line: %.0f bytes/s\n", total * 1e6 / static_cast<double>(NowUs() - start));
            reported = NowUs();
        }
        pollfd p[2] = {{sim, POLLIN, 0}, {out, POLLIN, 0}};
        poll(p, 2, waiting.empty() ? 20 : 0);
        ssize_t n;
        while ((n = read(sim, buf, sizeof buf)) > 0) {
            if (waiting.empty()) {
                lineStart = NowUs();
                sent = 0;
            }
            waiting.append(buf, static_cast<size_t>(n));
        }
        while ((n = read(out, buf, sizeof buf)) > 0) (void)!write(sim, buf, static_cast<size_t>(n));
        // A line that cannot keep up keeps the newest second of bytes.
        if (waiting.size() > static_cast<size_t>(baud / 10)) waiting.erase(0, waiting.size() - baud / 10);
        if (waiting.empty()) continue;
        const int64_t due = (NowUs() - lineStart) * baud / 10 / 1000000 - sent;
        if (due > 0) {
            const size_t k = std::min(waiting.size(), static_cast<size_t>(due));
            const ssize_t w = write(out, waiting.data(), k);
            if (w > 0) {
                waiting.erase(0, static_cast<size_t>(w));
                sent += w;
                total += w;
            }
        }
        usleep(1000);
    }
}

struct Line {
    pid_t sim = 0, uart = 0;
};

// receiver-sim on its own pty (COM9 in the map), the UART child between it and a pty entered as COM6.
Line StartLine(const std::string& dir, const Case& c) {
    Line line;
    const std::string simMap = dir + "/sim-ports", link = dir + "/sim-tty", map = dir + "/ports";
    std::filesystem::remove(simMap);
    std::filesystem::remove(link);
    const std::string baud = std::to_string(c.baud), period = std::to_string(c.periodMs);
    std::vector<std::string> args = {ZS_RECEIVER_SIM, "--map",   simMap, "--com",  "9",    "--plain",
                                     "--link",        link,      "--baud", baud,   "--period", period};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int r = posix_spawn(&line.sim, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return Line{};
    for (int i = 0; i < 1000 && !std::filesystem::exists(link); ++i) usleep(10000);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return line;
    MakeRaw(master, c.baud);
    std::ofstream(map) << "COM6 " << ptsname(master) << " uart\n";
    line.uart = fork();
    if (line.uart == 0) RunUart(link, master, c.baud);
    close(master);
    return line;
}

void StopLine(const Line& line) {
    for (pid_t p : {line.uart, line.sim})
        if (p > 0) {
            kill(p, SIGTERM);
            waitpid(p, nullptr, 0);
        }
}

void QuitLoop(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostQuitMessage(0);
}

}  // namespace

// Serves the windows through the program's own loop for `seconds`; the share of one core this process used.
double MeasureLoop(double seconds) {
    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000), QuitLoop);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (CpuSeconds() - cpu0) / wall * 100.0;
}

void DrainMessages() {
    zs::test::ProcessEvents();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

namespace {

// OrvexCE on the handheld screen, its status page in front; -1 when the port did not open.
double MeasureOrvexCE(const Case& c, double seconds) {
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
    double percent = -1;
    {
        CReceiverToolDlg dlg;
        if (dlg.Create(CReceiverToolDlg::IDD, nullptr)) {
            dlg.ShowWindow(SW_SHOW);
            zs::test::ProcessEvents();
            ::SetDlgItemText(theStatusView.m_hWnd, IDC_PORT, "COM6");
            ::SetDlgItemText(theStatusView.m_hWnd, IDC_BAUD, std::to_string(c.baud).c_str());
            zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN));
            if (theLink.IsOpen()) {
                MeasureLoop(2.0);   // the first fixes
                percent = MeasureLoop(seconds);
                zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_CLOSE));
            }
            dlg.DestroyWindow();
        }
    }
    DrainMessages();
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    return percent;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 20.0;
    const int rounds = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3;
    const std::string programs = argc > 3 ? argv[3] : "both";
    const std::string cases = argc > 4 ? argv[4] : "both";
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char tmpl[] = "/tmp/zs-line-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    const std::string dir = tmpl;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("ZS_PORT_MAP", (dir + "/ports").c_str(), 1);
    std::filesystem::create_directories(dir + "/sys/class/tty");
    setenv("ZS_SYSFS_ROOT", (dir + "/sys").c_str(), 1);
    int gArgc = 1;
    zs::win::InitGui(gArgc, argv);

    std::map<std::string, std::vector<double>> seen;
    std::vector<std::string> order;
    int status = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
        for (const Case& c : kCases) {
            if (cases != "both" && cases != c.key) continue;
            for (const char* program : {"OrvexCE", "Orvex"}) {
                if (programs != "both" && strcasecmp(programs.c_str(), program) != 0) continue;
                const Line line = StartLine(dir, c);
                if (!line.sim || line.uart <= 0) {
                    std::fprintf(stderr, "receiver-sim or the line did not start\n");
                    StopLine(line);
                    status = 1;
                    break;
                }
                const bool ce = std::strcmp(program, "OrvexCE") == 0;
                const double percent = ce ? MeasureOrvexCE(c, seconds) : MeasureOrvex(c.baud, seconds);
                StopLine(line);
                if (percent < 0) {
                    std::fprintf(stderr, "%s: COM6 did not open\n", program);
                    status = 1;
                    break;
                }
                const std::string key = std::string(program) + "  " + c.name;
                if (!seen.count(key)) order.push_back(key);
                seen[key].push_back(percent);
                std::printf("round %d  %-8s %-24s %5.1f %% of a core\n", round + 1, program, c.name, percent);
                std::fflush(stdout);
            }
            if (status) break;
        }
    }
    std::printf("ranges over %d round(s) of %.0f s:\n", rounds, seconds);
    for (const std::string& key : order) {
        const auto& v = seen[key];
        std::printf("  %-34s %5.1f .. %5.1f %% of a core\n", key.c_str(), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    }
    zs::win::ShutdownGui();
    std::filesystem::remove_all(dir);
    return status;
}

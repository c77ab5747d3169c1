// CPU use of the viewer while it shows a receiver's stream: the viewer's windows run in this process (offscreen)
// on the program's own message loop with the port open, receiver-sim runs as a process of its own on a pty named
// COM3 in a private port map, so this process's CPU time is the viewer's alone (interface thread, reader thread,
// toolkit). Prints the share of one core for a 1 Hz stream, a 10 Hz stream and the full 115200-baud line.
// Built twice: the desktop viewer (both panels side by side) and the handheld one (its Setup page with the log in
// front, then its GPS Status page). The goals: 10 Hz below 3 % of a core, the full line below 10 %.
// Run by hand: build/normal/bench/viewer_cpu_bench [seconds per case, default 20] (and viewer_ppc_cpu_bench)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/app.h"
#include "platform/win/commctrl.h"
#include "platform/win/testing.h"
#include "viewer/app/GpsSetup.h"
#include "viewer/app/GpsViewer.h"
#include "viewer/app/resource.h"
#ifdef GPS_HANDHELD
#include "viewer/handheld/GpsShell.h"
#endif

namespace {

struct Case {
    const char* name;
    int baud;
    int periodMs;
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// receiver-sim entered as COM3 in `map`; its process id, 0 on failure. Waits until the port is in the map.
pid_t StartSim(const std::string& map, const Case& c) {
    const std::string baud = std::to_string(c.baud), period = std::to_string(c.periodMs);
    std::vector<std::string> args = {RECEIVER_SIM_EXE, "--map", map, "--com", "3", "--plain", "--baud", baud,
                                     "--period", period};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return 0;
    for (int i = 0; i < 1000; ++i) {
        std::error_code ec;
        if (std::filesystem::file_size(map, ec) > 0 && !ec) return pid;
        usleep(10000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 0;
}

void QuitLoop(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostQuitMessage(0);
}

// Serves the windows through the program's own loop (as the viewer's main does) for `seconds`; the share of one
// core this process used meanwhile.
double Measure(double seconds) {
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

#ifdef GPS_HANDHELD
void ClickTab(HWND viewer, int index) {
    HWND tabs = GetDlgItem(viewer, IDC_TAB_PPC);
    RECT r{};
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    zs::test::ClickAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    zs::test::ProcessEvents();
}
constexpr const char* kPages[] = {"Setup page", "Status page"};
#else
constexpr const char* kPages[] = {"both panels"};
#endif

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 20.0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char dir[] = "/tmp/zs-viewer-bench-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    setenv("XDG_RUNTIME_DIR", dir, 1);
    const std::string map = std::string(dir) + "/ports";
    setenv("ZS_PORT_MAP", map.c_str(), 1);
    std::filesystem::create_directories(std::string(dir) + "/sys/class/tty");
    setenv("ZS_SYSFS_ROOT", (std::string(dir) + "/sys").c_str(), 1);
    int gArgc = 1;
    zs::win::InitGui(gArgc, argv);
#ifdef GPS_HANDHELD
    UseHandheldScreen();
#endif

    const Case cases[] = {{"1 Hz, 4800 baud", 4800, 1000}, {"10 Hz, 38400 baud", 38400, 100},
                          {"full 115200-baud line", 115200, 10}};
    int status = 0;
    for (size_t page = 0; page < std::size(kPages) && status == 0; ++page) {
        for (const Case& c : cases) {
            std::filesystem::remove(map);
            const pid_t sim = StartSim(map, c);
            if (!sim) {
                std::fprintf(stderr, "receiver-sim did not start\n");
                status = 1;
                break;
            }
            GpsViewerWnd viewer;
            char className[64] = {};
            if (!viewer.InitInstance(GetModuleHandle(nullptr), SW_SHOW)) {
                std::fprintf(stderr, "no viewer window\n");
                status = 1;
            } else {
                GetClassName(viewer.GetHwnd(), className, sizeof className);
                HWND setup = viewer.Setup().GetHwnd();
                HWND baudList = GetDlgItem(setup, IDC_BAUD);
                for (int i = 0; i < 9; ++i)
                    if (GpsSetupPanel::kBaudRates[i] == c.baud) zs::test::ChooseItem(baudList, i);
                zs::test::ChooseItem(GetDlgItem(setup, IDC_PORT), 2);
                zs::test::Click(GetDlgItem(setup, IDC_OPEN));
#ifdef GPS_HANDHELD
                if (page == 1) ClickTab(viewer.GetHwnd(), 1);
#endif
                if (!g_gpsManager || !g_gpsManager->IsOpen()) {
                    std::fprintf(stderr, "COM3 did not open\n");
                    status = 1;
                } else {
                    Measure(2.0);  // the first fixes and the log filling up
                    std::printf("%-12s %-24s %5.1f %% of a core\n", kPages[page], c.name, Measure(seconds));
                    std::fflush(stdout);
                }
                DestroyWindow(viewer.GetHwnd());
            }
            if (className[0]) UnregisterClass(className, GetModuleHandle(nullptr));
            zs::test::ProcessEvents();
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
            kill(sim, SIGTERM);
            waitpid(sim, nullptr, 0);
        }
    }
    zs::win::ShutdownGui();
    std::filesystem::remove_all(dir);
    return status;
}

// CPU use and wake-ups of the viewer while it shows a receiver's stream: the viewer's windows run in this process
// (offscreen) on the program's own message loop with the port open, receiver-sim runs as a process of its own on a
// pty named COM3 in a private port map, so this process's CPU time and wake-ups are the viewer's alone (interface
// thread, reader thread, toolkit). Cases: 1 Hz at the viewer's default 4800 baud, 10 Hz at 38400 baud and the full
// 115200-baud line, each paced at the line rate twice: once each sentence written whole when the line has carried
// the one before, once trickled in 1-ms slices, as a UART's FIFO or a USB bridge hands the bytes over.
// Built twice: the desktop viewer (both panels side by side) and the handheld one (its Setup page with the log in
// front, then its GPS Status page). The goals: 1 Hz below 1 % of a core and 60 wake-ups a second; 10 Hz trickled
// below 1.5 % and 120 wake-ups a second (3 % written whole); the full line below 10 %.
// Run by hand: build/normal/bench/viewer_cpu_bench [seconds per case, default 20] (and viewer_ppc_cpu_bench)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/process_usage.h"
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
    bool trickle;
    double goalPercent, goalWakeups;   // 0: no goal for the wake-ups
};

// receiver-sim entered as COM3 in `map`; its process id, 0 on failure. Waits until the port is in the map.
pid_t StartSim(const std::string& map, const Case& c) {
    std::vector<std::string> args = {RECEIVER_SIM_EXE, "--map", map, "--com", "3", "--plain", "--baud",
                                     std::to_string(c.baud), "--period", std::to_string(c.periodMs)};
    if (c.trickle) args.push_back("--trickle");
    return zs::bench::StartSimulator(args, map);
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

    const Case cases[] = {{"1 Hz, 4800, whole", 4800, 1000, false, 1.0, 60},
                          {"1 Hz, 4800, trickled", 4800, 1000, true, 1.0, 60},
                          {"10 Hz, 38400, whole", 38400, 100, false, 3.0, 0},
                          {"10 Hz, 38400, trickled", 38400, 100, true, 1.5, 120},
                          {"full 115200 line, whole", 115200, 10, false, 10.0, 0},
                          {"full 115200 line, trickled", 115200, 10, true, 10.0, 0}};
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
                    zs::bench::CostOfMessageLoop(2.0);  // the first fixes and the log filling up
                    std::printf("%-12s %-28s %s  %s\n", kPages[page], c.name,
                                zs::bench::CostText(zs::bench::CostOfMessageLoop(seconds)).c_str(),
                                zs::bench::GoalText(c.goalPercent, c.goalWakeups).c_str());
                    std::fflush(stdout);
                }
                DestroyWindow(viewer.GetHwnd());
            }
            if (className[0]) UnregisterClass(className, GetModuleHandle(nullptr));
            zs::test::ProcessEvents();
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
            zs::bench::StopProcess(sim);
        }
    }
    zs::win::ShutdownGui();
    std::filesystem::remove_all(dir);
    return status;
}

// CPU use and wake-ups of the two receiver tools on a live line, side by side in one run: OrvexCE (its main dialog
// with the status page in front, on the handheld screen) and Orvex (its form), each in this process on the program's
// own message loop with the port open. receiver-sim runs as a process of its own on the pty the program opens (COM6),
// so this process's CPU time and wake-ups are the program's alone. Cases:
//   1hz    1 fix a second at the program's own default speed (Orvex 38400, OrvexCE 9600 baud), paced at the line
//          rate: once each sentence written whole when the line has carried the one before, once trickled, its
//          bytes handed over in 1-ms slices at the line rate as a UART's FIFO or a USB bridge delivers them;
//   10hz   10 fixes a second at 38400 baud, trickled;
//   full   the full 115200-baud line, trickled the same way.
// The goals (every receiver program): 1 Hz below 1 % of a core and 60 wake-ups a second, 10 Hz trickled below 1.5 %
// and 120 wake-ups a second; the full line below 10 %.
// Run by hand: build/normal/bench/receiver_line_bench [seconds per measurement, default 20] [rounds, default 3]
//   [orvexce|orvex|both] [1hz|10hz|full|all]
// Each round measures every case and program in turn; the summary gives each one's range over the rounds.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/process_usage.h"
#include "platform/win/app.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/res/resource.h"

// Orvex's form with its status page in front, the port COM6 at `baud`; false when the port did not open (its own
// file: the two programs' headers each name their own window messages).
bool MeasureOrvex(int baud, double seconds, zs::bench::ProcessCost* cost);
void DrainMessages();

namespace {

struct Case {
    const char* key;
    const char* name;
    int orvexBaud, orvexCeBaud;   // the line speed each program is opened at
    int periodMs;
    bool trickle;
    double goalPercent, goalWakeups;   // 0: no goal
};
const Case kCases[] = {
    {"1hz", "1 Hz, own speed, whole", 38400, 9600, 1000, false, 1.0, 60},
    {"1hz", "1 Hz, own speed, trickled", 38400, 9600, 1000, true, 1.0, 60},
    {"10hz", "10 Hz, 38400, whole", 38400, 38400, 100, false, 3.0, 0},
    {"10hz", "10 Hz, 38400, trickled", 38400, 38400, 100, true, 1.5, 120},
    {"full", "full 115200 line, trickled", 115200, 115200, 10, true, 10.0, 0},
};

// receiver-sim on its own pty, entered as COM6 in the port map; 0 when it did not start.
pid_t StartLine(const std::string& dir, const Case& c, int baud) {
    const std::string map = dir + "/ports";
    std::filesystem::remove(map);
    std::vector<std::string> args = {ZS_RECEIVER_SIM, "--map", map, "--com", "6", "--plain", "--baud",
                                     std::to_string(baud), "--period", std::to_string(c.periodMs)};
    if (c.trickle) args.push_back("--trickle");
    return zs::bench::StartSimulator(args, map);
}

}  // namespace

void DrainMessages() {
    zs::test::ProcessEvents();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

namespace {

// OrvexCE on the handheld screen, its status page in front; false when the port did not open.
bool MeasureOrvexCE(int baud, double seconds, zs::bench::ProcessCost* cost) {
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
    bool opened = false;
    {
        CReceiverToolDlg dlg;
        if (dlg.Create(CReceiverToolDlg::IDD, nullptr)) {
            dlg.ShowWindow(SW_SHOW);
            zs::test::ProcessEvents();
            ::SetDlgItemText(theStatusView.m_hWnd, IDC_PORT, "COM6");
            ::SetDlgItemText(theStatusView.m_hWnd, IDC_BAUD, std::to_string(baud).c_str());
            zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_OPEN));
            if (theLink.IsOpen()) {
                zs::bench::CostOfMessageLoop(2.0);   // the first fixes
                *cost = zs::bench::CostOfMessageLoop(seconds);
                opened = true;
                zs::test::Click(::GetDlgItem(theStatusView.m_hWnd, IDC_CLOSE));
            }
            dlg.DestroyWindow();
        }
    }
    DrainMessages();
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    return opened;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 20.0;
    const int rounds = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3;
    const std::string programs = argc > 3 ? argv[3] : "both";
    const std::string cases = argc > 4 ? argv[4] : "all";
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

    struct Seen {
        const Case* c;
        std::vector<zs::bench::ProcessCost> costs;
    };
    std::map<std::string, Seen> seen;
    std::vector<std::string> order;
    int status = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
        for (const Case& c : kCases) {
            if (cases != "all" && cases != c.key) continue;
            for (const char* program : {"OrvexCE", "Orvex"}) {
                if (programs != "both" && strcasecmp(programs.c_str(), program) != 0) continue;
                const bool ce = std::strcmp(program, "OrvexCE") == 0;
                const int baud = ce ? c.orvexCeBaud : c.orvexBaud;
                const pid_t sim = StartLine(dir, c, baud);
                if (!sim) {
                    std::fprintf(stderr, "receiver-sim did not start\n");
                    status = 1;
                    break;
                }
                zs::bench::ProcessCost cost;
                const bool opened = ce ? MeasureOrvexCE(baud, seconds, &cost) : MeasureOrvex(baud, seconds, &cost);
                zs::bench::StopProcess(sim);
                if (!opened) {
                    std::fprintf(stderr, "%s: COM6 did not open\n", program);
                    status = 1;
                    break;
                }
                const std::string key = std::string(program) + "  " + c.name;
                if (!seen.count(key)) order.push_back(key);
                seen[key].c = &c;
                seen[key].costs.push_back(cost);
                std::printf("round %d  %-8s %-28s %s  %s\n", round + 1, program, c.name,
                            zs::bench::CostText(cost).c_str(), zs::bench::GoalText(c.goalPercent, c.goalWakeups).c_str());
                std::fflush(stdout);
            }
            if (status) break;
        }
    }
    std::printf("ranges over %d round(s) of %.0f s:\n", rounds, seconds);
    for (const std::string& key : order) {
        const auto& v = seen[key].costs;
        auto byPercent = [](const auto& a, const auto& b) { return a.percentOfCore < b.percentOfCore; };
        auto byWakeups = [](const auto& a, const auto& b) { return a.wakeupsPerSecond < b.wakeupsPerSecond; };
        std::printf("  %-38s %5.2f .. %5.2f %% of a core %5.0f .. %4.0f wake-ups/s  %s\n", key.c_str(),
                    std::min_element(v.begin(), v.end(), byPercent)->percentOfCore,
                    std::max_element(v.begin(), v.end(), byPercent)->percentOfCore,
                    std::min_element(v.begin(), v.end(), byWakeups)->wakeupsPerSecond,
                    std::max_element(v.begin(), v.end(), byWakeups)->wakeupsPerSecond,
                    zs::bench::GoalText(seen[key].c->goalPercent, seen[key].c->goalWakeups).c_str());
    }
    zs::win::ShutdownGui();
    std::filesystem::remove_all(dir);
    return status;
}

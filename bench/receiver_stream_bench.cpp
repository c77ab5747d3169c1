// Orvex's CPU use while a receiver streams at 1 Hz and at 10 Hz: the form runs in this process on its own message
// loop (interface and reader threads), receiver-sim in another one on a pty entered as COM5. Prints the process's
// CPU in % of one core for each stream, with the Status page and with the Setup page (the NMEA text) in front, and
// the 10 Hz to 1 Hz ratio. The goal: the 10 Hz stream under 3 % of a core.
// Run by hand: build/normal/bench/receiver_stream_bench [seconds per measurement, default 20] [status|setup] [1|10]
// (the last two measure one page at one rate only, as a profiler wants it). With ZS_BENCH_COUNTS set it also prints the
// reader's reads and showings (synchronised calls that redraw the form) a second.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/app.h"
#include "receiver/desktop/MainForm.h"

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void CALLBACK_Quit(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostQuitMessage(0);
}

// Serves the form through the program's own loop for `ms` milliseconds.
void RunLoop(TMainForm& form, UINT ms) {
    SetTimer(nullptr, 0, ms, CALLBACK_Quit);
    Application->Run(&form);
}

pid_t StartSim(const std::string& map, int periodMs) {
    std::filesystem::remove(map);
    std::string period = std::to_string(periodMs);
    const char* argv[] = {ZS_RECEIVER_SIM, "--com", "5", "--map", map.c_str(), "--period", period.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, ZS_RECEIVER_SIM, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return 0;
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(map);
        std::string line;
        if (std::getline(in, line) && line.rfind("COM5 ", 0) == 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 0;
}

// % of one core over `seconds`, after a few seconds for the stream to settle.
double Measure(const std::string& map, int periodMs, bool setupPage, int seconds) {
    pid_t sim = StartSim(map, periodMs);
    if (!sim) {
        std::fprintf(stderr, "receiver-sim did not start\n");
        std::exit(1);
    }
    double percent = -1;
    {
        TMainForm form;
        form.ShowForm();
        if (setupPage) {
            form.HandleKey('S', true, true, false);
            form.PageControl1->SetActivePage(form.TabSheet2);
        }
        form.CmbCom->SetText("COM5");
        form.BtnOpen->Click();
        if (!form.FComHandle.IsOpen()) {
            std::fprintf(stderr, "COM5 did not open\n");
            std::exit(1);
        }
        RunLoop(form, 3000);
        double c0 = CpuSeconds();
        uint64_t shown0 = form.FThread->Showings(), woke0 = form.FThread->Wakeups();
        auto t0 = std::chrono::steady_clock::now();
        RunLoop(form, static_cast<UINT>(seconds * 1000));
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        percent = (CpuSeconds() - c0) / wall * 100.0;
        if (std::getenv("ZS_BENCH_COUNTS"))
            std::fprintf(stderr, "  reader: %.1f reads/s, %.1f showings/s\n", (form.FThread->Wakeups() - woke0) / wall,
                         (form.FThread->Showings() - shown0) / wall);
        form.BtnClose->Click();
    }
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    return percent;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (seconds < 1) seconds = 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char tmpl[] = "/tmp/zs-stream-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/sys/class/tty");
    setenv("ZS_SYSFS_ROOT", (dir + "/sys").c_str(), 1);
    std::string map = dir + "/ports";
    setenv("ZS_PORT_MAP", map.c_str(), 1);
    zs::win::InitGui(argc, argv);
    if (argc > 3) {
        bool setup = std::string(argv[2]) == "setup";
        int hz = std::atoi(argv[3]) == 10 ? 10 : 1;
        std::printf("%-11s %2d Hz: %5.2f %% of a core\n", setup ? "Setup page" : "Status page", hz,
                    Measure(map, 1000 / hz, setup, seconds));
        zs::win::ShutdownGui();
        std::filesystem::remove_all(dir);
        return 0;
    }
    for (bool setup : {false, true}) {
        double slow = Measure(map, 1000, setup, seconds);
        double fast = Measure(map, 100, setup, seconds);
        std::printf("%-11s 1 Hz: %5.2f %% of a core   10 Hz: %5.2f %% of a core   ratio %.1f   (goal at 10 Hz: < 3 %%)\n",
                    setup ? "Setup page" : "Status page", slow, fast, slow > 0 ? fast / slow : 0.0);
        std::fflush(stdout);
    }
    zs::win::ShutdownGui();
    std::filesystem::remove_all(dir);
    return 0;
}

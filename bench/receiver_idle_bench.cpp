// The desktop receiver tool's reader on a silent link and after the device vanished: prints the process's CPU
// use over 10 s each (the goal is under 1 % of one core). Run by hand: build/normal/bench/receiver_idle_bench
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "receiver/desktop/NMEAThread.h"

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class QuietView : public orvex::ReaderView {
public:
    // Without a GUI thread, calls run directly on the reader's thread, and they stop once the
    // reader is terminated.
    void Synchronize(orvex::TNMEAThread& r, const std::function<void()>& call) override {
        if (!r.Terminated()) call();
    }
    void AppendToNmeaView(const std::vector<std::string>&) override {}
    void ShowReply(rx::DisplayStep) override {}
    void UpdateDisplay() override {}
    void Acknowledged(int32_t, int32_t) override {}
    void LinkLost() override { lost = true; }
    bool lost = false;
};

// The main thread sleeps, so nearly all the CPU counted is the reader's. For example, 0.05 s over
// 10 s gives 0.5 %.
double Measure(int seconds) {
    double c0 = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return (CpuSeconds() - c0) / seconds * 100.0;
}

}  // namespace

int main() {
    // A private sysfs root and port map make "COM5" name the pty's slave side.
    char tmpl[] = "/tmp/zs-idle-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/sysfs/class/tty");
    setenv("ZS_SYSFS_ROOT", (dir + "/sysfs").c_str(), 1);
    // This process keeps the master side. Closing it at the second measurement makes the device
    // vanish under the open link.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    std::ofstream(dir + "/ports") << "COM5 " << ptsname(master) << " uart\n";
    setenv("ZS_PORT_MAP", (dir + "/ports").c_str(), 1);

    orvex::SerialLink link;
    std::string error;
    if (!link.Open("COM5", 38400, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    QuietView view;
    orvex::TNMEAThread reader(link, view);
    double silent = Measure(10);
    // Read after the silent period, so the count printed is the reads made in those 10 s.
    uint64_t wakeups = reader.Wakeups();
    close(master);
    double vanished = Measure(10);
    std::printf("silent link: %.2f %% of one core (%llu reads in 10 s); device vanished: %.2f %% (reader ended: %s)\n",
                silent, static_cast<unsigned long long>(wakeups), vanished, view.lost ? "yes" : "no");
    // Waiting for the reader before closing the link keeps it from reading a closed link.
    reader.WaitFor();
    link.Close();
    std::filesystem::remove_all(dir);
    // Exit 0 needs both periods under 1 % of one core.
    return silent < 1.0 && vanished < 1.0 ? 0 : 1;
}

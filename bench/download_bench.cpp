// Full log-memory download against the paced logger simulator at 921600 baud: prints the time of the
// sector loop against the wire time of 2 MB (45.8 s), once clean and once with bad checksums on 1 % of
// the replies, with the process's CPU use, and whether both runs wrote the same files. Run by hand:
// build/normal/bench/download_bench [clean|bad]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include "tests/download/DownloadHarness.h"

namespace {

constexpr double kWireSeconds = 45.8;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Seconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

// Times the chunks as the page would see them: first watchdog start (sector 0 begins) to the last chunk.
class TimedView : public dltest::TestView {
public:
    double loopStart = 0, lastChunk = 0;
    BOOL SetWatchdogTimer(UINT id, UINT ms) override {
        if (loopStart == 0) loopStart = Seconds();
        return TestView::SetWatchdogTimer(id, ms);
    }
    void SetProgress(int percent) override {
        if (percent < 100 && percent > 0) lastChunk = Seconds();
        TestView::SetProgress(percent);
    }
};

using Files = std::map<std::string, std::string>;

int Run(bool badReplies, uint32_t start, Files* files) {
    dltest::Harness h;
    TimedView view;
    view.options = h.view.options;
    const uint32_t slots = 32 * 4064;
    h.sim.memoryScript = {"log " + std::to_string(slots - 1) + " from 0x200 start " +
                          std::to_string(start) + " step 5"};
    int injected = 0;
    if (badReplies) {
        std::mt19937 random(1234);
        std::set<uint32_t> chunks;
        while (chunks.size() < 10) chunks.insert(static_cast<uint32_t>(random() % 1024) * 2048);   // 1 % of 1,024
        for (uint32_t address : chunks) {
            zs::sim::Fault f;
            f.Parse("data@" + std::to_string(address) + "#1:bad-checksum");
            h.sim.faults.push_back(f);
        }
        injected = static_cast<int>(chunks.size());
    }
    if (!h.Connect(0, true)) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    h.download->SetView(&view);
    view.download = h.download.get();
    view.port = &h.port;
    double cpu0 = CpuSeconds(), t0 = Seconds();
    h.download->OnUpload();
    if (!h.download->JoinDownload(600000)) {
        std::fprintf(stderr, "download did not end\n");
        return 1;
    }
    double total = Seconds() - t0, cpu = CpuSeconds() - cpu0;
    double loop = view.lastChunk - view.loopStart;
    std::printf("%s: sector loop %.1f s, ratio to the wire time %.3f (goal 1.15); whole upload %.1f s;"
                " resumed passes %d of %d bad replies; status \"%s\"; CPU %.1f s (%.0f %% of one core)\n",
                badReplies ? "1% bad checksums" : "clean", loop, loop / kWireSeconds, total, h.download->ResumedPasses(),
                injected, view.Status().c_str(), cpu, 100.0 * cpu / total);
    h.download->SetView(&h.view);
    for (const std::string& name : h.Files()) (*files)[name] = h.Read(name);
    return view.Status() == "Upload Succeed!" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    bool clean = argc < 2 || std::strcmp(argv[1], "bad") != 0;
    bool bad = argc < 2 || std::strcmp(argv[1], "clean") != 0;
    // One start time for both runs, so that both name their track files alike.
    const uint32_t start = static_cast<uint32_t>(std::time(nullptr)) - 86400 * 10;
    Files cleanFiles, badFiles;
    int rc = 0;
    if (clean) rc |= Run(false, start, &cleanFiles);
    if (bad) rc |= Run(true, start, &badFiles);
    if (clean && bad) {
        const bool same = cleanFiles == badFiles && !cleanFiles.empty();
        std::printf("files: %zu written, %s in both runs\n", cleanFiles.size(), same ? "the same" : "NOT the same");
        if (!same) rc |= 1;
    }
    return rc;
}

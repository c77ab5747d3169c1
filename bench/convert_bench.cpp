// A full memory's worth of points (32 sectors of 4,064 records) through the four track writers,
// compared with a plain buffered write of the same number of bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "logger/tracks/TrackWriters.h"
#include "platform/sys/timezone.h"

namespace {

namespace fs = std::filesystem;
// 130,048 records of 16 bytes each, so the source file is 2,080,768 bytes.
constexpr size_t kPoints = 32 * 4064;

const fs::path& WorkDir() {
    // The directory is created on first use and removed only by main at the end. If mkdtemp fails,
    // the process aborts.
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "zs_bench_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

const std::string& SourcePath() {
    // The source file is written once, on the first call, and then reused by every benchmark.
    static const std::string path = [] {
        const std::string p = (WorkDir() / "full.trl").string();
        FILE* f = std::fopen(p.c_str(), "wb");
        for (size_t i = 0; i < kPoints; ++i) {
            const double a = static_cast<double>(i) * 1e-4;
            // Record i is i seconds after the base time. Its position moves along sin and cos of
            // i·1e-4, and its altitude cycles 100 to 599. For example, i = 501 gives altitude 101.
            const TrackRecord r = TrackRecord::Make(1206000000u + static_cast<uint32_t>(i), 25.0f + static_cast<float>(std::sin(a)),
                                                    121.0f + static_cast<float>(std::cos(a)), 100.0f + static_cast<float>(i % 500));
            std::fwrite(r.bytes, 16, 1, f);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

constexpr TrackFormat kFormats[] = {TrackFormat::Text, TrackFormat::Kml, TrackFormat::Nmea, TrackFormat::Gpx};

// Converts into all four formats; returns the bytes written.
uintmax_t ConvertAll() {
    uintmax_t bytes = 0;
    for (TrackFormat format : kFormats) {
        // The output path is the same on every call, so each conversion overwrites the one before
        // it.
        const std::string out = ConversionOutputPath(SourcePath(), format);
        // Aborting keeps a failed conversion from being timed or measured from an older file.
        if (!ConvertTrackFile(SourcePath(), out, format, zs::sys::FileMode::Text)) std::abort();
        bytes += fs::file_size(out);
    }
    return bytes;
}

void PlainWrite(uintmax_t bytes) {
    static const std::string line(100, 'x');
    FILE* f = std::fopen((WorkDir() / "plain.out").c_str(), "wb");
    // The loop rounds up to whole 100-byte lines. For example, 250 bytes are written as three
    // lines, 300 bytes.
    for (uintmax_t done = 0; done < bytes; done += line.size()) std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

void BM_Convert(benchmark::State& state) {
    // A fixed zone keeps timings independent of the machine's zone. BM_AllFourFormatsSystemZone
    // clears it to time the system-zone path instead.
    zs::sys::SetExportZone(8);
    // The benchmark argument 0 to 3 is cast directly to the format value.
    const auto format = static_cast<TrackFormat>(state.range(0));
    const std::string out = ConversionOutputPath(SourcePath(), format);
    for (auto _ : state) ConvertTrackFile(SourcePath(), out, format, zs::sys::FileMode::Text);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
    // The byte rate uses the size of the output file left by the last iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(out)));
}
BENCHMARK(BM_Convert)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_AllFourFormats(benchmark::State& state) {
    zs::sys::SetExportZone(8);
    for (auto _ : state) benchmark::DoNotOptimize(ConvertAll());
}
BENCHMARK(BM_AllFourFormats)->Unit(benchmark::kMillisecond);

void BM_AllFourFormatsSystemZone(benchmark::State& state) {
    zs::sys::ClearExportZone();
    for (auto _ : state) benchmark::DoNotOptimize(ConvertAll());
}
BENCHMARK(BM_AllFourFormatsSystemZone)->Unit(benchmark::kMillisecond);

double MedianMs(void (*run)(uintmax_t), uintmax_t arg) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run(arg);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // Five sorted timings, so index 2 is the median.
    return times[2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The system-zone benchmark leaves the zone cleared, so it is set again before the summary is
    // measured.
    zs::sys::SetExportZone(8);
    // This first pass also gives the byte count that PlainWrite has to match.
    const uintmax_t bytes = ConvertAll();
    const double convert = MedianMs([](uintmax_t) { ConvertAll(); }, 0);
    const double plain = MedianMs(PlainWrite, bytes);
    std::printf("\n%zu points, four formats, %ju bytes: %.1f ms; plain buffered write of the same bytes: %.1f ms; "
                "ratio %.1f\n",
                kPoints, bytes, convert, plain, plain > 0 ? convert / plain : 0.0);
    benchmark::Shutdown();
    fs::remove_all(WorkDir());
    return 0;
}

// Photo linking costs. Run by hand: build/normal/bench/photos_bench [match|tag] [photos]
// match: matching and photo KML for 131,072 points and 140,000 photos, and for half of both; the ratio
//        full/half is about 2 when the cost is linear (a scan per point would make it about 4).
// tag:   GPS copies of N real-size photos, against `exiftool -geotag` with a GPX of the same track on the
//        same photos; prints the time per photo of each and the ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "logger/photos/GpsTagWriter.h"
#include "logger/photos/PhotoKml.h"
#include "logger/photos/PhotoMatching.h"
#include "platform/sys/timezone.h"
#include "tests/photos/JpegBuilder.h"

namespace fs = std::filesystem;
using namespace zs::photos;

namespace {

constexpr int64_t T0 = 1209607200;

double Seconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

// Best of three runs of matching plus KML text for `points` points a second apart and `photos` photos.
double TimeMatchAndKml(size_t pointCount, size_t photoCount) {
    std::vector<LinkPoint> points(pointCount);
    for (size_t i = 0; i < pointCount; ++i) points[i] = {121.5f + i * 1e-6f, 25.0f + i * 1e-6f, 10.0f, T0 + int64_t(i)};
    std::vector<PhotoEntry> base(photoCount);
    for (size_t i = 0; i < photoCount; ++i)
        base[i] = {"/photos/IMG_" + std::to_string(i) + ".jpg", T0 + int64_t((i * 7919) % pointCount), 0};
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        std::vector<PhotoEntry> photos = base;
        const double start = Seconds();
        const std::vector<PointOrderEntry> pointOrder = SortTrackPoints(points);
        ApplyCalibration(&photos, 0);
        std::vector<PhotoOrderEntry> order = SortPhotos(photos);
        MatchPhotos(pointOrder, &order);
        size_t bytes = 0;
        WritePhotoKml({points, photos, order, 0}, [&](std::string_view t) { bytes += t.size(); return true; }, nullptr);
        best = std::min(best, Seconds() - start);
        if (bytes == 0) std::abort();
    }
    return best;
}

void Match() {
    zs::sys::SetExportZone(0);
    const double full = TimeMatchAndKml(131072, 140000);
    const double half = TimeMatchAndKml(65536, 70000);
    std::printf("matching + photo KML: full %.3f s, half %.3f s, ratio %.2f (linear: about 2)\n", full, half,
                full / half);
}

void Tag(int count) {
    const fs::path dir = fs::temp_directory_path() / ("zs-photos-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ours");
    fs::create_directories(dir / "exiftool");
    // A real camera photo grown to a real photo's size: 4 MB of image data after its own.
    testjpeg::Bytes photo = testjpeg::ReadFile(std::string(ZS_JPEG_FIXTURES) + "/exif-org__canon-ixus.jpg");
    photo.insert(photo.end() - 2, 4 * 1024 * 1024, 0x55);
    for (int i = 0; i < count; ++i) {
        testjpeg::WriteFile((dir / "ours" / ("IMG_" + std::to_string(i) + ".jpg")).string(), photo);
        testjpeg::WriteFile((dir / "exiftool" / ("IMG_" + std::to_string(i) + ".jpg")).string(), photo);
    }
    // The photo's capture time, 2001:06:09 15:17:32, lies inside this track.
    const int64_t when = 992099852;
    std::ofstream gpx(dir / "track.gpx");
    gpx << "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\" creator=\"bench\"><trk><trkseg>\n";
    for (int i = -600; i <= 600; i += 5) {
        zs::sys::CivilTime t;
        zs::sys::ToUtcTime(when + i, &t);
        char line[200];
        std::snprintf(line, sizeof line,
                      "<trkpt lat=\"25.05\" lon=\"121.5\"><ele>12.4</ele><time>%04d-%02d-%02dT%02d:%02d:%02dZ</time></trkpt>\n",
                      t.year, t.month, t.day, t.hour, t.minute, t.second);
        gpx << line;
    }
    gpx << "</trkseg></trk></gpx>\n";
    gpx.close();

    double start = Seconds();
    for (int i = 0; i < count; ++i)
        if (WriteGpsToPhoto((dir / "ours" / ("IMG_" + std::to_string(i) + ".jpg")).string(),
                            {25.05, 121.5, 12.4, when})
                .status != 0)
            std::abort();
    const double ours = (Seconds() - start) / count;
    start = Seconds();
    const std::string command = "exiftool -q -q -geotag '" + (dir / "track.gpx").string() +
                                "' '-geotime<${DateTimeOriginal}+00:00' -o '" + (dir / "exiftool" / "GPS").string() +
                                "/' '" + (dir / "exiftool").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "exiftool failed\n");
    const double theirs = (Seconds() - start) / count;
    std::printf("GPS copies of %d photos of %.1f MB: ours %.2f ms/photo, exiftool -geotag %.2f ms/photo, "
                "ratio %.1f (goal: at least 10)\n",
                count, photo.size() / 1048576.0, ours * 1000, theirs * 1000, theirs / ours);
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "all";
    const int count = argc > 2 ? std::atoi(argv[2]) : 20;
    if (what == "match" || what == "all") Match();
    if (what == "tag" || what == "all") Tag(count > 0 ? count : 20);
    return 0;
}

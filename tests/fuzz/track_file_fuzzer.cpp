// A track file (.trl) chosen on the conversion page: its good records read back, and the file converted into
// each of the four formats as the page does.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "logger/tracks/TrackFiles.h"
#include "logger/tracks/TrackWriters.h"
#include "platform/sys/timezone.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zs::sys::SetExportZone(8);
    const std::string source = zs::fuzz::WriteScratchFile("track.trl", zs::fuzz::AsText(data, size));
    std::vector<TrackRecord> good;
    if (!LoadTrackFile(source, &good)) std::abort();
    if (good.size() > size / 16) std::abort();
    for (const TrackRecord& r : good)
        if (!r.IsGood() || !r.HasUsablePosition()) std::abort();
    for (TrackFormat format : {TrackFormat::Text, TrackFormat::Kml, TrackFormat::Nmea, TrackFormat::Gpx})
        ConvertTrackFile(source, ConversionOutputPath(source, format), format, zs::sys::FileMode::Text);
    return 0;
}

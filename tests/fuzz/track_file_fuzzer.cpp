// A track file (.trl) chosen on the conversion page: its good records read back, and the file converted into
// each of the four formats as the page does. The text file holds one line per good record with a local time,
// the NMEA file one sentence with a right checksum per good record with a UTC time.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "logger/tracks/TrackFiles.h"
#include "logger/tracks/TrackWriters.h"
#include "platform/sys/timezone.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (std::string_view line : zs::fuzz::SplitInput(text, "\r\n"))
        if (!line.empty()) lines.emplace_back(line);
    return lines;
}

bool RightChecksum(const std::string& sentence) {
    const size_t star = sentence.rfind('*');
    if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 3 != sentence.size()) return false;
    unsigned x = 0;
    for (size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(sentence[i]);
    return std::stoul(sentence.substr(star + 1), nullptr, 16) == x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zs::sys::SetExportZone(8);
    const std::string source = zs::fuzz::WriteScratchFile("track.trl", zs::fuzz::AsText(data, size));
    std::vector<TrackRecord> good;
    if (!LoadTrackFile(source, &good)) std::abort();
    if (good.size() > size / 16) std::abort();
    for (const TrackRecord& r : good)
        if (!r.IsGood() || !r.HasUsablePosition()) std::abort();
    for (TrackFormat format : {TrackFormat::Text, TrackFormat::Kml, TrackFormat::Nmea, TrackFormat::Gpx})
        if (!ConvertTrackFile(source, ConversionOutputPath(source, format), format, zs::sys::FileMode::Text))
            std::abort();
    size_t local = 0, utc = 0;
    for (const TrackRecord& r : good) {
        zs::sys::CivilTime t;
        local += zs::sys::ToLocalTime(r.Time(), &t);
        utc += zs::sys::ToUtcTime(r.Time(), &t);
    }
    if (Lines(ConversionOutputPath(source, TrackFormat::Text)).size() != local) std::abort();
    const std::vector<std::string> sentences = Lines(ConversionOutputPath(source, TrackFormat::Nmea));
    if (sentences.size() != utc) std::abort();
    for (const std::string& sentence : sentences)
        if (!RightChecksum(sentence)) std::abort();
    return 0;
}

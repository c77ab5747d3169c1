// Shared by the photo tests: fixture paths, a scratch folder per test, exiftool as the independent
// reader, and the synthetic photos built from a real camera photo.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/photos/JpegBuilder.h"

namespace phototest {

inline std::string Fixture(const std::string& name) { return std::string(ZS_JPEG_FIXTURES) + "/" + name; }

// A fresh folder below the build's temporary folder, named after the running test.
std::string ScratchFolder();

// Output of a command (stdout only).
std::string Run(const std::string& command);
// exiftool with `args` on `path`, one output line per vector entry.
std::vector<std::string> Exiftool(const std::string& args, const std::string& path);

// Options of the synthetic photo.
struct Synthetic {
    bool big = false;
    std::string make = "Canon";
    bool gpsDirectory = false;       // a GPS directory holding only the version, as some cameras write
    bool makerNote = true;
    testjpeg::Bytes makerHeader;     // e.g. "SONY DSC \0\0\0"
    testjpeg::Bytes canonFooter;     // "II*\0" or "MM\0*"
    int makerEntries = 3;
    bool stripThumbnail = false;     // uncompressed thumbnail in strips instead of JPEG
    size_t padding = 0;              // bytes of an extra IFD0 value, to make the segment large
    uint32_t rawNextIfd = 0;         // when set, IFD0's next-directory offset is this value (no IFD1)
    bool ifd0Later = false;          // IFD0 behind 16 other bytes, where the header points
    bool ifd1First = false;          // IFD1 and its thumbnail before IFD0, as some cameras lay them out
    bool ifd0ZeroCount = false;      // a zero count before IFD0's real count, where the header points
    uint32_t rawDateOffset = 0;      // when set, DateTimeOriginal's value offset is this value
    std::vector<testjpeg::Bytes> before;  // segments before the EXIF block
    std::string date = "2008:05:01 10:00:00";
};
testjpeg::Bytes MakeSynthetic(const Synthetic& s);

// "YYYY:MM:DD HH:MM:SS" of a UTC time, as a camera whose clock runs in UTC writes it.
std::string ExifDate(int64_t utcSeconds);
// A synthetic photo taken at `utcSeconds` by such a camera.
void WritePhoto(const std::string& path, int64_t utcSeconds);

}  // namespace phototest

// Writes a matched track point's position, altitude and UTC time as GPS tags into a copy of a photo,
// GPS/<name>_GPS.jpg beside it; the photo itself is never changed. Only photos of the makers whose
// maker notes are understood are rewritten, so that no tag of the camera is damaged.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zs::photos {

// The point written into the copy.
struct GpsFix {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    double altitude = 0;   // metres
    int64_t time = 0;      // UTC seconds since 1970
};

enum class GpsTagStatus {
    Written,      // the copy holds the tags
    Unchanged,    // an identical copy was already there
    NotExif,      // "Not EXIF format.": no EXIF block, or one whose offsets do not hold together
    NoExifIfd,    // string 387: IFD0 has no EXIF directory
    Unsupported,  // string 414: another maker, or a maker note laid out in a way not understood
    TooLarge,     // the EXIF segment would outgrow its 16-bit length
    CannotRead,   // the photo cannot be read
    CannotWrite,  // the GPS folder or the copy cannot be made
};

// Degrees, minutes and hundredths of seconds of one coordinate, all without sign.
struct DegreesMinutesSeconds {
    uint32_t degrees = 0;
    uint32_t minutes = 0;
    uint32_t hundredths = 0;
};
DegreesMinutesSeconds SplitDegrees(double value);
// Centimetres of the altitude's magnitude, the dropped fraction rounded half up.
uint32_t AltitudeCentimetres(double metres);

// The size of the GPS directory with its values and a pad byte, and how far what follows it moves
// when IFD0 also gets the new 0x8825 entry.
inline constexpr size_t kGpsBlockSize = 206;
inline constexpr size_t kGpsShift = kGpsBlockSize + 12;

// The copy's bytes from the photo's; nothing else is touched.
GpsTagStatus BuildGpsCopy(std::span<const uint8_t> photo, const GpsFix& fix, std::vector<uint8_t>* copy);
// The copy's start, up to the end of its EXIF segment, from the start of the photo (at least up to the
// end of its EXIF segment); the rest of the copy is the photo's bytes from `*rest` on.
GpsTagStatus BuildGpsHead(std::span<const uint8_t> photo, const GpsFix& fix, std::vector<uint8_t>* head, size_t* rest);

// GPS/<name>_GPS.jpg in the photo's folder: the last four characters of the name replaced.
std::string GpsCopyFolder(const std::string& photoPath);
std::string GpsCopyPath(const std::string& photoPath);

struct GpsWriteResult {
    int status = 1;  // 0 written, 1 failed
    GpsTagStatus detail = GpsTagStatus::NotExif;
    int error = 0;   // CannotWrite, and CannotRead when the photo would not open: the errno (ENOSPC, EROFS...)
    std::string copyPath;
};

// Builds the copy and puts it in place the way every file of ours is replaced (zs::sys::ReplacementFile): an
// earlier copy stays byte for byte until the new one is whole, and no partial copy is ever left. For an
// unsupported photo the GPS folder is removed when it is empty.
GpsWriteResult WriteGpsToPhoto(const std::string& photoPath, const GpsFix& fix);

}  // namespace zs::photos

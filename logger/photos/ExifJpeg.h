// Reading the EXIF block of a JPEG photo: finding the EXIF APP1 segment, reading TIFF numbers in the
// block's byte order with every offset checked against the segment, and the capture time
// (DateTimeOriginal). Plain C++ over bytes in memory, so it can be tested and fuzzed alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zs::photos {

// Where the EXIF APP1 segment lies in the file: its marker, the byte after it, and its TIFF block.
struct ExifSegment {
    size_t marker = 0;    // the FF of FF E1
    size_t end = 0;       // first byte after the segment
    size_t tiff = 0;      // first byte of the TIFF header (marker + 10)
    size_t tiffSize = 0;  // segment length - 8
};

// Walks the segments from offset 2 (APPn, COM and any other segment with a length) until an APP1
// whose identifier is "Exif" and a zero byte; start of scan, end of image or the end of the file
// before it mean there is none.
bool FindExifSegment(std::span<const uint8_t> file, ExifSegment* out);

// TIFF numbers in the byte order the header names; every read is checked against the block.
class TiffView {
public:
    TiffView() = default;
    TiffView(const uint8_t* data, size_t size, bool bigEndian) : m_data(data), m_size(size), m_big(bigEndian) {}
    // "II" little-endian, "MM" big-endian; anything else (or a block shorter than the header) fails.
    static bool FromBlock(const uint8_t* data, size_t size, TiffView* out);

    size_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_data; }
    bool BigEndian() const { return m_big; }
    // True when [offset, offset + length) lies inside the block (no overflow for any input).
    bool Has(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }
    uint16_t U16(size_t offset) const;
    uint32_t U32(size_t offset) const;

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_big = false;
};

// Stores numbers in a chosen byte order.
void PutU16(uint8_t* at, uint16_t value, bool bigEndian);
void PutU32(uint8_t* at, uint32_t value, bool bigEndian);

// Byte size of an entry's values: size of one value of `type` times `count`.
uint64_t TiffTypeSize(uint16_t type, uint32_t count);

// One 12-byte directory entry.
struct TiffEntry {
    size_t position = 0;  // TIFF offset of the entry
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0;  // the value field read as a 32-bit number
    uint64_t size = 0;   // TiffTypeSize(type, count)
    bool Outside() const { return size > 4; }
};

// The entries of the directory at `offset`; false when its table does not fit in the block.
bool ReadDirectory(const TiffView& tiff, size_t offset, std::vector<TiffEntry>* entries);

// The capture time as the camera wrote it.
struct CameraTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

enum class ExifTimeStatus {
    Passed,
    NotExif,      // "Not EXIF format."
    NoDateTime,   // string 387
    BadDateTime,  // string 388
};

struct ExifTimeResult {
    ExifTimeStatus status = ExifTimeStatus::NotExif;
    CameraTime camera;
    int64_t time = 0;  // UTC seconds; 0 unless passed
};

// The DateTimeOriginal of the photo, with its fields turned into UTC by `localToUtc` (the photo zone).
using LocalToUtcFn = bool (*)(const CameraTime& local, int64_t* utc);
ExifTimeResult ReadExifDateTime(std::span<const uint8_t> file, LocalToUtcFn localToUtc);
// The same for a file: a file that cannot be read reads as empty ("Not EXIF format.").
ExifTimeResult ReadExifDateTimeFile(const std::string& path, LocalToUtcFn localToUtc);

// Whole file into memory; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

inline constexpr char kNotExifFormat[] = "Not EXIF format.";

}  // namespace zs::photos

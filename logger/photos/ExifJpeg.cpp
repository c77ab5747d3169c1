#include "logger/photos/ExifJpeg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zs::photos {

namespace {

constexpr uint8_t kMarkerApp1 = 0xE1;
constexpr uint8_t kMarkerStartOfScan = 0xDA;
constexpr uint8_t kMarkerEndOfImage = 0xD9;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagDateTimeOriginal = 0x9003;
// "YYYY:MM:DD HH:MM:SS" and its terminator.
constexpr size_t kDateTextSize = 20;
// Read first when only the capture time is wanted: room for the EXIF block and a few segments before it.
constexpr size_t kHeadSize = 256 * 1024;

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Markers that stand alone, without a length: TEM, RSTn and a second start of image.
bool IsStandalone(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD8); }

// The C runtime's decimal conversion of `length` characters at `text`.
int NumberAt(const char* text, size_t length) {
    char buf[8] = {};
    std::memcpy(buf, text, length);
    return std::atoi(buf);
}

}  // namespace

bool FindExifSegment(std::span<const uint8_t> file, ExifSegment* out) {
    size_t pos = 2;
    while (pos + 4 <= file.size()) {
        if (file[pos] != 0xFF) return false;
        const uint8_t marker = file[pos + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++pos;
            continue;
        }
        if (marker == kMarkerStartOfScan || marker == kMarkerEndOfImage) return false;
        if (IsStandalone(marker)) {
            pos += 2;
            continue;
        }
        const size_t length = BigEndian16(&file[pos + 2]);
        if (length < 2) return false;
        const size_t end = pos + 2 + length;
        if (marker == kMarkerApp1 && length >= 8 && pos + 9 <= file.size() &&
            std::memcmp(&file[pos + 4], "Exif", 5) == 0) {
            if (end > file.size()) return false;
            out->marker = pos;
            out->end = end;
            out->tiff = pos + 10;
            out->tiffSize = length - 8;
            return true;
        }
        pos = end;
    }
    return false;
}

bool TiffView::FromBlock(const uint8_t* data, size_t size, TiffView* out) {
    if (size < 8) return false;
    if (data[0] == 'I' && data[1] == 'I') {
        *out = TiffView(data, size, false);
        return true;
    }
    if (data[0] == 'M' && data[1] == 'M') {
        *out = TiffView(data, size, true);
        return true;
    }
    return false;
}

uint16_t TiffView::U16(size_t offset) const {
    if (!Has(offset, 2)) return 0;
    const uint8_t* p = m_data + offset;
    return m_big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t TiffView::U32(size_t offset) const {
    if (!Has(offset, 4)) return 0;
    const uint8_t* p = m_data + offset;
    if (m_big) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

void PutU16(uint8_t* at, uint16_t value, bool bigEndian) {
    if (bigEndian) {
        at[0] = static_cast<uint8_t>(value >> 8);
        at[1] = static_cast<uint8_t>(value);
    } else {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
    }
}

void PutU32(uint8_t* at, uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        at[i] = static_cast<uint8_t>(value >> shift);
    }
}

// FLOAT, DOUBLE and IFD values count with their real sizes: taken as one byte, a DOUBLE would look
// inline and its offset would not move with the data.
uint64_t TiffTypeSize(uint16_t type, uint32_t count) {
    uint64_t unit = 1;
    switch (type) {
        case 3:
        case 8:
            unit = 2;
            break;
        case 4:
        case 9:
        case 11:
        case 13:
            unit = 4;
            break;
        case 5:
        case 10:
        case 12:
            unit = 8;
            break;
        default:
            break;
    }
    return unit * count;
}

bool ReadDirectory(const TiffView& tiff, size_t offset, std::vector<TiffEntry>* entries) {
    entries->clear();
    if (!tiff.Has(offset, 2)) return false;
    const size_t count = tiff.U16(offset);
    if (!tiff.Has(offset + 2, uint64_t{count} * 12)) return false;
    entries->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        TiffEntry e;
        e.position = offset + 2 + 12 * i;
        e.tag = tiff.U16(e.position);
        e.type = tiff.U16(e.position + 2);
        e.count = tiff.U32(e.position + 4);
        e.value = tiff.U32(e.position + 8);
        e.size = TiffTypeSize(e.type, e.count);
        entries->push_back(e);
    }
    return true;
}

ExifTimeResult ReadExifDateTime(std::span<const uint8_t> file, LocalToUtcFn localToUtc) {
    ExifTimeResult result;
    ExifSegment segment;
    TiffView tiff;
    if (!FindExifSegment(file, &segment) ||
        !TiffView::FromBlock(file.data() + segment.tiff, segment.tiffSize, &tiff))
        return result;

    // IFD0 where the header points. A count of 0 is followed by the real count in some files.
    size_t ifd0 = tiff.U32(4);
    if (!tiff.Has(ifd0, 2)) return result;
    if (tiff.U16(ifd0) == 0) ifd0 += 2;
    std::vector<TiffEntry> entries;
    if (!ReadDirectory(tiff, ifd0, &entries)) return result;
    const TiffEntry* exifPointer = nullptr;
    for (const TiffEntry& e : entries)
        if (e.tag == kTagExifIfd) {
            exifPointer = &e;
            break;
        }
    result.status = ExifTimeStatus::NoDateTime;
    if (!exifPointer) return result;
    const size_t exifIfd = exifPointer->value;
    std::vector<TiffEntry> exifEntries;
    if (!ReadDirectory(tiff, exifIfd, &exifEntries)) {
        result.status = ExifTimeStatus::NotExif;
        return result;
    }
    const TiffEntry* original = nullptr;
    for (const TiffEntry& e : exifEntries)
        if (e.tag == kTagDateTimeOriginal) {
            original = &e;
            break;
        }
    if (!original) return result;

    // Twenty bytes of text at most. A text that does not lie inside the EXIF block is a broken block,
    // as the GPS tag writer sees it too, not a badly written date.
    char text[kDateTextSize + 1] = {};
    const size_t at = original->Outside() ? original->value : original->position + 8;
    const size_t length = original->Outside() ? std::min<uint64_t>(original->size, kDateTextSize) : 4;
    if (!tiff.Has(at, length)) {
        result.status = ExifTimeStatus::NotExif;
        return result;
    }
    std::memcpy(text, tiff.Data() + at, length);
    result.camera.year = NumberAt(text, 4);
    result.camera.month = NumberAt(text + 5, 2);
    result.camera.day = NumberAt(text + 8, 2);
    result.camera.hour = NumberAt(text + 11, 2);
    result.camera.minute = NumberAt(text + 14, 2);
    result.camera.second = NumberAt(text + 17, 2);
    int64_t utc = -1;
    if (!localToUtc(result.camera, &utc) || utc < 0) {
        result.status = ExifTimeStatus::BadDateTime;
        return result;
    }
    result.status = ExifTimeStatus::Passed;
    result.time = utc;
    return result;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        bytes->insert(bytes->end(), buffer, buffer + n);
        if (n < sizeof buffer) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

// The EXIF block sits near the start: most photos are read only that far.
ExifTimeResult ReadExifDateTimeFile(const std::string& path, LocalToUtcFn localToUtc) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        bytes.resize(kHeadSize);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        const bool more = bytes.size() == kHeadSize;
        std::fclose(f);
        ExifSegment segment;
        if (more && !FindExifSegment(bytes, &segment) && !ReadWholeFile(path, &bytes)) bytes.clear();
    }
    return ReadExifDateTime(bytes, localToUtc);
}

}  // namespace zs::photos

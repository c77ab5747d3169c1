#include "logger/photos/GpsTagWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include "logger/photos/ExifJpeg.h"
#include "platform/sys/filewrite.h"
#include "platform/sys/timezone.h"

namespace zs::photos {

namespace {

constexpr uint16_t kTagMake = 0x010F;
constexpr uint16_t kTagStripOffsets = 0x0111;
constexpr uint16_t kTagThumbnail = 0x0201;
constexpr uint16_t kTagThumbnailLength = 0x0202;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagGpsIfd = 0x8825;
constexpr uint16_t kTagMakerNote = 0x927C;
constexpr uint16_t kTagInteropIfd = 0xA005;
constexpr uint16_t kTypeByte = 1;
constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;
constexpr uint16_t kLastType = 12;
constexpr size_t kMaxSegmentLength = 65535;
// The Make text is compared by its first characters only; a longer count is never used as a length.
constexpr size_t kMakeReadLimit = 16;
constexpr size_t kSonyHeaderSize = 12;
constexpr size_t kCanonFooterSize = 8;
constexpr size_t kGpsEntries = 9;
// Read first: room for the EXIF segment and the segments before it in nearly every photo.
constexpr size_t kHeadSize = 256 * 1024;

// Header of a Sony maker note before its directory.
bool IsSonyHeader(const uint8_t* p) {
    return std::memcmp(p, "SONY DSC \0\0\0", kSonyHeaderSize) == 0 ||
           std::memcmp(p, "SONY CAM \0\0\0", kSonyHeaderSize) == 0 ||
           std::memcmp(p, "SONY MOBILE\0", kSonyHeaderSize) == 0;
}

// A 2- or 4-byte field holding a TIFF offset, at a TIFF offset of the input.
struct Pointer {
    size_t field;
    int width;
};

// Plans and builds the rewritten TIFF block. Every offset of the input is checked and recorded first;
// the output then shifts each by where its target lies: after IFD0's table by the new entry's 12
// bytes, at or after the insertion point also by the GPS block's size.
class GpsRewriter {
public:
    explicit GpsRewriter(const TiffView& tiff) : m_t(tiff) {}

    GpsTagStatus Plan();
    bool Build(const GpsFix& fix, std::vector<uint8_t>* out) const;
    size_t Growth() const { return m_newEntry ? kGpsShift : kGpsBlockSize; }

private:
    bool Record(size_t field, int width, uint64_t value, uint64_t size);
    bool RecordBlock(uint64_t start, uint64_t size);
    bool WalkDirectory(size_t offset, bool withNext, std::vector<TiffEntry>* entries);
    bool WalkEntries(const std::vector<TiffEntry>& entries);
    bool PlausibleDirectory(size_t offset, size_t limit) const;
    GpsTagStatus PlanMakerNote(const TiffEntry& note, bool canon);
    bool PlanStrips(const TiffEntry& strips);
    size_t MapOffset(uint64_t v) const;
    size_t MapField(size_t q) const;
    void AppendGpsBlock(const GpsFix& fix, size_t g, std::vector<uint8_t>* out) const;

    const TiffView& m_t;
    size_t m_ifd0 = 0;
    size_t m_count0 = 0;
    size_t m_tableEnd = 0;    // first byte after IFD0's next-directory offset
    size_t m_insertAt = 0;    // where the GPS block goes: IFD1, or the end of the block
    size_t m_insertIndex = 0; // the new entry's place in IFD0, in tag order
    bool m_newEntry = true;
    size_t m_gpsEntry = 0;    // TIFF offset of an existing 0x8825 entry
    bool m_canonFooter = false;
    size_t m_footerField = 0;
    bool m_footerBig = false;
    size_t m_makerNote = 0;
    std::vector<Pointer> m_pointers;
    std::vector<std::pair<uint64_t, uint64_t>> m_blocks;
    std::set<size_t> m_directories;
};

bool GpsRewriter::RecordBlock(uint64_t start, uint64_t size) {
    if (!m_t.Has(start, size)) return false;
    m_blocks.emplace_back(start, size);
    return true;
}

// An offset field and the bytes it points at, which must lie inside the block.
bool GpsRewriter::Record(size_t field, int width, uint64_t value, uint64_t size) {
    if (!RecordBlock(value, size)) return false;
    m_pointers.push_back({field, width});
    return true;
}

bool GpsRewriter::WalkDirectory(size_t offset, bool withNext, std::vector<TiffEntry>* entries) {
    if (!m_directories.insert(offset).second) return false;  // a loop or a directory shared twice
    if (!ReadDirectory(m_t, offset, entries)) return false;
    const size_t table = 2 + 12 * entries->size();
    if (!RecordBlock(offset, table)) return false;
    if (!WalkEntries(*entries)) return false;
    // A next-directory offset: only IFD0's leads anywhere; others are followed only to keep them true.
    if (withNext && m_t.Has(offset + table, 4)) {
        const uint32_t next = m_t.U32(offset + table);
        if (next != 0 && next < m_t.Size()) m_pointers.push_back({offset + table, 4});
    }
    return true;
}

bool GpsRewriter::WalkEntries(const std::vector<TiffEntry>& entries) {
    for (const TiffEntry& e : entries)
        if (e.Outside() && !Record(e.position + 8, 4, e.value, e.size)) return false;
    return true;
}

// A maker note without a known header counts as a directory only when every entry looks like one.
bool GpsRewriter::PlausibleDirectory(size_t offset, size_t limit) const {
    if (!m_t.Has(offset, 2)) return false;
    const size_t count = m_t.U16(offset);
    if (count == 0 || offset + 2 + 12 * count > limit || !m_t.Has(offset + 2, 12 * count)) return false;
    std::vector<TiffEntry> entries;
    if (!ReadDirectory(m_t, offset, &entries)) return false;
    for (const TiffEntry& e : entries) {
        if (e.type < 1 || e.type > kLastType) return false;
        if (e.Outside() && !m_t.Has(e.value, e.size)) return false;
    }
    return true;
}

GpsTagStatus GpsRewriter::PlanMakerNote(const TiffEntry& note, bool canon) {
    if (!note.Outside()) return GpsTagStatus::Written;  // too small to hold a directory: plain bytes
    const size_t start = note.value;
    const size_t end = start + note.size;
    size_t directory = start;
    if (!canon && note.size >= kSonyHeaderSize && IsSonyHeader(m_t.Data() + start)) directory += kSonyHeaderSize;
    if (!PlausibleDirectory(directory, end)) return GpsTagStatus::Unsupported;
    std::vector<TiffEntry> entries;
    if (!WalkDirectory(directory, false, &entries)) return GpsTagStatus::NotExif;
    m_makerNote = start;
    // Newer Canon notes end with a byte-order mark and their own TIFF offset.
    if (canon && note.size >= kCanonFooterSize + 2 + 12 * entries.size()) {
        const uint8_t* footer = m_t.Data() + end - kCanonFooterSize;
        if (std::memcmp(footer, "II*\0", 4) == 0 || std::memcmp(footer, "MM\0*", 4) == 0) {
            m_canonFooter = true;
            m_footerBig = footer[0] == 'M';
            m_footerField = end - 4;
        }
    }
    return GpsTagStatus::Written;
}

// Strip offsets of an uncompressed thumbnail: each one is an offset, inline or in an array.
bool GpsRewriter::PlanStrips(const TiffEntry& strips) {
    const int width = strips.type == kTypeShort ? 2 : strips.type == kTypeLong ? 4 : 0;
    if (width == 0) return true;
    const size_t first = strips.Outside() ? strips.value : strips.position + 8;
    for (size_t i = 0; i < strips.count; ++i) {
        const size_t field = first + width * i;
        const uint32_t value = width == 2 ? m_t.U16(field) : m_t.U32(field);
        if (!Record(field, width, value, 0)) return false;
    }
    return true;
}

GpsTagStatus GpsRewriter::Plan() {
    m_ifd0 = m_t.U32(4);
    if (m_ifd0 < 8 || !m_t.Has(m_ifd0, 2)) return GpsTagStatus::NotExif;
    // Some cameras write a zero count before the real one; the capture-time reader reads them the same way.
    if (m_t.U16(m_ifd0) == 0) m_ifd0 += 2;
    if (!m_t.Has(m_ifd0, 2)) return GpsTagStatus::NotExif;
    m_count0 = m_t.U16(m_ifd0);
    m_tableEnd = m_ifd0 + 2 + 12 * m_count0 + 4;
    if (!m_t.Has(m_ifd0, m_tableEnd - m_ifd0)) return GpsTagStatus::NotExif;
    m_directories.insert(m_ifd0);

    std::vector<TiffEntry> ifd0;
    ReadDirectory(m_t, m_ifd0, &ifd0);
    const TiffEntry* exif = nullptr;
    const TiffEntry* make = nullptr;
    m_insertIndex = ifd0.size();
    for (size_t i = 0; i < ifd0.size(); ++i) {
        const TiffEntry& e = ifd0[i];
        if (e.tag == kTagExifIfd && !exif) exif = &e;
        if (e.tag == kTagMake && !make) make = &e;
        if (e.tag == kTagGpsIfd && m_newEntry) {
            m_newEntry = false;
            m_gpsEntry = e.position;
        }
        if (e.tag > kTagGpsIfd && m_insertIndex == ifd0.size()) m_insertIndex = i;
    }
    if (!exif) return GpsTagStatus::NoExifIfd;

    // The maker decides before the layout: another maker's photo is never written, however it is laid out.
    char makeText[kMakeReadLimit + 1] = {};
    if (make) {
        const size_t at = make->Outside() ? make->value : make->position + 8;
        const size_t length = std::min<uint64_t>(make->size, kMakeReadLimit);
        if (m_t.Has(at, length)) std::memcpy(makeText, m_t.Data() + at, length);
    }
    const bool canon = std::strncmp(makeText, "Canon", 5) == 0;
    const bool sony = std::strncmp(makeText, "SONY", 4) == 0;
    if (!canon && !sony) return GpsTagStatus::Unsupported;

    if (!WalkEntries(ifd0)) return GpsTagStatus::NotExif;
    // IFD1 may lie behind IFD0 or before it. The GPS block goes where IFD1 begins when that is behind
    // IFD0's table, else at the end of the block; either way every offset moves by where its target lies.
    const uint32_t ifd1 = m_t.U32(m_tableEnd - 4);
    if (ifd1 != 0 && (ifd1 < 8 || !m_t.Has(ifd1, 2))) return GpsTagStatus::NotExif;
    m_insertAt = ifd1 >= m_tableEnd ? ifd1 : m_t.Size();
    if (ifd1 != 0) m_pointers.push_back({m_tableEnd - 4, 4});

    // The EXIF directory, its maker note and interoperability directory.
    if (!Record(exif->position + 8, 4, exif->value, 2)) return GpsTagStatus::NotExif;
    std::vector<TiffEntry> exifEntries;
    if (!WalkDirectory(exif->value, true, &exifEntries)) return GpsTagStatus::NotExif;
    for (const TiffEntry& e : exifEntries) {
        if (e.tag == kTagInteropIfd) {
            std::vector<TiffEntry> interop;
            if (!Record(e.position + 8, 4, e.value, 2) || !WalkDirectory(e.value, true, &interop))
                return GpsTagStatus::NotExif;
        }
    }
    for (const TiffEntry& e : exifEntries) {
        if (e.tag != kTagMakerNote) continue;
        const GpsTagStatus note = PlanMakerNote(e, canon);
        if (note != GpsTagStatus::Written) return note;
        break;
    }

    // IFD1: the thumbnail, as JPEG or as strips.
    if (ifd1 != 0) {
        std::vector<TiffEntry> entries;
        if (!WalkDirectory(ifd1, true, &entries)) return GpsTagStatus::NotExif;
        uint32_t thumbnailLength = 0;
        for (const TiffEntry& e : entries)
            if (e.tag == kTagThumbnailLength && !e.Outside()) thumbnailLength = e.type == kTypeShort ? m_t.U16(e.position + 8) : e.value;
        for (const TiffEntry& e : entries) {
            if (e.tag == kTagThumbnail && !e.Outside() && !Record(e.position + 8, 4, e.value, thumbnailLength))
                return GpsTagStatus::NotExif;
            if (e.tag == kTagStripOffsets && !PlanStrips(e)) return GpsTagStatus::NotExif;
        }
    }

    // Nothing may overlap IFD0's table or be cut in two by the GPS block.
    for (const auto& [start, size] : m_blocks) {
        if (start < m_tableEnd && start + size > m_ifd0) return GpsTagStatus::NotExif;
        if (start < m_insertAt && start + size > m_insertAt) return GpsTagStatus::NotExif;
    }
    return GpsTagStatus::Written;
}

size_t GpsRewriter::MapOffset(uint64_t v) const {
    const size_t first = m_newEntry ? 12 : 0;
    if (v < m_tableEnd) return v;
    if (v < m_insertAt) return v + first;
    return v + first + kGpsBlockSize;
}

// Where a byte of the input lands in the output; inside IFD0 the entries after the new one move by 12.
size_t GpsRewriter::MapField(size_t q) const {
    if (q < m_ifd0 + 2) return q;
    if (q < m_tableEnd - 4) {
        const size_t index = (q - m_ifd0 - 2) / 12;
        return q + (m_newEntry && index >= m_insertIndex ? 12 : 0);
    }
    if (q < m_tableEnd) return q + (m_newEntry ? 12 : 0);
    return MapOffset(q);
}

void GpsRewriter::AppendGpsBlock(const GpsFix& fix, size_t g, std::vector<uint8_t>* out) const {
    const bool big = m_t.BigEndian();
    const size_t at = out->size();
    out->resize(at + kGpsBlockSize, 0);
    uint8_t* p = out->data() + at;
    PutU16(p, kGpsEntries, big);
    const size_t values = 2 + kGpsEntries * 12 + 4;
    size_t entry = 2;
    auto put = [&](uint16_t tag, uint16_t type, uint32_t count, auto fill) {
        PutU16(p + entry, tag, big);
        PutU16(p + entry + 2, type, big);
        PutU32(p + entry + 4, count, big);
        fill(p + entry + 8);
        entry += 12;
    };
    auto offset = [&](size_t relative) { return [&, relative](uint8_t* field) { PutU32(field, static_cast<uint32_t>(g + relative), big); }; };
    auto rational = [&](size_t relative, uint32_t num, uint32_t den) {
        PutU32(p + relative, num, big);
        PutU32(p + relative + 4, den, big);
    };
    const size_t lat = values, lon = values + 24, alt = values + 48, time = values + 56, date = values + 80;
    put(0x0000, kTypeByte, 4, [](uint8_t* f) { f[0] = 2; f[1] = 2; f[2] = 0; f[3] = 0; });
    put(0x0001, kTypeAscii, 2, [&](uint8_t* f) { f[0] = fix.latitude < 0 ? 'S' : 'N'; });
    put(0x0002, kTypeRational, 3, offset(lat));
    put(0x0003, kTypeAscii, 2, [&](uint8_t* f) { f[0] = fix.longitude < 0 ? 'W' : 'E'; });
    put(0x0004, kTypeRational, 3, offset(lon));
    put(0x0005, kTypeByte, 1, [&](uint8_t* f) { f[0] = fix.altitude < 0 ? 1 : 0; });
    put(0x0006, kTypeRational, 1, offset(alt));
    put(0x0007, kTypeRational, 3, offset(time));
    put(0x001D, kTypeAscii, 11, offset(date));
    // The next-directory offset (0) and the pad byte stay zero.
    for (const auto& [base, value] : {std::pair{lat, fix.latitude}, std::pair{lon, fix.longitude}}) {
        const DegreesMinutesSeconds d = SplitDegrees(value);
        rational(base, d.degrees, 1);
        rational(base + 8, d.minutes, 1);
        rational(base + 16, d.hundredths, 100);
    }
    rational(alt, AltitudeCentimetres(fix.altitude), 100);
    zs::sys::CivilTime t;
    if (!zs::sys::ToUtcTime(fix.time, &t)) t = zs::sys::CivilTime{};
    rational(time, static_cast<uint32_t>(t.hour), 1);
    rational(time + 8, static_cast<uint32_t>(t.minute), 1);
    rational(time + 16, static_cast<uint32_t>(t.second), 1);
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d", t.year, t.month, t.day);
    std::memcpy(p + date, text, 10);
}

bool GpsRewriter::Build(const GpsFix& fix, std::vector<uint8_t>* out) const {
    const uint8_t* in = m_t.Data();
    const bool big = m_t.BigEndian();
    out->clear();
    out->reserve(m_t.Size() + Growth());
    out->insert(out->end(), in, in + m_ifd0 + 2);
    if (m_newEntry) PutU16(out->data() + m_ifd0, static_cast<uint16_t>(m_count0 + 1), big);
    size_t newEntryAt = 0;
    for (size_t i = 0; i <= m_count0; ++i) {
        if (m_newEntry && i == m_insertIndex) {
            newEntryAt = out->size();
            out->resize(out->size() + 12, 0);
        }
        if (i == m_count0) break;
        const uint8_t* e = in + m_ifd0 + 2 + 12 * i;
        out->insert(out->end(), e, e + 12);
    }
    out->insert(out->end(), in + m_tableEnd - 4, in + m_insertAt);
    const size_t g = out->size();
    AppendGpsBlock(fix, g, out);
    out->insert(out->end(), in + m_insertAt, in + m_t.Size());

    for (const Pointer& p : m_pointers) {
        const size_t value = MapOffset(p.width == 2 ? m_t.U16(p.field) : m_t.U32(p.field));
        uint8_t* field = out->data() + MapField(p.field);
        if (p.width == 2) {
            if (value > 0xFFFF) return false;
            PutU16(field, static_cast<uint16_t>(value), big);
        } else {
            PutU32(field, static_cast<uint32_t>(value), big);
        }
    }
    const size_t entry = m_newEntry ? newEntryAt : MapField(m_gpsEntry);
    uint8_t* e = out->data() + entry;
    PutU16(e, kTagGpsIfd, big);
    PutU16(e + 2, kTypeLong, big);
    PutU32(e + 4, 1, big);
    PutU32(e + 8, static_cast<uint32_t>(g), big);
    if (m_canonFooter) {
        TiffView footer(in + m_footerField, 4, m_footerBig);
        const uint32_t moved = footer.U32(0) + static_cast<uint32_t>(MapOffset(m_makerNote) - m_makerNote);
        PutU32(out->data() + MapField(m_footerField), moved, m_footerBig);
    }
    return true;
}

// mkdir -p of one level: the photo's folder exists. 0 or the errno.
int MakeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0) return 0;
    const int err = errno;
    struct stat st {};
    if (err != EEXIST) return err;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// True when `path` already holds exactly the head followed by the photo's rest.
bool SameContent(const std::string& path, const std::vector<uint8_t>& head, int photo, off_t rest, size_t restLength) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) != head.size() + restLength)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<uint8_t> a(256 * 1024), b(256 * 1024);
    bool same = true;
    size_t pos = 0;
    const size_t total = head.size() + restLength;
    while (same && pos < total) {
        const size_t want = std::min(a.size(), total - pos);
        const ssize_t got = ::pread(fd, a.data(), want, static_cast<off_t>(pos));
        if (got != static_cast<ssize_t>(want)) {
            same = false;
            break;
        }
        for (size_t i = 0; i < want;) {
            const size_t at = pos + i;
            if (at < head.size()) {
                const size_t n = std::min(want - i, head.size() - at);
                same = same && std::memcmp(a.data() + i, head.data() + at, n) == 0;
                i += n;
            } else {
                const size_t n = want - i;
                same = same && ::pread(photo, b.data(), n, rest + static_cast<off_t>(at - head.size())) ==
                                   static_cast<ssize_t>(n) &&
                       std::memcmp(a.data() + i, b.data(), n) == 0;
                i += n;
            }
        }
        pos += want;
    }
    ::close(fd);
    return same;
}

// The start of the photo, enough to hold its EXIF segment (the whole photo when that lies further in).
bool ReadHead(int fd, size_t fileSize, std::vector<uint8_t>* head) {
    head->resize(std::min(fileSize, kHeadSize));
    for (size_t got = 0; got < head->size();) {
        const ssize_t n = ::pread(fd, head->data() + got, head->size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            head->resize(got);
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

DegreesMinutesSeconds SplitDegrees(double value) {
    DegreesMinutesSeconds d;
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole) * 60;
    const double minutes = std::trunc(fraction);
    d.degrees = static_cast<uint32_t>(std::fabs(whole));
    d.minutes = static_cast<uint32_t>(minutes);
    d.hundredths = static_cast<uint32_t>(std::trunc((fraction - minutes) * 6000));
    return d;
}

uint32_t AltitudeCentimetres(double metres) {
    const double scaled = std::fabs(metres) * 100;
    const double whole = std::trunc(scaled);
    if (!(whole < 4294967295.0)) return 4294967295u;
    return static_cast<uint32_t>(whole) + (scaled - whole >= 0.5 ? 1 : 0);
}

GpsTagStatus BuildGpsHead(std::span<const uint8_t> photo, const GpsFix& fix, std::vector<uint8_t>* head, size_t* rest) {
    head->clear();
    *rest = 0;
    ExifSegment segment;
    TiffView tiff;
    if (photo.size() < 2 || photo[0] != 0xFF || photo[1] != 0xD8 || !FindExifSegment(photo, &segment) ||
        !TiffView::FromBlock(photo.data() + segment.tiff, segment.tiffSize, &tiff))
        return GpsTagStatus::NotExif;
    GpsRewriter rewriter(tiff);
    const GpsTagStatus planned = rewriter.Plan();
    if (planned != GpsTagStatus::Written) return planned;
    const size_t length = segment.tiffSize + 8 + rewriter.Growth();
    if (length > kMaxSegmentLength) return GpsTagStatus::TooLarge;
    std::vector<uint8_t> block;
    if (!rewriter.Build(fix, &block)) return GpsTagStatus::NotExif;

    // Segments before the EXIF block unchanged, then the block; everything after it follows unchanged.
    head->reserve(segment.end + rewriter.Growth());
    head->insert(head->end(), photo.begin(), photo.begin() + segment.marker + 2);
    head->push_back(static_cast<uint8_t>(length >> 8));
    head->push_back(static_cast<uint8_t>(length));
    head->insert(head->end(), photo.begin() + segment.marker + 4, photo.begin() + segment.tiff);
    head->insert(head->end(), block.begin(), block.end());
    *rest = segment.end;
    return GpsTagStatus::Written;
}

GpsTagStatus BuildGpsCopy(std::span<const uint8_t> photo, const GpsFix& fix, std::vector<uint8_t>* copy) {
    size_t rest = 0;
    const GpsTagStatus status = BuildGpsHead(photo, fix, copy, &rest);
    if (status != GpsTagStatus::Written) {
        copy->clear();
        return status;
    }
    copy->insert(copy->end(), photo.begin() + rest, photo.end());
    return status;
}

std::string GpsCopyFolder(const std::string& photoPath) {
    const size_t slash = photoPath.find_last_of('/');
    return (slash == std::string::npos ? std::string() : photoPath.substr(0, slash + 1)) + "GPS";
}

std::string GpsCopyPath(const std::string& photoPath) {
    const size_t slash = photoPath.find_last_of('/');
    std::string name = slash == std::string::npos ? photoPath : photoPath.substr(slash + 1);
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    return GpsCopyFolder(photoPath) + "/" + name + "_GPS.jpg";
}

GpsWriteResult WriteGpsToPhoto(const std::string& photoPath, const GpsFix& fix) {
    GpsWriteResult result;
    result.copyPath = GpsCopyPath(photoPath);
    result.detail = GpsTagStatus::CannotRead;
    const int photo = ::open(photoPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (photo < 0) {
        result.error = errno;
        return result;
    }
    struct PhotoCloser {
        int fd;
        ~PhotoCloser() { ::close(fd); }
    } closer{photo};
    struct stat st {};
    if (::fstat(photo, &st) != 0 || !S_ISREG(st.st_mode)) return result;
    const size_t size = static_cast<size_t>(st.st_size);
    std::vector<uint8_t> start;
    if (!ReadHead(photo, size, &start)) return result;

    std::vector<uint8_t> head;
    size_t rest = 0;
    result.detail = BuildGpsHead(start, fix, &head, &rest);
    if (result.detail != GpsTagStatus::Written && result.detail != GpsTagStatus::Unsupported && start.size() < size) {
        if (!ReadWholeFile(photoPath, &start)) {
            result.detail = GpsTagStatus::CannotRead;
            return result;
        }
        result.detail = BuildGpsHead(start, fix, &head, &rest);
    }
    const std::string folder = GpsCopyFolder(photoPath);
    if (result.detail == GpsTagStatus::Unsupported) {
        ::rmdir(folder.c_str());  // only an empty folder goes
        return result;
    }
    if (result.detail != GpsTagStatus::Written) return result;
    const size_t restLength = size - rest;
    if (SameContent(result.copyPath, head, photo, static_cast<off_t>(rest), restLength)) {
        result.status = 0;
        result.detail = GpsTagStatus::Unchanged;
        return result;
    }
    result.detail = GpsTagStatus::CannotWrite;
    if ((result.error = MakeFolder(folder)) != 0) return result;
    // Replaced as every file of ours is: an earlier copy stays whole until the new one is.
    zs::sys::ReplacementFile copy;
    if ((result.error = copy.Begin(result.copyPath)) != 0) return result;
    result.error =
        zs::sys::WriteAllBytes(copy.Fd(), std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
    if (result.error == 0) result.error = zs::sys::CopyFileBytes(photo, static_cast<off_t>(rest), restLength, copy.Fd());
    if (result.error == 0) result.error = copy.Commit();
    if (result.error != 0) return result;
    result.status = 0;
    result.detail = GpsTagStatus::Written;
    return result;
}

}  // namespace zs::photos

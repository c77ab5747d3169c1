/*
 * Builds TIFF and JPEG byte images for photo tests. Tiff collects parts (directories and blobs)
 * and returns indices that later calls use as handles. Build first lays all parts out back to back
 * from offset 8, then writes them. Entries that point to parts get those offsets, and each blob's
 * callback receives its own final offset. Segment and Jpeg wrap a TIFF in an "Exif" APP1 segment.
 * TailAfterExif cuts out what follows that segment, and MakerNote makes a blob of rational entries
 * with an optional self-offset footer.
 */
#include "tests/photos/JpegBuilder.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testjpeg {

int Tiff::AddDirectory() {
    Part p;
    p.directory = true;
    m_parts.push_back(p);
    return static_cast<int>(m_parts.size() - 1);
}

// The size is declared up front because layout happens before any content is made. Build pads or
// truncates the callback's output to that size through its resize calls.
int Tiff::AddBlob(size_t size, std::function<Bytes(uint32_t)> make) {
    Part p;
    p.size = size;
    p.make = std::move(make);
    m_parts.push_back(p);
    return static_cast<int>(m_parts.size() - 1);
}

// Captures a copy of the bytes and ignores the offset.
int Tiff::AddBlob(Bytes bytes) {
    const size_t size = bytes.size();
    return AddBlob(size, [bytes](uint32_t) { return bytes; });
}

// m_big selects big-endian order, otherwise little-endian: 0x1234 becomes 12 34 or 34 12.
Bytes Tiff::U16(uint16_t v) const {
    return m_big ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
}

Bytes Tiff::U32(uint32_t v) const {
    Bytes b(4);
    // For big-endian, i = 0 takes bits 24–31, so the most significant byte comes first.
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (m_big ? 24 - 8 * i : 8 * i));
    return b;
}

// A part of -1 marks an entry whose value is its own bytes, not another part's offset.
void Tiff::Add(int dir, uint16_t tag, uint16_t type, uint32_t count, Bytes values) {
    m_parts[dir].entries.push_back({tag, type, count, std::move(values), -1});
}

// The count includes the terminating zero. "abc" is 4 bytes and fits in the entry, while five or
// more characters are stored out of line.
void Tiff::Ascii(int dir, uint16_t tag, const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    const uint32_t n = static_cast<uint32_t>(b.size());
    Add(dir, tag, 2, n, b);
}

void Tiff::Short(int dir, uint16_t tag, uint16_t value) { Add(dir, tag, 3, 1, U16(value)); }
void Tiff::Long(int dir, uint16_t tag, uint32_t value) { Add(dir, tag, 4, 1, U32(value)); }
// Numerator then denominator, 8 bytes, so it is always stored out of line.
void Tiff::Rational(int dir, uint16_t tag, uint32_t num, uint32_t den) {
    Bytes b = U32(num);
    Bytes d = U32(den);
    b.insert(b.end(), d.begin(), d.end());
    Add(dir, tag, 5, 1, b);
}

// A LONG entry whose value Build replaces with the offset of `part`.
void Tiff::PointTo(int dir, uint16_t tag, int part) { m_parts[dir].entries.push_back({tag, 4, 1, {}, part}); }

// The count is the blob's declared size at the time of this call. The value is the blob's offset.
void Tiff::Embed(int dir, uint16_t tag, uint16_t type, int blob) {
    m_parts[dir].entries.push_back({tag, type, static_cast<uint32_t>(m_parts[blob].size), {}, blob});
}

void Tiff::SetNext(int dir, int part) { m_parts[dir].next = part; }
// Written only when no next part is set (next is negative).
void Tiff::SetNextRaw(int dir, uint32_t value) { m_parts[dir].nextRaw = value; }

// A blob is rounded up to even. A directory is 2 + 12 per entry + 4, plus any values over 4 bytes,
// each padded to even. Two entries with one 6-byte string give 2 + 24 + 4 + 6 = 36.
size_t Tiff::PartSize(const Part& p) const {
    if (!p.directory) return p.size + (p.size & 1);
    size_t size = 2 + 12 * p.entries.size() + 4;
    for (const Entry& e : p.entries)
        if (e.part < 0 && e.values.size() > 4) size += e.values.size() + (e.values.size() & 1);
    return size;
}

// at() throws until Build has filled m_offsets or for a bad index.
uint32_t Tiff::OffsetOf(int part) const { return m_offsets.at(part); }

Bytes Tiff::Build() const {
    m_offsets.clear();
    // The 8-byte header: byte-order mark, 42, then the first directory's offset.
    uint32_t at = 8;
    for (const Part& p : m_parts) {
        m_offsets.push_back(at);
        at += static_cast<uint32_t>(PartSize(p));
    }
    Bytes out = m_big ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    Bytes first = U32(m_offsets.at(m_first));
    out.insert(out.end(), first.begin(), first.end());
    for (size_t i = 0; i < m_parts.size(); ++i) {
        const Part& p = m_parts[i];
        // Pads the gap left by a previous part's rounding, or cuts off output that ran past this
        // part's offset.
        out.resize(m_offsets[i]);
        if (!p.directory) {
            Bytes b = p.make(m_offsets[i]);
            out.insert(out.end(), b.begin(), b.end());
            continue;
        }
        Bytes count = U16(static_cast<uint16_t>(p.entries.size()));
        out.insert(out.end(), count.begin(), count.end());
        // Out-of-line values start right after the entry table and the next-directory field.
        uint32_t values = m_offsets[i] + static_cast<uint32_t>(2 + 12 * p.entries.size() + 4);
        Bytes data;
        for (const Entry& e : p.entries) {
            Bytes b = U16(e.tag), t = U16(e.type), c = U32(e.count);
            out.insert(out.end(), b.begin(), b.end());
            out.insert(out.end(), t.begin(), t.end());
            out.insert(out.end(), c.begin(), c.end());
            Bytes field(4, 0);
            if (e.part >= 0) {
                field = U32(m_offsets[e.part]);
            } else if (e.values.size() > 4) {
                field = U32(values + static_cast<uint32_t>(data.size()));
                data.insert(data.end(), e.values.begin(), e.values.end());
                // Keeps each out-of-line value at an even offset, matching PartSize.
                if (data.size() & 1) data.push_back(0);
            } else {
                // Values of up to 4 bytes sit left-aligned in the field, and the rest is zero.
                std::copy(e.values.begin(), e.values.end(), field.begin());
            }
            out.insert(out.end(), field.begin(), field.end());
        }
        Bytes next = U32(p.next >= 0 ? m_offsets[p.next] : p.nextRaw);
        out.insert(out.end(), next.begin(), next.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    out.resize(at);
    return out;
}

Bytes Segment(uint8_t marker, const Bytes& body) {
    // The length counts its own two bytes but not the marker: a 10-byte body gives 12.
    const size_t length = body.size() + 2;
    Bytes s{0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

Bytes Jpeg(const Bytes& tiff, const std::vector<Bytes>& before, const Bytes& tail) {
    Bytes out{0xFF, 0xD8};
    for (const Bytes& s : before) out.insert(out.end(), s.begin(), s.end());
    Bytes body{'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    Bytes app1 = Segment(0xE1, body);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

Bytes TailAfterExif(const Bytes& photo) {
    // Starts after the FF D8 start marker and steps from segment to segment by each big-endian
    // length. It returns everything after the first APP1 whose body begins "Exif" and throws if
    // none is found.
    size_t pos = 2;
    while (pos + 4 <= photo.size()) {
        const size_t length = size_t(photo[pos + 2]) << 8 | photo[pos + 3];
        const bool exif = photo[pos + 1] == 0xE1 && std::memcmp(&photo[pos + 4], "Exif", 4) == 0;
        pos += 2 + length;
        if (exif) return Bytes(photo.begin() + pos, photo.end());
    }
    throw std::runtime_error("no EXIF segment");
}

// The footer counts 8 bytes, a mark and a 4-byte offset, so this matches MakerNote only when the
// mark is 4 bytes. Header 6, 2 entries and a footer give 6 + 2 + 24 + 4 + 16 + 8 = 60.
size_t MakerNoteSize(const Bytes& header, int entries, const Bytes& footerMark) {
    // Each entry holds 8 bytes out of line (one RATIONAL), then the footer.
    return header.size() + 2 + 12 * entries + 4 + 8 * entries + (footerMark.empty() ? 0 : 8);
}

// Entry i has tag 0x0100 + i, type 5 (as Rational uses) and points to (1000 + i)/10. Offsets are
// absolute, counted from `offset`, the blob's place in the TIFF.
std::function<Bytes(uint32_t)> MakerNote(bool big, const Bytes& header, int entries, const Bytes& footerMark) {
    return [=](uint32_t offset) {
        Tiff order(big);
        Bytes out = header;
        Bytes n = order.U16(uint16_t(entries));
        out.insert(out.end(), n.begin(), n.end());
        // Values follow the header, the count, the entries and the zero next-directory field.
        const uint32_t values = offset + uint32_t(header.size() + 2 + 12 * entries + 4);
        for (int i = 0; i < entries; ++i) {
            for (const Bytes& b : {order.U16(uint16_t(0x0100 + i)), order.U16(5), order.U32(1), order.U32(values + 8 * i)})
                out.insert(out.end(), b.begin(), b.end());
        }
        Bytes zero = order.U32(0);
        out.insert(out.end(), zero.begin(), zero.end());
        for (int i = 0; i < entries; ++i)
            for (const Bytes& b : {order.U32(uint32_t(1000 + i)), order.U32(10)}) out.insert(out.end(), b.begin(), b.end());
        if (!footerMark.empty()) {
            out.insert(out.end(), footerMark.begin(), footerMark.end());
            // The footer's byte order comes from the mark's first byte ('M' means big-endian),
            // independent of `big`.
            Tiff footerOrder(footerMark[0] == 'M');
            Bytes at = footerOrder.U32(offset);
            out.insert(out.end(), at.begin(), at.end());
        }
        return out;
    };
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace testjpeg

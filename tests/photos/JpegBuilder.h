// Builds synthetic EXIF photos for the tests: a TIFF block laid out from directories and blobs in the
// order they are added, wrapped into a JPEG whose image data comes from a real camera photo.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testjpeg {

using Bytes = std::vector<uint8_t>;

class Tiff {
public:
    explicit Tiff(bool bigEndian) : m_big(bigEndian) {}
    bool Big() const { return m_big; }

    // A directory; the first one added is IFD0.
    int AddDirectory();
    // A blob of `size` bytes made once its TIFF offset is known.
    int AddBlob(size_t size, std::function<Bytes(uint32_t offset)> make);
    int AddBlob(Bytes bytes);

    // An entry with its values (in the block's byte order); more than 4 bytes go out of line.
    void Add(int dir, uint16_t tag, uint16_t type, uint32_t count, Bytes values);
    void Ascii(int dir, uint16_t tag, const std::string& text);
    void Short(int dir, uint16_t tag, uint16_t value);
    void Long(int dir, uint16_t tag, uint32_t value);
    void Rational(int dir, uint16_t tag, uint32_t num, uint32_t den);
    // A LONG entry holding the offset of another part (directory or blob).
    void PointTo(int dir, uint16_t tag, int part);
    // An entry of `type` whose count is the blob's size and whose value is the blob's offset.
    void Embed(int dir, uint16_t tag, uint16_t type, int blob);
    // The next-directory offset of `dir`.
    void SetNext(int dir, int part);
    // The part the header points at as IFD0 (the first part unless set).
    void SetFirstDirectory(int part) { m_first = part; }
    // A raw value for the next-directory offset.
    void SetNextRaw(int dir, uint32_t value);

    Bytes U16(uint16_t v) const;
    Bytes U32(uint32_t v) const;

    Bytes Build() const;
    uint32_t OffsetOf(int part) const;  // valid after Build

private:
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        Bytes values;
        int part = -1;  // value is this part's offset
    };
    struct Part {
        bool directory = false;
        std::vector<Entry> entries;
        int next = -1;
        uint32_t nextRaw = 0;
        size_t size = 0;
        std::function<Bytes(uint32_t)> make;
    };
    size_t PartSize(const Part& p) const;
    bool m_big;
    int m_first = 0;
    std::vector<Part> m_parts;
    mutable std::vector<uint32_t> m_offsets;
};

// A JPEG: start of image, `before` segments (each complete with marker), the EXIF APP1 holding
// `tiff`, then `tail` (the segments and image data after a real photo's EXIF block).
Bytes Jpeg(const Bytes& tiff, const std::vector<Bytes>& before, const Bytes& tail);
// A segment with marker `marker` (the byte after FF) and `body`.
Bytes Segment(uint8_t marker, const Bytes& body);
// Everything after the EXIF segment of a real photo.
Bytes TailAfterExif(const Bytes& photo);
// A directory as a maker note holds it, after an optional header, with offsets from the TIFF start.
std::function<Bytes(uint32_t)> MakerNote(bool big, const Bytes& header, int entries, const Bytes& footerMark);
size_t MakerNoteSize(const Bytes& header, int entries, const Bytes& footerMark);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace testjpeg

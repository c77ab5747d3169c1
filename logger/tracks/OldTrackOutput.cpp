/*
 * Reads the older loggers' 16-byte records and writes an upload in one of three forms: the raw
 * memory image, one text line per point, or a KML document. OldTrackWriter::Open starts a
 * replacement file, then each StoreBlock either writes the block at its offset (raw) or decodes
 * its records into text lines and route coordinates. WriteKml builds the whole KML once all blocks
 * are in, and Close writes what is still buffered. Close then commits the replacement, or abandons
 * it after any failed write.
 */
#include "logger/tracks/OldTrackOutput.h"

#include <cstring>
#include <ctime>
#include <limits>
#include <unistd.h>

#include "logger/tracks/XmlDocument.h"

namespace {

int32_t LittleEndian32(const BYTE* p) {
    // Bytes are assembled unsigned and cast once at the end, so a top byte of 0x80 or more gives a
    // negative value without shifting into the sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

std::string Format(const char* format, double a, double b, double c) {
    char buffer[128];
    // Callers pass three doubles with fixed-point formats, which fit the 128 bytes for any
    // coordinate or altitude these records can hold.
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

}  // namespace

bool DecodeOldRecord(const BYTE* record, OldTrackPoint* point) {
    bool empty = true;
    // Every one of the 16 bytes must be 0xFF for the slot to count as unused; one other byte makes
    // it a point.
    for (size_t i = 0; i < kOldRecordSize; ++i) empty = empty && record[i] == 0xFF;
    if (empty) return false;
    point->longitude = LittleEndian32(record);
    point->latitude = LittleEndian32(record + 4);
    point->altitude = LittleEndian32(record + 8);
    point->time = LittleEndian32(record + 12);
    // The name is the time text, so every point carries its line feed into text lines and
    // placemark names.
    point->name = OldRecordTimeName(point->time);
    return true;
}

std::string OldRecordTimeName(int32_t time) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t t = time;
    struct tm local {};
    // A time the C library cannot convert gives a bare line feed, so text lines still end where
    // they should.
    if (!localtime_r(&t, &local)) return "\n";
    char buffer[64];
    // The "% 7" and "% 12" keep both table indexes in range; the year is stored as years since
    // 1900.
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  1900 + local.tm_year);
    return buffer;
}

std::string OldTextLine(const OldTrackPoint& p) {
    // Longitude and latitude are stored times 10,000,000 and altitude times 100, so 123456789
    // prints as 12.3456789 and 12345 as 123.45.
    return Format("%4.7f,%4.7f,%4.2f,", p.longitude / 10000000.0, p.latitude / 10000000.0, p.altitude / 100.0) + p.name;
}

const char* OldPointStyle(size_t index, size_t count) {
    // A single point (count 1) is index 0 and takes the first style; the last-point test is only
    // reached when index is not 0.
    if (index == 0) return "root://styleMaps#default+nicon=0x406+hicon=0x416";
    if (index + 1 == count) return "root://styleMaps#default+nicon=0x467+hicon=0x477";
    return "root://styleMaps#default+nicon=0x447+hicon=0x457";
}

std::string BuildOldTrackKml(const std::vector<OldTrackPoint>& points, const std::string& route) {
    CXmlDocument doc;
    // Adds a child of the current element and enters it.
    auto open = [&](const char* name) {
        doc.AppendElement(name, nullptr, false, true);
        doc.EnterElement();
    };
    // Text leaves are appended without entering them, so the current element stays their parent.
    auto value = [&](const char* name, const std::string& text) { doc.AppendElement(name, text.c_str(), false, true); };

    // Each open needs a matching LeaveElement to step back to the parent; the Style block leaves
    // twice to return to Document before the Open and name values.
    doc.AppendElement("kml");
    doc.SetAttribute(doc.MainPosition(), "xmlns", kKml21Namespace);
    open("Document");
    open("Style");
    doc.SetAttribute(doc.MainPosition(), "id", "roadStyle");
    open("LineStyle");
    value("color", "7fcf0064");
    value("width", "6");
    doc.LeaveElement();
    doc.LeaveElement();
    value("Open", "1");
    value("description", "Track Log");
    value("name", "Track Log");
    open("Placemark");
    value("name", "Route");
    value("styleUrl", "#roadStyle");
    open("MultiGeometry");
    open("LineString");
    // The route is the space-separated coordinate list that DecodeBlockRecords built while the
    // blocks came in.
    value("coordinates", route);
    doc.LeaveElement();
    doc.LeaveElement();
    doc.LeaveElement();
    open("Folder");
    value("name", "Waypoints");
    for (size_t i = 0; i < points.size(); ++i) {
        const OldTrackPoint& p = points[i];
        open("Placemark");
        value("name", p.name);
        value("styleUrl", OldPointStyle(i, points.size()));
        open("Point");
        value("coordinates",
              Format("%4.7f,%4.7f,%4.2f", p.longitude / 10000000.0, p.latitude / 10000000.0, p.altitude / 100.0));
        doc.LeaveElement();
        doc.LeaveElement();
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + doc.GetText();
}

OldTrackWriter::~OldTrackWriter() { Close(); }

bool OldTrackWriter::Open(const std::string& path, int mode) {
    // Closing first commits or abandons the file of an earlier upload before its state is reset.
    Close();
    m_mode = mode;
    m_good = true;
    m_points.clear();
    m_route.clear();
    m_pending.clear();
    // Written beside the chosen file and put in its place by Close; a failed write never costs the old file.
    return m_replacement.Begin(path) == 0;
}

void OldTrackWriter::Put(const std::string& text) {
    if (!IsOpen()) return;
    m_pending += text;
    // Text is held until 64 KiB build up, so a track's many short lines reach the file in few
    // writes.
    if (m_pending.size() >= kFlushSize) Flush();
}

void OldTrackWriter::Flush() {
    // After a failed write nothing more is written, but the buffer is still cleared so it cannot
    // grow without bound.
    if (m_good && !m_pending.empty() && zs::sys::WriteAllBytes(m_replacement.Fd(), m_pending) != 0) m_good = false;
    m_pending.clear();
}

void OldTrackWriter::StoreBlock(const BYTE* data, DWORD size, uint64_t offset) {
    // Raw mode bypasses the text buffer entirely; blocks go straight to the file.
    if (m_mode == kRaw) {
        if (!IsOpen() || !m_good) return;
        // The file becomes the device's memory image, block after block.
        if (::lseek(m_replacement.Fd(), static_cast<off_t>(offset), SEEK_SET) < 0 ||
            zs::sys::WriteAllBytes(m_replacement.Fd(), std::string_view(reinterpret_cast<const char*>(data), size)) != 0)
            m_good = false;
        return;
    }
    // Text and KML modes ignore the offset, since the records are decoded in the order the blocks
    // arrive.
    DecodeBlockRecords(data, size);
}

void OldTrackWriter::DecodeBlockRecords(const BYTE* data, DWORD size) {
    // Only whole records are read: a 40-byte block decodes the records at 0 and 16, and bytes 32
    // to 39 are skipped.
    for (DWORD at = 0; at + kOldRecordSize <= size; at += kOldRecordSize) {
        OldTrackPoint p;
        if (!DecodeOldRecord(data + at, &p)) continue;
        if (m_mode == kText) {
            Put(OldTextLine(p));
        } else {
            m_route += Format("%4.7f,%4.7f,%4.2f ", p.longitude / 10000000.0, p.latitude / 10000000.0,
                              p.altitude / 100.0);
        }
        // Points are kept in both decoding modes, which lets the KML folder and Points() list
        // every decoded point.
        m_points.push_back(std::move(p));
    }
}

bool OldTrackWriter::WriteKml() {
    if (m_mode != kKml) return true;
    // The document goes through the same buffer, so it reaches the file at the next flush or at
    // Close.
    Put(BuildOldTrackKml(m_points, m_route));
    return m_good;
}

void OldTrackWriter::Close() {
    if (!IsOpen()) return;
    // Buffered text must be written before the replacement is committed, or its tail would be
    // lost.
    Flush();
    if (!m_good)
        m_replacement.Abandon();
    else if (m_replacement.Commit() != 0)
        m_good = false;
}

// From 654,720,625 m up the feet no longer fit an int (the page takes up to 999,999,999 m, the logger's
// reply is not bounded): they stay at the largest feet value instead of wrapping.
int MetresToFeet(int metres) {
    // The product is taken in double, so it cannot overflow before the limits are checked; 100 m
    // gives 328.0 feet.
    const double feet = metres * 3.28;
    if (feet >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (feet <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(feet);
}
// The factor is 1 / 3.28, the inverse of MetresToFeet's; the cast truncates toward zero.
int FeetToMetres(int feet) { return static_cast<int>(feet * 0.3048780487804878); }

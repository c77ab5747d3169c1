// What the older loggers' upload writes: the raw memory image (mode 0), one text line per point
// (mode 1) or a KML document with the route and one placemark per point (mode 2).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "platform/sys/filewrite.h"
#include "platform/win/windef.h"

// The older loggers' 16-byte record: longitude and latitude x 10,000,000, altitude x 100, time.
struct OldTrackPoint {
    int32_t longitude = 0;
    int32_t latitude = 0;
    int32_t altitude = 0;
    int32_t time = 0;
    std::string name;   // the local time in the C library's asctime form, line feed included
};

constexpr size_t kOldRecordSize = 16;
constexpr const char* kKml21Namespace = "http://earth.google.com/kml/2.1";

// False for an empty record (all 16 bytes 0xFF).
bool DecodeOldRecord(const BYTE* record, OldTrackPoint* point);
// "Www Mmm dd hh:mm:ss yyyy" and a line feed, in local time.
std::string OldRecordTimeName(int32_t time);
// "%4.7f,%4.7f,%4.2f," and the name.
std::string OldTextLine(const OldTrackPoint& point);
// The KML file: the XML declaration line, then the document.
std::string BuildOldTrackKml(const std::vector<OldTrackPoint>& points, const std::string& route);
// The placemark style of point i of n.
const char* OldPointStyle(size_t index, size_t count);

class OldTrackWriter {
public:
    enum Mode { kRaw = 0, kText = 1, kKml = 2 };

    OldTrackWriter() = default;
    ~OldTrackWriter();
    OldTrackWriter(const OldTrackWriter&) = delete;
    OldTrackWriter& operator=(const OldTrackWriter&) = delete;

    // Starts a new file for `path` and forgets the points of an earlier upload.
    bool Open(const std::string& path, int mode);
    // One accepted block's data bytes; `offset` is the byte count accepted before it.
    void StoreBlock(const BYTE* data, DWORD size, uint64_t offset);
    // Mode 2: the KML document.
    bool WriteKml();
    // Puts the file in place of any older one; after a failed write the older one stays and Good is false.
    void Close();
    bool IsOpen() const { return m_replacement.IsOpen(); }
    // False once a write failed.
    bool Good() const { return m_good; }

    const std::vector<OldTrackPoint>& Points() const { return m_points; }
    const std::string& Route() const { return m_route; }

private:
    void DecodeBlockRecords(const BYTE* data, DWORD size);
    void Put(const std::string& text);
    void Flush();

    static constexpr size_t kFlushSize = 64 * 1024;
    zs::sys::ReplacementFile m_replacement;   // the new file beside the one the user chose to replace
    std::string m_pending;                    // text lines not yet written
    int m_mode = kRaw;
    bool m_good = true;
    std::vector<OldTrackPoint> m_points;
    std::string m_route;
};

// Distance conversions of the older loggers' page, truncated to whole numbers; feet beyond an int's
// range stay at its limit.
int MetresToFeet(int metres);
int FeetToMetres(int feet);

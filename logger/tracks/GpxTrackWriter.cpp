// GPX 1.0 document of a track: every good point as a waypoint, then all of them again as one route.
#include "logger/tracks/NumberText.h"
#include "logger/tracks/TrackWriters.h"
#include "logger/tracks/WriterSupport.h"
#include "platform/sys/timezone.h"

using zs::convert::AppendFixed;
using zs::convert::AppendInt;
using zs::convert::AppendTwoDigits;

namespace {

// One point; <ele> comes before <time>, as the GPX 1.0 schema orders them.
bool AppendPoint(std::string& out, const char* element, const TrackRecord& r, int number) {
    zs::sys::CivilTime t;
    // A time that cannot be converted appends nothing and returns false; the caller does not count
    // it, so the numbers stay consecutive.
    if (!zs::sys::ToUtcTime(r.Time(), &t)) return false;
    out += '<';
    out += element;
    out += " lat=\"";
    AppendFixed(out, r.Latitude(), 6);
    out += "\" lon=\"";
    AppendFixed(out, r.Longitude(), 6);
    out += "\">\n<ele>";
    AppendFixed(out, r.Altitude(), 2);
    out += "</ele>\n<time>";
    // Pads the year to four digits: year 987 gives "0987" and year 5 gives "0005"; negative years
    // and years from 1000 on are written as they are.
    if (t.year >= 0 && t.year < 1000) out += t.year < 10 ? "000" : t.year < 100 ? "00" : "0";
    AppendInt(out, t.year);
    out += '-';
    AppendTwoDigits(out, t.month);
    out += '-';
    AppendTwoDigits(out, t.day);
    out += 'T';
    AppendTwoDigits(out, t.hour);
    out += ':';
    AppendTwoDigits(out, t.minute);
    out += ':';
    AppendTwoDigits(out, t.second);
    out += "Z</time>\n<name><![CDATA[Point ";
    AppendInt(out, number);
    out += "]]></name>\n</";
    out += element;
    out += ">\n";
    return true;
}

bool AppendPoints(std::string& text, const char* element, std::span<const TrackRecord> records,
                  zs::sys::OutputFile& output) {
    // Numbering starts at 0 on each call, so the waypoint and route passes give each point the
    // same "Point n" name.
    int number = 0;
    for (const TrackRecord& r : records) {
        if (!r.IsGood()) continue;
        if (AppendPoint(text, element, r, number)) ++number;
        // A false from FlushIfFull ends the pass at once, and WriteGpxTrack then skips everything
        // that follows.
        if (!zs::convert::FlushIfFull(text, output)) return false;
    }
    return true;
}

}  // namespace

bool WriteGpxTrack(std::span<const TrackRecord> records, zs::sys::OutputFile& output) {
    std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<gpx\n"
        "version=\"1.0\"\n"
        "creator=\"Zarvo Utility\"\n"
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        "xmlns=\"http://www.topografix.com/GPX/1/0\"\n"
        "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 http://www.topografix.com/GPX/1/0/gpx.xsd\">\n";
    // The route opens only after the waypoint pass succeeds, and the closing tags are added only
    // after both passes; either way FinishOutput receives whatever text has been built.
    if (AppendPoints(text, "wpt", records, output)) {
        text += "<rte>\n<name>Route</name>\n";
        if (AppendPoints(text, "rtept", records, output)) text += "</rte>\n</gpx>\n";
    }
    return zs::convert::FinishOutput(text, output);
}

bool WriteGpxFile(FILE* source, zs::sys::OutputFile& output) {
    std::vector<TrackRecord> records;
    // A failed read returns before anything is written to the output.
    if (!zs::convert::ReadSourceRecords(source, &records, output)) return false;
    return WriteGpxTrack(records, output);
}

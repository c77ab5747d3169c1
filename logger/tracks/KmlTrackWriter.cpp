// KML 2.1 document of a track: one route line through every good point and one placemark per point,
// named by its local time, with start, finish and normal marker styles.
#include <vector>
#include "logger/tracks/NumberText.h"
#include "logger/tracks/TrackWriters.h"
#include "logger/tracks/WriterSupport.h"
#include "platform/sys/timezone.h"

using zs::convert::AppendFixed;
using zs::convert::FlushIfFull;

namespace {

constexpr const char* kKmlNamespace = "http://earth.google.com/kml/2.1";
constexpr const char* kIconBase = "http://maps.google.com/mapfiles/kml";

// One suffix names three ids: normalState_, highlightState_ and the styleMap_ that pairs them,
// which placemarks refer to.
struct StyleIcons {
    const char* suffix;
    const char* normalIcon;
    const char* highlightIcon;
};

// The photo styles are written too: the photo KML shares this head.
constexpr StyleIcons kStyles[] = {
    {"TLP_Start", "icon15.png", "icon7.png"},
    {"TLP_Finish", "icon15.png", "icon7.png"},
    {"TLP_Normal", "icon31.png", "icon23.png"},
    {"TLP_Photo", "icon46.png", "icon38.png"},
};

// The highlight state scales the icon and label to 1.1 and colours the label ff0000ff, which is
// opaque red in KML's aabbggrr order.
void AppendStyle(std::string& out, const StyleIcons& s) {
    const std::string suffix = s.suffix;
    out += "<Style id=\"normalState_" + suffix + "\">\n<IconStyle>\n<scale>1.0</scale>\n<Icon>\n<href>";
    out += std::string(kIconBase) + "/pal4/" + s.normalIcon + "</href>\n</Icon>\n</IconStyle>\n";
    out += "<LabelStyle>\n<scale>1.0</scale>\n</LabelStyle>\n</Style>\n";
    out += "<Style id=\"highlightState_" + suffix + "\">\n<IconStyle>\n<scale>1.1</scale>\n<Icon>\n<href>";
    out += std::string(kIconBase) + "/pal4/" + s.highlightIcon + "</href>\n</Icon>\n</IconStyle>\n";
    out += "<LabelStyle>\n<scale>1.1</scale>\n<color>ff0000ff</color>\n</LabelStyle>\n</Style>\n";
    out += "<StyleMap id=\"styleMap_" + suffix + "\">\n";
    out += "<Pair>\n<key>normal</key>\n<styleUrl>#normalState_" + suffix + "</styleUrl>\n</Pair>\n";
    out += "<Pair>\n<key>highlight</key>\n<styleUrl>#highlightState_" + suffix + "</styleUrl>\n</Pair>\n";
    out += "</StyleMap>\n";
}

void AppendCoordinates(std::string& out, const TrackRecord& r) {
    zs::convert::AppendKmlCoordinates(out, r.Longitude(), r.Latitude(), r.Altitude());
}

}  // namespace

namespace zs::convert {

// "%4.7f,%4.7f,%4.2f": longitude, latitude, altitude.
void AppendKmlCoordinates(std::string& out, float longitude, float latitude, float altitude) {
    AppendFixed(out, longitude, 7);
    out += ',';
    AppendFixed(out, latitude, 7);
    out += ',';
    AppendFixed(out, altitude, 2);
}

// Ends inside an open coordinates element: the caller has to append the route points, then
// AppendKmlRouteEnd, then the placemarks and the tail, in that order.
void AppendKmlHead(std::string& out, const char* encoding) {
    out += std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n";
    out += std::string("<kml xmlns=\"") + kKmlNamespace + "\">\n<Document>\n";
    for (const StyleIcons& s : kStyles) AppendStyle(out, s);
    out += "<Style id=\"roadStyle\">\n<LineStyle>\n<color>ffffff00</color>\n<width>6</width>\n</LineStyle>\n"
           "</Style>\n<Open>1</Open>\n<description>Route</description>\n<name>Track Log</name>\n";
    out += "<Placemark>\n<name>Route</name>\n<styleUrl>#roadStyle</styleUrl>\n<MultiGeometry>\n<LineString>\n"
           "<coordinates>\n";
}

// Closes the route placemark and opens the waypoints Folder that the placemarks written next go
// into.
void AppendKmlRouteEnd(std::string& out) {
    out += "</coordinates>\n</LineString>\n</MultiGeometry>\n</Placemark>\n<Folder>\n<name>waypoints</name>\n";
}

}  // namespace zs::convert

bool WriteKmlTrack(std::span<const TrackRecord> records, zs::sys::OutputFile& output) {
    std::string text;
    text.reserve(zs::convert::kFlushSize + 4096);
    zs::convert::AppendKmlHead(text, "UTF-8");

    // First pass: every good point on one line, each followed by a blank.
    size_t routeCount = 0;
    // routeCount counts only the good points written before any flush failure; the second pass
    // uses it to find the last one.
    for (const TrackRecord& r : records) {
        if (!r.IsGood()) continue;
        AppendCoordinates(text, r);
        text += ' ';
        ++routeCount;
        // A failed flush ends this pass, but the route end, the placemarks and the tail are still
        // appended.
        if (!FlushIfFull(text, output)) break;
    }
    zs::convert::AppendKmlRouteEnd(text);

    // Second pass: one placemark per good point, named by its local time.
    size_t index = 0;
    for (const TrackRecord& r : records) {
        if (!r.IsGood()) continue;
        zs::sys::CivilTime t;
        // A point whose local time cannot be converted gets no placemark but still moves index on,
        // so the style choice follows the route order.
        if (zs::sys::ToLocalTime(r.Time(), &t)) {
            // Start is checked first: with three good points, index 0 is Start, 1 Normal and 2
            // Finish; with one point, index 0 is Start even though it is also routeCount - 1.
            const char* style = index == 0                ? "#styleMap_TLP_Start"
                                : index == routeCount - 1 ? "#styleMap_TLP_Finish"
                                                          : "#styleMap_TLP_Normal";
            text += "<Placemark>\n<name>\n" + zs::sys::FormatDateText(t) + "\n</name>\n<styleUrl>\n";
            text += style;
            text += "\n</styleUrl>\n<Point>\n<coordinates>\n";
            AppendCoordinates(text, r);
            text += "\n</coordinates>\n</Point>\n</Placemark>\n";
        }
        ++index;
        if (!FlushIfFull(text, output)) break;
    }
    text += zs::convert::kKmlTail;
    return zs::convert::FinishOutput(text, output);
}

// The records are read into memory first, because the KML needs two passes over them.
bool WriteKmlFile(FILE* source, zs::sys::OutputFile& output) {
    std::vector<TrackRecord> records;
    if (!zs::convert::ReadSourceRecords(source, &records, output)) return false;
    return WriteKmlTrack(records, output);
}

/*
 * Streams the photo KML to a caller's text callback: the route's coordinate list first, then one
 * placemark per track point in file order. A point with matched photos gets a CDATA description of
 * their times and pictures. Matched photos are grouped by point with a counting sort, so each
 * point lists its photos in adjusted-time order. The matched-photo hook runs right after each
 * photo's lines, before the next flush.
 */
#include "logger/photos/PhotoKml.h"

#include <cstdio>
#include "logger/tracks/TrackWriters.h"
#include "platform/sys/timezone.h"

namespace zs::photos {

namespace {

constexpr size_t kFlushSize = 64 * 1024;

// The 24-character date text of a time in the linking's zone; empty when it cannot be represented.
std::string DateText(int64_t seconds) {
    zs::sys::CivilTime t;
    return zs::sys::ToLocalTime(seconds, &t) ? zs::sys::FormatDateText(t) : std::string();
}

// Lines are built with LF and leave with CR LF.
class LineWriter {
public:
    // Keeps a reference to the callback, which must outlive the writer. After one failed write the
    // callback is never called again and every flush returns false. The buffer can run past
    // kFlushSize by whatever was appended since the last check.
    explicit LineWriter(const KmlTextFn& write) : m_write(write) { m_text.reserve(kFlushSize + 4096); }
    std::string& Text() { return m_text; }
    bool FlushIfFull() { return m_text.size() < kFlushSize || Flush(); }
    bool Flush() {
        std::string out;
        out.reserve(m_text.size() + m_text.size() / 8);
        for (char c : m_text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        m_text.clear();
        m_ok = m_ok && m_write(out);
        return m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    const KmlTextFn& m_write;
    std::string m_text;
    bool m_ok = true;
};

}  // namespace

std::string KmlImageSource(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // A '>' is encoded only when it follows two ']', so "a]]>b" becomes "a]]%3Eb" while a lone
        // '>' stays as it is.
        const bool endsCdata = c == '>' && i >= 2 && path[i - 1] == ']' && path[i - 2] == ']';
        if (c < 0x20 || c == '"' || endsCdata) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool WritePhotoKml(const PhotoKmlInput& input, const KmlTextFn& write, const MatchedPhotoFn& onMatched) {
    const size_t n = input.points.size();
    // Matched photos bucketed by point, each bucket in photo order: one pass instead of a scan per point.
    std::vector<size_t> first(n + 1, 0);
    for (const PhotoOrderEntry& o : input.order)
        if (o.matched) ++first[o.point + 1];
    for (size_t k = 0; k < n; ++k) first[k + 1] += first[k];
    std::vector<size_t> bucket(first[n]);
    std::vector<size_t> fill(first.begin(), first.end() - 1);
    for (const PhotoOrderEntry& o : input.order)
        if (o.matched) bucket[fill[o.point]++] = o.photo;

    LineWriter out(write);
    std::string& text = out.Text();
    zs::convert::AppendKmlHead(text, "UTF-16");
    for (const LinkPoint& p : input.points) {
        zs::convert::AppendKmlCoordinates(text, p.longitude, p.latitude, p.altitude);
        // A space separates the route's coordinate tuples.
        text += ' ';
        if (!out.FlushIfFull()) return false;
    }
    zs::convert::AppendKmlRouteEnd(text);

    for (size_t k = 0; k < n; ++k) {
        const LinkPoint& point = input.points[k];
        // A time that cannot be represented leaves the name empty.
        text += "<Placemark>\n<name>\n" + DateText(point.time) + "\n</name>\n";
        if (first[k] != first[k + 1]) {
            text += "<description>\n<![CDATA[\nPhoto Matched:\n";
            for (size_t i = first[k]; i < first[k + 1]; ++i) {
                const PhotoEntry& photo = input.photos[bucket[i]];
                if (input.calibrationSeconds != 0) {
                    text += "<p>Original Time: " + DateText(photo.cameraTime) + "</p>\n";
                    text += "<p>Adjustment Time: " + DateText(photo.time) + "</p>\n";
                } else {
                    text += "<p>" + DateText(photo.time) + "</p>\n";
                }
                text += "<p><img width=\"400\" height=\"300\" src=\"" + KmlImageSource(photo.path) + "\"></p>\n";
                if (onMatched) onMatched(photo, point);
            }
            text += "]]>\n</description>\n";
        }
        // Start and finish take precedence over the photo style, so photos on the first or last
        // point keep those markers. A one-point track gets the start style.
        const char* style = k == 0                   ? "#styleMap_TLP_Start"
                            : k == n - 1             ? "#styleMap_TLP_Finish"
                            : first[k] != first[k + 1] ? "#styleMap_TLP_Photo"
                                                     : "#styleMap_TLP_Normal";
        text += "<styleUrl>\n";
        text += style;
        text += "\n</styleUrl>\n<Point>\n<coordinates>\n";
        zs::convert::AppendKmlCoordinates(text, point.longitude, point.latitude, point.altitude);
        text += "\n</coordinates>\n</Point>\n</Placemark>\n";
        if (!out.FlushIfFull()) return false;
    }
    text += zs::convert::kKmlTail;
    // False if this last write or any earlier one failed.
    return out.Flush();
}

}  // namespace zs::photos

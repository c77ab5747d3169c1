/*
 * Loads up to kMaxLinkEntries track points, builds time-sorted index orders of points and photos,
 * and matches each photo to the nearer of the two points around it. Both sorts are stable, so
 * equal times keep file order. Calibration must be applied before SortPhotos, and MatchPhotos
 * needs the point order from SortTrackPoints.
 */
#include "logger/photos/PhotoMatching.h"

#include <algorithm>
#include <cstdio>
#include "logger/tracks/TrackFiles.h"

namespace zs::photos {

bool LoadLinkPoints(const std::string& trackPath, std::vector<LinkPoint>* points, bool* capped) {
    points->clear();
    *capped = false;
    std::vector<TrackRecord> records;
    if (!LoadTrackFile(trackPath, &records)) return false;
    if (records.size() > kMaxLinkEntries) {
        records.resize(kMaxLinkEntries);
        *capped = true;
    }
    points->reserve(records.size());
    for (const TrackRecord& r : records) points->push_back({r.Longitude(), r.Latitude(), r.Altitude(), r.Time()});
    return true;
}

std::vector<PointOrderEntry> SortTrackPoints(const std::vector<LinkPoint>& points) {
    std::vector<PointOrderEntry> order(points.size());
    for (size_t i = 0; i < points.size(); ++i) order[i] = {i, points[i].time};
    std::stable_sort(order.begin(), order.end(),
                     [](const PointOrderEntry& a, const PointOrderEntry& b) { return a.time < b.time; });
    return order;
}

void ApplyCalibration(std::vector<PhotoEntry>* photos, int64_t calibrationSeconds) {
    for (PhotoEntry& p : *photos) {
        // Calling this twice would add the offset twice, because cameraTime is taken from the
        // current time.
        p.cameraTime = p.time;
        p.time += calibrationSeconds;
    }
}

std::vector<PhotoOrderEntry> SortPhotos(const std::vector<PhotoEntry>& photos) {
    std::vector<PhotoOrderEntry> order(photos.size());
    for (size_t i = 0; i < photos.size(); ++i) order[i] = {i, photos[i].time, false, 0};
    std::stable_sort(order.begin(), order.end(),
                     [](const PhotoOrderEntry& a, const PhotoOrderEntry& b) { return a.time < b.time; });
    return order;
}

// Ties go to the earlier point: t=10 between 5 and 15 gives 5 < 5, false.
bool IsLaterNearer(int64_t t, int64_t earlier, int64_t later) { return later - t < t - earlier; }

void MatchPhotos(const std::vector<PointOrderEntry>& points, std::vector<PhotoOrderEntry>* photos) {
    for (PhotoOrderEntry& photo : *photos) {
        photo.matched = false;
        photo.point = 0;
        // The first point later than the photo; every point before it is at or before the photo.
        const auto later = std::upper_bound(points.begin(), points.end(), photo.time,
                                            [](int64_t t, const PointOrderEntry& p) { return t < p.time; });
        // Photos before the first point stay unmatched, and so do photos at or after the last
        // point's time. With points at 100 and 200, a photo at 200 finds no later point and is
        // left unmatched.
        if (later == points.begin() || later == points.end()) continue;
        const auto earlier = later - 1;
        if (later->time - earlier->time > kMaxPointGapSeconds) continue;
        photo.matched = true;
        photo.point = IsLaterNearer(photo.time, earlier->time, later->time) ? later->point : earlier->point;
    }
}

}  // namespace zs::photos

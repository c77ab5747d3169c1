// Matching photos to track points by time: the points and photos of one linking, their orderings,
// the camera-clock calibration and the matching rule (the nearer of the two points around the photo,
// the earlier on a tie, none when those points are more than two minutes apart).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zs::photos {

// The tables of one linking hold at most this many points and photos; the rest are not used.
inline constexpr size_t kMaxLinkEntries = 140000;
// Two points further apart than this bracket a gap in the track, not a photo.
inline constexpr int64_t kMaxPointGapSeconds = 120;

// One good track record.
struct LinkPoint {
    float longitude = 0;
    float latitude = 0;
    float altitude = 0;
    int64_t time = 0;  // UTC seconds
};

// One photo file.
struct PhotoEntry {
    std::string path;
    int64_t time = 0;        // capture time in UTC, after calibration the adjusted time
    int64_t cameraTime = 0;  // capture time before calibration
};

struct PointOrderEntry {
    size_t point = 0;
    int64_t time = 0;
};

struct PhotoOrderEntry {
    size_t photo = 0;
    int64_t time = 0;
    bool matched = false;
    size_t point = 0;  // the matched point's index in the point table
};

// The good records of a track file, in file order, at most kMaxLinkEntries. False when the file
// cannot be opened or read; `capped` tells whether records were left out.
bool LoadLinkPoints(const std::string& trackPath, std::vector<LinkPoint>* points, bool* capped);

// Point indexes in ascending time; equal times keep file order.
std::vector<PointOrderEntry> SortTrackPoints(const std::vector<LinkPoint>& points);
// Camera time := time, time := time + calibration (failed photos, time 0, too).
void ApplyCalibration(std::vector<PhotoEntry>* photos, int64_t calibrationSeconds);
// Photo indexes in ascending adjusted time; equal times keep listing order.
std::vector<PhotoOrderEntry> SortPhotos(const std::vector<PhotoEntry>& photos);
// True when the later point is strictly nearer to `t` than the earlier one.
bool IsLaterNearer(int64_t t, int64_t earlier, int64_t later);
// Marks every photo that a point takes, with that point's index.
void MatchPhotos(const std::vector<PointOrderEntry>& points, std::vector<PhotoOrderEntry>* photos);

}  // namespace zs::photos

// Capture times (the camera's local clock) turned into UTC in the zone set for the linking.
#pragma once
#include <cstdint>
#include "logger/photos/ExifJpeg.h"

namespace zs::photos {

// The fields read as local time of the export zone, normalised as mktime does (month 13 is January of
// the next year, day 0 the last day of the month before); false when they cannot be represented.
bool PhotoLocalToUtc(const CameraTime& local, int64_t* utc);

}  // namespace zs::photos

/*
 * Copies the camera's date and time fields into a CivilTime and lets FromLocalTime turn them into
 * UTC seconds, returning its result unchanged.
 */
#include "logger/photos/PhotoTime.h"

#include "platform/sys/timezone.h"

namespace zs::photos {

bool PhotoLocalToUtc(const CameraTime& local, int64_t* utc) {
    zs::sys::CivilTime t;
    t.year = local.year;
    t.month = local.month;
    t.day = local.day;
    t.hour = local.hour;
    t.minute = local.minute;
    t.second = local.second;
    return zs::sys::FromLocalTime(t, utc);
}

}  // namespace zs::photos

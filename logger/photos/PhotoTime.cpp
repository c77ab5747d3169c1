#include "logger/photos/PhotoTime.h"

#include <ctime>
#include "platform/sys/timezone.h"

namespace zs::photos {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, month 1-12 (days_from_civil, after H. Hinnant).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

bool PhotoLocalToUtc(const CameraTime& local, int64_t* utc) {
    const std::optional<int> zone = zs::sys::GetExportZone();
    if (!zone) {
        struct tm t {};
        t.tm_year = local.year - 1900;
        t.tm_mon = local.month - 1;
        t.tm_mday = local.day;
        t.tm_hour = local.hour;
        t.tm_min = local.minute;
        t.tm_sec = local.second;
        t.tm_isdst = 0;
        const time_t result = std::mktime(&t);
        *utc = result;
        return result != static_cast<time_t>(-1);
    }
    int64_t month0 = int64_t{local.month} - 1;
    int64_t year = local.year + month0 / 12;
    month0 %= 12;
    if (month0 < 0) {
        month0 += 12;
        --year;
    }
    const int64_t days = DaysFromCivil(year, month0 + 1, 1) + local.day - 1;
    *utc = days * 86400 + int64_t{local.hour} * 3600 + int64_t{local.minute} * 60 + local.second -
           int64_t{*zone} * 3600;
    return true;
}

}  // namespace zs::photos

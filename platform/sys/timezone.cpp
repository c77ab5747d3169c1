#include "platform/sys/timezone.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>

namespace zs::sys {

namespace {

constexpr int kNoZone = INT_MIN;
std::atomic<int> g_exportZoneHours{kNoZone};

// About 34,000 years either side of 1970: far beyond any record, small enough for int fields.
constexpr int64_t kMaxSeconds = int64_t{1} << 40;

// Days since 1970-01-01 to a proleptic Gregorian date (civil_from_days, after H. Hinnant).
void CivilFromDays(int64_t days, int* year, int* month, int* day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

// Days from 1970-01-01 to a proleptic Gregorian date (days_from_civil, after H. Hinnant).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Calendar fields as UTC, carrying over out-of-range fields the way mktime does.
bool JoinFields(const CivilTime& t, int64_t* seconds) {
    int64_t year = t.year;
    int64_t month0 = static_cast<int64_t>(t.month) - 1;
    year += month0 >= 0 ? month0 / 12 : (month0 - 11) / 12;
    month0 -= (month0 >= 0 ? month0 / 12 : (month0 - 11) / 12) * 12;
    const int64_t days = DaysFromCivil(year, month0 + 1, 1) + (static_cast<int64_t>(t.day) - 1);
    const int64_t s = days * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
    if (s > kMaxSeconds || s < -kMaxSeconds) return false;
    *seconds = s;
    return true;
}

bool SplitSeconds(int64_t seconds, CivilTime* out) {
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return false;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilFromDays(days, &out->year, &out->month, &out->day);
    out->hour = static_cast<int>(rest / 3600);
    out->minute = static_cast<int>(rest % 3600 / 60);
    out->second = static_cast<int>(rest % 60);
    const int64_t wd = (days + 4) % 7;  // 1970-01-01 was a Thursday
    out->weekday = static_cast<int>(wd < 0 ? wd + 7 : wd);
    return true;
}

bool SystemLocalTime(int64_t seconds, CivilTime* out) {
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return false;
    const time_t t = static_cast<time_t>(seconds);
    struct tm tmv {};
    if (!localtime_r(&t, &tmv)) return false;
    out->year = tmv.tm_year + 1900;
    out->month = tmv.tm_mon + 1;
    out->day = tmv.tm_mday;
    out->hour = tmv.tm_hour;
    out->minute = tmv.tm_min;
    out->second = tmv.tm_sec;
    out->weekday = tmv.tm_wday;
    return true;
}

}  // namespace

void SetExportZone(int hours) { g_exportZoneHours.store(hours); }

void ClearExportZone() { g_exportZoneHours.store(kNoZone); }

std::optional<int> GetExportZone() {
    const int h = g_exportZoneHours.load();
    if (h == kNoZone) return std::nullopt;
    return h;
}

bool ToLocalTime(int64_t seconds, CivilTime* out) {
    const int h = g_exportZoneHours.load();
    if (h == kNoZone) return SystemLocalTime(seconds, out);
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return false;
    return SplitSeconds(seconds + int64_t{h} * 3600, out);
}

bool ToUtcTime(int64_t seconds, CivilTime* out) { return SplitSeconds(seconds, out); }

bool FromUtcTime(const CivilTime& utc, int64_t* seconds) { return JoinFields(utc, seconds); }

bool FromLocalTime(const CivilTime& local, int64_t* seconds) {
    const int h = g_exportZoneHours.load();
    if (h != kNoZone) {
        int64_t s = 0;
        if (!JoinFields(local, &s)) return false;
        *seconds = s - int64_t{h} * 3600;
        return true;
    }
    if (local.year > 1000000 || local.year < -1000000) return false;
    struct tm tmv {};
    tmv.tm_year = local.year - 1900;
    tmv.tm_mon = local.month - 1;
    tmv.tm_mday = local.day;
    tmv.tm_hour = local.hour;
    tmv.tm_min = local.minute;
    tmv.tm_sec = local.second;
    tmv.tm_isdst = -1;
    errno = 0;
    const time_t t = mktime(&tmv);
    if (t == static_cast<time_t>(-1) && errno != 0) return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

std::string FormatDateText(const CivilTime& t) {
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = (t.weekday >= 0 && t.weekday < 7) ? kDays[t.weekday] : "???";
    const char* month = (t.month >= 1 && t.month <= 12) ? kMonths[t.month - 1] : "???";
    // Built by hand: the writers print one of these per point.
    std::string text;
    text.reserve(24);
    auto two = [&text](int v) {
        if (v < 0 || v > 99) {
            text += std::to_string(v);
            return;
        }
        text += static_cast<char>('0' + v / 10);
        text += static_cast<char>('0' + v % 10);
    };
    text += day;
    text += ' ';
    text += month;
    text += ' ';
    two(t.day);
    text += ' ';
    two(t.hour);
    text += ':';
    two(t.minute);
    text += ':';
    two(t.second);
    text += ' ';
    text += std::to_string(t.year);
    return text;
}

int StandardZoneBiasMinutes() {
    // Standard time is whichever of mid-January and mid-July is not daylight saving time,
    // which holds on both hemispheres.
    const time_t now = time(nullptr);
    struct tm probe {};
    localtime_r(&now, &probe);
    long offset = 0;
    bool found = false;
    for (int month : {0, 6}) {
        struct tm tmv {};
        tmv.tm_year = probe.tm_year;
        tmv.tm_mon = month;
        tmv.tm_mday = 15;
        tmv.tm_hour = 12;
        tmv.tm_isdst = -1;
        const time_t t = mktime(&tmv);
        struct tm local {};
        if (t == static_cast<time_t>(-1) || !localtime_r(&t, &local)) continue;
        if (local.tm_isdst <= 0) {
            offset = local.tm_gmtoff;
            found = true;
            break;
        }
    }
    if (!found) offset = probe.tm_gmtoff;
    return static_cast<int>(-offset / 60);
}

}  // namespace zs::sys

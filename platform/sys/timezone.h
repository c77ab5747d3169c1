// Local time of the exported files. The utility lets the user pick the zone of an export; instead of
// changing TZ under running threads, one process-wide "export zone" is kept here and every local-time
// conversion goes through it. Times are 64-bit seconds since 1970 UTC, so no record is lost after 2038.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zs::sys {

// A broken-down time: full year, month 1-12, day 1-31, weekday 0 = Sunday.
struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;
};

// Fixed offset of `hours` from UTC, no daylight saving, for the whole process.
void SetExportZone(int hours);
// Back to the system's zone with its daylight saving.
void ClearExportZone();
// The fixed offset in force, or nothing when the system's zone is used.
std::optional<int> GetExportZone();

// Seconds since 1970 UTC in the export zone. False when the time cannot be represented.
bool ToLocalTime(int64_t seconds, CivilTime* out);
// The inverse of ToLocalTime: local calendar fields in the export zone to seconds since 1970 UTC, as mktime
// reads them (fields out of range carry over: minute 60 is the next hour, day 0 the month's eve; weekday
// is ignored). In the system's zone daylight saving applies as the zone has it. False when out of range.
bool FromLocalTime(const CivilTime& local, int64_t* seconds);
// Calendar fields taken as UTC to seconds since 1970 (the same carrying over).
bool FromUtcTime(const CivilTime& utc, int64_t* seconds);
// Seconds since 1970 UTC as UTC. False when the time cannot be represented.
bool ToUtcTime(int64_t seconds, CivilTime* out);

// "Wed Jan 02 02:03:55 1980": English names, zero-padded day, whatever the locale (24 characters).
std::string FormatDateText(const CivilTime& t);

// Bias of the computer's standard time in minutes (UTC minus local time, daylight saving not applied):
// -480 for UTC+8, 300 for UTC-5.
int StandardZoneBiasMinutes();

}  // namespace zs::sys

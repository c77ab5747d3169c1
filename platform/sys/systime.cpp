// SYSTEMTIME and FILETIME over the clock seam and the export zone.
#include "platform/sys/clock.h"
#include "platform/sys/timezone.h"
#include "platform/win/winbase.h"

namespace {

constexpr int64_t kTicksPerMs = 10000;                        // FILETIME counts 100 ns
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

int64_t Ticks(const FILETIME& ft) {
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FromTicks(int64_t ticks) {
    const auto v = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

void Fill(const zs::sys::CivilTime& t, int ms, SYSTEMTIME* out) {
    out->wYear = static_cast<WORD>(t.year);
    out->wMonth = static_cast<WORD>(t.month);
    out->wDayOfWeek = static_cast<WORD>(t.weekday);
    out->wDay = static_cast<WORD>(t.day);
    out->wHour = static_cast<WORD>(t.hour);
    out->wMinute = static_cast<WORD>(t.minute);
    out->wSecond = static_cast<WORD>(t.second);
    out->wMilliseconds = static_cast<WORD>(ms);
}

// Splits milliseconds since 1970 into whole seconds and the rest, also before 1970.
void SplitMs(int64_t ms, int64_t* seconds, int* rest) {
    *seconds = ms / 1000;
    int64_t r = ms % 1000;
    if (r < 0) {
        r += 1000;
        --*seconds;
    }
    *rest = static_cast<int>(r);
}

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

void GetSystemTime(LPSYSTEMTIME out) {
    if (!out) return;
    int64_t seconds = 0;
    int ms = 0;
    SplitMs(zs::sys::CurrentClock().UtcNowMs(), &seconds, &ms);
    zs::sys::CivilTime t;
    zs::sys::ToUtcTime(seconds, &t);
    Fill(t, ms, out);
}

void GetLocalTime(LPSYSTEMTIME out) {
    if (!out) return;
    int64_t seconds = 0;
    int ms = 0;
    SplitMs(zs::sys::CurrentClock().UtcNowMs(), &seconds, &ms);
    zs::sys::CivilTime t;
    if (!zs::sys::ToLocalTime(seconds, &t)) zs::sys::ToUtcTime(seconds, &t);
    Fill(t, ms, out);
}

void GetSystemTimeAsFileTime(LPFILETIME out) {
    if (!out) return;
    *out = FromTicks((zs::sys::CurrentClock().UtcNowMs() + kSecondsFrom1601To1970 * 1000) * kTicksPerMs);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME out) {
    // Unlike mktime, Windows refuses fields out of range instead of carrying them over.
    if (!in || !out || in->wYear < kFirstYear || in->wYear > kLastYear || in->wMonth < 1 || in->wMonth > 12 ||
        in->wDay < 1 || in->wDay > DaysInMonth(in->wYear, in->wMonth) || in->wHour > 23 || in->wMinute > 59 ||
        in->wSecond > 59 || in->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    zs::sys::CivilTime t;
    t.year = in->wYear;
    t.month = in->wMonth;
    t.day = in->wDay;
    t.hour = in->wHour;
    t.minute = in->wMinute;
    t.second = in->wSecond;
    int64_t seconds = 0;
    zs::sys::FromUtcTime(t, &seconds);
    *out = FromTicks((seconds + kSecondsFrom1601To1970) * kTicksPerSecond + int64_t{in->wMilliseconds} * kTicksPerMs);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* in, LPSYSTEMTIME out) {
    if (!in || !out || Ticks(*in) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t ticks = Ticks(*in);
    const int64_t seconds = ticks / kTicksPerSecond - kSecondsFrom1601To1970;
    const int ms = static_cast<int>(ticks % kTicksPerSecond / kTicksPerMs);
    zs::sys::CivilTime t;
    if (!zs::sys::ToUtcTime(seconds, &t) || t.year > kLastYear) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Fill(t, ms, out);
    return TRUE;
}

namespace {

// Offset of local time from UTC, in seconds, at the UTC instant `seconds`.
bool LocalOffsetAt(int64_t seconds, int64_t* offset) {
    zs::sys::CivilTime local;
    int64_t asUtc = 0;
    if (!zs::sys::ToLocalTime(seconds, &local) || !zs::sys::FromUtcTime(local, &asUtc)) return false;
    *offset = asUtc - seconds;
    return true;
}

BOOL ShiftFileTime(const FILETIME* in, LPFILETIME out, int direction) {
    if (!in || !out || Ticks(*in) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t ticks = Ticks(*in);
    const int64_t seconds = ticks / kTicksPerSecond - kSecondsFrom1601To1970;
    int64_t offset = 0;
    if (!LocalOffsetAt(seconds, &offset)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *out = FromTicks(ticks + direction * offset * kTicksPerSecond);
    return TRUE;
}

}  // namespace

// The offset is the one in force at the instant given (a fixed export zone has a single one).
BOOL FileTimeToLocalFileTime(const FILETIME* in, LPFILETIME out) { return ShiftFileTime(in, out, +1); }
BOOL LocalFileTimeToFileTime(const FILETIME* in, LPFILETIME out) { return ShiftFileTime(in, out, -1); }

/*
 * Tests the time conversions: FromLocalTime as the inverse of ToLocalTime under a fixed export
 * zone, the mktime-style carrying of out-of-range local fields, the exact SYSTEMTIME and FILETIME
 * conversions that refuse such fields, and GetSystemTime, GetLocalTime and Sleep driven by a test
 * clock. The export zone is global state, so TearDown clears it for the next test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include "platform/sys/clock.h"
#include "platform/sys/timezone.h"
#include "platform/win/winbase.h"

namespace {

using zs::sys::CivilTime;

class SysTimeTest : public ::testing::Test {
protected:
    void TearDown() override { zs::sys::ClearExportZone(); }
};

// Local calendar fields back to UTC agree with ToLocalTime both ways, in zones from +13 to -12,
// over the whole range the programs meet (1970 to 2100, past 2038).
TEST_F(SysTimeTest, LocalToUtcIsTheInverseOfToLocalTimeInEveryZone) {
    constexpr int64_t kFrom = 0;
    constexpr int64_t kTo = 4102444800;              // 2100-01-01 00:00:00 UTC
    // From 0 to 4102444800 this step of 608461 seconds gives about 6740 samples per zone, each
    // moved by one more hour and minute than the last.
    constexpr int64_t kStep = 86400 * 7 + 3600 + 61;   // walks through every weekday, hour and minute
    // +13 and -12 are the extreme zones; at -12 the first sample is local 1969-12-31 12:00, so the
    // conversion must handle dates before 1970.
    for (int zone : {8, 0, -5, 13, -12}) {
        zs::sys::SetExportZone(zone);
        for (int64_t s = kFrom; s <= kTo; s += kStep) {
            CivilTime local;
            ASSERT_TRUE(zs::sys::ToLocalTime(s, &local));
            int64_t back = 0;
            ASSERT_TRUE(zs::sys::FromLocalTime(local, &back));
            ASSERT_EQ(back, s) << "zone " << zone << " at " << s;
        }
    }
}

TEST_F(SysTimeTest, LocalFieldsReadAsMktimeReadsThem) {
    struct Case {
        int zone;
        CivilTime local;
        int64_t utc;
    };
    // Each expected value is the local fields minus the zone offset: 16:00 at UTC+8 is 08:00 UTC
    // on 2008-03-20, second 1206000000; month 0 gives 2008-01-01 less 31 days.
    const Case cases[] = {
        {8, {2008, 3, 20, 16, 0, 0}, 1206000000},        // photo time in UTC+8
        {0, {1970, 1, 1, 0, 0, 0}, 0},
        {-5, {1969, 12, 31, 19, 0, 0}, 0},
        {13, {2100, 1, 1, 13, 0, 0}, 4102444800},
        {-12, {2038, 1, 18, 15, 14, 8}, 2147483648},     // one second past the 32-bit end
        {0, {2008, 2, 30, 0, 0, 0}, 1204329600},         // Feb 30 carries into March 1
        {0, {2008, 13, 1, 0, 0, 0}, 1230768000},         // month 13 is next January
        {0, {2008, 1, 1, 24, 60, 60}, 1199235660},       // hour, minute and second carry
        {0, {2008, 0, 1, 0, 0, 0}, 1196467200},          // month 0 is last December
    };
    for (const Case& c : cases) {
        zs::sys::SetExportZone(c.zone);
        int64_t s = 0;
        ASSERT_TRUE(zs::sys::FromLocalTime(c.local, &s));
        EXPECT_EQ(s, c.utc) << c.local.year << "-" << c.local.month << "-" << c.local.day << " zone " << c.zone;
    }
}

TEST_F(SysTimeTest, SystemTimeAndFileTimeConvertBothWays) {
    struct Case {
        SYSTEMTIME st;
        uint64_t ticks;
    };
    // FILETIME counts 100-nanosecond ticks from 1601-01-01; 116444736000000000 is the count at
    // 1970-01-01, Unix seconds are scaled by 10000000, and 250 ms adds 2500000.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2008, 3, 4, 20, 8, 0, 0, 250}, 116444736000000000ull + 1206000000ull * 10000000ull + 2500000ull},
        {{2100, 1, 5, 1, 0, 0, 0, 0}, 116444736000000000ull + 4102444800ull * 10000000ull},
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime, c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // memcmp compares every field, so FileTimeToSystemTime must also fill in the weekday each
        // case gives.
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0) << c.st.wYear << " weekday " << back.wDayOfWeek;
    }
    // Windows refuses fields out of range rather than carrying them over.
    for (SYSTEMTIME bad : {SYSTEMTIME{2008, 2, 0, 30, 0, 0, 0, 0}, SYSTEMTIME{2008, 13, 0, 1, 0, 0, 0, 0},
                           SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0}, SYSTEMTIME{2008, 1, 0, 1, 24, 0, 0, 0}}) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(SysTimeTest, SystemAndLocalTimeComeFromTheClockSeamAndTheExportZone) {
    zs::sys::FastClock clock;
    // While scoped lives, the calls below read clock, as the exact hour and milliseconds checked
    // show.
    zs::sys::ScopedClock scoped(&clock);
    clock.SetUtcNowMs(1206000000123);   // Thu Mar 20 08:00:00.123 2008 UTC
    zs::sys::SetExportZone(8);
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    EXPECT_EQ(utc.wYear, 2008);
    EXPECT_EQ(utc.wHour, 8);
    EXPECT_EQ(utc.wMilliseconds, 123);
    EXPECT_EQ(utc.wDayOfWeek, 4);
    EXPECT_EQ(local.wHour, 16);
    EXPECT_EQ(local.wDay, 20);
    Sleep(3600 * 1000);   // an hour passes at once on the test clock
    GetLocalTime(&local);
    EXPECT_EQ(local.wHour, 17);
    FILETIME now, shifted, back;
    GetSystemTimeAsFileTime(&now);
    ASSERT_TRUE(FileTimeToLocalFileTime(&now, &shifted));
    const uint64_t a = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    const uint64_t b = (uint64_t{shifted.dwHighDateTime} << 32) | shifted.dwLowDateTime;
    // Moving to local time adds the export zone's 8 hours, 8 * 3600 seconds times 10000000 ticks
    // per second.
    EXPECT_EQ(b - a, 8ull * 3600 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&shifted, &back));
    EXPECT_EQ(back.dwLowDateTime, now.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, now.dwHighDateTime);
}

}  // namespace

/*
 * Tests the conversion from seconds to calendar fields and the date text. UtcText and LocalText
 * convert with ToUtcTime or ToLocalTime and format with FormatDateText: weekday, month,
 * zero-padded day, time and year. Local time follows the export zone when one is set and the
 * system TZ otherwise. SystemZone sets TZ for one scope and restores it, and TearDown clears the
 * export zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include "platform/sys/timezone.h"

namespace {

using zs::sys::CivilTime;

std::string LocalText(int64_t seconds) {
    CivilTime t;
    EXPECT_TRUE(zs::sys::ToLocalTime(seconds, &t));
    return zs::sys::FormatDateText(t);
}

std::string UtcText(int64_t seconds) {
    CivilTime t;
    EXPECT_TRUE(zs::sys::ToUtcTime(seconds, &t));
    return zs::sys::FormatDateText(t);
}

// Sets the system zone for one test and puts the test runner's back afterwards.
class SystemZone {
public:
    explicit SystemZone(const char* tz) {
        const char* old = std::getenv("TZ");
        // m_had tells an unset TZ apart from one that is set, so the destructor unsets TZ rather
        // than leave it set to an empty string.
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", tz, 1);
        // tzset makes the C library read TZ again; without it the previous zone would stay in
        // force.
        tzset();
    }
    ~SystemZone() {
        if (m_had) setenv("TZ", m_old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

class TimeZoneTest : public ::testing::Test {
protected:
    void TearDown() override { zs::sys::ClearExportZone(); }
};

TEST_F(TimeZoneTest, DateTextPadsTheDayWithZeroAndUsesEnglishNames) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // 2000 is a leap year, being a multiple of 400, while 2100 is not, so Feb 29 2000 exists and
    // 2100 begins right after Dec 31 2099.
    const Case cases[] = {
        {315626635, "Wed Jan 02 02:03:55 1980"},
        {0, "Thu Jan 01 00:00:00 1970"},
        {951782400, "Tue Feb 29 00:00:00 2000"},
        {1206000000, "Thu Mar 20 08:00:00 2008"},
        {2147483647, "Tue Jan 19 03:14:07 2038"},
        {2147483648LL, "Tue Jan 19 03:14:08 2038"},  // past the signed 32-bit range
        {4294967295LL, "Sun Feb 07 06:28:15 2106"},  // the last record time
        {4102444800LL, "Fri Jan 01 00:00:00 2100"},  // not a leap year
    };
    for (const Case& c : cases) EXPECT_EQ(UtcText(c.seconds), c.text) << c.seconds;
}

TEST_F(TimeZoneTest, FixedExportZoneShiftsLocalTimeOnly) {
    zs::sys::SetExportZone(8);
    // +8 hours moves 02:03:55 to 10:03:55 on the same day, and -5 moves it back across midnight to
    // Jan 01 21:03:55.
    EXPECT_EQ(LocalText(315626635), "Wed Jan 02 10:03:55 1980");
    EXPECT_EQ(UtcText(315626635), "Wed Jan 02 02:03:55 1980");
    zs::sys::SetExportZone(-5);
    EXPECT_EQ(LocalText(315626635), "Tue Jan 01 21:03:55 1980");
    zs::sys::SetExportZone(13);
    EXPECT_EQ(LocalText(4294967295LL), "Sun Feb 07 19:28:15 2106");
    ASSERT_TRUE(zs::sys::GetExportZone().has_value());
    EXPECT_EQ(*zs::sys::GetExportZone(), 13);
}

TEST_F(TimeZoneTest, FixedExportZoneHasNoDaylightSaving) {
    SystemZone zone("EST5EDT,M3.2.0,M11.1.0");
    zs::sys::SetExportZone(-5);
    // With the export zone at -5, noon UTC in July reads 07:00; once it is cleared, EST5EDT is on
    // summer time, UTC-4, giving 08:00, while January stays at 07:00.
    EXPECT_EQ(LocalText(1214913600), "Tue Jul 01 07:00:00 2008");  // 12:00 UTC
    zs::sys::ClearExportZone();
    EXPECT_FALSE(zs::sys::GetExportZone().has_value());
    EXPECT_EQ(LocalText(1214913600), "Tue Jul 01 08:00:00 2008");  // the system zone's summer time
    EXPECT_EQ(LocalText(1199188800), "Tue Jan 01 07:00:00 2008");
}

TEST_F(TimeZoneTest, UnrepresentableTimesAreRefused) {
    CivilTime t;
    // The ends of int64 cannot be held as calendar fields, and adding a zone offset to INT64_MAX
    // would overflow, so both are refused.
    EXPECT_FALSE(zs::sys::ToUtcTime(INT64_MAX, &t));
    EXPECT_FALSE(zs::sys::ToLocalTime(INT64_MIN, &t));
    zs::sys::SetExportZone(3);
    EXPECT_FALSE(zs::sys::ToLocalTime(INT64_MAX, &t));
}

TEST_F(TimeZoneTest, StandardBiasIgnoresDaylightSavingOnBothHemispheres) {
    struct Case {
        const char* tz;
        int bias;
    };
    const Case cases[] = {
        {"UTC0", 0},
        {"EST5EDT,M3.2.0,M11.1.0", 300},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600},
        {"CST-8", -480},
        {"IST-5:30", -330},
    };
    for (const Case& c : cases) {
        SystemZone zone(c.tz);
        // The bias is the minutes added to local standard time to get UTC, positive west of
        // Greenwich: EST gives 300, AEST -600 and IST -330, whatever daylight rules the TZ string
        // carries.
        EXPECT_EQ(zs::sys::StandardZoneBiasMinutes(), c.bias) << c.tz;
    }
}

}  // namespace

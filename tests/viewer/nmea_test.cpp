/*
 * Tests GPS NMEA handling: GpsNmeaParser::Parse feeds one sentence at a time into a GpsFix, the
 * ParseDecimal and ParseSignedDecimal helpers read number fields, and GpsNmeaTokenizer splits
 * sentences into fields. Each test builds its own parser and fix, so state carried between Parse
 * calls appears only within one test. That state is the GSV cycle in progress, the sentence
 * counter, the last-was-RMC flag and the coordinates kept from earlier sentences. Parse returns 1
 * when a sentence updated the fix and 0 otherwise.
 */
#include "viewer/gps/GpsNmea.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes the string's size as an int length, with no terminator needed, the same way the viewer
// hands over a received line.
int Feed(GpsNmeaParser& parser, GpsFix& fix, const std::string& line) {
    return parser.Parse(line.data(), static_cast<int>(line.size()), &fix);
}

TEST(GpsNmeaParser, RmcFillsTimePositionSpeedAndCourse) {
    GpsNmeaParser parser;
    GpsFix fix;
    // The date 230394 is expected to give year 2094. The course 084.4 is expected as 84, so the
    // fraction is dropped.
    EXPECT_EQ(1, Feed(parser, fix, "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r"));
    EXPECT_EQ(2094, fix.utc.wYear);
    EXPECT_EQ(3, fix.utc.wMonth);
    EXPECT_EQ(23, fix.utc.wDay);
    EXPECT_EQ(12, fix.utc.wHour);
    EXPECT_EQ(35, fix.utc.wMinute);
    EXPECT_EQ(19, fix.utc.wSecond);
    EXPECT_EQ('A', fix.status);
    // 4807.038 is split as 48 degrees and 7 minutes, and the leftover 0.038 minutes times 60 gives
    // 2.28 seconds.
    EXPECT_EQ(48, fix.latDeg);
    EXPECT_EQ(7, fix.latMin);
    EXPECT_NEAR(2.28, fix.latSec, 1e-9);
    EXPECT_EQ(11, fix.lonDeg);
    EXPECT_EQ(31, fix.lonMin);
    EXPECT_NEAR(0, fix.lonSec, 1e-9);
    EXPECT_EQ('N', fix.northSouth);
    EXPECT_EQ('E', fix.eastWest);
    EXPECT_NEAR(22.4, fix.knots, 1e-9);
    EXPECT_EQ(84, fix.course);
    // An RMC leaves the counter at 0 and sets LastWasRmc, while the GGA and GSA below raise the
    // counter to 2.
    EXPECT_EQ(0, parser.SentenceCounter());
    EXPECT_TRUE(parser.LastWasRmc());
}

TEST(GpsNmeaParser, EmptyCoordinateKeepsTheEarlierOne) {
    GpsNmeaParser parser;
    GpsFix fix;
    Feed(parser, fix, "$GPRMC,123519,A,2503.1234,N,12134.5678,E,0,0,230394,,*00\r");
    EXPECT_EQ(25, fix.latDeg);
    EXPECT_EQ(3, fix.latMin);
    // 0.1234 minutes times 60 gives 7.404 seconds.
    EXPECT_NEAR(7.404, fix.latSec, 1e-9);
    // The status field is still written, but empty latitude and longitude fields leave the earlier
    // values in place.
    Feed(parser, fix, "$GPRMC,123520,V,,,,,0,0,230394,,*00\r");
    EXPECT_EQ(25, fix.latDeg);
    EXPECT_EQ(121, fix.lonDeg);
    EXPECT_EQ('V', fix.status);
}

TEST(GpsNmeaParser, GsvCycleIsTakenOnlyAtItsLastMessage) {
    GpsNmeaParser parser;
    GpsFix fix;
    // Messages 1 and 2 of a three-message cycle return 0 and only the last returns 1. Slots are
    // expected four to a message, so message 2's two satellites leave slots 6 and 7 at 0 and
    // message 3 starts at slot 8.
    EXPECT_EQ(0, Feed(parser, fix, "$GPGSV,3,1,10,01,10,020,30,02,20,040,31,03,30,060,32,04,40,080,33*00\r"));
    EXPECT_EQ(0, Feed(parser, fix, "$GPGSV,3,2,10,05,50,100,34,06,60,120,35*00\r"));
    EXPECT_EQ(1, Feed(parser, fix, "$GPGSV,3,3,10,07,70,140,36,08,80,160,37*00\r"));
    EXPECT_EQ(10, fix.inView);
    EXPECT_EQ(5, fix.sats[4].number);
    EXPECT_EQ(6, fix.sats[5].number);
    EXPECT_EQ(120, fix.sats[5].azimuth);
    EXPECT_EQ(35, fix.sats[5].snr);
    EXPECT_EQ(0, fix.sats[6].number);  // message 2 held only two satellites
    EXPECT_EQ(0, fix.sats[7].number);
    EXPECT_EQ(7, fix.sats[8].number);
    EXPECT_EQ(1, Feed(parser, fix, "$GPGSV,1,1,01,14,00,090,30*47\r"));
    EXPECT_EQ(14, fix.sats[0].number);
    EXPECT_EQ(0, fix.sats[8].number);  // the first message of a cycle empties the table
}

// The cycle announces 16 satellites; the expectations below show that message 4's four satellites
// store nothing yet still close the cycle with 1.
TEST(GpsNmeaParser, GsvMessagesPastTheTableStoreNothingButEndTheirCycle) {
    GpsNmeaParser parser;
    GpsFix fix;
    Feed(parser, fix, "$GPGSV,4,1,16,01,10,020,30,02,20,040,31,03,30,060,32,04,40,080,33*00\r");
    Feed(parser, fix, "$GPGSV,4,2,16,05,50,100,34,06,60,120,35,07,60,120,35,08,60,120,35*00\r");
    Feed(parser, fix, "$GPGSV,4,3,16,09,50,100,34,10,60,120,35,11,60,120,35,12,60,120,35*00\r");
    GpsFix before = fix;
    EXPECT_EQ(1, Feed(parser, fix, "$GPGSV,4,4,16,13,50,100,34,14,60,120,35,15,60,120,35,16,60,120,35*00\r"));
    for (int i = 0; i < kGpsSatelliteSlots; ++i) EXPECT_EQ(before.sats[i].number, fix.sats[i].number);
    // A message numbered 0 neither writes slot 0 nor empties the table, since slot 11 still holds
    // 12.
    Feed(parser, fix, "$GPGSV,4,0,16,99,50,100,34*00\r");
    EXPECT_EQ(0, fix.sats[0].number == 99);
    EXPECT_EQ(12, fix.sats[11].number);
}

TEST(GpsNmeaParser, GgaAndGsa) {
    GpsNmeaParser parser;
    GpsFix fix;
    EXPECT_EQ(1, Feed(parser, fix, "$GPGGA,123519,2502.0380,N,12133.0000,E,1,08,0.9,545.4,M,46.9,M,,*47\r"));
    EXPECT_NEAR(0.9, fix.hdop, 1e-12);
    EXPECT_NEAR(545.4, fix.altitude, 1e-9);
    // GSA fills used[] by field position: the empty third field gives 0, and 24 in the eighth
    // field lands in used[7].
    EXPECT_EQ(1, Feed(parser, fix, "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r"));
    EXPECT_EQ('3', fix.fixMode);
    EXPECT_EQ(4, fix.used[0]);
    EXPECT_EQ(0, fix.used[2]);
    EXPECT_EQ(24, fix.used[7]);
    EXPECT_NEAR(2.5, fix.pdop, 1e-12);
    EXPECT_EQ(2, parser.SentenceCounter());
    EXPECT_FALSE(parser.LastWasRmc());
}

TEST(GpsNmeaParser, SentencesItDoesNotReadChangeNothing) {
    GpsNmeaParser parser;
    GpsFix fix;
    Feed(parser, fix, "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,*00\r");
    // A GLL and a GLONASS-talker GSV both return 0, leave the counter and flag as the RMC set
    // them, and keep the fix.
    EXPECT_EQ(0, Feed(parser, fix, "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r"));
    EXPECT_EQ(0, Feed(parser, fix, "$GLGSV,1,1,01,70,00,090,30*00\r"));
    EXPECT_EQ(0, parser.SentenceCounter());
    EXPECT_TRUE(parser.LastWasRmc());
    EXPECT_EQ(48, fix.latDeg);
}

// The 8-bit counter comes round to 0 after 256 sentences; only an RMC may look like one.
TEST(GpsNmeaParser, CounterWrapDoesNotLookLikeAnRmc) {
    GpsNmeaParser parser;
    GpsFix fix;
    Feed(parser, fix, "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,*00\r");
    // A counter of 0 on its own would report an RMC here, so the flag has to come from the
    // sentence type.
    for (int i = 0; i < 256; ++i) Feed(parser, fix, "$GPGGA,123519,,,,,1,08,0.9,1.0,M,,M,,*00\r");
    EXPECT_EQ(0, parser.SentenceCounter());
    EXPECT_FALSE(parser.LastWasRmc());
}

TEST(GpsNmeaParser, NoiseAndOverlongLinesStayInsideTheRecord) {
    GpsNmeaParser parser;
    GpsFix fix;
    // A 600-digit field in a GSV is rejected with 0 instead of overflowing the slot numbers.
    std::string noise = "$GPGSV,3,1," + std::string(600, '9') + ",1,2,3*00\r";
    EXPECT_EQ(0, Feed(parser, fix, noise));
    std::string huge = "$GPRMC,123519,A,4807.038,N,01131.000,E,99999999999999999999,99999999999999,230394,,*00\r";
    EXPECT_EQ(1, Feed(parser, fix, huge));
    // A 20-digit course field saturates at the largest int instead of wrapping.
    EXPECT_EQ(2147483647, fix.course);
    std::string fields = "$GPGSA";
    // 80 fields are more than a typical sentence holds, and parsing still returns 1.
    for (int i = 0; i < 80; ++i) fields += ",1";
    EXPECT_EQ(1, Feed(parser, fix, fields + "\r"));
}

struct DecimalCase {
    const char* text;
    double value;
};

class ParseDecimalTable : public testing::TestWithParam<DecimalCase> {};

TEST_P(ParseDecimalTable, Reads) { EXPECT_DOUBLE_EQ(GetParam().value, ParseDecimal(GetParam().text)); }

// ParseDecimal takes digits and dots only. In "0.5.3", later dots are skipped and their digits
// keep extending the fraction, giving 0.53. A sign, space or letter anywhere makes the result 0.
INSTANTIATE_TEST_SUITE_P(Values, ParseDecimalTable,
                         testing::Values(DecimalCase{"022.4", 22.4}, DecimalCase{"0.5.3", 0.53},
                                         DecimalCase{"", 0}, DecimalCase{"12a", 0}, DecimalCase{" 1", 0},
                                         DecimalCase{"+5", 0}, DecimalCase{"-12.5", 0},
                                         DecimalCase{"1-2", 0}),
                         [](const testing::TestParamInfo<DecimalCase>& info) { return "case" + std::to_string(info.index); });

class ParseSignedDecimalTable : public testing::TestWithParam<DecimalCase> {};

TEST_P(ParseSignedDecimalTable, Reads) { EXPECT_DOUBLE_EQ(GetParam().value, ParseSignedDecimal(GetParam().text)); }

// ParseSignedDecimal allows one leading minus. A plus, a lone minus, a doubled minus or a minus
// inside the number gives 0.
INSTANTIATE_TEST_SUITE_P(Values, ParseSignedDecimalTable,
                         testing::Values(DecimalCase{"-12.5", -12.5}, DecimalCase{"545.4", 545.4},
                                         DecimalCase{"-", 0}, DecimalCase{"--5", 0}, DecimalCase{"+5", 0},
                                         DecimalCase{"-1-2", 0}, DecimalCase{"", 0}),
                         [](const testing::TestParamInfo<DecimalCase>& info) { return "case" + std::to_string(info.index); });

// Where the sign is read: the altitude only. A negative speed or course reads as 0, as it always did.
struct SignCase {
    const char* sentence;
    double knots, altitude;
    int course;
};

class SignTable : public testing::TestWithParam<SignCase> {};

TEST_P(SignTable, SignReadOnlyWhereItMeansSomething) {
    GpsNmeaParser parser;
    GpsFix fix;
    // Presetting 99 shows which fields a sentence writes: RMC must leave the altitude at 99 and
    // GGA the speed and course. A negative geoid height does not change the altitude.
    fix.knots = 99;
    fix.course = 99;
    fix.altitude = 99;
    Feed(parser, fix, GetParam().sentence);
    EXPECT_DOUBLE_EQ(GetParam().knots, fix.knots);
    EXPECT_EQ(GetParam().course, fix.course);
    EXPECT_DOUBLE_EQ(GetParam().altitude, fix.altitude);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SignTable,
    testing::Values(SignCase{"$GPRMC,123519,A,2502.0380,N,12133.0000,E,-1.0,084.4,230394,,*00\r", 0, 99, 84},
                    SignCase{"$GPRMC,123519,A,2502.0380,N,12133.0000,E,022.4,-5,230394,,*00\r", 22.4, 99, 0},
                    SignCase{"$GPGGA,123519,2502.0380,N,12133.0000,E,1,08,0.9,-12.5,M,46.9,M,,*00\r", 99, -12.5, 99},
                    SignCase{"$GPGGA,123519,2502.0380,N,12133.0000,E,1,08,0.9,-0.5,M,-46.9,M,,*00\r", 99, -0.5, 99}),
    [](const testing::TestParamInfo<SignCase>& info) { return "case" + std::to_string(info.index); });

TEST(GpsNmeaParser, NegativeAltitudeIsKept) {
    GpsNmeaParser parser;
    GpsFix fix;
    Feed(parser, fix, "$GPGGA,123519,2502.0380,N,12133.0000,E,1,08,0.9,-12.5,M,46.9,M,,*00\r");
    EXPECT_DOUBLE_EQ(-12.5, fix.altitude);
}

TEST(GpsNmeaTokenizer, FieldsChecksumAndBounds) {
    GpsNmeaTokenizer t;
    const std::string s = "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n";
    t.SetSentence(s.data(), static_cast<int>(s.size()));
    // The fields are GPGLL, six data fields, the checksum text 31 ended by the CR, and an empty
    // field after the LF.
    EXPECT_EQ(9, t.GetFieldCount());  // the checksum digits close at the CR; the LF adds an empty field
    char text[GpsNmeaTokenizer::kFieldText] = "untouched";
    // Indexes outside 0 to count-1 return 0 and leave the caller's buffer untouched.
    EXPECT_EQ(0, t.GetField(-1, text));
    EXPECT_EQ(0, t.GetField(9, text));
    EXPECT_STREQ("untouched", text);
    EXPECT_EQ(1, t.GetField(0, text));
    EXPECT_STREQ("GPGLL", text);
    EXPECT_EQ(1, t.GetField(7, text));
    EXPECT_STREQ("31", text);
    // Checksum is the value computed over the sentence, and ChecksumMatches compares it with the
    // hex text in field 7.
    EXPECT_EQ(0x31, t.Checksum());
    EXPECT_TRUE(t.ChecksumMatches(7));
    EXPECT_EQ(nullptr, t.GetFieldPtr(9));
    EXPECT_EQ(0, t.GetFieldLength(9));
}

TEST(GpsNmeaTokenizer, TextAfterTheLastSeparatorFormsNoField) {
    GpsNmeaTokenizer t;
    // "tail" has no separator after it, so only GPGGA, 1 and 2 count.
    const std::string s = "$GPGGA,1,2,tail";
    t.SetSentence(s.data(), static_cast<int>(s.size()));
    EXPECT_EQ(3, t.GetFieldCount());
}

TEST(GpsNmeaTokenizer, LongFieldIsCutForTheParsers) {
    GpsNmeaTokenizer t;
    // A 200-character field is copied into the kFieldText buffer cut to 99 characters, so the
    // number parsers never see more.
    const std::string s = "$GPGGA," + std::string(200, '7') + ",x*00\r";
    t.SetSentence(s.data(), static_cast<int>(s.size()));
    char text[GpsNmeaTokenizer::kFieldText];
    ASSERT_EQ(1, t.GetField(1, text));
    EXPECT_EQ(99u, std::string(text).size());
}

}  // namespace

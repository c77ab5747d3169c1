// The sentence parsers and the receiver state they leave, fed through the same assembly and dispatch the
// reader runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/NmeaText.h"
#include "receiver/nmea/SentenceAssembly.h"
#include "receiver/nmea/SentenceDispatch.h"

namespace {

// A sentence with its checksum, without line end.
std::string S(const std::string& body) {
    // FrameCommand appends "*", two hex checksum digits and "\r\n" (see "$PQZR101" ->
    // "$PQZR101*39\r\n" below), so dropping the last two characters leaves the sentence with its
    // checksum but no line end.
    std::string s = rx::FrameCommand(body);
    return s.substr(0, s.size() - 2);
}

// Runs the reader's per-piece loop in the reader's order: assemble, dispatch what is ready, then
// mark used satellites. Marking comes after dispatch so the GSA's used list is applied to the GSV
// table filled in the same pass.
struct Receiver {
    rx::SentenceAssembler assembler;
    rx::TSentenceState state{};
    std::vector<rx::ProprietaryReply> replies;
    void Feed(const std::string& text) {
        // Pieces of at most 100 bytes, as the reader reads them.
        for (size_t i = 0; i < text.size(); i += 100) {
            // Work() yields only the sentences before the cut point; the rest stays in Pending()
            // for a later piece, so dispatch never sees a sentence that may still be growing.
            assembler.AssembleBuffer(std::string_view(text).substr(i, 100));
            rx::DispatchSentences(assembler.Work(), state,
                                  [this](const rx::ProprietaryReply& r) { replies.push_back(r); });
            // Runs after every piece, even one that dispatched nothing, so the Used flags follow
            // the latest GSA and GSV.
            rx::MarkUsedSatellites(state);
        }
    }
};

TEST(Checksum, AcceptsUpperCaseAndRejectsLowerCaseSecondLetterDigit) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"$GPGSA,A,3,01,,05,,,,,,,,,,2.0,1.25,1.5*06", true},
        {"$PQZR705,R130,B2007,M1,S2*01", true},
        {"$PQZR530,220*23", true},
        {"$PQZR514,1,1,0,1,1,5,0,0,0,0,0,0,0,0,0,0,0,0,1*21", true},
        {"$GPGSA,A,3,01,,05,,,,,,,,,,2.0,1.25,1.5*07", false},
        {"$PQZR101*39", true},
        {"$PQZR102*3a", false},   // lower-case letter as the second digit
        {"$GP*", false},          // shorter than 5
        {"$GPGGA,1,2,3", false},  // no "*"
        {"$GPGGA*4", false},      // "*" without room for two digits
    };
    for (const Case& c : cases) EXPECT_EQ(rx::VerifyChecksum(c.text), c.ok) << c.text;
    // The first digit may be lower case: 0xA0 and 0x2A0 agree in 8 bits.
    std::string s = S("$PQZR,X");
    // The first checksum digit can be a digit rather than a letter; then its lower-case form is
    // the same character and there is nothing to test.
    if (s[s.size() - 2] >= 'A') {
        s[s.size() - 2] = static_cast<char>(std::tolower(s[s.size() - 2]));
        EXPECT_TRUE(rx::VerifyChecksum(s));
    }
}

TEST(Checksum, CommandChecksum) {
    // The checksum is the XOR of the bytes after "$": 0x61 ^ 0x62 = 0x03, and 0x03 ^ 0x63 = 0x60,
    // hence "60". Including the "$" (0x24) would give "44".
    EXPECT_EQ(rx::FormatChecksum("$abc"), "60");
    EXPECT_EQ(rx::FrameCommand("$PQZR101"), "$PQZR101*39\r\n");
}

// None of the three sentences carries a valid checksum in this feed; they are dispatched anyway,
// and the state shows it, so only assembly decides what is read here.
TEST(Assembly, AcceptanceSentencesFillTheStateAndTheLastIsHeldBack) {
    Receiver r;
    r.Feed("$GPRMC,080503.000,A,2503.1234,S,12134.5678,E,10.0,45.0,311207,,,A*72\r\n"
           "$GPGGA,080503.000,2503.1234,S,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000*47\r\n"
           "$GPGSA,A,3,01,,05,,,,,,,,,,2.0,1.25,1.5*06\r\n");
    const rx::TPositionInfo& p = r.state.FPosition;
    // RMC date "311207" gives day 31, month 12 and year 2007 (the two digits plus 2000). The time
    // "080503.000" gives 8:05:03.
    EXPECT_EQ(p.Year, 2007);
    EXPECT_EQ(p.Month, 12u);
    EXPECT_EQ(p.Day, 31u);
    EXPECT_EQ(p.Hour, 8u);
    EXPECT_EQ(p.Minute, 5u);
    EXPECT_FLOAT_EQ(p.Second, 3.0f);
    // 2503.1234 is degrees and minutes: 25 + 3.1234 / 60 = 25.052057, and "S" makes it negative.
    // 12134.5678 gives 121 + 34.5678 / 60 = 121.57613.
    EXPECT_NEAR(p.Latitude, -25.052057, 1e-5);
    EXPECT_NEAR(p.Longitude, 121.57613, 1e-4);
    // FormatFixed keeps seven significant digits before padding: 121.57613 rounds to 121.5761, and
    // five decimals make it "121.57610".
    EXPECT_EQ(rx::FormatFixed(std::fabs(p.Latitude), 5), "25.05206");
    EXPECT_EQ(rx::FormatFixed(p.Longitude, 5), "121.57610");
    // Altitude is the GGA height 100.0 plus the geoid separation 15.5.
    EXPECT_FLOAT_EQ(p.Altitude, 115.5f);
    // Speed comes from the 10.0 knot field scaled by 1.8532, giving 18.532.
    EXPECT_NEAR(p.Speed, 18.532, 1e-4);
    EXPECT_EQ(rx::FormatFixed(p.Speed, 1), "18.5");
    EXPECT_FLOAT_EQ(p.Course, 45.0f);
    EXPECT_FLOAT_EQ(p.HDOP, 0.9f);   // the GSA (HDOP 1.25) still waits
    EXPECT_EQ(p.FixType, 1);
    EXPECT_EQ(p.Quality, 1);
    // The GSA is complete, line end included, but no later "$" has arrived, so it stays
    // unassembled.
    EXPECT_EQ(r.assembler.Pending(), "$GPGSA,A,3,01,,05,,,,,,,,,,2.0,1.25,1.5*06\r\n");

    // The ZDA's "$" releases the GSA. The ZDA itself has no checksum digits and no line end, so it
    // waits in turn.
    r.Feed("$GPZDA,080504.000,31,12,2007,00,00*");
    EXPECT_FLOAT_EQ(p.HDOP, 1.25f);
    // GSA mode 3 maps to FixType 2; mode 1 maps to FixType 0 (see VtgGsaZdaAndGga).
    EXPECT_EQ(p.FixType, 2);
    // Empty satellite slots are skipped and the list is packed: "01,,05" fills UsedPrn[0] and
    // UsedPrn[1] and leaves UsedPrn[2] at 0.
    EXPECT_EQ(p.UsedPrn[0], 1);
    EXPECT_EQ(p.UsedPrn[1], 5);
    EXPECT_EQ(p.UsedPrn[2], 0);
    // PDOP, HDOP and VDOP are the three fields after the twelve satellite slots: 2.0, 1.25 and
    // 1.5.
    EXPECT_FLOAT_EQ(p.PDOP, 2.0f);
    EXPECT_FLOAT_EQ(p.VDOP, 1.5f);
}

TEST(Assembly, CompleteSentenceWaitsForTheNextStart) {
    Receiver r;
    std::string gga = S("$GPGGA,080503.000,2503.1234,N,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000") + "\r\n";
    // The first piece stops four bytes short (two checksum digits and "\r\n"); the second
    // completes the line.
    r.Feed(gga.substr(0, gga.size() - 4));
    r.Feed(gga.substr(gga.size() - 4));
    // A complete line with its line end is still not dispatched: Quality keeps its zero start
    // value.
    EXPECT_EQ(r.state.FPosition.Quality, 0);
    r.Feed("$GPG");
    EXPECT_EQ(r.state.FPosition.Quality, 1);
    EXPECT_GT(r.state.FPosition.Latitude, 25.0f);
}

// The cut falls right after the last "$GP" sentence. A proprietary reply before it goes to work;
// one after it stays pending.
TEST(Assembly, ReplyAfterTheLastGpIsTheCutPoint) {
    rx::SentenceAssembler a;
    a.AssembleBuffer("$PQZR500,1000*1B\r\n$GPGLL,1*00\r\n$PQZR530,220*23\r\n");
    EXPECT_EQ(a.Work(), "$PQZR500,1000*1B\r\n$GPGLL,1*00\r\n");
    EXPECT_EQ(a.Pending(), "$PQZR530,220*23\r\n");
}

// Each run starts with the 6 characters of "$GPGGA". A pending text exactly at the limit (3750
// desktop, 375 handheld) survives the next piece. One byte more, and the next piece ("yy") drops
// it.
TEST(Assembly, RunWithoutSentenceStartIsDroppedAfterTheLimit) {
    struct Case {
        rx::AssemblyLimits limits;
        size_t run;
        bool dropped;
    } cases[] = {
        {rx::kDesktopLimits, 3750 - 6, false},
        {rx::kDesktopLimits, 3751 - 6, true},
        {rx::kHandheldLimits, 375 - 6, false},
        {rx::kHandheldLimits, 376 - 6, true},
    };
    for (const Case& c : cases) {
        rx::SentenceAssembler a(c.limits);
        // The run is fed in 100-byte pieces, as the reader does, so the limit is checked between
        // pieces rather than on one large buffer.
        std::string text = "$GPGGA" + std::string(c.run, 'x');
        for (size_t i = 0; i < text.size(); i += 100) a.AssembleBuffer(std::string_view(text).substr(i, 100));
        EXPECT_EQ(a.Pending().size(), text.size());
        a.AssembleBuffer("yy");
        EXPECT_EQ(a.Pending().empty(), c.dropped) << c.run;
        // Work never reaches the assembler's capacity, even when a long run is dropped.
        EXPECT_LT(a.Work().size(), c.limits.capacity);
    }
    // 4,000 characters without "$" after a "$GP": dropped, and the next sentence parses.
    Receiver r;
    // Pending stays within the desktop limit plus one 100-byte piece, since the drop happens only
    // when a later piece arrives.
    r.Feed("$GP" + std::string(4000, 'z'));
    EXPECT_LE(r.assembler.Pending().size(), 3750u + 100u);
    // The trailing "$GP" is the next sentence start that releases the RMC.
    r.Feed(S("$GPRMC,080503.000,A,2503.1234,N,12134.5678,E,10.0,45.0,311207,,,A") + "\r\n$GP");
    EXPECT_EQ(r.state.FPosition.Day, 31u);
}

TEST(Assembly, PieceIsTextUpToItsFirstZeroByte) {
    rx::SentenceAssembler a;
    // The view holds all 14 bytes, including the zero, but only "$GPGGA,1" before the zero is
    // taken as text.
    a.AssembleBuffer(std::string_view("$GPGGA,1\0,2,3", 14));
    EXPECT_EQ(a.Pending(), "$GPGGA,1");
}

TEST(NmeaView, ShowsGpSentencesWithTheirLineEndCutTo255) {
    std::string longLine = "$GPTXT," + std::string(300, 'a');
    // The PQZR line is left out. The 307-character TXT line is cut to 255. The final "$GPRMC,2"
    // has no line end, so it is no line yet. Shown lines lose their "\r\n".
    auto lines = rx::NmeaViewLines("$GPGGA,1*00\r\n$PQZR001,314,3*00\r\n" + longLine + "\r\n$GPRMC,2");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "$GPGGA,1*00");
    EXPECT_EQ(lines[1].size(), 255u);
}

// A GN talker, an unknown type XXX and a GSV with no fields all leave the state at zero. The
// closing "$GP" makes sure the three were actually dispatched.
TEST(Dispatch, OnlyGpTalkerAndTheSevenTypesAndLongEnough) {
    Receiver r;
    r.Feed(S("$GNGGA,080503.000,2503.1234,N,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000") + "\r\n" +
           S("$GPXXX,1,2,3,4,5,6") + "\r\n" + S("$GPGSV") + "\r\n$GP");
    EXPECT_EQ(r.state.FPosition.Quality, 0);
    EXPECT_EQ(r.state.FPosition.Latitude, 0.0f);
}

TEST(Parsers, PositionCases) {
    struct Case {
        const char* body;
        float lat, lon;
        uint8_t fix, quality;
    } cases[] = {
        {"$GPGLL,2503.1234,S,12134.5678,W,080503.000,A,D", -25.052057f, -121.57613f, 1, 2},
        {"$GPGLL,2503.1234,N,12134.5678,E,080503.000,V,A", 25.052057f, 121.57613f, 0, 0},
        {"$GPRMC,080503.000,V,2503.1234,N,12134.5678,E,10.0,45.0,311207,,,A", 25.052057f, 121.57613f, 0, 0},
        {"$GPRMC,080503.000,A,2503.1234,N,12134.5678,E,10.0,45.0,311207,,,E", 25.052057f, 121.57613f, 1, 6},
        {"$GPGGA,080503.000,2503.1234,N,12134.5678,E,2,08,0.9,100.0,M,15.5,M,,0000", 25.052057f, 121.57613f, 1, 2},
        // Without "." the value reads as if the point stood at the end.
        {"$GPGGA,080503.000,2503,N,12134,E,1,08,0.9,100.0,M,15.5,M,,0000", 25.05f, 121.566666f, 1, 1},
    };
    // Each case starts from a zeroed state, so the position is set by that one sentence. With
    // status V (GLL, RMC) the coordinates are still stored while FixType and Quality stay 0.
    for (const Case& c : cases) {
        rx::TSentenceState st{};
        std::string s = S(c.body);
        // The callback may be null here because none of these sentences is a proprietary reply.
        rx::DispatchSentence(s, st, nullptr);
        EXPECT_NEAR(st.FPosition.Latitude, c.lat, 1e-4) << c.body;
        EXPECT_NEAR(st.FPosition.Longitude, c.lon, 1e-4) << c.body;
        EXPECT_EQ(st.FPosition.FixType, c.fix) << c.body;
        EXPECT_EQ(st.FPosition.Quality, c.quality) << c.body;
    }
}

TEST(Parsers, CoordinateWithFewerThanTwoDigitsBeforeThePointKeepsTheOldValue) {
    rx::TSentenceState st{};
    // The first GLL sets the old values that the malformed second GLL must leave in place.
    rx::DispatchSentence(S("$GPGLL,2503.1234,S,12134.5678,E,080503.000,A,A"), st, nullptr);
    // "3.1234" has one digit before the point and ".5" has none, so neither coordinate changes.
    // The time 080504.000 from the same sentence still updates Second to 4.
    rx::DispatchSentence(S("$GPGLL,3.1234,N,.5,W,080504.000,A,A"), st, nullptr);
    EXPECT_NEAR(st.FPosition.Latitude, -25.052057, 1e-5);
    EXPECT_NEAR(st.FPosition.Longitude, 121.57613, 1e-4);
    EXPECT_EQ(st.FPosition.Second, 4.0f);
}

TEST(Parsers, VtgGsaZdaAndGga) {
    rx::TSentenceState st{};
    auto feed = [&](const char* body) { rx::DispatchSentence(S(body), st, nullptr); };
    // Speed comes from the 10.0 knot field (10.0 x 1.8532), not the 18.5 km/h field. Mode A gives
    // FixType 1 and mode N gives 0.
    feed("$GPVTG,45.0,T,,M,10.0,N,18.5,K,A");
    EXPECT_NEAR(st.FPosition.Speed, 18.532, 1e-4);
    EXPECT_EQ(st.FPosition.FixType, 1);
    feed("$GPVTG,45.0,T,,M,10.0,N,18.5,K,N");
    EXPECT_EQ(st.FPosition.FixType, 0);
    // GSA mode 1 sets FixType 0 and Quality 0; mode 3 sets FixType 2 and Quality 1. The DOP fields
    // do not matter here.
    feed("$GPGSA,A,1,,,,,,,,,,,,,9.9,9.9,9.9");
    EXPECT_EQ(st.FPosition.FixType, 0);
    EXPECT_EQ(st.FPosition.Quality, 0);
    feed("$GPGSA,A,3,,,,,,,,,,,,,1.0,2.0,3.0");
    EXPECT_EQ(st.FPosition.FixType, 2);
    EXPECT_EQ(st.FPosition.Quality, 1);
    // ZDA fields are day, month, year: 05, 06, 2008. The time 235959.50 keeps its fraction in
    // Second as 59.5.
    feed("$GPZDA,235959.50,05,06,2008,00,00");
    EXPECT_EQ(st.FPosition.Year, 2008);
    EXPECT_EQ(st.FPosition.Month, 6u);
    EXPECT_EQ(st.FPosition.Day, 5u);
    EXPECT_FLOAT_EQ(st.FPosition.Second, 59.5f);
    // An empty altitude leaves the last one, and its separation is not piled on it.
    feed("$GPGGA,080503.000,2503.1234,N,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000");
    // If an empty altitude added the 15.5 separation again, Altitude would read 131.0.
    feed("$GPGGA,080504.000,2503.1234,N,12134.5678,E,1,08,0.9,,M,15.5,M,,0000");
    EXPECT_FLOAT_EQ(st.FPosition.Altitude, 115.5f);
}

TEST(Parsers, GsvCycleFillsTheTableAndMarksUsed) {
    Receiver r;
    // The GSA lists PRNs 07 and 02. Three GSV messages carry 10 satellites (4 + 4 + 2). The ZDA's
    // "$" releases the last GSV, and Feed then marks Used.
    r.Feed(S("$GPGSA,A,3,07,02,,,,,,,,,,,2.0,1.25,1.5") + "\r\n" +
           S("$GPGSV,3,1,10,07,79,048,42,02,51,062,43,26,36,256,42,27,27,138,42") + "\r\n" +
           S("$GPGSV,3,2,10,09,23,312,31,04,17,187,,08,14,040,39,15,09,101,") + "\r\n" +
           S("$GPGSV,3,3,10,10,05,199,,05,03,293,") + "\r\n" + S("$GPZDA,080504.000,31,12,2007,00,00") + "\r\n");
    const rx::TSentenceState& st = r.state;
    EXPECT_EQ(st.FPosition.InView, 10);
    // FGsvDone becomes 1 once message 3 of 3 has been parsed.
    EXPECT_EQ(st.FGsvDone, 1);
    EXPECT_EQ(st.FSats[0].Prn, 7);
    EXPECT_EQ(st.FSats[0].Elevation, 79);
    EXPECT_EQ(st.FSats[0].Azimuth, 48);
    EXPECT_EQ(st.FSats[0].Snr, 42);
    EXPECT_EQ(st.FSats[0].Used, 1);
    EXPECT_EQ(st.FSats[1].Used, 1);
    EXPECT_EQ(st.FSats[2].Used, 0);
    // Index 5 holds PRN 04, whose SNR field is empty and reads as 0. Index 9 is the tenth and last
    // satellite, PRN 05.
    EXPECT_EQ(st.FSats[5].Snr, 0);
    EXPECT_EQ(st.FSats[9].Prn, 5);
    EXPECT_EQ(st.FSats[10].Prn, 0);
    // A new two-message cycle begins. Message 1 clears the table before filling indices 0 to 3.
    // Message 2 never comes, so FGsvDone goes back to 0.
    r.Feed(S("$GPGSV,2,1,05,11,79,048,42,12,51,062,43,13,36,256,42,14,27,138,42") + "\r\n" +
           S("$GPZDA,080505.000,31,12,2007,00,00") + "\r\n");
    EXPECT_EQ(st.FGsvDone, 0);
    EXPECT_EQ(st.FSats[0].Prn, 11);
    EXPECT_EQ(st.FSats[4].Prn, 0);   // cleared by message 1
}

// Numbers the table has no room for: message 0, message 6 and beyond, more than 20 in view, a negative count,
// a GSV without any field. None of them may touch memory beyond the table.
TEST(Parsers, GsvOutsideTheTableIsDropped) {
    rx::TSentenceState st{};
    auto feed = [&](const std::string& body) { rx::DispatchSentence(S(body), st, nullptr); };
    // Message number 0 has no place in the table, so no entry is written.
    feed("$GPGSV,9,0,36,01,79,048,42,02,51,062,43,03,36,256,42,04,27,138,42");
    for (const rx::TSatInfo& s : st.FSats) EXPECT_EQ(s.Prn, 0);
    // Message m puts its four satellites at index (m - 1) * 4 + k with PRN m * 10 + k. Messages 1
    // to 5 fill all 20 slots, ending with PRN 53 at index 19, and messages 6 to 9 are dropped.
    for (int m = 1; m <= 9; ++m) {
        std::string body = "$GPGSV,9," + std::to_string(m) + ",36";
        for (int k = 0; k < 4; ++k) body += "," + std::to_string(m * 10 + k) + ",10,20,30";
        feed(body);
    }
    EXPECT_EQ(st.FPosition.InView, 36);
    // InView keeps the reported 36, while SatCount caps the usable count at the 20 table slots.
    EXPECT_EQ(rx::SatCount(st.FPosition), 20);
    EXPECT_EQ(st.FSats[19].Prn, 53);
    rx::MarkUsedSatellites(st);
    rx::SortSatsByPrn(st);
    // A negative in-view count gives SatCount 0, so the marking and sorting that follow walk no
    // entries.
    feed("$GPGSV,1,1,-5,01,79,048,42");
    EXPECT_EQ(st.FPosition.InView, -5);
    EXPECT_EQ(rx::SatCount(st.FPosition), 0);
    rx::MarkUsedSatellites(st);
    rx::SortSatsByPrn(st);
    // These calls have no expectation: each must only return without touching the table out of
    // range.
    rx::ParseGSV(S("$GPGSV"), st);
    rx::ParseGSV(S("$GPGSVXXXXXX"), st);
    rx::ParseGSV(S("$GPGSV,1"), st);
}

TEST(Parsers, SortByPrnKeepsEqualPrnsInOrder) {
    rx::TSentenceState st{};
    int prns[] = {12, 3, 12, 7, 3};
    for (int i = 0; i < 5; ++i) {
        st.FSats[i].Prn = prns[i];
        // Snr stores the original index, so the result shows whether equal PRNs kept their order.
        st.FSats[i].Snr = i;
    }
    st.FPosition.InView = 5;
    rx::SortSatsByPrn(st);
    // The two 3s come from indices 1 and 4 and keep that order; the two 12s keep 0 before 2. The
    // sort is stable.
    int want[][2] = {{3, 1}, {3, 4}, {7, 3}, {12, 0}, {12, 2}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(st.FSats[i].Prn, want[i][0]);
        EXPECT_EQ(st.FSats[i].Snr, want[i][1]);
    }
}

TEST(Parsers, LongFieldIsCutAndGluedSentenceIsNotReadAsFields) {
    rx::TSentenceState st{};
    // The 300-character latitude field is cut, and parsing goes on from the next field, so Quality
    // and Altitude are still read.
    std::string body = "$GPGGA,080503.000," + std::string(300, '1') + ",N,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000";
    rx::DispatchSentence(S(body), st, nullptr);
    EXPECT_EQ(st.FPosition.Quality, 1);
    EXPECT_FLOAT_EQ(st.FPosition.Altitude, 115.5f);
    // A GGA whose fields end early, glued to the next sentence without a line end.
    rx::TSentenceState st2{};
    // Each S() carries its own checksum, so the GGA's "*" sits in the middle of the text. The GGA
    // reads up to its "N"; Longitude and Quality stay 0 rather than being taken from the RMC's
    // fields.
    std::string glued = S("$GPGGA,080503.000,2503.1234,N") + S("$GPRMC,1,A,3,4,5,6,7,8");
    rx::DispatchSentence(glued, st2, nullptr);
    EXPECT_NEAR(st2.FPosition.Latitude, 25.052057, 1e-5);
    EXPECT_EQ(st2.FPosition.Longitude, 0.0f);
    EXPECT_EQ(st2.FPosition.Quality, 0);
}

TEST(Parsers, ChannelSentence) {
    rx::TSentenceState st{};
    // Each channel field is PPSSs: "14422" gives PRN 14, SNR 42 and status 2; "03000" gives PRN 3
    // and status 0; "05101" gives status 1.
    rx::DispatchSentence(S("$PQZRCHN,14422,03000,05101"), st, nullptr);
    EXPECT_EQ(st.FChannelsReady, 1);
    EXPECT_EQ(st.FChannels[0].Prn, 14);
    EXPECT_EQ(st.FChannels[0].Snr, 42);
    EXPECT_EQ(st.FChannels[0].Status, 2);
    EXPECT_EQ(st.FChannels[1].Prn, 3);
    EXPECT_EQ(st.FChannels[1].Status, 0);
    EXPECT_EQ(st.FChannels[2].Status, 1);
    rx::TSentenceState st2{};
    // An empty field leaves FChannelsReady at 0, yet the channel parsed before it is still stored.
    rx::DispatchSentence(S("$PQZRCHN,14422,,05101"), st2, nullptr);
    EXPECT_EQ(st2.FChannelsReady, 0);
    EXPECT_EQ(st2.FChannels[0].Prn, 14);
    // 40 fields: 32 are read and the rest ignored.
    std::string many = "$PQZRCHN";
    // Forty "01302" fields give PRN 1, SNR 30 and status 2 each. Only 32 channels are kept, the
    // last at index 31.
    for (int i = 0; i < 40; ++i) many += ",01302";
    rx::TSentenceState st3{};
    rx::DispatchSentence(S(many), st3, nullptr);
    EXPECT_EQ(st3.FChannelsReady, 1);
    EXPECT_EQ(st3.FChannels[31].Snr, 30);
    // The channel sentence never reaches the reply reader.
    bool reply = false;
    // Dispatch handles CHN itself, so the reply callback is never called for it.
    rx::DispatchSentence(S("$PQZRCHN,14422"), st3, [&](const rx::ProprietaryReply&) { reply = true; });
    EXPECT_FALSE(reply);
}

TEST(FormatFixed, SevenSignificantDigits) {
    // Seven significant digits first: 121.576134 becomes 121.5761, then five decimals give
    // "121.57610".
    EXPECT_EQ(rx::FormatFixed(121.576134, 5), "121.57610");
    EXPECT_EQ(rx::FormatFixed(0.0, 5), "0.00000");
    EXPECT_EQ(rx::FormatFixed(2.5, 1), "2.5");
    EXPECT_EQ(rx::FormatFixed(35.2, 1), "35.2");
    // Halves round away from zero.
    EXPECT_EQ(rx::FormatFixed(1.25, 1), "1.3");
    EXPECT_EQ(rx::FormatFixed(-1.25, 1), "-1.3");
    EXPECT_EQ(rx::FormatFixed(0.04, 1), "0.0");
    // 14.974 rounds to 15.0 with one decimal.
    EXPECT_EQ(rx::FormatFixed(14.974, 1), "15.0");
    // 123456789 has more than seven digits before the point, so the result switches to exponent
    // form, with seven significant digits.
    EXPECT_EQ(rx::FormatFixed(123456789.0, 1), "1.234568E+8");
}

TEST(Numbers, StrictIntegerAndItsMessage) {
    int32_t v = 0;
    EXPECT_TRUE(rx::StrToIntStrict("38400", &v));
    EXPECT_EQ(v, 38400);
    // Surrounding spaces are accepted; a trailing letter, an empty text or a value outside int32
    // fails.
    EXPECT_TRUE(rx::StrToIntStrict(" -1 ", &v));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(rx::StrToIntStrict("abc", &v));
    EXPECT_FALSE(rx::StrToIntStrict("12x", &v));
    EXPECT_FALSE(rx::StrToIntStrict("", &v));
    EXPECT_FALSE(rx::StrToIntStrict("99999999999", &v));
    EXPECT_EQ(rx::InvalidIntegerMessage("abc"), "'abc' is not a valid integer value");
}

}  // namespace

// Captured streams of real receivers replay without harm: the table never holds more than 20 satellites
// and the parsers find positions in them.
namespace {

// ZS_NMEA_FIXTURES is a directory path that the build must define. The file is read in binary mode
// in 4096-byte chunks, so every byte of the capture is replayed unchanged.
std::string ReadFixture(const std::string& name) {
    std::FILE* f = std::fopen((std::string(ZS_NMEA_FIXTURES) + "/" + name).c_str(), "rb");
    // A file that fails to open is reported as a test failure and yields empty text. That log then
    // finds no position and fails only if one was expected.
    EXPECT_NE(f, nullptr) << name;
    std::string text;
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

TEST(Replay, CapturedLogs) {
    // The multi-constellation receiver gives its position only under the GN talker, which is not read.
    struct Log {
        const char* name;
        bool position;
    } logs[] = {{"beidou-bd.log", false}, {"bt451.log", true}, {"et-332.log", true},
                {"gp-320fw-2019-04-07-coldboot.log", true}, {"myguide-3100.log", true}, {"polarx2.log", true},
                {"ublox-lea-5h.log", true}};
    // beidou-bd.log is expected to produce no position.
    for (const auto& [name, expectPosition] : logs) {
        Receiver r;
        std::string text = ReadFixture(name);
        int maxCount = 0;
        bool position = false;
        // The capture goes in 100-byte pieces, the size Feed also uses. After each piece the table
        // is sorted, and the largest SatCount and any non-zero latitude are recorded.
        for (size_t i = 0; i < text.size(); i += 100) {
            r.Feed(text.substr(i, 100));
            rx::SortSatsByPrn(r.state);
            maxCount = std::max(maxCount, rx::SatCount(r.state.FPosition));
            position = position || r.state.FPosition.Latitude != 0.0f;
        }
        EXPECT_LE(maxCount, 20) << name;
        EXPECT_EQ(position, expectPosition) << name;
    }
}

}  // namespace

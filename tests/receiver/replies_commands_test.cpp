// Proprietary replies as the desktop form shows them, and the command set with its exact bytes and pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/clock.h"
#include "receiver/nmea/NmeaText.h"
#include "receiver/nmea/ProprietaryReplies.h"
#include "receiver/nmea/ReceiverCommands.h"

namespace {

// Framing appends the checksum suffix and the trailing "\r\n" (the exact-bytes cases below end
// that way), so cutting the last two characters leaves a body with a valid checksum in the form
// the parser is fed.
std::string S(const std::string& body) {
    std::string s = rx::FrameCommand(body);
    return s.substr(0, s.size() - 2);
}

// A failed parse is recorded as a non-fatal failure naming the sentence, and the default reply is
// still returned so the caller's checks run and report their own mismatches.
rx::ProprietaryReply Parse(const std::string& sentence) {
    rx::ProprietaryReply r;
    EXPECT_TRUE(rx::ParseProprietaryReply(sentence, &r)) << sentence;
    return r;
}

TEST(Replies, Acknowledgements) {
    struct Case {
        const char* body;
        int command, result;
    } cases[] = {{"$PQZR001,314,3", 314, 3}, {"$PQZR001,314,2", 314, 2}, {"$PQZR001,314,1", 314, 1},
                 {"$PQZR001,-1,3", -1, 3}};
    // For an acknowledgement, `value` holds the first field and `result` the second; a negative
    // first field such as -1 is accepted like any other.
    for (const Case& c : cases) {
        rx::ProprietaryReply r = Parse(S(c.body));
        EXPECT_EQ(r.kind, rx::ReplyKind::Ack);
        EXPECT_EQ(r.value, c.command);
        EXPECT_EQ(r.result, c.result);
    }
    rx::ProprietaryReply r;
    // The suffix *00 does not match the body, so the parse is rejected even though the code is a
    // listed one.
    EXPECT_FALSE(rx::ParseProprietaryReply("$PQZR001,314,3*00", &r));   // bad checksum
    // The checksum here is valid, so the rejection comes from 999 not being a known reply code.
    EXPECT_FALSE(rx::ParseProprietaryReply(S("$PQZR999,1"), &r));       // unlisted
}

TEST(Replies, RatesFillTheBoxes) {
    rx::TReplyValues v;
    rx::ProprietaryReply r = Parse("$PQZR514,1,1,0,1,1,5,0,0,0,0,0,0,0,0,0,0,0,0,1*21");
    // Storing a rate reply both fills the values and returns the display step the form should
    // refresh.
    EXPECT_EQ(rx::StoreReply(r, v), rx::DisplayStep::NmeaRates);
    // GLL, RMC, VTG, GGA, GSA, GSV, ZDA, MCHN
    std::array<int, 8> want = {1, 1, 0, 1, 1, 5, 0, 1};
    // The eighth box does not take the eighth field: in this reply fields 8 to 18 are 0 and the
    // last, field 19, is 1, and the expected MCHN box is 1.
    EXPECT_EQ(rx::RateBoxIndices(r), want);
    // The stored text is everything after "$PQZR514," including the checksum suffix.
    EXPECT_STREQ(v.FRateText, "1,1,0,1,1,5,0,0,0,0,0,0,0,0,0,0,0,0,1*21");
    // Three-digit rates: the stored text is cut to its 74 characters, the boxes still get every field.
    std::string body = "$PQZR514";
    // Nineteen fields of 255 give a rate text of 19*3 + 18 = 75 characters plus the
    // three-character checksum suffix, 78 in all, which exceeds the 74 kept.
    for (int i = 0; i < 19; ++i) body += ",255";
    r = Parse(S(body));
    rx::StoreReply(r, v);
    EXPECT_EQ(std::string(v.FRateText).size(), 74u);
    // A field of 255 is far outside the box's range, so its index is -1 rather than a clamped
    // value.
    EXPECT_EQ(rx::RateBoxIndices(r)[7], -1);   // above 10: no selection
    // With only two fields the third box has no field at all, which is reported as kKeep, distinct
    // from -1.
    EXPECT_EQ(rx::RateBoxIndices(Parse(S("$PQZR514,2,3")))[2], rx::kKeep);
}

TEST(Replies, StoredValuesAndDisplaySteps) {
    rx::TReplyValues v;
    struct Case {
        std::string sentence;
        rx::DisplayStep step;
    } cases[] = {
        {S("$PQZR500,200"), rx::DisplayStep::FixRate},  {S("$PQZR501,2"), rx::DisplayStep::DgpsSbas},
        {S("$PQZR501,1"), rx::DisplayStep::DgpsRtcm},   {S("$PQZR501,7"), rx::DisplayStep::DgpsNone},
        {S("$PQZR519,1"), rx::DisplayStep::SbasIntegrity}, {S("$PQZR519,0"), rx::DisplayStep::SbasTest},
        {"$PQZR530,220*23", rx::DisplayStep::Datum},    {S("$PQZR590,7"), rx::DisplayStep::FlashRemain},
        {S("$PQZR702,1,0,57600"), rx::DisplayStep::RtcmBaud}, {S("$PQZR556,1,0.0000025"), rx::DisplayStep::Tcxo},
        {S("$PQZR500,0"), rx::DisplayStep::None},       {S("$PQZR500,1001"), rx::DisplayStep::None},
    };
    // The cases are stored in order into one `v`, so the checks that follow see the last value
    // each reply kind left.
    for (const Case& c : cases) EXPECT_EQ(rx::StoreReply(Parse(c.sentence), v), c.step) << c.sentence;
    // 200 is taken as a period in milliseconds: 1000 / 200 = 5 Hz. The later 500,0 and 500,1001
    // replies returned None and left this value untouched.
    EXPECT_EQ(v.FFixRateHz, 5);
    EXPECT_EQ(v.FDatum, 220);
    // The stored datum number is used directly as an index into the item list.
    EXPECT_STREQ(rx::kDatumItems[v.FDatum], "(220) WGS 1984 \"Global Definition\"");
    EXPECT_EQ(v.FFlashRemain, 7u);
    EXPECT_EQ(v.FRtcmBaud, 57600u);
    // 57600 maps to index 5, while 1200 and 9600 both map to index 1.
    EXPECT_EQ(rx::RtcmBaudIndex(v.FRtcmBaud), 5);
    EXPECT_EQ(rx::RtcmBaudIndex(1200), 1);
    EXPECT_EQ(rx::RtcmBaudIndex(9600), 1);
    rx::StoreReply(Parse(S("$PQZR500,300")), v);
    // 1000 / 300 is 3.33, stored as 3, so the division truncates.
    EXPECT_EQ(v.FFixRateHz, 3);
}

TEST(Replies, Texts) {
    rx::TReplyValues v;
    rx::StoreReply(Parse(S("$PQZR556,1,0.0000025")), v);
    // The reply's 0.0000025 is shown as 2.5 ppm, so it is scaled by a million; the first argument
    // selects which text is produced.
    EXPECT_EQ(rx::TcxoText(1, v.FTcxoPpm), "2.5  (ppm)");
    EXPECT_EQ(rx::TcxoText(0, v.FTcxoPpm), "No Fix(Unknown)");
    // With 2 as the first argument the text is empty, whatever ppm value is passed.
    EXPECT_EQ(rx::TcxoText(2, 1000.0f), "");
    // The count is padded with two spaces on each side.
    EXPECT_EQ(rx::FlashRemainCaption(12), "Write setting into flash (remain  12  times to modify)");

    // A four-field version reply fills release, build, model and SDK.
    rx::StoreReply(Parse("$PQZR705,R130,B2007,M1,S2*01"), v);
    EXPECT_EQ(rx::FirmwareCaption(v), "Orvex (f/w: R130 B2007)");
    EXPECT_EQ(rx::VersionLabel(v), "R130   B2007");
    EXPECT_EQ(rx::ModelSdkText(v), "M1 / S2");
    // Only release and build: model and SDK stay.
    rx::StoreReply(Parse(S("$PQZR705,R131,B2008")), v);
    EXPECT_EQ(rx::FirmwareCaption(v), "Orvex (f/w: R131 B2008)");
    EXPECT_EQ(rx::ModelSdkText(v), "M1 / S2");
    // Texts longer than their 29 characters are cut.
    rx::StoreReply(Parse(S("$PQZR705," + std::string(40, 'R') + ",B")), v);
    // The 40-character release is stored as its first 29 characters.
    EXPECT_EQ(std::string(v.FRelease), std::string(29, 'R'));
}

TEST(Datums, ListHas223ItemsWithItsTwoExceptions) {
    EXPECT_STREQ(rx::kDatumItems[0], "(0) WGS1984 \"International\"");
    EXPECT_STREQ(rx::kDatumItems[3], "(3) User \"Setting\tUser Setting\"");
    EXPECT_STREQ(rx::kDatumItems[83], "(83) Hongkong 1963 Hongkong");
    EXPECT_STREQ(rx::kDatumItems[84], "(84) Hu Tzu Shan \"Taiwan\"");
    EXPECT_STREQ(rx::kDatumItems[222], "(222) Zanderij \"Suriname\"");
    // Every entry must begin with "(i) " for its own index i, so the number shown in an item
    // always equals its position in the list.
    for (int i = 0; i < rx::kDatumCount; ++i) {
        std::string head = "(" + std::to_string(i) + ") ";
        EXPECT_EQ(std::string(rx::kDatumItems[i]).substr(0, head.size()), head);
    }
}

TEST(Commands, FixedTextsCarryTheirChecksum) {
    const char* fixed[] = {rx::kCmdHotStart, rx::kCmdWarmStart, rx::kCmdColdStart, rx::kCmdFactoryReset,
                           rx::kCmdCurrentTest, rx::kCmdWakeUp, rx::kCmdCorrectionNone, rx::kCmdCorrectionRtcm,
                           rx::kCmdCorrectionSbas, rx::kCmdSbasSearchOff, rx::kCmdSbasSearchOn, rx::kCmdSbasTest,
                           rx::kCmdSbasIntegrity, rx::kCmdPowerSaveOff, rx::kCmdPowerSaveOn, rx::kCmdQueryFixRate,
                           rx::kCmdQueryCorrection, rx::kCmdQueryNmeaRates, rx::kCmdQuerySbasMode, rx::kCmdQueryDatum,
                           rx::kCmdQueryTcxo, rx::kCmdQueryFlash, rx::kCmdQueryRtcmPort, rx::kCmdQueryVersion};
    // Each constant must equal the framing of its own text up to '*', so a fixed command cannot
    // carry a checksum that framing would not produce.
    for (const char* f : fixed) {
        std::string s = f;
        EXPECT_EQ(rx::FrameCommand(s.substr(0, s.find('*'))), s);
    }
}

TEST(Commands, ExactBytes) {
    struct Case {
        std::string built;
        const char* want;
    } cases[] = {
        {rx::BuildFixRateCommand(3), "$PQZR220,333*26\r\n"},
        {rx::BuildFixRateCommand(1), "$PQZR220,1000*14\r\n"},
        {rx::BuildDatumCommand(84), "$PQZR330,84*19\r\n"},
        {rx::BuildOutputRatesCommand(rx::NmeaRates{}), "$PQZR314,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0*23\r\n"},
        {rx::BuildRtcmPortCommand(9600), "$PQZR250,1,0,9600*1C\r\n"},
        {rx::BuildBaudRateCommand(115200), "$PQZR251,115200*14\r\n"},
        {rx::kCmdCorrectionRtcm, "$PQZR301,1*26\r\n"},
        {rx::kCmdHotStart, "$PQZR101*39\r\n"},
        {rx::kCmdWarmStart, "$PQZR102*3A\r\n"},
        {rx::kCmdColdStart, "$PQZR103*3B\r\n"},
        {rx::kCmdQueryVersion, "$PQZR605*3A\r\n"},
    };
    // Each built command is compared byte for byte, including the checksum and the "\r\n" line
    // end.
    for (const Case& c : cases) EXPECT_EQ(c.built, c.want);
    // The datum box without a selection sends -1.
    EXPECT_EQ(rx::BuildDatumCommand(-1), rx::FrameCommand("$PQZR330,-1"));
    // 390: fields 4-10 in the flash order GLL, RMC, VTG, GSA, GSV, GGA, ZDA.
    rx::FlashSettings f;
    // The eight rates are in box order GLL, RMC, VTG, GGA, GSA, GSV, ZDA, MCHN, so GGA's 4 moves
    // behind GSA's 5 and GSV's 6, and MCHN's 8 follows ZDA's 7, ahead of datum 84, correction 2
    // and 9600.
    f.writeProtect = true;
    f.rates = {1, 2, 3, 4, 5, 6, 7, 8};
    f.datum = 84;
    f.correction = 2;
    EXPECT_EQ(rx::BuildFlashCommand(f), rx::FrameCommand("$PQZR390,1,1,38400,1,2,3,5,6,4,7,8,84,2,9600"));
    // Nothing to send for a rate of 0 Hz or a rate above 255.
    EXPECT_EQ(rx::BuildFixRateCommand(0), "");
    rx::NmeaRates big;
    big.gsv = 256;
    EXPECT_EQ(rx::BuildOutputRatesCommand(big), "");
    // 5 is the position of GSV in box order (GLL 0, RMC 1, VTG 2, GGA 3, GSA 4, GSV 5), the first
    // rate that blocks the command.
    EXPECT_EQ(rx::FirstRateAbove255(big), 5);
}

// Records what was written and when, on a clock where pauses pass at once.
class RecordingLink : public rx::CommandLink {
public:
    // These two flags are what IsOpen and IsSocket return, so a test can close the link or switch
    // it to socket mode.
    bool open = true, socket = false;
    struct Write {
        std::string text;
        uint64_t at;
    };
    std::vector<Write> writes;
    bool IsOpen() const override { return open; }
    bool IsSocket() const override { return socket; }
    bool Write(std::string_view text) override {
        // Each write is stamped with the clock currently installed, which in the fixture is the
        // fast clock, so the pauses show up as timestamp gaps.
        writes.push_back({std::string(text), zs::sys::CurrentClock().NowMs()});
        return true;
    }
};

class CommandTiming : public ::testing::Test {
protected:
    // Members are built in declaration order: the clock exists before ScopedClock installs it, and
    // `start` is read last, from the installed clock.
    zs::sys::FastClock clock;
    zs::sys::ScopedClock scoped{&clock};
    RecordingLink link;
    uint64_t start = clock.NowMs();
};

TEST_F(CommandTiming, OutputRatesGoInPiecesOf16AfterTheLeadPause) {
    std::string cmd = rx::BuildOutputRatesCommand(rx::NmeaRates{});
    ASSERT_TRUE(rx::SendOutputRates(link, cmd));
    // The default command is 51 bytes (49 characters plus "\r\n"), which splits into 16 + 16 + 16
    // + 3.
    ASSERT_EQ(link.writes.size(), 4u);
    size_t sizes[] = {16, 16, 16, 3};
    std::string joined;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(link.writes[i].text.size(), sizes[i]);
        // The first piece goes 1500 ms after the call, and each later piece 100 ms after the one
        // before it.
        EXPECT_EQ(link.writes[i].at, start + 1500 + 100 * i);
        joined += link.writes[i].text;
    }
    EXPECT_EQ(joined, cmd);
    // The clock ends a further 100 ms after the last piece, so a pause follows the final write as
    // well.
    EXPECT_EQ(clock.NowMs(), start + 1500 + 300 + 100);
}

TEST_F(CommandTiming, OutputRatesOverTheSocketGoWhole) {
    link.socket = true;
    std::string cmd = rx::BuildOutputRatesCommand(rx::NmeaRates{});
    rx::SendOutputRates(link, cmd);
    // On a socket the command goes in one write, with no splitting into pieces.
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_EQ(link.writes[0].text, cmd);
}

TEST_F(CommandTiming, StartupQueriesInOrderAtLeast100msApart) {
    rx::SendStartupQueries(link);
    const char* want[] = {"$PQZR605*3A\r\n", "$PQZR414*38\r\n", "$PQZR400*3D\r\n", "$PQZR602*3D\r\n",
                          "$PQZR401*3C\r\n", "$PQZR419*35\r\n", "$PQZR490*34\r\n", "$PQZR430*3E\r\n"};
    ASSERT_EQ(link.writes.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(link.writes[i].text, want[i]);
        if (i) {
            // Only the spacing is checked, not exact times, so any gap of 100 ms or more passes.
            EXPECT_GE(link.writes[i].at - link.writes[i - 1].at, 100u);
        }
    }
}

TEST_F(CommandTiming, RestartsAndTheVersionQueryAfterACold) {
    struct Case {
        rx::StartKind kind;
        std::vector<std::string> sent;
    } cases[] = {
        {rx::StartKind::Hot, {"$PQZR101*39\r\n"}},
        {rx::StartKind::Warm, {"$PQZR102*3A\r\n"}},
        {rx::StartKind::Cold, {"$PQZR103*3B\r\n", "$PQZR605*3A\r\n"}},
        {rx::StartKind::Factory, {"$PQZR104*3C\r\n", "$PQZR605*3A\r\n"}},
    };
    for (const Case& c : cases) {
        link.writes.clear();
        uint64_t callbackAt = 0;
        // The callback records when it runs on the fast clock, so its delay relative to the first
        // write can be measured.
        ASSERT_TRUE(rx::SendStart(link, c.kind, [&] { callbackAt = clock.NowMs(); }));
        ASSERT_EQ(link.writes.size(), c.sent.size());
        for (size_t i = 0; i < c.sent.size(); ++i) EXPECT_EQ(link.writes[i].text, c.sent[i]);
        // For every start kind, including hot and warm with one write, the callback runs 1000 ms
        // after the restart command is written.
        EXPECT_EQ(callbackAt - link.writes[0].at, 1000u);
        if (c.sent.size() == 2) {
            // After a cold or factory start, the version query follows the restart command by 1000
            // ms.
            EXPECT_EQ(link.writes[1].at - link.writes[0].at, 1000u);
        }
    }
}

TEST_F(CommandTiming, NothingIsWrittenWithoutALink) {
    // With the link closed, every send function must refuse and take none of its pauses.
    link.open = false;
    EXPECT_FALSE(rx::SendCommand(link, rx::kCmdHotStart));
    EXPECT_FALSE(rx::SendOutputRates(link, "x"));
    EXPECT_FALSE(rx::SendStart(link, rx::StartKind::Cold, nullptr));
    rx::SendStartupQueries(link);
    EXPECT_TRUE(link.writes.empty());
    // The clock is unchanged, so no pause was taken before the link check.
    EXPECT_EQ(clock.NowMs(), start);
}

}  // namespace

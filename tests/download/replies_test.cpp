// One data reply examined as the wait sees it: completeness, then checksum, then address.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include "logger/link/DataReply.h"
#include "logger/link/LoggerProtocol.h"

using namespace data_reply;

namespace {

// Builds data replies as framed sentences carrying an eight-digit hex address and kDataDigits fill
// characters. It checks what ExamineDataReply returns for whole, cut and damaged text against an
// expected address. Cut text is Incomplete, and a framing, checksum, content or later-address
// fault is Bad. An earlier chunk is Stale, and another sentence is NotData with its own length.
// CheckDataReply is tested on its own for its three results.
std::string Reply(DWORD address, char fill = 'A') {
    char head[32];
    // The head is 20 characters: the fixed prefix, eight upper-case hex digits of the address and
    // a comma. The data digits follow it.
    std::snprintf(head, sizeof head, "$PQZR182,8,%08X,", address);
    return FrameSentence(std::string(head) + std::string(kDataDigits, fill));
}

Verdict Look(const std::string& text, DWORD expected) { return ExamineDataReply(text.data(), text.size(), expected).verdict; }

}  // namespace

TEST(DataReply, WholeReplyHasItsFixedLength) {
    std::string r = Reply(0x2000);
    ASSERT_EQ(r.size(), kLength);
    Examined e = ExamineDataReply(r.data(), r.size(), 0x2000);
    EXPECT_EQ(e.verdict, Verdict::Expected);
    EXPECT_EQ(e.length, kLength);
    EXPECT_EQ(e.address, 0x2000u);
}

TEST(DataReply, CaughtBetweenStarAndDigitsIsStillArriving) {
    std::string r = Reply(0x800);
    // Cuts at the star, or one or two characters past it inside the checksum, must still count as
    // arriving, not as a bad checksum.
    for (size_t cut : {size_t{5}, kStarOffset, kStarOffset + 1, kStarOffset + 2, kLength - 1})
        EXPECT_EQ(Look(r.substr(0, cut), 0x800), Verdict::Incomplete) << "cut at " << cut;
}

TEST(DataReply, EachFaultIsBadOrSkipped) {
    const DWORD expected = 0x1000;
    std::string good = Reply(expected);
    std::string badSum = good;
    badSum[kStarOffset + 1] = badSum[kStarOffset + 1] == '0' ? '1' : '0';
    std::string lower = good;
    // Lower-cases the two checksum digits. When both are decimal digits the text stays unchanged,
    // so the case list falls back to badSum.
    for (size_t i = kStarOffset + 1; i < kStarOffset + 3; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    std::string dropped = good;
    // Removes 7 bytes from inside the data, leaving a reply shorter than kLength.
    dropped.erase(100, 7);
    std::string dollar = good;
    dollar[300] = '$';
    std::string nonHex = FrameSentence("$PQZR182,8,00001000," + std::string(kDataDigits - 1, 'A') + "G");
    std::string noStar = good;
    noStar[kStarOffset] = '#';
    struct Case {
        const char* name;
        std::string text;
        Verdict verdict;
    } cases[] = {
        {"bad checksum", badSum, Verdict::Bad},
        {"lower-case digits", lower == good ? badSum : lower, Verdict::Bad},
        {"bytes lost, next sentence follows", dropped + Reply(expected + kChunkBytes), Verdict::Bad},
        {"bytes lost, line ended early", dropped, Verdict::Bad},
        {"a dollar inside", dollar, Verdict::Bad},
        {"non-hex data", nonHex, Verdict::Bad},
        {"no star", noStar, Verdict::Bad},
        {"a later chunk (one lost)", Reply(expected + kChunkBytes), Verdict::Bad},
        {"an earlier chunk", Reply(expected - kChunkBytes), Verdict::Stale},
        {"another sentence", FrameSentence("$PQZR182,3,8,00012340"), Verdict::NotData},
    };
    // A later address is Bad because a chunk in between was lost, whereas an earlier address is
    // only Stale.
    for (const Case& c : cases) EXPECT_EQ(Look(c.text, expected), c.verdict) << c.name;
}

TEST(DataReply, SkippedSentencesReportTheirLength) {
    std::string other = FrameSentence("$PQZR182,3,8,00012340");
    std::string text = other + Reply(0);
    Examined e = ExamineDataReply(text.data(), text.size(), 0);
    EXPECT_EQ(e.verdict, Verdict::NotData);
    // The length covers only the first sentence, not the whole text, so the data reply after it
    // can be examined next.
    EXPECT_EQ(e.length, other.size());
}

TEST(DataReply, ChecksumResults) {
    std::string r = Reply(0);
    EXPECT_EQ(CheckDataReply(r.data(), r.size()), kChecksumGood);
    // Offset 30 lies among the data digits after the 20-character head, so changing 'A' to 'B'
    // breaks the checksum.
    r[30] = 'B';
    EXPECT_EQ(CheckDataReply(r.data(), r.size()), kChecksumBad);
    std::string half = r.substr(0, kStarOffset);
    EXPECT_EQ(CheckDataReply(half.data(), half.size()), kNoStar);
}

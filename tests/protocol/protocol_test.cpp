// The logger command texts, byte for byte, and the reply conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "logger/link/LoggerProtocol.h"

namespace {

struct LogCase {
    int type, first, second;
    const char* bytes;
};

TEST(Framing, LogCommandsAreExactBytes) {
    const LogCase cases[] = {
        {2, 1, 0, "$PQZR182,2,1*31\r\n"},
        {400, 0, 0, "$PQZR400*3D\r\n"},
        {2, 3, 0, "$PQZR182,2,3*33\r\n"},
        {2, 4, 0, "$PQZR182,2,4*34\r\n"},
        {2, 6, 0, "$PQZR182,2,6*36\r\n"},
        {2, 8, 0, "$PQZR182,2,8*38\r\n"},
        {7, 0x1F0000, 0x10, "$PQZR182,7,1F0000,10*5F\r\n"},
        {1, 3, 50, "$PQZR182,1,3,50*19\r\n"},
        {6, 1, 0, "$PQZR182,6,1*35\r\n"},
        {14, 38400, 0, "$PQZR182,14,38400*08\r\n"},
        {7, 0, 0x10000, "$PQZR182,7,0,10000*28\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildLogSentence(c.type, c.first, c.second), c.bytes) << c.bytes;
}

TEST(Framing, ZarvoCommandsAreExactBytes) {
    const struct {
        int n;
        const char* text;
        const char* bytes;
    } cases[] = {
        {1, "", "$ZARVO580,1*70\r\n"},   {2, "", "$ZARVO580,2*73\r\n"},   {3, "", "$ZARVO580,3*72\r\n"},
        {4, "abc", "$ZARVO580,4,abc*39\r\n"}, {5, "", "$ZARVO580,5*74\r\n"}, {6, "ignored", "$ZARVO580,6*77\r\n"},
        {7, "", "$ZARVO580,7*76\r\n"},   {8, "", "$ZARVO580,8*79\r\n"},   {10, "", "$ZARVO580,10*40\r\n"},
        {11, "", "$ZARVO580,11*41\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildZarvoSentence(c.n, c.text), c.bytes) << c.bytes;
}

TEST(Framing, FieldRulesOfBothSenders) {
    // The track-log sender prints type 7/12 fields even when zero, and type 6,2's second field.
    EXPECT_EQ(BuildLogSentence(12, 0, 0), FrameSentence("$PQZR182,12,0,0"));
    EXPECT_EQ(BuildLogSentence(6, 2, 0), FrameSentence("$PQZR182,6,2,0"));
    EXPECT_EQ(BuildLogSentence(1, 1, 255), FrameSentence("$PQZR182,1,1,FF"));
    EXPECT_EQ(BuildLogSentence(3, 9, 255), FrameSentence("$PQZR182,3,9,FF"));
    EXPECT_EQ(BuildLogSentence(3, 3, 255), FrameSentence("$PQZR182,3,3,255"));
    // The connection page's sender leaves out every zero field.
    EXPECT_EQ(BuildShortLogSentence(7, 0, 0), FrameSentence("$PQZR182,7"));
    EXPECT_EQ(BuildShortLogSentence(2, 8, 0), "$PQZR182,2,8*38\r\n");
    EXPECT_EQ(BuildShortLogSentence(9990, 0, 0), FrameSentence("$Close"));
    EXPECT_EQ(BuildShortLogSentence(9999, 0, 0), FrameSentence("$Zarvo"));
}

TEST(Framing, ChecksumBelowSixteenKeepsLeadingZero) {
    // "$A" has checksum 0x41; "$AB" 0x03.
    EXPECT_EQ(FrameSentence("$AB"), "$AB*03\r\n");
    EXPECT_EQ(HexDigit(0), '0');
    EXPECT_EQ(HexDigit(9), '9');
    EXPECT_EQ(HexDigit(10), 'A');
    EXPECT_EQ(HexDigit(15), 'F');
}

TEST(Hex, HexToInt) {
    EXPECT_EQ(HexToInt("0x1f"), 31u);
    EXPECT_EQ(HexToInt("12G4"), 0x12u);
    EXPECT_EQ(HexToInt("001F0000"), 0x1F0000u);
    EXPECT_EQ(HexToInt("ffffffff"), 0xFFFFFFFFu);
    EXPECT_EQ(HexToInt(""), 0u);
    EXPECT_EQ(HexToInt("*12"), 0u);
    EXPECT_EQ(HexToInt(nullptr), 0u);
}

TEST(Hex, HexToBytes) {
    BYTE out[4] = {};
    HexToBytes("00FFa57", out, 4);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0xA5);
    EXPECT_EQ(out[3], 0x07);   // one digit left, then the end: no read past it
}

// A short text ends the reading: what lies after its terminator is never read (ASan sees a read past a heap
// text; here the bytes after the terminator would show up in the result).
TEST(Hex, HexToBytesStopsAtTheEndOfAShortText) {
    struct Case {
        const char text[10];
        int count;
        BYTE want[4];
    };
    const Case cases[] = {
        {"AB\0CDEF01", 4, {0xAB, 0, 0, 0}},
        {"A\0CDEF01", 3, {0x0A, 0, 0}},
        {"\0ABCDEF0", 2, {0, 0}},
        {"ABCD\0EF0", 3, {0xAB, 0xCD, 0}},
    };
    for (const auto& c : cases) {
        BYTE out[4] = {0x55, 0x55, 0x55, 0x55};
        HexToBytes(c.text, out, c.count);
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(out[i], c.want[i]) << c.text << " byte " << i;
    }
    std::vector<char> exact = {'0', '1', 'F'};   // no terminator room to spare: a heap text of exactly 3 digits
    exact.push_back('\0');
    BYTE out[4] = {};
    HexToBytes(exact.data(), out, 4);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x0F);
    EXPECT_EQ(out[2], 0);
}

TEST(Values, ValueToIndexTables) {
    const int seconds[][2] = {{1, 0}, {10, 2}, {15, 3}, {30, 4}, {60, 5}, {120, 6}, {5, 1}, {0, 1}, {-1, 1}};
    for (auto& c : seconds) EXPECT_EQ(ValueToIndex(0, c[0]), c[1]) << c[0];
    const int metres[][2] = {{100, 1}, {150, 2}, {300, 3}, {500, 4}, {1000, 5}, {10, 0}, {0, 0}};
    for (auto& c : metres) EXPECT_EQ(ValueToIndex(1, c[0]), c[1]) << c[0];
    EXPECT_EQ(ValueToIndex(2, 100), 0);
}

TEST(Replies, FindWithinTheFirstCharacters) {
    std::string pad(19, 'x');
    std::string text = pad + "$PQZR182,3,8,00012340*hh";
    EXPECT_EQ(FindLogReply(text.c_str(), 20), text.c_str() + 19);
    EXPECT_EQ(FindLogReply(text.c_str(), 19), nullptr);
    EXPECT_EQ(FindLogReplyStart(text.data()), text.data() + 19);
    std::string later = std::string(20, 'x') + "$PQZR182";
    EXPECT_EQ(FindLogReplyStart(later.data()), nullptr);
    EXPECT_EQ(FindZarvoReply("ab$ZARVO001,3,123*00\r\n", 80) != nullptr, true);
    EXPECT_EQ(FindLogReply(static_cast<const char*>(nullptr), 80), nullptr);
    // The search ends at the text's end.
    char shortText[] = "$PQZR18";
    EXPECT_EQ(FindLogReply(shortText, 80), nullptr);
}

TEST(Replies, IsReplyComplete) {
    EXPECT_TRUE(IsReplyComplete("$ZARVO001,3,123*1A\r\n", 256));
    EXPECT_FALSE(IsReplyComplete("$ZARVO001,3,123*1A\r", 256));
    EXPECT_FALSE(IsReplyComplete("$ZARVO001,3,123*1A", 256));
    EXPECT_FALSE(IsReplyComplete("$ZARVO001,3,123*", 256));
    EXPECT_FALSE(IsReplyComplete("$ZARVO001,3,123", 256));
    EXPECT_FALSE(IsReplyComplete(nullptr, 256));
    // A name holding "*": the checksum's star is the line's last one; a later line's star does not count.
    EXPECT_TRUE(IsReplyComplete("$ZARVO001,5,a*b*4F\r\n", 256));
    EXPECT_TRUE(IsReplyComplete("$ZARVO001,5,**x*4F\r\n", 256));
    EXPECT_FALSE(IsReplyComplete("$ZARVO001,5,a*b*4", 256));
    EXPECT_FALSE(IsReplyComplete("$ZARVO001,5,a*b", 256));
    EXPECT_FALSE(IsReplyComplete("$ZARVO001,3,1\r\n$PQZR001,3*1A\r\n", 256));
    // The star must lie within n characters.
    EXPECT_FALSE(IsReplyComplete("$ZARVO001,3,123*1A\r\n", 10));
    // Text ending right after the star: nothing past the terminator is read (ASan would tell).
    const char* exact = "x*";
    char* copy = new char[3];
    std::memcpy(copy, exact, 3);
    EXPECT_FALSE(IsReplyComplete(copy, 256));
    delete[] copy;
}

TEST(Replies, CutReplyStaysInsideTheText) {
    char reply[] = "$PQZR182,3,8,00012340*2C\r\n";
    char* v = CutReply(reply, 14, 8, [](char* t, int) { return FindLogReplyStart(t); });
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "0012340*");
    EXPECT_EQ(HexToInt(v), 0x12340u);
    char shortReply[] = "$PQZR182,3";
    char* s = CutReply(shortReply, 13, 10, [](char* t, int n) { return FindLogReply(t, n); });
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    char none[] = "nothing here";
    EXPECT_EQ(CutReply(none, 1, 1, [](char* t, int n) { return FindLogReply(t, n); }), nullptr);
}

TEST(Values, FreeRecordsNeverExceedTheMemory) {
    const struct {
        DWORD address, records;
    } cases[] = {{0, 131072}, {0x00012340, (0x200000 - 0x12340) / 16}, {0x001FFFF0, 1}, {0x00200000, 0},
                 {0x00300000, 0}, {0xFFFFFFF0, 0}, {0x001FFFC0, 4}, {0x001FFFD0, 3}};
    for (auto& c : cases) EXPECT_EQ(FreeRecordsForAddress(c.address), c.records) << std::hex << c.address;
}

TEST(Values, QueryReplyHeads) {
    EXPECT_EQ(LogQueryReplyHead(8), "$PQZR182,3,8,");
    EXPECT_EQ(ZarvoReplyHead(10), "$ZARVO001,10,");
    EXPECT_TRUE(IsNotConnected(kNotConnected));
    EXPECT_FALSE(IsNotConnected("Not Connected yet"));
    EXPECT_FALSE(IsNotConnected(nullptr));
}

}  // namespace

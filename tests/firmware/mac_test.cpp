// The Bluetooth address sentences, the answer parser and the registry text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "logger/link/BluetoothAddress.h"

namespace {

std::string Framed(const std::string& body) {
    unsigned x = 0;
    for (size_t i = 1; i < body.size(); ++i) x ^= static_cast<unsigned char>(body[i]);
    char sum[3];
    std::snprintf(sum, sizeof sum, "%02X", x);
    return body + "*" + sum + "\r\n";
}

// The address in registry order. The sentences carry the same six bytes last-first: the restore
// sentence sends "0A1B2C,3D4E5F", and the reply digits "0A1B2C3D4E5F" parse back into this array.
const BYTE kAddr[kMacSize] = {0x5F, 0x4E, 0x3D, 0x2C, 0x1B, 0x0A};

}  // namespace

TEST(MacSentenceTest, QueryAndRestore) {
    EXPECT_EQ(MacQuerySentence(), "$PQZR492*36\r\n");
    EXPECT_EQ(MacRestoreSentence(kAddr), "$PQZR392,0A1B2C,3D4E5F*37\r\n");
    const BYTE blank[kMacSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(MacRestoreSentence(blank), "$PQZR392,FFFFFF,FFFFFF*31\r\n");
}

TEST(MacReplyTest, WholeAnswers) {
    struct Case {
        std::string text;
        MacReply expected;
    };
    const std::string good = "$PQZR592,0A1B2C3D4E5F*1D\r\n";
    // The parser scans all the text received so far. Echoes of the query, other sentences and
    // stray bytes ahead of the answer are skipped, and a damaged answer followed by a good one
    // still gives Valid. A tail still missing its CR LF gives Partial so the caller can wait for
    // more, while a bare LF ending gives None.
    const Case cases[] = {
        {good, MacReply::Valid},
        {"$PQZR492*36\r\n" + good, MacReply::Valid},                             // our own echo first
        {"$GPGGA,1*00\r\n\xFF\x13garbage" + good, MacReply::Valid},
        {"$PQZR592,0a1b2c3d4e5f*1D\r\n", MacReply::Valid},                      // lower-case digits
        {"$PQZR592,0A1B2C3D4E5F*1d\r\n", MacReply::Valid},                      // lower-case checksum digits
        {"$PQZR592,0A1B2C3D4E5F*3C\r\n", MacReply::None},                       // bad checksum
        {"$PQZR592,0A1B2C3D4E*29\r\n", MacReply::None},                         // ten digits
        {"$PQZR592,0A1B2C3D4E5F00*1D\r\n", MacReply::None},                     // fourteen
        {"$PQZR592,0A1B2C3D4E5G*1D\r\n", MacReply::None},                       // not hexadecimal
        {"$PQZR592,0A1B2C3D4E5F*1D", MacReply::Partial},                        // CR LF still to come
        {"$PQZR592,0A1B2C3D4E5F*1D\n", MacReply::None},
        {"$PQZR592,0A1B2C", MacReply::Partial},
        {"$PQZR5", MacReply::Partial},
        {"", MacReply::None},
        {"$PQZR010*2E\r\n", MacReply::None},
        {"$PQZR592,0A1B2C3D4E5F*3C\r\n" + good, MacReply::Valid},               // a damaged one, then a good one
    };
    for (const auto& c : cases) {
        // Zeroed, so a Valid result proves the parser itself wrote the six bytes compared with
        // kAddr.
        BYTE addr[kMacSize] = {};
        EXPECT_EQ(ParseMacReply(c.text, addr), c.expected) << c.text;
        if (c.expected == MacReply::Valid) {
            EXPECT_EQ(std::memcmp(addr, kAddr, kMacSize), 0) << c.text;
        }
    }
}

TEST(MacReplyTest, ChecksumOfTheSentenceIsChecked) {
    EXPECT_EQ(Framed("$PQZR592,0A1B2C3D4E5F"), "$PQZR592,0A1B2C3D4E5F*1D\r\n");
    BYTE addr[kMacSize];
    // Twelve F digits framed with their own correct checksum parse as Valid, into the all-0xFF
    // value that IsBlankMac reports as blank.
    EXPECT_EQ(ParseMacReply(Framed("$PQZR592,FFFFFFFFFFFF"), addr), MacReply::Valid);
    EXPECT_TRUE(IsBlankMac(addr));
    EXPECT_FALSE(IsBlankMac(kAddr));
}

TEST(MacRegistryTest, TextBothWays) {
    EXPECT_EQ(MacRegistryText(kAddr), "5F:4E:3D:2C:1B:0A");
    struct Case {
        const char* text;
        bool good;
    };
    // The parser accepts only six colon-separated two-digit hex groups, in either case, with
    // nothing before or after.
    const Case cases[] = {
        {"5F:4E:3D:2C:1B:0A", true},
        {"5f:4e:3d:2c:1b:0a", true},
        {"", false},
        {"5F:4E:3D:2C:1B", false},
        {"5F:4E:3D:2C:1B:0A:", false},
        {"5F-4E-3D-2C-1B-0A", false},
        {"5F:4E:3D:2C:1B:0G", false},
        {"5F4E:3D:2C:1B:0A:", false},
        {" 5F:4E:3D:2C:1B:0A", false},
    };
    for (const auto& c : cases) {
        // Filled with a value unlike kAddr, so a refused text can be shown to leave the array
        // untouched and an accepted one to overwrite all of it.
        BYTE addr[kMacSize] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(ParseMacRegistryText(c.text, addr), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(std::memcmp(addr, kAddr, kMacSize), 0) << c.text;
        } else {
            const BYTE untouched[kMacSize] = {1, 2, 3, 4, 5, 6};
            EXPECT_EQ(std::memcmp(addr, untouched, kMacSize), 0) << c.text;
        }
    }
}

// Version resources: the block compiled from the test program's script, read back through the reader calls, and
// crafted blocks handed to the reader through its seam.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "platform/win/windows.h"

namespace {

// Exercises the version-resource reader: the running test program's own block (read through
// /proc/self/exe), blocks built in code and written into a file among other bytes, and crafted or
// damaged blocks registered by name with SetFileVersionBlock. Each read goes size first, then
// fetch into a buffer of that size, then VerQueryValue on paths into the copy. ChooseTranslation
// picks an entry of the translation table, and the tests check that its language and code page
// name a string table that exists. Tests that register blocks clear them again so later reads of
// those names find nothing.
const char* kSelf = "/proc/self/exe";

// The handle starts at 1 so the check shows that GetFileVersionInfoSize writes zero into it; an
// empty vector means no block, whether the size was zero or the fetch failed.
std::vector<unsigned char> ReadBlock(const std::string& path) {
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    if (size && !GetFileVersionInfo(path.c_str(), 0, size, block.data())) block.clear();
    return block;
}

std::string Text(const std::vector<unsigned char>& block, const std::string& path) {
    void* p = nullptr;
    UINT len = 0;
    if (!VerQueryValue(block.data(), path.c_str(), &p, &len)) return "<none>";
    return std::string(static_cast<const char*>(p));
}

std::string VersionText(const std::vector<unsigned char>& block) {
    void* p = nullptr;
    UINT len = 0;
    if (!VerQueryValue(block.data(), "\\", &p, &len) || len != sizeof(VS_FIXEDFILEINFO)) return "<none>";
    VS_FIXEDFILEINFO f;
    std::memcpy(&f, p, sizeof f);
    char buf[64];
    std::snprintf(buf, sizeof buf, " %d.%d.%d.%d", HIWORD(f.dwProductVersionMS), LOWORD(f.dwProductVersionMS),
                  HIWORD(f.dwProductVersionLS), LOWORD(f.dwProductVersionLS));
    return buf;
}

// The About box's choice among translation entries: the user's language, then its primary language (low byte),
// then neutral, then English, then the first entry.
DWORD ChooseTranslation(const DWORD* table, size_t count, LANGID user) {
    // Each entry holds the language in its low word and the code page in its high word; an exact
    // language match wins first.
    for (size_t i = 0; i < count; ++i)
        if (LOWORD(table[i]) == user) return table[i];
    // Primary language by low byte: a user of 0x0807 against {0x0407, 0x0404} takes 0x0407, since
    // both end in 0x07.
    for (size_t i = 0; i < count; ++i)
        if ((LOWORD(table[i]) & 0xFF) == (user & 0xFF)) return table[i];
    // Neutral (0) is tried before English (9), each matching the whole id or its low byte, so
    // 0x0409 counts as English.
    for (WORD lang : {0, 9})
        for (size_t i = 0; i < count; ++i)
            if (LOWORD(table[i]) == lang || (LOWORD(table[i]) & 0xFF) == lang) return table[i];
    // Traced for user 0x0409 on {0x0407, 0x0404}: no exact match, no low byte 0x09, no 0 or 9
    // entry, so the German entry is returned.
    return table[0];
}

}  // namespace

TEST(VersionInfo, TheProgramsOwnBlockGivesItsVersionAndBothTranslations) {
    auto block = ReadBlock(kSelf);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(VersionText(block), " 1.2.3.4");
    void* p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &p, &len));
    // Two entries of four bytes each.
    ASSERT_EQ(len, 8u);
    DWORD table[2];
    std::memcpy(table, p, sizeof table);
    // MAKELONG puts the language in the low word, so this is 0x04B00407.
    EXPECT_EQ(table[0], MAKELONG(0x0407, 1200));
    EXPECT_EQ(table[1], MAKELONG(0x0404, 950));
    // Keys compare without regard to case.
    EXPECT_EQ(Text(block, "\\stringfileinfo\\040704b0\\productname"), "Protokollierer");
    // The Chinese table is kept under code page 950 (0x03B6), so a key with 04B0 finds nothing.
    EXPECT_EQ(Text(block, "\\StringFileInfo\\040404B0\\ProductName"), "<none>");
    ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040403B6\\ProductName", &p, &len));
    // The length counts the bytes of the stored text plus its terminating zero.
    EXPECT_EQ(len, std::strlen("記錄器") + 1);
}

TEST(VersionInfo, TheTranslationFollowsTheUsersLanguage) {
    auto block = ReadBlock(kSelf);
    ASSERT_FALSE(block.empty());
    void* p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &p, &len));
    const auto* table = static_cast<const DWORD*>(p);
    struct Case {
        LANGID user;
        const char* product;
    } cases[] = {
        {0x0407, "Protokollierer"},  // German
        {0x0404, "記錄器"},          // traditional Chinese
        {0x0807, "Protokollierer"},  // Swiss German: the same primary language
        {0x0C04, "記錄器"},          // Hong Kong Chinese: the same primary language
        {0x0409, "Protokollierer"},  // English: none of the tried languages, the first entry
    };
    for (auto& c : cases) {
        DWORD t = ChooseTranslation(table, len / 4, c.user);
        char prefix[64];
        // Language then code page, four hex digits each: 0x04B00407 gives "040704B0".
        std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", LOWORD(t), HIWORD(t));
        EXPECT_EQ(Text(block, std::string(prefix) + "ProductName"), c.product) << std::hex << c.user;
        EXPECT_EQ(Text(block, std::string(prefix) + "CompanyName"), "Zarvo");
    }
}

TEST(VersionInfo, TheCompiledBlockMatchesTheOneBuiltInCode) {
    // What the resource compiler writes and what the test helper builds are the same bytes.
    size_t size = 0;
    const unsigned char* own = zs::win::ProgramVersionBlock(&size);
    ASSERT_NE(own, nullptr);
    const WORD v[4] = {1, 2, 3, 4};
    zs::test::VersionBlockSpec blockDesc;
    blockDesc.root = zs::test::FixedInfoBytes(v, v);
    blockDesc.stringTables = {
        {"040704B0", {{"CompanyName", "Zarvo"}, {"FileVersion", "1, 2, 3, 4"}, {"ProductName", "Protokollierer"}}},
        {"040403B6", {{"CompanyName", "Zarvo"}, {"FileVersion", "1, 2, 3, 4"}, {"ProductName", "記錄器"}}}};
    blockDesc.translations = {{0x0407, 1200}, {0x0404, 950}};
    // The block from the program and the one built from the spec must match byte for byte, length
    // included.
    EXPECT_EQ(std::vector<unsigned char>(own, own + size), zs::test::MakeVersionBlock(blockDesc));
}

TEST(VersionInfo, AnotherFileOfOursIsSearchedForItsBlock) {
    const WORD v[4] = {2, 0, 7, 46};
    zs::test::VersionBlockSpec blockDesc;
    blockDesc.root = zs::test::FixedInfoBytes(v, v);
    blockDesc.stringTables = {{"040904B0", {{"ProductName", "Other"}}}};
    blockDesc.translations = {{0x0409, 1200}};
    auto block = zs::test::MakeVersionBlock(blockDesc);
    char dir[] = "/tmp/zs_version_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/other.bin";
    {
        // The block sits at an odd offset among other bytes, as constant data does in a program.
        std::ofstream f(path, std::ios::binary);
        // 1001 bytes before the block put it at an odd offset, so the search through the file must
        // not rely on alignment.
        std::string junk(1001, 'x');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    auto read = ReadBlock(path);
    EXPECT_EQ(VersionText(read), " 2.0.7.46");
    EXPECT_EQ(Text(read, "\\StringFileInfo\\040904B0\\ProductName"), "Other");
    std::string plain = std::string(dir) + "/plain.txt";
    std::ofstream(plain) << "no version here";
    // The error is reset before each call so the code checked is the one that call set.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSize(plain.c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSize((std::string(dir) + "/missing.exe").c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    std::remove(path.c_str());
    std::remove(plain.c_str());
    rmdir(dir);
}

TEST(VersionInfo, ATooSmallBufferIsRefused) {
    DWORD size = GetFileVersionInfoSize(kSelf, nullptr);
    ASSERT_GT(size, 8u);
    std::vector<unsigned char> block(size);
    // Four bytes less than the reported size is refused with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(GetFileVersionInfo(kSelf, 0, size - 4, block.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(VersionInfo, ARootOfAnotherSizeIsReportedWithItsOwnLength) {
    zs::test::VersionBlockSpec blockDesc;
    blockDesc.root.assign(40, 0xAB);
    blockDesc.translations = {{0x0409, 1252}};
    zs::test::SetFileVersionBlock("crafted.exe", zs::test::MakeVersionBlock(blockDesc));
    auto block = ReadBlock("crafted.exe");
    // The registration is cleared right after the read, before any ASSERT can end the test and
    // leave it in place.
    zs::test::ClearFileVersionBlocks();
    ASSERT_FALSE(block.empty());
    void* p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\", &p, &len));
    EXPECT_EQ(len, 40u);
    EXPECT_EQ(VersionText(block), "<none>");
    // The spec has no string tables, so any string path fails.
    EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\ProductName", &p, &len));
}

TEST(VersionInfo, DamagedBlocksFailWithoutReadingOutside) {
    const WORD v[4] = {1, 0, 0, 1};
    zs::test::VersionBlockSpec blockDesc;
    blockDesc.root = zs::test::FixedInfoBytes(v, v);
    blockDesc.stringTables = {{"040904B0", {{"ProductName", "Name"}}}};
    blockDesc.translations = {{0x0409, 1200}};
    const auto good = zs::test::MakeVersionBlock(blockDesc);
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        bool readable;       // GetFileVersionInfo still succeeds (the root reads), the damaged part does not
    };
    // Writes a little-endian word at `at` into a copy of the good block.
    auto withWord = [&](size_t at, WORD value) {
        auto b = good;
        b[at] = static_cast<unsigned char>(value);
        b[at + 1] = static_cast<unsigned char>(value >> 8);
        return b;
    };
    // Nodes by their keys: the header's three words come before the key.
    auto nodeOf = [&](const char* key) {
        std::vector<unsigned char> k;
        // Keys are stored as UTF-16LE, so each ASCII character is followed by a zero byte.
        for (const char* c = key; *c; ++c) k.insert(k.end(), {static_cast<unsigned char>(*c), 0});
        auto it = std::search(good.begin(), good.end(), k.begin(), k.end());
        // Six bytes back from the key is the node's start: its length, value length and type
        // words. For "ProductName", text + 2 is thus its value-length word.
        return static_cast<size_t>(it - good.begin()) - 6;
    };
    const size_t child = nodeOf("StringFileInfo");
    const size_t text = nodeOf("ProductName");
    std::vector<Case> cases = {
        {"empty", {}, false},
        {"shorter than a header", {4, 0, 0}, false},
        {"root longer than the block", withWord(0, static_cast<WORD>(good.size() + 100)), false},
        {"root length below its header", withWord(0, 3), false},
        {"child longer than its parent", withWord(child, 0xFFF0), true},
        {"child length zero", withWord(child, 0), true},
        {"text value length past its node", withWord(text + 2, 0xFFFF), true},
    };
    // A key without its terminating zero: every byte after the root header non-zero.
    auto noZero = good;
    // The root's six-byte header stays intact; every later zero becomes 'A', so no key ever ends.
    for (size_t i = 6; i < noZero.size(); ++i)
        if (!noZero[i]) noZero[i] = 'A';
    cases.push_back({"key without its zero", noZero, false});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        zs::test::SetFileVersionBlock("damaged.exe", c.block);
        DWORD size = GetFileVersionInfoSize("damaged.exe", nullptr);
        // Blocks whose root cannot be read report size zero with ERROR_RESOURCE_TYPE_NOT_FOUND.
        if (!c.readable) {
            EXPECT_EQ(size, 0u);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
            continue;
        }
        ASSERT_GT(size, 0u);
        std::vector<unsigned char> block(size);
        ASSERT_TRUE(GetFileVersionInfo("damaged.exe", 0, size, block.data()));
        void* p = nullptr;
        UINT len = 0;
        // Passes when the damaged query fails, or when it still yields exactly "Name"; any other
        // text fails the check.
        EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904B0\\ProductName", &p, &len) &&
                     std::string(static_cast<const char*>(p)) != "Name");
        EXPECT_TRUE(VerQueryValue(block.data(), "\\", &p, &len));
    }
    // Removes the damaged block so no later read finds it under damaged.exe.
    zs::test::ClearFileVersionBlocks();
}

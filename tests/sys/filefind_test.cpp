/*
 * Tests the emulated FindFirstFile, FindNextFile and FindClose, the CFileFind wrapper over them,
 * and MatchesFilePattern. Each fixture test gets a fresh folder from mkdtemp, removed again in
 * TearDown. Touch fills that folder with files of a chosen size, and Found collects the names that
 * CFileFind returns for a pattern. The tests expect matching to ignore case and results to come in
 * case-insensitive name order. They also expect "*" and "*.*" to list "." and "..", and failures
 * to set GetLastError as Windows does.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "platform/mfc/afxfile.h"
#include "platform/sys/filefind.h"
#include "platform/win/winbase.h"

namespace {

namespace fs = std::filesystem;

class FileFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zs_find_XXXXXX").string();
        // mkdtemp rewrites the XXXXXX of tmpl in place and returns null on failure. The ASSERT
        // then stops the test before m_dir is set.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void Touch(const std::string& name, size_t size = 0) {
        std::ofstream(m_dir / name, std::ios::binary) << std::string(size, 'x');
    }
    std::vector<std::string> Found(const std::string& pattern) {
        std::vector<std::string> names;
        CFileFind find;
        // Following the CFileFind convention, FindNextFile loads a match even when it returns
        // FALSE for the last one. So the name is read after every call, and the loop ends only
        // after that last name is pushed. With no match, FindFile is FALSE and the list stays
        // empty.
        BOOL more = find.FindFile((m_dir.string() + pattern).c_str());
        while (more) {
            more = find.FindNextFile();
            names.push_back(find.GetFileName().c_str());
        }
        return names;
    }
    fs::path m_dir;
};

TEST_F(FileFindTest, PatternsMatchWithoutRegardToCaseAndComeInNameOrder) {
    // The names mix cases so that the order checks case-insensitive sorting. For example, "DA.bin"
    // precedes "da_0.bin" because '.' sorts before '_'.
    for (const char* name : {"DA_1.BIN", "da_0.bin", "x.txt", "scat.txt", "DA.bin", "readme", "a.jpg", "B.JPG"})
        Touch(name);
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // "*.*" also matches "readme", which has no dot.
    const Case cases[] = {
        {"/DA*.bin", {"DA.bin", "da_0.bin", "DA_1.BIN"}},
        {"/*.jpg", {"a.jpg", "B.JPG"}},
        {"/da_?.bin", {"da_0.bin", "DA_1.BIN"}},
        {"/*.txt", {"scat.txt", "x.txt"}},
        {"/SCAT.TXT", {"scat.txt"}},
        {"/*.*", {".", "..", "a.jpg", "B.JPG", "DA.bin", "da_0.bin", "DA_1.BIN", "readme", "scat.txt", "x.txt"}},
        {"/*", {".", "..", "a.jpg", "B.JPG", "DA.bin", "da_0.bin", "DA_1.BIN", "readme", "scat.txt", "x.txt"}},
        {"\\DA*.bin", {"DA.bin", "da_0.bin", "DA_1.BIN"}},   // a folder ended with a backslash, as Windows code writes it
        {"/*.bmp", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Found(c.pattern), c.names) << c.pattern;
}

// In byte order 'D' sorts before 'd', so "DA_1.BIN" would come first. The expected first match is
// "da_0.bin", which shows the comparison ignores case.
TEST_F(FileFindTest, TheFirstMatchOfDaBinIsTheLowestNameWhateverItsCase) {
    for (const char* name : {"DA_1.BIN", "da_0.bin", "x.txt"}) Touch(name);
    EXPECT_EQ(Found("/DA*.bin"), (std::vector<std::string>{"da_0.bin", "DA_1.BIN"}));
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile((m_dir.string() + "/DA*.bin").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "da_0.bin");
    ASSERT_TRUE(FindNextFile(h, &data));
    EXPECT_STREQ(data.cFileName, "DA_1.BIN");
    // Past the last match FindNextFile fails with ERROR_NO_MORE_FILES. The handle stays open until
    // FindClose, and a second close is refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindNextFile(h, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileFindTest, NoMatchAndNoFolderFailWithTheirOwnErrors) {
    Touch("x.txt");
    WIN32_FIND_DATA data;
    // A folder that exists but has no match gives ERROR_FILE_NOT_FOUND. A folder that does not
    // exist gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFile((m_dir.string() + "/DA*.bin").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile((m_dir.string() + "/missing/*.jpg").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    CFileFind find;
    EXPECT_FALSE(find.FindFile((m_dir.string() + "/*.jpg").c_str()));
    // After FindFile fails there is nothing to step through, so FindNextFile is FALSE as well.
    EXPECT_FALSE(find.FindNextFile());
}

TEST_F(FileFindTest, CFileFindGivesPathSizeAndKind) {
    Touch("a.jpg", 1234);
    // A folder whose name matches the pattern is returned like a file, after "a.jpg" in name
    // order, and IsDirectory tells the two apart.
    fs::create_directory(m_dir / "Sub.jpg");
    CFileFind find;
    ASSERT_TRUE(find.FindFile((m_dir.string() + "/*.JPG").c_str()));
    EXPECT_TRUE(find.FindNextFile());
    EXPECT_EQ(std::string(find.GetFilePath()), (m_dir / "a.jpg").string());
    EXPECT_EQ(std::string(find.GetFileTitle()), "a");
    // GetLength is the byte count that Touch wrote.
    EXPECT_EQ(find.GetLength(), 1234u);
    EXPECT_FALSE(find.IsDirectory());
    EXPECT_FALSE(find.FindNextFile());   // the last match: still readable
    EXPECT_EQ(std::string(find.GetFileName()), "Sub.jpg");
    EXPECT_TRUE(find.IsDirectory());
    EXPECT_FALSE(find.IsDots());
}

TEST(FilePattern, WildcardsFollowTheWindowsRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // '?' must take exactly one character, so "ab" does not match "a?b". "*" also matches an empty
    // name. In "a*b" the name's own '*' is taken by the pattern's wildcard.
    const Case cases[] = {
        {"photo.JPG", "*.jpg", true},   {"photo.jpeg", "*.jpg", false}, {"a.jpg.txt", "*.jpg", false},
        {"readme", "*.*", true},        {"DA.bin", "DA*.bin", true},    {"xDA.bin", "DA*.bin", false},
        {"\xc3\xa9t\xc3\xa9.jpg", "?t?.jpg", true},   // '?' takes one character, not one byte
        {"ab", "a?b", false},           {"", "*", true},                {"a*b", "a*b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zs::sys::MatchesFilePattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

}  // namespace

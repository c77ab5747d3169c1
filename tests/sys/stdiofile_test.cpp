/*
 * Tests CStdioFile on this platform. Text mode writes each \n as \r\n and reads each \r\n as \n;
 * binary mode keeps the bytes; the direct CFile Read and Write skip any translation. Each test
 * works in its own temporary folder made in SetUp and removed in TearDown. Read returns a file's
 * raw bytes, and Lines collects every line ReadString returns until it reports the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "platform/mfc/afxfile.h"

namespace {

namespace fs = std::filesystem;

class StdioFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zs_stdio_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::vector<std::string> Lines(CStdioFile& file) {
        std::vector<std::string> lines;
        CString line;
        while (file.ReadString(line)) lines.push_back(line.c_str());
        return lines;
    }
    fs::path m_dir;
};

TEST_F(StdioFileTest, TextModeWritesCrLfAndTheDirectWriteDoesNot) {
    CStdioFile file;
    ASSERT_TRUE(file.Open(Path("k.kml").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    EXPECT_EQ(file.GetPosition(), 0u);
    file.WriteString("<kml>\n");
    file.CFile::Write("AB\r\n", 4);   // the base class's direct write: bytes as they are
    file.WriteString("x\r\n");
    // The position counts bytes on disk: "<kml>\n" becomes 7, the direct "AB\r\n" adds 4, and
    // "x\r\n" adds 3 because its \r\n gains no second \r, giving 14.
    EXPECT_EQ(file.GetPosition(), 14u);
    file.Close();
    EXPECT_EQ(Read(Path("k.kml")), "<kml>\r\nAB\r\nx\r\n");
}

TEST_F(StdioFileTest, ReadingFoldsCrLfInTextModeOnly) {
    std::ofstream(Path("t.txt"), std::ios::binary) << "AB\r\nC\rD\n\r\nlast";
    CStdioFile text;
    ASSERT_TRUE(text.Open(Path("t.txt").c_str(), CFile::modeRead | CFile::typeText));
    // Only \r followed by \n becomes a line end; a lone \r stays inside "C\rD", and the last line
    // counts without a newline.
    EXPECT_EQ(Lines(text), (std::vector<std::string>{"AB", "C\rD", "", "last"}));
    CStdioFile binary;
    ASSERT_TRUE(binary.Open(Path("t.txt").c_str(), CFile::modeRead | CFile::typeBinary));
    // In binary mode lines end at \n only, so the \r before each \n stays in the line.
    EXPECT_EQ(Lines(binary), (std::vector<std::string>{"AB\r", "C\rD", "\r", "last"}));
    binary.SeekToBegin();
    char two[2];
    EXPECT_EQ(binary.CFile::Read(two, 2), 2u);
    EXPECT_EQ(binary.GetPosition(), 2u);
    char buffer[4];
    // This form reads at most size minus 1 characters and keeps the newline: after the first two
    // bytes it gives the \r\n that ends the first line, then "C\rD", which fills the 3 places.
    EXPECT_STREQ(binary.ReadString(buffer, sizeof buffer), "\r\n");
    EXPECT_STREQ(binary.ReadString(buffer, sizeof buffer), "C\rD");
}

TEST_F(StdioFileTest, ALongLineSpanningTheBufferArrivesWhole) {
    // Each line is 200000 characters, so it must be joined across many buffer refills.
    const std::string line(200000, 'x');
    std::ofstream(Path("long.txt"), std::ios::binary) << line << "\r\n" << line << "\r\n";
    CStdioFile file;
    ASSERT_TRUE(file.Open(Path("long.txt").c_str(), CFile::modeRead | CFile::typeText));
    EXPECT_EQ(Lines(file), (std::vector<std::string>{line, line}));
}

TEST_F(StdioFileTest, NoTruncateWritesAtTheEndOfTheKeptFile) {
    std::ofstream(Path("log.txt"), std::ios::binary) << "one\r\n";
    CStdioFile file;
    ASSERT_TRUE(file.Open(Path("log.txt").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeText));
    // SeekToEnd returns the new position, the 5 bytes of "one\r\n", which modeNoTruncate kept
    // though modeCreate was given.
    EXPECT_EQ(file.SeekToEnd(), 5u);
    file.WriteString("two\n");
    file.Close();
    EXPECT_EQ(Read(Path("log.txt")), "one\r\ntwo\r\n");
}

TEST_F(StdioFileTest, FailuresAreReportedAsTheClassLibraryReportsThem) {
    CFileException error;
    CStdioFile file;
    EXPECT_FALSE(file.Open(Path("missing.txt").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // A folder missing from the path also reports fileNotFound.
    EXPECT_FALSE(file.Open(Path("no/such/folder.txt").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // Every write to /dev/full fails with ENOSPC; the data is buffered, so the failure shows only
    // at Close, which throws a CFileException pointer that the catcher must free with Delete.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", Path("full.txt"));
    ASSERT_TRUE(file.Open(Path("full.txt").c_str(), CFile::modeCreate | CFile::modeWrite));
    file.WriteString("buffered until the close\n");
    int cause = -1;
    try {
        file.Close();
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::diskFull);
}

}  // namespace

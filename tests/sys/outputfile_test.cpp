#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include "platform/sys/outputfile.h"

namespace {

namespace fs = std::filesystem;
using zs::sys::FileMode;
using zs::sys::OutputFile;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zs_outfile_XXXXXX").string();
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
    fs::path m_dir;
};

TEST_F(OutputFileTest, TextModeEndsEveryLineWithOneCrLf) {
    struct Case {
        std::vector<std::string> writes;
        std::string bytes;
    };
    const Case cases[] = {
        {{"a\nb\n"}, "a\r\nb\r\n"},
        {{"a\r\nb\r\n"}, "a\r\nb\r\n"},   // a line the writer already ended stays as it is
        {{"a\r", "\nb\n"}, "a\r\nb\r\n"},  // also across two writes
        {{"\n\n"}, "\r\n\r\n"},
        {{"x", "\n"}, "x\r\n"},
        {{"a\rb"}, "a\rb"},
    };
    for (const Case& c : cases) {
        OutputFile out;
        ASSERT_TRUE(out.Open(Path("t.txt"), FileMode::Text));
        for (const std::string& w : c.writes) EXPECT_TRUE(out.Write(w));
        EXPECT_TRUE(out.Close());
        EXPECT_EQ(Read(Path("t.txt")), c.bytes);
    }
}

TEST_F(OutputFileTest, BinaryModeWritesBytesUnchanged) {
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("b.bin"), FileMode::Binary));
    const std::string bytes("a\nb\r\n\0\xff", 7);
    EXPECT_TRUE(out.Write(bytes));
    EXPECT_TRUE(out.Printf("%d\n", 42));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Read(Path("b.bin")), bytes + "42\n");
}

TEST_F(OutputFileTest, LargeOutputsAndLongFormattedLinesArriveWhole) {
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("big.txt"), FileMode::Text));
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        out.Printf("%05d %s\n", i, std::string(i % 700, 'x').c_str());
        expected += std::to_string(100000 + i).substr(1) + " " + std::string(i % 700, 'x') + "\r\n";
    }
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Read(Path("big.txt")), expected);
}

TEST_F(OutputFileTest, OpenReplacesAnExistingFile) {
    std::ofstream(Path("old.txt")) << "a much longer old content";
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("old.txt"), FileMode::Binary));
    out.Write("new");
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Read(Path("old.txt")), "new");
}

TEST_F(OutputFileTest, AFileThatCannotBeCreatedIsReported) {
    std::ofstream(Path("plain")) << "x";
    OutputFile out;
    EXPECT_FALSE(out.Open(Path("plain") + "/inside.txt", FileMode::Text));
    EXPECT_TRUE(out.Failed());
    EXPECT_FALSE(out.Write("x"));
    EXPECT_FALSE(out.Close());
    out.Discard();  // must not remove anything it did not create
    EXPECT_EQ(Read(Path("plain")), "x");
}

TEST_F(OutputFileTest, AFailedWriteIsReportedByCloseAndDiscardRemovesTheFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", Path("full.txt"));
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("full.txt"), FileMode::Text));
    out.Write("some text that cannot be stored\n");
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(out.ErrorCode(), ENOSPC);
    out.Discard();
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("full.txt"))));
}

}  // namespace

namespace {

TEST_F(OutputFileTest, AppendModeKeepsWhatWasThereAndWritesBytesAsTheyAre) {
    std::ofstream(Path("log.nma"), std::ios::binary) << "old\r\n";
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("log.nma"), FileMode::Binary, zs::sys::OpenHow::Append));
    EXPECT_EQ(out.Position(), 5u);
    EXPECT_TRUE(out.Write("$GPGGA,1\r\n$GP"));
    // Every append reaches the file at once: a reader of the log sees it before the close.
    EXPECT_EQ(Read(Path("log.nma")), "old\r\n$GPGGA,1\r\n$GP");
    EXPECT_TRUE(out.Write("RMC\n"));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Read(Path("log.nma")), "old\r\n$GPGGA,1\r\n$GPRMC\n");
    out.Discard();   // an appended log is never removed
    EXPECT_TRUE(fs::exists(Path("log.nma")));
}

TEST_F(OutputFileTest, AppendModeCreatesAMissingFile) {
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("new.nma"), FileMode::Binary, zs::sys::OpenHow::Append));
    EXPECT_TRUE(out.Write("x"));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Read(Path("new.nma")), "x");
}

// A reader thread appending while the interface thread closes: every write that reported success is in
// the file in order, nothing after the close is, and the two never meet inside a write.
TEST_F(OutputFileTest, AWriterThreadAndACloseNeverMeetInsideAWrite) {
    constexpr int kRounds = 10000;
    const std::string path = Path("race.nma");
    OutputFile out;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove(path);
        ASSERT_TRUE(out.Open(path, FileMode::Binary, zs::sys::OpenHow::Append));
        std::atomic<bool> started{false};
        std::string accepted;
        std::thread writer([&] {
            for (int i = 0;; ++i) {
                const std::string piece = "<" + std::to_string(i) + ">";
                if (!out.Write(piece)) break;
                accepted += piece;
                started = true;
                // A lock taken back at once can keep the closing thread out for a long time on a loaded
                // machine: give it its chance after every write.
                std::this_thread::yield();
            }
        });
        while (!started) std::this_thread::yield();
        out.Close();
        writer.join();
        ASSERT_EQ(Read(path), accepted) << "round " << round;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "platform/sys/outputfile.h"
#include "tests/support/FullDisk.h"
#include "tests/support/KilledChild.h"
#include "tests/support/SmallDisk.h"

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

// A device is written in place, as it always was; its failure is reported and the link to it stays.
TEST_F(OutputFileTest, AFailedWriteToADeviceIsReportedByClose) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", Path("full.txt"));
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("full.txt"), FileMode::Text));
    out.Write("some text that cannot be stored\n");
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(out.ErrorCode(), ENOSPC);
    out.Discard();
    EXPECT_TRUE(fs::is_symlink(Path("full.txt")));
}

// Names in the folder other than the ones a test put there: a temporary file left behind shows here.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// On a disk filled to the last byte, part-way or at the very first byte, or one that turned read-only: the write
// fails with its reason, the user's old file stays byte for byte, nothing new is left beside it.
TEST_F(OutputFileTest, AFailedReplacementLeavesTheOldFileByteForByte) {
    const std::string old = "the user's own hand-edited file\r\n" + std::string(3000, 'o');
    const std::string fresh(200 * 1024, 'n');   // more than one buffer: some of it reaches the disk before Close
    const struct {
        const char* name;
        size_t freeBytes;
        int error;
    } cases[] = {
        {"full from the start", 0, ENOSPC},
        {"full after 1 byte", 1, ENOSPC},
        {"full one buffer in", 64 * 1024 + 5, ENOSPC},
        {"full one byte short", 200 * 1024 - 1, ENOSPC},
        {"read-only", 1 << 30, EROFS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(Path("trip.kml"), std::ios::binary) << old;
        zs::test::FullDisk disk(c.freeBytes, c.error);
        OutputFile out;
        ASSERT_TRUE(out.Open(Path("trip.kml"), FileMode::Binary));
        for (size_t at = 0; at < fresh.size(); at += 1000) out.Write(fresh.substr(at, 1000));
        EXPECT_FALSE(out.Close());
        EXPECT_EQ(out.ErrorCode(), c.error);
        out.Discard();
        EXPECT_EQ(Read(Path("trip.kml")), old);
        EXPECT_EQ(Names(m_dir), std::vector<std::string>{"trip.kml"});
    }
}

TEST_F(OutputFileTest, AWriteThatFitsToTheLastByteReplacesTheOldFile) {
    std::ofstream(Path("trip.txt"), std::ios::binary) << "old";
    const std::string fresh(100 * 1024, 'n');
    zs::test::FullDisk disk(fresh.size());
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("trip.txt"), FileMode::Binary));
    EXPECT_TRUE(out.Write(fresh));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(disk.FreeBytes(), 0u);
    EXPECT_EQ(Read(Path("trip.txt")), fresh);
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"trip.txt"});
}

// A new file that fails leaves nothing; one discarded by its writer leaves the old file too.
TEST_F(OutputFileTest, ANewFileThatFailsOrIsDiscardedLeavesNothing) {
    {
        zs::test::FullDisk disk(10);
        OutputFile out;
        ASSERT_TRUE(out.Open(Path("new.kml"), FileMode::Text));
        out.Write(std::string(100, 'x'));
        EXPECT_FALSE(out.Close());
    }
    EXPECT_TRUE(Names(m_dir).empty());
    std::ofstream(Path("keep.kml"), std::ios::binary) << "old";
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("keep.kml"), FileMode::Text));
    out.Write("half a document\n");
    out.Discard();
    EXPECT_EQ(Read(Path("keep.kml")), "old");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"keep.kml"});
}

// Until Close the old file is what a reader sees; a replaced file keeps its permissions; a link keeps
// pointing at the replaced file.
TEST_F(OutputFileTest, AReplacementKeepsTheOldFileUntilCloseItsModeAndLinksToIt) {
    std::ofstream(Path("map.txt"), std::ios::binary) << "old";
    fs::permissions(Path("map.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("map.txt", Path("link.txt"));
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("link.txt"), FileMode::Binary));
    out.Write(std::string(100 * 1024, 'n'));
    EXPECT_EQ(Read(Path("map.txt")), "old");
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Read(Path("map.txt")).size(), 100u * 1024);
    EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
    EXPECT_EQ(fs::status(Path("map.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A file the user may not write is not replaced behind their back (root may write anything: skipped there).
TEST_F(OutputFileTest, AReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    std::ofstream(Path("ro.txt"), std::ios::binary) << "old";
    fs::permissions(Path("ro.txt"), fs::perms::owner_read);
    OutputFile out;
    EXPECT_FALSE(out.Open(Path("ro.txt"), FileMode::Binary));
    EXPECT_EQ(out.ErrorCode(), EACCES);
    EXPECT_EQ(Read(Path("ro.txt")), "old");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"ro.txt"});
}

// The same on a real small filesystem filled to the last byte (a 64 KiB tmpfs); skipped where this user may not
// mount one.
TEST_F(OutputFileTest, OnARealFullFilesystemTheOldFileStays) {
    zs::test::SmallDisk disk(Path("small"));
    if (!disk.Ready()) GTEST_SKIP() << disk.Why();
    const std::string mountPoint = disk.Dir();
    const std::string target = mountPoint + "/trip.kml";
    const std::string old(20 * 1024, 'o');
    std::ofstream(target, std::ios::binary) << old;
    disk.Fill();   // the rest of the disk, to the last byte
    OutputFile out;
    ASSERT_TRUE(out.Open(target, FileMode::Text));
    out.Write(std::string(30 * 1024, 'n'));
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(out.ErrorCode(), ENOSPC);
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(Names(mountPoint), (std::vector<std::string>{"filler", "trip.kml"}));
    EXPECT_EQ(zs::sys::ReplaceFileContents(target, std::string(30 * 1024, 'n')), ENOSPC);
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(Names(mountPoint), (std::vector<std::string>{"filler", "trip.kml"}));
}

// A file system without unnamed files (a FAT card), where a new file has its temporary name from the start.
struct NoUnnamedFiles : zs::sys::FileWrites {
    NoUnnamedFiles() { zs::sys::SetFileWrites(this); }
    ~NoUnnamedFiles() override { zs::sys::SetFileWrites(nullptr); }
    int OpenUnnamed(const std::string&, unsigned) override {
        errno = EOPNOTSUPP;
        return -1;
    }
};

bool HasUnnamedFiles(const fs::path& dir) {
    const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

// Where the file system has no unnamed files, a replacement first removes the temporaries of its name that killed
// writers left, and only those: a running writer's, its own process's and other names' stay.
TEST_F(OutputFileTest, WithoutUnnamedFilesOnlyTheTemporariesOfEndedWritersAreRemoved) {
    NoUnnamedFiles fat;
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended), alive = std::to_string(::getppid()),
                      self = std::to_string(::getpid());
    std::ofstream(Path("ports"), std::ios::binary) << "old";
    for (const std::string& name : {".ports." + dead + "-0.tmp", ".ports." + dead + "-17.tmp",
                                    ".ports." + alive + "-0.tmp", ".ports." + self + "-900.tmp",
                                    ".other." + dead + "-0.tmp", ".ports." + dead + ".tmp"})
        std::ofstream(Path(name.c_str()), std::ios::binary) << "left";
    EXPECT_EQ(zs::sys::ReplaceFileContents(Path("ports"), "new"), 0);
    EXPECT_EQ(Read(Path("ports")), "new");
    std::vector<std::string> expected = {"ports", ".ports." + alive + "-0.tmp", ".ports." + self + "-900.tmp",
                                         ".other." + dead + "-0.tmp", ".ports." + dead + ".tmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(m_dir), expected);
}

// The disk of a writer killed at the worst moment: its new file is whole and named beside the old one, and the
// rename is still to come.
class StopBeforeRename : public zs::sys::FileWrites {
public:
    StopBeforeRename(int told, bool unnamed) : m_told(told), m_unnamed(unnamed) { zs::sys::SetFileWrites(this); }
    ~StopBeforeRename() override { zs::sys::SetFileWrites(nullptr); }
    int OpenUnnamed(const std::string& folder, unsigned mode) override {
        if (m_unnamed) return FileWrites::OpenUnnamed(folder, mode);
        errno = EOPNOTSUPP;
        return -1;
    }
    int Rename(const std::string&, const std::string&) override { zs::test::TellAndWait(m_told); }

private:
    int m_told;
    bool m_unnamed;
};

// A writer killed between naming its new file and renaming it over the old one leaves that name behind, with
// unnamed files or without, for a short name and for the longest one the disk takes. The next write of the same
// name puts the new file in place and leaves nothing of the killed one.
TEST_F(OutputFileTest, AWriterKilledBeforeItsRenameLeavesNothingPastTheNextWrite) {
    const std::string longest(255 - 4, 'n');
    const struct {
        bool unnamed;
        std::string name;
    } cases[] = {{true, "ports"}, {false, "ports"}, {true, longest + ".kml"}, {false, longest + ".kml"}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unnamed ? "unnamed files, " : "named files, ") + std::to_string(c.name.size()) +
                     "-byte name");
        if (c.unnamed && !HasUnnamedFiles(m_dir)) {
            std::cout << "[ SKIPPED  ] this file system has no unnamed files\n";
            continue;
        }
        const fs::path folder = m_dir / std::to_string(round++);
        fs::create_directory(folder);
        const std::string target = (folder / c.name).string();
        std::ofstream(target, std::ios::binary) << "old";
        const zs::test::KilledChild killed = zs::test::KillWhenTold(
            [&](int told) {
                StopBeforeRename disk(told, c.unnamed);
                zs::sys::ReplaceFileContents(target, "killed");
            },
            SIGKILL);
        ASSERT_TRUE(killed.reached) << "the writer ended before its rename";
        ASSERT_TRUE(WIFSIGNALED(killed.status));
        ASSERT_EQ(Names(folder).size(), 2u);
        EXPECT_EQ(Read(target), "old");
        std::optional<NoUnnamedFiles> fat;
        if (!c.unnamed) fat.emplace();
        EXPECT_EQ(zs::sys::ReplaceFileContents(target, "new"), 0);
        EXPECT_EQ(Read(target), "new");
        EXPECT_EQ(Names(folder), std::vector<std::string>{c.name});
    }
}

// A name of up to 255 bytes, the most the disk takes, is written, new or over an older file, with unnamed files
// or without; a longer one fails as too long before anything is written.
TEST_F(OutputFileTest, EveryNameTheDiskTakesIsWrittenAndALongerOneIsTooLong) {
    const std::string stem(255 - 4, 'x');
    std::string chinese;   // 85 characters of 3 bytes: a temporary's name is cut at a character's start
    for (int i = 0; i < 85; ++i) chinese += "\xE4\xB8\xAD";
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "named files");
        if (unnamed && !HasUnnamedFiles(m_dir)) continue;
        std::optional<NoUnnamedFiles> fat;
        if (!unnamed) fat.emplace();
        const fs::path folder = m_dir / (unnamed ? "unnamed" : "named");
        fs::create_directory(folder);
        for (const std::string& name : {stem + ".kml", chinese, std::string(200, 'z')}) {
            const std::string path = (folder / name).string();
            EXPECT_EQ(zs::sys::ReplaceFileContents(path, "first"), 0) << name.size();
            EXPECT_EQ(zs::sys::ReplaceFileContents(path, "second"), 0) << name.size();
            EXPECT_EQ(Read(path), "second");
            OutputFile out;
            ASSERT_TRUE(out.Open(path, FileMode::Text)) << name.size();
            out.Write("third\n");
            EXPECT_TRUE(out.Close());
            EXPECT_EQ(Read(path), "third\r\n");
        }
        OutputFile out;
        EXPECT_FALSE(out.Open((folder / (stem + ".gpx1")).string(), FileMode::Text));
        EXPECT_EQ(out.ErrorCode(), ENAMETOOLONG);
        EXPECT_EQ(zs::sys::ReplaceFileContents((folder / (stem + ".kml1")).string(), "x"), ENAMETOOLONG);
        EXPECT_EQ(Names(folder).size(), 3u);
    }
}

TEST_F(OutputFileTest, AWholeFileReplacementFailsWithItsReasonAndKeepsTheOldFile) {
    std::ofstream(Path("ports"), std::ios::binary) << "# mine\nCOM7 /dev/ttyUSB0 usb\n";
    {
        zs::test::FullDisk disk(5);
        EXPECT_EQ(zs::sys::ReplaceFileContents(Path("ports"), "# new map\n"), ENOSPC);
    }
    EXPECT_EQ(Read(Path("ports")), "# mine\nCOM7 /dev/ttyUSB0 usb\n");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"ports"});
    EXPECT_EQ(zs::sys::ReplaceFileContents(Path("ports"), "# new map\n"), 0);
    EXPECT_EQ(Read(Path("ports")), "# new map\n");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"ports"});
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

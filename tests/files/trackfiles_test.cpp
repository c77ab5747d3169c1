/*
 * Tests the track-file layer: the 16-byte TrackRecord and its check byte, record classification,
 * loading, file-name cleanup, WriteTrackFiles splitting a download into per-track, total and
 * waypoint files, and how ConvertTrackFile behaves on failure. The fixture sets the export zone to
 * 0, so names carry UTC times, and it gathers status lines and names from each Write call. Failure
 * tests replace the disk through zs::sys::FileWrites subclasses, FullDisk and SmallDisk, or kill a
 * child part-way through a write. They then check the user's message lines, in each language of
 * the string tables, and that existing files were kept byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "logger/tracks/TrackFiles.h"
#include "logger/tracks/TrackWriters.h"
#include "logger/tracks/FileErrorTexts.h"
#include "platform/sys/timezone.h"
#include "tests/files/TestSupport.h"
#include "platform/win/winnls.h"
#include "tests/support/ChildStderr.h"
#include "tests/support/FullDisk.h"
#include "tests/support/KilledChild.h"
#include "tests/support/SmallDisk.h"

namespace {

using zs::test::Bytes;
using zs::test::Point;
using zs::test::ReadFile;
using zs::test::RecordingStatus;
using zs::test::TempDir;

// Placed between points to end one track and start the next.
const TrackRecord kMarker = TrackRecord::FromText(kTrackStartMarker);

TEST(TrackRecordTest, FieldsAndCheckByte) {
    const TrackRecord r = Point(315626635, 25.05f, 121.5f, 123.45f);
    EXPECT_EQ(r.RawTime(), 315626635u);
    EXPECT_EQ(r.Latitude(), 25.05f);
    EXPECT_EQ(r.Longitude(), 121.5f);
    // 315626635 is 0x12D0148B, so its lowest byte, 0x8B, comes first.
    EXPECT_EQ(r.bytes[0], 0x8B);  // little-endian time
    float alt;
    // 123.45f has the bits 0x42F6E666; altitude keeps only the top three bytes, so the expected
    // value is rebuilt from 0x42F6E600 rather than compared with 123.45f.
    const uint32_t bits = 0x42F6E600;  // 123.45f without its low byte
    std::memcpy(&alt, &bits, 4);
    EXPECT_EQ(r.Altitude(), alt);
    EXPECT_TRUE(r.IsGood());
    EXPECT_EQ(CalcRecordChecksum(r.bytes), r.bytes[15]);
    // Flipping bit 6 of any one of the 16 bytes, the check byte included, must make the record
    // fail its check.
    for (int i = 0; i < 16; ++i) {
        TrackRecord bad = r;
        bad.bytes[i] ^= 0x40;
        EXPECT_FALSE(bad.IsGood()) << i;
    }
    // The raw time is unsigned, so the largest 32-bit value comes back as 4294967295 rather than
    // as -1.
    const TrackRecord late = Point(0xFFFFFFFFu);
    EXPECT_EQ(late.Time(), 4294967295LL);
}

TEST(TrackRecordTest, RecordKinds) {
    // The separator pattern is built byte by byte; nearlySeparator changes only its last byte, so
    // it must classify as a plain Point, which shows that the last byte takes part in recognising
    // a separator.
    TrackRecord separator{};
    std::memset(separator.bytes, 0xAA, 7);
    std::memset(separator.bytes + 7, 0x12, 5);
    std::memset(separator.bytes + 12, 0xBB, 4);
    TrackRecord empty;
    std::memset(empty.bytes, 0xFF, 16);
    TrackRecord nearlySeparator = separator;
    nearlySeparator.bytes[15] = 0xBC;
    const std::pair<TrackRecord, RecordKind> cases[] = {
        {kMarker, RecordKind::TrackStart},
        {TrackRecord::FromText(kWaypointMarker), RecordKind::WaypointMarker},
        {separator, RecordKind::Separator},
        {empty, RecordKind::Empty},
        {nearlySeparator, RecordKind::Point},
        {Point(1206000000), RecordKind::Point},
    };
    for (const auto& [record, kind] : cases) EXPECT_EQ(ClassifyRecord(record), kind);
}

// The ten trailing 'x' bytes form an incomplete record; the loader drops it along with the
// corrupted middle record and keeps times 1 and 3.
TEST(TrackRecordTest, ReaderSkipsBadRecordsAndAPartialTail) {
    TempDir dir;
    const std::vector<TrackRecord> records = {Point(1), zs::test::Corrupted(Point(2)), Point(3)};
    zs::test::WriteFile(dir / "t.trl", Bytes(records) + std::string(10, 'x'));
    std::vector<TrackRecord> good;
    ASSERT_TRUE(LoadTrackFile(dir / "t.trl", &good));
    ASSERT_EQ(good.size(), 2u);
    EXPECT_EQ(good[0].RawTime(), 1u);
    EXPECT_EQ(good[1].RawTime(), 3u);
    EXPECT_FALSE(LoadTrackFile(dir / "missing.trl", &good));
}

// Path separators, reserved characters and the control bytes 0x01, 0x1f and 0x7f each become '_'.
// Dots stay, so ".." survives but has no separator to climb with. Non-ASCII input is read as
// Latin-1 and re-encoded, so 0xE9 becomes 0xC3 0xA9.
TEST(TrackRecordTest, FileNameSafety) {
    const std::pair<std::string, std::string> cases[] = {
        {"bob", "bob"},
        {"Bob Smith-2 (x).y", "Bob Smith-2 (x).y"},
        {"..\\..\\x", ".._.._x"},
        {"a/b", "a_b"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {std::string("a\x01\x1f\x7f" "b", 5), "a___b"},
        {std::string("\xe9t\xe9"), "\xc3\xa9t\xc3\xa9"},  // Latin-1 in, UTF-8 out
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MakeFileNameSafe(in), out) << in;
}

class TrackFilesTest : public ::testing::Test {
protected:
    // Zone 0 makes the times in generated names UTC; a test that needs another zone sets it
    // itself, and TearDown clears it either way.
    void SetUp() override { zs::sys::SetExportZone(0); }
    void TearDown() override { zs::sys::ClearExportZone(); }

    // Runs one download; flags runs parallel to records, the messages land in m_status and the
    // resulting names in m_names.
    void Write(const std::vector<TrackRecord>& records, const std::vector<DWORD>& flags, int waypointMarkers,
               bool total, const std::string& user, const std::string& folder) {
        TrackFileInput input;
        input.records = records;
        input.waypointFlags = flags;
        input.waypointMarkers = waypointMarkers;
        input.writeTotal = total;
        input.userName = user;
        WriteTrackFiles(folder, input, m_status, &m_names);
    }

    TempDir m_dir;
    RecordingStatus m_status;
    TrackFileNames m_names;
};

// Trace: markers at indexes 2, 3 and 7 split the points into runs {0,1}, {}, {4,5,6} and {}.
// Record 5 carries waypoint flag 1, so it goes only to the waypoint file, not into track2 or the
// total. 1206000000 is 2008-03-20 08:00:00 UTC.
TEST_F(TrackFilesTest, SplitsAtMarkersAndWritesTotalAndWaypoints) {
    const std::vector<TrackRecord> records = {Point(1206000000), Point(1206000060), kMarker, kMarker,
                                              Point(1206003600), Point(1206003660), Point(1206007200), kMarker};
    const std::vector<DWORD> flags = {0, 0, 0, 0, 0, 1, 0, 0};
    // The folder ends in a backslash, as a Windows caller might pass it; the files still land
    // directly in it.
    const std::string folder = m_dir.path().string() + "\\";
    Write(records, flags, 1, true, "bob", folder);

    const std::string base = m_dir.path().string() + "/";
    const std::string track1 = base + "bob_T-580_Start_20080320-080000_Finish_20080320-080100";
    const std::string track2 = base + "bob_T-580_Start_20080320-090000_Finish_20080320-100000";
    const std::string total = base + "bob_T-580_Total_Start_20080320-080000_Finish_20080320-100000";
    const std::string waypoints = base + "bob_T-580_Waypoints";
    EXPECT_EQ(ReadFile(track1 + ".trl"), Bytes({records[0], records[1]}));
    EXPECT_EQ(ReadFile(track2 + ".trl"), Bytes({records[4], records[6]}));
    EXPECT_EQ(ReadFile(total + ".trl"), Bytes({records[0], records[1], records[4], records[6]}));
    EXPECT_EQ(ReadFile(waypoints + ".trl"), Bytes({records[5]}));
    // Four entries: two tracks, the total and the waypoints, with nothing for the empty runs.
    EXPECT_EQ(zs::test::ListTree(m_dir.path()).size(), 4u);
    EXPECT_EQ(m_status.shown, 1);
    EXPECT_EQ(m_status.lines, (std::vector<std::string>{
                                  "Create File OK " + track1 + ".trl",
                                  "Create File OK " + track2 + ".trl",
                                  "Create File OK " + total + ".trl",
                                  "Create File OK " + waypoints + ".trl",
                              }));
    // One slot per run; the empty run between the adjacent markers and the one after the trailing
    // marker get "" and produce no file and no status line.
    EXPECT_EQ(m_names.tracks, (std::vector<std::string>{track1, "", track2, ""}));
    EXPECT_EQ(m_names.total, total);
    EXPECT_EQ(m_names.waypoints, waypoints);
}

// 1206000000 is 08:00 UTC and is shown as 16:00 at zone +8; an empty user name leaves the name
// starting with '_'.
TEST_F(TrackFilesTest, NamesFollowTheExportZone) {
    zs::sys::SetExportZone(8);
    // The folder has no trailing separator here, yet the name is still joined to it with one.
    Write({Point(1206000000)}, {}, 0, false, "", m_dir.path().string());
    EXPECT_EQ(m_names.tracks,
              (std::vector<std::string>{m_dir / "_T-580_Start_20080320-160000_Finish_20080320-160000"}));
}

TEST_F(TrackFilesTest, NoMarkersMeansOneTrackAndNoTotalOrWaypointFile) {
    const std::vector<TrackRecord> records = {Point(1206000000), Point(1206000060), Point(1206000120)};
    Write(records, {}, 0, false, "bob", m_dir.path().string());
    ASSERT_EQ(m_names.tracks.size(), 1u);
    EXPECT_EQ(ReadFile(m_names.tracks[0] + ".trl"), Bytes(records));
    EXPECT_EQ(m_status.lines.size(), 1u);
    EXPECT_TRUE(m_names.total.empty());
    EXPECT_TRUE(m_names.waypoints.empty());
}

// A lone marker gives two empty runs and no points, so the total is still written, but empty, and
// its start and finish fields are blank.
TEST_F(TrackFilesTest, TotalWithoutAnyRunIsEmptyAndNamedWithEmptyTimes) {
    Write({kMarker}, {}, 0, true, "bob", m_dir.path().string());
    EXPECT_EQ(m_names.tracks, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(m_names.total, m_dir / "bob_T-580_Total_Start__Finish_");
    EXPECT_EQ(ReadFile(m_names.total + ".trl"), "");
    EXPECT_EQ(m_status.lines.size(), 1u);
}

// All three runs have the same start and finish time, so they would share one name; the second and
// third get _2 and _3, and each keeps its own point.
TEST_F(TrackFilesTest, SameNamedTracksGetNumberedInsteadOfReplacingEachOther) {
    const std::vector<TrackRecord> records = {Point(1206000000), kMarker, Point(1206000000, 1.0f), kMarker,
                                              Point(1206000000, 2.0f)};
    Write(records, {}, 0, false, "bob", m_dir.path().string());
    const std::string name = m_dir / "bob_T-580_Start_20080320-080000_Finish_20080320-080000";
    EXPECT_EQ(m_names.tracks, (std::vector<std::string>{name, name + "_2", name + "_3"}));
    EXPECT_EQ(ReadFile(name + ".trl"), Bytes({records[0]}));
    EXPECT_EQ(ReadFile(name + "_2.trl"), Bytes({records[2]}));
    EXPECT_EQ(ReadFile(name + "_3.trl"), Bytes({records[4]}));
}

TEST_F(TrackFilesTest, UserNamesFromTheDeviceStayInsideTheFolder) {
    // Both separator styles, relative climbs and an absolute path; each must end up with all
    // output under out/deeper.
    for (const char* user : {"..\\..\\x", "a/b", "../../x", "/etc/x"}) {
        TempDir parent;
        const std::filesystem::path folder = parent.path() / "out" / "deeper";
        std::filesystem::create_directories(folder);
        RecordingStatus status;
        TrackFileInput input;
        const std::vector<TrackRecord> records = {Point(1206000000), Point(1206000060)};
        const std::vector<DWORD> flags = {0, 1};
        input.records = records;
        input.waypointFlags = flags;
        input.waypointMarkers = 1;
        input.writeTotal = true;
        input.userName = user;
        TrackFileNames names;
        WriteTrackFiles(folder.string() + "/", input, status, &names);
        const std::vector<std::string> tree = zs::test::ListTree(parent.path());
        ASSERT_EQ(tree.size(), 5u) << user;  // out, out/deeper and three files in it
        // rfind(prefix, 0) == 0 tests whether the entry starts with "out".
        for (const std::string& entry : tree) EXPECT_EQ(entry.rfind("out", 0), 0u) << user << " " << entry;
        EXPECT_EQ(std::filesystem::path(names.waypoints).parent_path(), folder) << user;
    }
}

// 0xFC is ü in Latin-1; each name must hold it once as the UTF-8 pair 0xC3 0xBC, not converted
// twice.
TEST_F(TrackFilesTest, Latin1UserNameBecomesUtf8OnceInEveryName) {
    Write({Point(1206000000), Point(1206000060)}, {0, 1}, 1, true, "J\xfcrgen", m_dir.path().string());
    const std::string user = "J\xc3\xbcrgen";
    EXPECT_EQ(m_names.tracks,
              (std::vector<std::string>{m_dir / (user + "_T-580_Start_20080320-080000_Finish_20080320-080100")}));
    EXPECT_EQ(m_names.total, m_dir / (user + "_T-580_Total_Start_20080320-080000_Finish_20080320-080100"));
    EXPECT_EQ(m_names.waypoints, m_dir / (user + "_T-580_Waypoints"));
    EXPECT_TRUE(std::filesystem::exists(m_names.waypoints + ".trl"));
}

// A regular file passed as the folder makes every open fail. Each intended file still gets its own
// "Cannot create file" line, the names come back empty, and the file itself is untouched.
TEST_F(TrackFilesTest, AFolderThatCannotBeWrittenIsReportedWithoutCrashing) {
    zs::test::WriteFile(m_dir / "file", "x");
    const std::string folder = m_dir / "file";  // not a folder
    const std::vector<TrackRecord> records = {Point(1206000000), kMarker, Point(1206003600)};
    const std::vector<DWORD> flags = {0, 0, 1};
    Write(records, flags, 1, true, "bob", folder);
    ASSERT_EQ(m_status.lines.size(), 4u);  // two tracks, the total and the waypoints
    for (const std::string& line : m_status.lines) EXPECT_EQ(line.rfind("Cannot create file " + folder + "/bob", 0), 0u) << line;
    EXPECT_EQ(m_names.tracks, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(m_names.total.empty());
    EXPECT_TRUE(m_names.waypoints.empty());
    EXPECT_EQ(zs::test::ReadFile(folder), "x");
}

TEST_F(TrackFilesTest, OneFailedFileLeavesTheOthersWhole) {
    const std::vector<TrackRecord> records = {Point(1206000000), kMarker, Point(1206003600), kMarker,
                                              Point(1206007200)};
    const std::string base = m_dir.path().string() + "/";
    const std::string first = base + "bob_T-580_Start_20080320-080000_Finish_20080320-080000";
    const std::string second = base + "bob_T-580_Start_20080320-090000_Finish_20080320-090000";
    const std::string third = base + "bob_T-580_Start_20080320-100000_Finish_20080320-100000";
    const std::string total = base + "bob_T-580_Total_Start_20080320-080000_Finish_20080320-100000";
    // A directory at the total's path makes its open fail, which gives "Cannot create file". A
    // link from the second track to /dev/full lets the open succeed and the write fail with
    // ENOSPC, which gives "Cannot write file" with the reason.
    std::filesystem::create_directory(total + ".trl");  // cannot be opened as a file
    const bool haveFull = std::filesystem::exists("/dev/full");
    if (haveFull) std::filesystem::create_symlink("/dev/full", second + ".trl");  // every write fails
    Write(records, {}, 0, true, "bob", base);

    EXPECT_EQ(ReadFile(first + ".trl"), Bytes({records[0]}));
    EXPECT_EQ(ReadFile(third + ".trl"), Bytes({records[4]}));
    std::vector<std::string> expected = {"Create File OK " + first + ".trl"};
    if (haveFull) {
        // Created but failed part-way: told as not written, with the reason; the user's link stays.
        expected.push_back("Cannot write file " + second + ".trl: There is not enough space on the disk.");
        EXPECT_TRUE(std::filesystem::is_symlink(second + ".trl"));
        EXPECT_EQ(m_names.tracks, (std::vector<std::string>{first, "", third}));
    }
    expected.push_back("Create File OK " + third + ".trl");
    expected.push_back("Cannot create file " + total + ".trl");
    // Without /dev/full the second track is written normally, and its line goes between the first
    // and the third.
    if (!haveFull) expected.insert(expected.begin() + 1, "Create File OK " + second + ".trl");
    EXPECT_EQ(m_status.lines, expected);
    EXPECT_TRUE(m_names.total.empty());
}

// A download into a folder holding files of the same names, on a disk filled to the last byte: every file is
// listed as not written with the reason, none as created, and the old files stay byte for byte.
TEST_F(TrackFilesTest, ADownloadOnAFullDiskKeepsTheFilesItWouldReplace) {
    const std::vector<TrackRecord> records = {Point(1206000000), kMarker, Point(1206003600)};
    const std::string base = m_dir.path().string() + "/";
    const std::string first = base + "bob_T-580_Start_20080320-080000_Finish_20080320-080000";
    const std::string second = base + "bob_T-580_Start_20080320-090000_Finish_20080320-090000";
    const std::string total = base + "bob_T-580_Total_Start_20080320-080000_Finish_20080320-090000";
    // Each target already exists with distinct content, so any replacement can be detected.
    for (const std::string& name : {first, second, total}) zs::test::WriteFile(name + ".trl", "old " + name);
    const struct {
        size_t freeBytes;
        int error;
        const char* reason;
    } cases[] = {
        {0, ENOSPC, "There is not enough space on the disk."},
        {20, ENOSPC, "There is not enough space on the disk."},   // the first file fits, its sync does not matter
        {0, EROFS, "The media is write protected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        m_status.lines.clear();
        {
            zs::test::FullDisk disk(c.freeBytes, c.error);
            Write(records, {}, 0, true, "bob", base);
        }
        std::vector<std::string> expected;
        // With 20 free bytes the first track's 16 bytes fit and it succeeds, replacing its old
        // file; the second track and the total still fail.
        if (c.freeBytes >= 16)
            expected.push_back("Create File OK " + first + ".trl");
        else
            expected.push_back("Cannot write file " + first + ".trl: " + c.reason);
        expected.push_back("Cannot write file " + second + ".trl: " + c.reason);
        expected.push_back("Cannot write file " + total + ".trl: " + c.reason);
        EXPECT_EQ(m_status.lines, expected);
        if (c.freeBytes < 16) {
            EXPECT_EQ(ReadFile(first + ".trl"), "old " + first);
        }
        EXPECT_EQ(ReadFile(second + ".trl"), "old " + second);
        EXPECT_EQ(ReadFile(total + ".trl"), "old " + total);
        // Three entries means no temporary or partial files were left beside the old ones.
        EXPECT_EQ(zs::test::ListTree(m_dir.path()).size(), 3u);
        // Restores the first file, which a case with room for it replaces, so each case starts
        // from the same old contents.
        zs::test::WriteFile(first + ".trl", "old " + first);
    }
}

// The download's KML conversion over an existing KML: told as not written, the old KML kept.
TEST_F(TrackFilesTest, AConversionThatFailsPartWayKeepsTheOldOutput) {
    const std::string source = m_dir.path().string() + "/t.trl";
    zs::test::WriteFile(source, Bytes({Point(1206000000), Point(1206000060)}));
    const std::string kml = m_dir.path().string() + "/t.kml";
    zs::test::WriteFile(kml, "my own KML");
    ConversionFailure failure;
    {
        // The output can be created but runs out of room after 100 bytes; failure.created true
        // with ENOSPC then selects "Cannot write file" with the reason.
        zs::test::FullDisk disk(100);
        EXPECT_FALSE(ConvertTrackFile(source, kml, TrackFormat::Kml, zs::sys::FileMode::Text, &failure));
    }
    EXPECT_TRUE(failure.created);
    EXPECT_EQ(failure.error, ENOSPC);
    EXPECT_EQ(ReadFile(kml), "my own KML");
    EXPECT_EQ(FileFailureLine(failure.created, kml, failure.error),
              "Cannot write file " + kml + ": There is not enough space on the disk.");
    // Only t.trl and t.kml: no temporary file was left.
    EXPECT_EQ(zs::test::ListTree(m_dir.path()).size(), 2u);
    // Where the output cannot even be started, it was not created.
    EXPECT_FALSE(ConvertTrackFile(source, m_dir.path().string() + "/no/t.kml", TrackFormat::Kml,
                                  zs::sys::FileMode::Text, &failure));
    EXPECT_FALSE(failure.created);
    EXPECT_EQ(FileFailureLine(failure.created, "x.kml", failure.error), "Cannot create file x.kml");
}

// The disk of a conversion that is to be killed part-way: its first write stores half of what it is given, tells
// the test through `told` and waits there for the signal. Without unnamed files it stands for a file system that
// has none (a FAT card), where a new file has its temporary name from the start.
class StallingDisk : public zs::sys::FileWrites {
public:
    StallingDisk(int told, bool unnamed) : m_told(told), m_unnamed(unnamed) { zs::sys::SetFileWrites(this); }
    ~StallingDisk() override { zs::sys::SetFileWrites(nullptr); }
    ssize_t Write(int fd, const void* data, size_t size) override {
        // Writes just over half the buffer, so the output holds a real partial write when the
        // signal arrives.
        [[maybe_unused]] const ssize_t n = ::write(fd, data, size / 2 + 1);
        zs::test::TellAndWait(m_told);
    }
    int OpenUnnamed(const std::string& folder, unsigned mode) override {
        // Refusing with EOPNOTSUPP stands for a file system without unnamed files; after the kill
        // the test then expects a named leftover beside the source.
        if (m_unnamed) return FileWrites::OpenUnnamed(folder, mode);
        errno = EOPNOTSUPP;
        return -1;
    }

private:
    int m_told;
    bool m_unnamed;
};

// A file system without unnamed files, for the conversion run again after the killed one.
class NoUnnamedFiles : public zs::sys::FileWrites {
public:
    NoUnnamedFiles() { zs::sys::SetFileWrites(this); }
    ~NoUnnamedFiles() override { zs::sys::SetFileWrites(nullptr); }
    // The same refusal for the rerun, so it works on named files as well and must clear the
    // leftover of the killed write.
    int OpenUnnamed(const std::string&, unsigned) override {
        errno = EOPNOTSUPP;
        return -1;
    }
};

// A conversion killed in the middle of writing its output (kill -9, or SIGTERM), then run again: the folder holds
// the track and the whole output, and nothing of the killed write, whether the file system has unnamed files or not.
TEST_F(TrackFilesTest, AConversionKilledPartWayThenRunAgainLeavesOnlyWholeFiles) {
    std::vector<TrackRecord> records;
    // 4000 records give a KML larger than two 64 KiB buffers, so the killed conversion has
    // certainly started writing to disk.
    for (uint32_t i = 0; i < 4000; ++i) records.push_back(Point(1206000000 + i));
    const std::string bytes = Bytes(records);
    const std::string reference = m_dir.path().string() + "/reference.kml";
    zs::test::WriteFile(m_dir.path().string() + "/reference.trl", bytes);
    ASSERT_TRUE(ConvertTrackFile(m_dir.path().string() + "/reference.trl", reference, TrackFormat::Kml,
                                 zs::sys::FileMode::Text));
    ASSERT_GT(ReadFile(reference).size(), 2u * 64 * 1024);   // more than the output's buffer: written part-way
    // Probes whether the temporary folder's file system supports O_TMPFILE; if not, the unnamed
    // cases are skipped.
    const int probe = ::open(m_dir.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamedHere = probe >= 0;
    if (probe >= 0) ::close(probe);
    const struct {
        bool unnamed;
        int signal;
    } cases[] = {{true, SIGKILL}, {true, SIGTERM}, {false, SIGKILL}, {false, SIGTERM}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unnamed ? "unnamed files, " : "named files, ") + strsignal(c.signal));
        if (c.unnamed && !unnamedHere) {
            std::cout << "[ SKIPPED  ] this file system has no unnamed files\n";
            continue;
        }
        // Each case gets its own numbered folder, so what one kill leaves cannot affect another
        // case.
        const std::string folder = m_dir.path().string() + "/" + std::to_string(round++);
        std::filesystem::create_directory(folder);
        const std::string source = folder + "/t.trl", output = folder + "/t.kml";
        zs::test::WriteFile(source, bytes);
        // The lambda runs in a child process; once its first write has stalled it tells the parent
        // through told, and the parent then sends c.signal. reached false means the child never
        // wrote.
        const zs::test::KilledChild killed = zs::test::KillWhenTold(
            [&](int told) {
                StallingDisk disk(told, c.unnamed);
                ConvertTrackFile(source, output, TrackFormat::Kml, zs::sys::FileMode::Text);
            },
            c.signal);
        ASSERT_TRUE(killed.reached) << "the conversion ended before it wrote";
        // The child must have died from the signal rather than exited.
        EXPECT_TRUE(WIFSIGNALED(killed.status));
        // Named files are what the next write beside them clears away; unnamed ones never appear.
        EXPECT_EQ(zs::test::ListTree(folder).size(), c.unnamed ? 1u : 2u);
        {
            // Only the named cases rerun without unnamed files, matching the file system of their
            // kill.
            std::optional<NoUnnamedFiles> fat;
            if (!c.unnamed) fat.emplace();
            EXPECT_TRUE(ConvertTrackFile(source, output, TrackFormat::Kml, zs::sys::FileMode::Text));
        }
        EXPECT_EQ(zs::test::ListTree(folder), (std::vector<std::string>{"t.kml", "t.trl"}));
        EXPECT_EQ(ReadFile(output), ReadFile(reference));
    }
}

// What the user reads after a real failed write, in every language of the string tables: a download's track file
// and its KML conversion into a folder on a read-only disk (a tmpfs remounted read-only), onto a disk filled to the last byte (a small
// tmpfs) and into a folder this user may not write to (as root, written by the user nobody in a child process); and
// the NMEA conversion of a track file whose output name is longer than the disk takes, while one of the most it
// takes (255 bytes) is written.
TEST_F(TrackFilesTest, AFailedWriteTellsTheUserWhyInTheirLanguage) {
    // Each row holds a language, its two message prefixes and the reasons expected for each
    // failure.
    const struct {
        LANGID language;
        const char* cannotCreate;
        const char* cannotWrite;
        const char* readOnly;
        const char* full;
        const char* denied;
        const char* tooLong;
    } languages[] = {
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "Cannot create file", "Cannot write file",
         "The media is write protected.", "There is not enough space on the disk.", "Access is denied.",
         "The filename or extension is too long."},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "Datei kann nicht erstellt werden", "Datei kann nicht geschrieben werden",
         "Der Datenträger ist schreibgeschützt.", "Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden.",
         "Zugriff verweigert.", "Der Dateiname oder die Erweiterung ist zu lang."},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), "無法建立檔案", "無法寫入檔案", "媒體有防寫保護。",
         "磁碟空間不足。", "存取被拒。", "檔案名稱或副檔名太長。"},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), "无法创建文件", "无法写入文件", "介质受写入保护。",
         "磁盘空间不足。", "拒绝访问。", "文件名或扩展名太长。"},
    };
    const std::vector<TrackRecord> records = {Point(1206000000)};
    // The track file name for a single point at 08:00 UTC with the user bob.
    const std::string name = "/bob_T-580_Start_20080320-080000_Finish_20080320-080000.trl";

    // The test is skipped with the given reason when the small disk cannot be set up; remounting
    // it read-only then needs mount rights.
    zs::test::SmallDisk readOnly(m_dir / "read-only");
    if (!readOnly.Ready()) GTEST_SKIP() << readOnly.Why();
    ASSERT_EQ(::mount(nullptr, readOnly.Dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    zs::test::SmallDisk full(m_dir / "full");
    ASSERT_TRUE(full.Ready()) << full.Why();
    // Fill leaves no free space; its "filler" entry stays and is checked at the end.
    full.Fill();
    const std::string denied = m_dir / "denied";
    std::filesystem::create_directory(denied);
    // Others need search rights on the test folder to reach denied, and denied gives them read and
    // search but not write, so nobody can enter it but cannot create anything.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    std::filesystem::permissions(denied, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);

    const std::string source = m_dir / "t.trl";
    zs::test::WriteFile(source, Bytes(records));
    // Track files whose NMEA outputs ("NMEA.txt" for ".trl") are named with 255 and 256 bytes.
    const std::string longNames = m_dir / "long";
    std::filesystem::create_directory(longNames);
    // ".trl" becomes "NMEA.txt": 247 + 8 = 255 bytes of output name, which fits; 248 + 8 = 256 is
    // one more than the disk takes.
    const std::string fits = longNames + "/" + std::string(247, 'f') + ".trl";
    const std::string tooLong = longNames + "/" + std::string(248, 'l') + ".trl";
    zs::test::WriteFile(fits, Bytes(records));
    zs::test::WriteFile(tooLong, Bytes(records));
    // The download's list for one folder: the line of its track file, then the line of a KML conversion into it.
    auto tell = [&](const std::string& folder) {
        Write(records, {}, 0, false, "bob", folder);
        ConversionFailure failure;
        if (!ConvertTrackFile(source, folder + "/t.kml", TrackFormat::Kml, zs::sys::FileMode::Text, &failure))
            m_status.lines.push_back(FileFailureLine(failure.created, folder + "/t.kml", failure.error));
    };
    // SetThreadLocale selects the language of the lines, so the caller's locale is saved and
    // restored after the loop.
    const LCID before = GetThreadLocale();
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        SetThreadLocale(MAKELCID(l.language, SORT_DEFAULT));
        m_status.lines.clear();
        tell(readOnly.Dir());
        tell(full.Dir());
        // Permissions do not bind root: the folder is written by the user nobody, who tells what it read.
        const zs::test::ChildResult child = zs::test::StderrOfChild(
            [&] {
                m_status.lines.clear();
                tell(denied);
                for (const std::string& line : m_status.lines) std::fprintf(stderr, "%s\n", line.c_str());
            },
            true);
        ASSERT_EQ(child.status, 0);
        std::vector<std::string> lines = m_status.lines;
        std::istringstream told(child.stderrText);
        for (std::string line; std::getline(told, line);) lines.push_back(line);
        // fits must convert without a line, so only tooLong adds one.
        for (const std::string& track : {fits, tooLong}) {
            ConversionFailure failure;
            const std::string output = ConversionOutputPath(track, TrackFormat::Nmea);
            if (!ConvertTrackFile(track, output, TrackFormat::Nmea, zs::sys::FileMode::Text, &failure))
                lines.push_back(FileFailureLine(failure.created, output, failure.error));
        }
        // Read-only, denied and too-long names fail at creation, so their lines start with "cannot
        // create"; the full disk opens and then fails on writing, so its lines start with "cannot
        // write".
        EXPECT_EQ(lines, (std::vector<std::string>{
                             std::string(l.cannotCreate) + " " + readOnly.Dir() + name + ": " + l.readOnly,
                             std::string(l.cannotCreate) + " " + readOnly.Dir() + "/t.kml: " + l.readOnly,
                             std::string(l.cannotWrite) + " " + full.Dir() + name + ": " + l.full,
                             std::string(l.cannotWrite) + " " + full.Dir() + "/t.kml: " + l.full,
                             std::string(l.cannotCreate) + " " + denied + name + ": " + l.denied,
                             std::string(l.cannotCreate) + " " + denied + "/t.kml: " + l.denied,
                             std::string(l.cannotCreate) + " " + ConversionOutputPath(tooLong, TrackFormat::Nmea) +
                                 ": " + l.tooLong,
                         }));
    }
    SetThreadLocale(before);
    // Nothing was left behind on either disk, nor in the folder.
    EXPECT_EQ(zs::test::ListTree(readOnly.Dir()).size(), 0u);
    EXPECT_EQ(zs::test::ListTree(full.Dir()), std::vector<std::string>{"filler"});
    EXPECT_EQ(zs::test::ListTree(denied).size(), 0u);
    const std::string written = ConversionOutputPath(fits, TrackFormat::Nmea);
    // The name of the written NMEA file is exactly 255 bytes.
    EXPECT_EQ(written.size() - longNames.size() - 1, 255u);
    EXPECT_FALSE(ReadFile(written).empty());
    // Two track files plus the single NMEA output that was written.
    EXPECT_EQ(zs::test::ListTree(longNames).size(), 3u);
}

// 10050 point-and-marker pairs give 10050 written tracks plus an empty run after the last marker,
// so 10051 names but one status line per written track.
TEST_F(TrackFilesTest, ManyTracksAndLongPathsAreNotLimited) {
    std::vector<TrackRecord> records;
    for (uint32_t i = 0; i < 10050; ++i) {
        records.push_back(Point(1206000000 + i));
        records.push_back(kMarker);
    }
    // A 200-character folder plus a 60-character user name pushes full paths past 256 bytes, which
    // is checked on the last track.
    const std::string deep = (m_dir.path() / std::string(200, 'd')).string();
    std::filesystem::create_directories(deep);
    Write(records, {}, 0, false, std::string(60, 'u'), deep);
    ASSERT_EQ(m_names.tracks.size(), 10051u);
    EXPECT_EQ(m_status.lines.size(), 10050u);
    EXPECT_GT(m_names.tracks[10049].size(), 256u);
    // Track 10049 holds the point at index 2 * 10049, since each point is followed by a marker.
    EXPECT_EQ(ReadFile(m_names.tracks[10049] + ".trl"), Bytes({records[2 * 10049]}));
    EXPECT_TRUE(m_names.tracks[10050].empty());
}

}  // namespace

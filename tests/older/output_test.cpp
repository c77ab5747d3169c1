// The upload's outputs: the raw memory image, the text lines and the KML document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdlib.h>

#include "logger/tracks/OldTrackOutput.h"
#include "tests/support/FullDisk.h"

namespace {

// Lays out lon, lat, alt and time as four 32-bit little-endian fields, 16 bytes in all. Negative
// values go in as their two's-complement bits, and 10000 becomes 0x10 0x27 0x00 0x00.
std::vector<BYTE> Record(int32_t lon, int32_t lat, int32_t alt, int32_t time) {
    std::vector<BYTE> r(16);
    int32_t v[] = {lon, lat, alt, time};
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 4; ++i) r[static_cast<size_t>(f * 4 + i)] = static_cast<BYTE>((static_cast<uint32_t>(v[f]) >> (8 * i)) & 0xFF);
    return r;
}

// Fills a 512-byte block with 0xFF and places the records at 16-byte steps. Slots left at 0xFF are
// what the decoder treats as empty.
std::vector<BYTE> Block(const std::vector<std::vector<BYTE>>& records) {
    std::vector<BYTE> b(512, 0xFF);
    for (size_t i = 0; i < records.size(); ++i) std::copy(records[i].begin(), records[i].end(), b.begin() + static_cast<long>(i * 16));
    return b;
}

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of its own: process ids repeat across pid namespaces that share /tmp.
        std::string tmpl = (std::filesystem::temp_directory_path() / "older_output_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates the folder, so tmpl then holds that
        // folder's path.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    // Removes the folder together with every file the test left in it.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST(OldRecords, TextLineHasFixedDecimalsAndTheTime) {
    OldTrackPoint p;
    // Coordinates are in units of 1e-7 degree and altitude in hundredths of a metre: 1215000000
    // gives 121.5000000 and 10000 gives 100.00. Time 0 prints as the epoch, in UTC.
    std::vector<BYTE> r = Record(1215000000, 250000000, 10000, 0);
    ASSERT_TRUE(DecodeOldRecord(r.data(), &p));
    EXPECT_EQ(OldTextLine(p), "121.5000000,25.0000000,100.00,Thu Jan  1 00:00:00 1970\n");
    // A record of all 0xFF bytes is refused and produces no point.
    std::vector<BYTE> empty(16, 0xFF);
    EXPECT_FALSE(DecodeOldRecord(empty.data(), &p));
    // Negative fields keep their sign: -550 hundredths gives -5.50. The time is seconds since the
    // epoch.
    std::vector<BYTE> south = Record(-1215000000, -250000000, -550, 1165204800);
    ASSERT_TRUE(DecodeOldRecord(south.data(), &p));
    EXPECT_EQ(OldTextLine(p), "-121.5000000,-25.0000000,-5.50,Mon Dec  4 04:00:00 2006\n");
}

TEST(OldRecords, DistanceUnits) {
    // Both directions use 3.28 feet to the metre and cut toward zero. For example, 10 m is 32.8
    // ft, giving 32, and 32 ft is 9.76 m, giving 9.
    EXPECT_EQ(MetresToFeet(100), 328);
    EXPECT_EQ(FeetToMetres(328), 100);
    EXPECT_EQ(MetresToFeet(10), 32);
    EXPECT_EQ(FeetToMetres(32), 9);
    // Feet past an int's range stay at its limit: the page takes up to 999,999,999 m and a logger's
    // reply is not bounded.
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    // Edge cases: 654720624 × 3.28 = 2147483646.72, giving 2147483646. One more metre goes past
    // the int range and stays at the limit, and the same holds for negative values at kMin.
    const struct {
        int metres, feet;
    } cases[] = {{654720624, 2147483646}, {654720625, kMax}, {999999999, kMax}, {kMax, kMax},
                 {-654720624, -2147483646}, {-654720626, kMin}, {kMin, kMin}};
    for (const auto& c : cases) EXPECT_EQ(MetresToFeet(c.metres), c.feet) << c.metres;
    EXPECT_EQ(FeetToMetres(kMax), 654720624);
}

TEST(OldRecords, PointStyles) {
    // The first argument picks the icon pair. With 0, a second argument of 1 or 3 gives the same
    // style.
    EXPECT_STREQ(OldPointStyle(0, 1), "root://styleMaps#default+nicon=0x406+hicon=0x416");
    EXPECT_STREQ(OldPointStyle(0, 3), "root://styleMaps#default+nicon=0x406+hicon=0x416");
    EXPECT_STREQ(OldPointStyle(1, 3), "root://styleMaps#default+nicon=0x447+hicon=0x457");
    EXPECT_STREQ(OldPointStyle(2, 3), "root://styleMaps#default+nicon=0x467+hicon=0x477");
}

// Each block lands at its own offset, so blocks at 0 and 512 form a 1024-byte image.
TEST_F(Output, RawModeWritesTheMemoryImageAtItsOffsets) {
    OldTrackWriter w;
    ASSERT_TRUE(w.Open((dir / "a.trl").string(), OldTrackWriter::kRaw));
    std::vector<BYTE> a(512, 'a'), b(512, 'b');
    w.StoreBlock(a.data(), 512, 0);
    w.StoreBlock(b.data(), 512, 512);
    w.Close();
    EXPECT_TRUE(w.Good());
    EXPECT_EQ(ReadFile(dir / "a.trl"), std::string(512, 'a') + std::string(512, 'b'));
}

TEST_F(Output, TextModeWritesOneLinePerPointAndSkipsEmptyRecords) {
    OldTrackWriter w;
    ASSERT_TRUE(w.Open((dir / "a.txt").string(), OldTrackWriter::kText));
    // The all-0xFF middle record is skipped. The third record gives 0.1 and 0.2 degrees at 60 s,
    // one minute past the epoch.
    std::vector<BYTE> block = Block({Record(1215000000, 250000000, 10000, 0), std::vector<BYTE>(16, 0xFF),
                                     Record(1000000, 2000000, 0, 60)});
    w.StoreBlock(block.data(), 512, 0);
    std::vector<BYTE> empty(512, 0xFF);
    // A block of only empty records adds no line.
    w.StoreBlock(empty.data(), 512, 512);
    w.Close();
    EXPECT_EQ(ReadFile(dir / "a.txt"), "121.5000000,25.0000000,100.00,Thu Jan  1 00:00:00 1970\n"
                                       "0.1000000,0.2000000,0.00,Thu Jan  1 00:01:00 1970\n");
    // Only decoded points are kept: two of the three slots.
    EXPECT_EQ(w.Points().size(), 2u);
}

TEST_F(Output, KmlModeMatchesGolden) {
    OldTrackWriter w;
    ASSERT_TRUE(w.Open((dir / "a.kml").string(), OldTrackWriter::kKml));
    std::vector<BYTE> block = Block({Record(1215000000, 250000000, 10000, 0), Record(1000000, 2000000, 0, 60),
                                     Record(1215000001, 250000002, 12345, 120)});
    w.StoreBlock(block.data(), 512, 0);
    // WriteKml builds the document from the points collected so far. The file must then match the
    // golden copy byte for byte.
    ASSERT_TRUE(w.WriteKml());
    w.Close();
    std::filesystem::path goldenPath = std::filesystem::path(OLDER_GOLDEN_DIR) / "three_points.kml";
    // With OLDER_REGENERATE_GOLDEN set, the output first overwrites the golden file, so the
    // comparison that follows passes.
    if (std::getenv("OLDER_REGENERATE_GOLDEN")) std::filesystem::copy_file(dir / "a.kml", goldenPath,
                                                                          std::filesystem::copy_options::overwrite_existing);
    std::string golden = ReadFile(goldenPath);
    // An empty golden copy fails here instead of being compared with an empty output.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadFile(dir / "a.kml"), golden);
}

// An upload over a file the user chose to replace, on a disk filled to the last byte: the write is reported as
// failed and the old file stays byte for byte, in every mode.
TEST_F(Output, AFailedWriteKeepsTheFileItWouldReplace) {
    // The same path is reused for each mode, and the earlier upload's text is rewritten each time.
    for (int mode : {OldTrackWriter::kRaw, OldTrackWriter::kText, OldTrackWriter::kKml}) {
        SCOPED_TRACE(mode);
        const std::string path = (dir / "old.out").string();
        { std::ofstream(path, std::ios::binary) << "the user's earlier upload"; }
        zs::test::FullDisk disk(100);
        OldTrackWriter w;
        ASSERT_TRUE(w.Open(path, mode));
        std::vector<BYTE> block = Block({Record(1215000000, 250000000, 10000, 0), Record(1000000, 2000000, 0, 60),
                                         Record(1215000001, 250000002, 12345, 120)});
        // Eight blocks, 4096 bytes, are stored in every mode.
        for (uint64_t offset = 0; offset < 4096; offset += 512) w.StoreBlock(block.data(), 512, offset);
        // Its result is not checked. The test judges only Good and the files on disk.
        w.WriteKml();
        w.Close();
        EXPECT_FALSE(w.Good());
        EXPECT_EQ(ReadFile(path), "the user's earlier upload");
        // Exactly one entry is left in the folder: no partial or temporary file remains beside the
        // old one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    }
}

TEST_F(Output, KmlWithoutPointsHasAnEmptyRouteAndOnlyTheFolderName) {
    std::string kml = BuildOldTrackKml({}, "");
    // Lines end in CRLF, and an empty route is written as a self-closed coordinates element.
    EXPECT_NE(kml.find("<coordinates/>\r\n"), std::string::npos);
    EXPECT_NE(kml.find("<Folder>\r\n<name>Waypoints</name>\r\n</Folder>\r\n</Document>\r\n</kml>\r\n"),
              std::string::npos);
}

TEST_F(Output, ASecondUploadStartsAfresh) {
    OldTrackWriter w;
    std::vector<BYTE> block = Block({Record(1, 2, 3, 4)});
    ASSERT_TRUE(w.Open((dir / "a.kml").string(), OldTrackWriter::kKml));
    w.StoreBlock(block.data(), 512, 0);
    // Opening again without Close drops the points and route gathered for a.kml.
    ASSERT_TRUE(w.Open((dir / "b.kml").string(), OldTrackWriter::kKml));
    EXPECT_TRUE(w.Points().empty());
    EXPECT_TRUE(w.Route().empty());
}

}  // namespace

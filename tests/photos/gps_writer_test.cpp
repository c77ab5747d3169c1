// The GPS tag writer on real camera photos and on synthetic traps, with exiftool as the independent reader.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include "logger/photos/ExifJpeg.h"
#include "logger/photos/GpsTagWriter.h"
#include "tests/photos/PhotoTestSupport.h"

namespace fs = std::filesystem;
using namespace zs::photos;
using phototest::Exiftool;
using phototest::Fixture;
using phototest::MakeSynthetic;
using phototest::Synthetic;
using testjpeg::Bytes;

namespace {

// 2008-05-01 02:00:03 UTC.
constexpr int64_t kPointTime = 1209607203;
const GpsFix kFix{25.0499992370605469, -121.5, 12.375, kPointTime};

// Tag lines of exiftool that must be the same in the copy, less the GPS group and the offsets that move.
std::vector<std::string> CameraTags(const std::string& path) {
    // -a keeps duplicate tags, -G1 prefixes each line with its group, -n prints raw numbers and -s
    // short tag names, so photo and copy lines can be compared exactly.
    std::vector<std::string> lines = Exiftool("-a -G1 -n -s -EXIF:all -MakerNotes:all", path);
    // GPS lines differ on purpose, and the thumbnail and strip offsets move with the shifted data,
    // so these lines are dropped before comparing.
    std::erase_if(lines, [](const std::string& l) {
        return l.starts_with("[GPS]") || l.find("ThumbnailOffset") != std::string::npos ||
               l.find("StripOffsets") != std::string::npos;
    });
    return lines;
}

std::set<std::string> Warnings(const std::string& path) {
    std::set<std::string> out;
    // Lines mentioning Validate are left out, and the set ignores order and repeats, so only the
    // warning texts themselves are compared.
    for (const std::string& l : Exiftool("-validate -warning -error -a -G1", path))
        if (l.find("Validate") == std::string::npos) out.insert(l);
    return out;
}

std::string Tag(const std::string& path, const std::string& tag) {
    // -s3 prints the bare value; a missing tag gives no line and therefore an empty string.
    const std::vector<std::string> lines = Exiftool("-n -s3 -" + tag, path);
    return lines.empty() ? std::string() : lines[0];
}

// The photo copied into a scratch folder, so the copy lands in a GPS folder beside it.
std::string Stage(const std::string& folder, const std::string& name, const Bytes& bytes) {
    // The writer puts its copy in a GPS folder beside the photo, so staging in a per-test scratch
    // folder keeps different tests' copies apart.
    const std::string path = folder + "/" + name;
    testjpeg::WriteFile(path, bytes);
    return path;
}

// What every good copy must show: the point, the camera's own tags intact, the image bytes unchanged.
void ExpectGoodCopy(const std::string& photo, const Bytes& original) {
    const GpsWriteResult r = WriteGpsToPhoto(photo, kFix);
    // Status 0 is success; the refusal tests expect 1.
    ASSERT_EQ(r.status, 0) << photo;
    ASSERT_EQ(r.detail, GpsTagStatus::Written);
    EXPECT_EQ(testjpeg::ReadFile(photo), original) << "the photo itself changed";
    const std::string copy = r.copyPath;
    ASSERT_TRUE(fs::exists(copy));
    // No .tmp file may be left beside a finished copy.
    EXPECT_FALSE(fs::exists(copy + ".tmp"));

    EXPECT_EQ(Tag(copy, "GPSVersionID"), "2 2 0 0");
    EXPECT_EQ(Tag(copy, "GPSLatitudeRef"), "N");
    EXPECT_EQ(Tag(copy, "GPSLongitudeRef"), "W");
    // The expectation is rebuilt from the split parts (25, 2, 59.99), so it checks the truncation
    // to hundredths, not the input value.
    EXPECT_NEAR(std::stod(Tag(copy, "GPSLatitude")), 25 + 2 / 60.0 + 59.99 / 3600, 1e-9);
    // With -n, exiftool signs the longitude by its W reference, giving -121.5.
    EXPECT_NEAR(std::stod(Tag(copy, "GPSLongitude")), -121.5, 1e-9);
    // 12.375 m is stored as 1238 centimetres, which exiftool prints as 12.38.
    EXPECT_EQ(Tag(copy, "GPSAltitude"), "12.38");
    EXPECT_EQ(Tag(copy, "GPSAltitudeRef"), "0");
    // The time and date stamps come from kPointTime in UTC.
    EXPECT_EQ(Tag(copy, "GPSTimeStamp"), "02:00:03");
    EXPECT_EQ(Tag(copy, "GPSDateStamp"), "2008:05:01");

    // Every camera tag outside the GPS group, maker notes included, must read the same after the
    // shift.
    EXPECT_EQ(CameraTags(copy), CameraTags(photo));
    const std::set<std::string> before = Warnings(photo);
    // A copy may lose warnings, but every warning it shows must already appear on the original.
    for (const std::string& w : Warnings(copy)) EXPECT_TRUE(before.count(w)) << "new warning: " << w;

    // The thumbnail and everything after the EXIF segment are byte-identical.
    const std::string thumbA = phototest::Run(std::string(ZS_EXIFTOOL) + " -b -ThumbnailImage '" + photo + "'");
    const std::string thumbB = phototest::Run(std::string(ZS_EXIFTOOL) + " -b -ThumbnailImage '" + copy + "'");
    EXPECT_EQ(thumbA, thumbB);
    const Bytes out = testjpeg::ReadFile(copy);
    ExifSegment a, b;
    ASSERT_TRUE(FindExifSegment(original, &a));
    ASSERT_TRUE(FindExifSegment(out, &b));
    // Bytes before the EXIF marker are compared at the start of both files; everything from each
    // segment's end to the file's end is compared as aligned tails.
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + a.marker, out.begin())) << "segments before EXIF";
    EXPECT_TRUE(std::equal(original.begin() + a.end, original.end(), out.begin() + b.end, out.end()));
    // The copy grows by exactly kGpsShift bytes, all of them inside the EXIF segment.
    EXPECT_EQ(out.size(), original.size() + kGpsShift);
}

}  // namespace

class CameraPhoto : public ::testing::TestWithParam<const char*> {};

TEST_P(CameraPhoto, CopyCarriesThePointAndKeepsEveryTag) {
    const std::string folder = phototest::ScratchFolder();
    const Bytes original = testjpeg::ReadFile(Fixture(GetParam()));
    ExpectGoodCopy(Stage(folder, GetParam(), original), original);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CameraPhoto,
                         ::testing::Values("exif-org__canon-ixus.jpg", "Canon_DIGITAL_IXUS_400.jpg",
                                           "Canon_PowerShot_S40.jpg", "Sony_HDR-HC3.jpg",
                                           "exif-org__sony-cybershot.jpg", "exif-org__canon-ixus.ifd0-last.jpg",
                                           "exif-org__sony-cybershot.ifd0-last.jpg"));

// The real photos laid out with IFD0 behind IFD1 are what they claim: the header points past IFD1.
TEST(GpsTagWriter, Ifd0LastFixturesHaveIfd1FirstAndStaySoInTheCopy) {
    for (const char* name : {"exif-org__canon-ixus.ifd0-last.jpg", "exif-org__sony-cybershot.ifd0-last.jpg",
                             "exif-org__nikon-e950.ifd0-last.jpg"}) {
        const Bytes photo = testjpeg::ReadFile(Fixture(name));
        ExifSegment seg;
        ASSERT_TRUE(FindExifSegment(photo, &seg)) << name;
        TiffView t;
        ASSERT_TRUE(TiffView::FromBlock(photo.data() + seg.tiff, seg.tiffSize, &t));
        std::vector<TiffEntry> ifd0;
        // IFD0's next-directory pointer follows its two-byte count and 12 bytes per entry.
        ASSERT_TRUE(ReadDirectory(t, t.U32(4), &ifd0));
        const uint32_t ifd1 = t.U32(t.U32(4) + 2 + 12 * ifd0.size());
        EXPECT_NE(ifd1, 0u) << name;
        // In these fixtures IFD1 lies before IFD0, so its offset is nonzero and below IFD0's.
        EXPECT_LT(ifd1, t.U32(4)) << name;
        // The Nikon fixture is checked only for its layout; the writer refuses its maker.
        if (std::string(name).find("nikon") != std::string::npos) continue;
        Bytes copy;
        ASSERT_EQ(BuildGpsCopy(photo, kFix, &copy), GpsTagStatus::Written) << name;
        ASSERT_TRUE(FindExifSegment(copy, &seg));
        ASSERT_TRUE(TiffView::FromBlock(copy.data() + seg.tiff, seg.tiffSize, &t));
        ASSERT_TRUE(ReadDirectory(t, t.U32(4), &ifd0));
        // The copy must keep IFD1 at the same offset, still ahead of IFD0.
        EXPECT_EQ(t.U32(t.U32(4) + 2 + 12 * ifd0.size()), ifd1) << "IFD1 did not move: " << name;
    }
}

TEST(GpsTagWriter, UnsupportedMakerLeavesNoFileAndNoEmptyFolder) {
    for (const char* name : {"exif-org__nikon-e950.jpg", "exif-org__fujifilm-dx10.jpg",
                             "exif-org__nikon-e950.ifd0-last.jpg"}) {
        const std::string folder = phototest::ScratchFolder();
        const std::string photo = Stage(folder, "IMG_0001.JPG", testjpeg::ReadFile(Fixture(name)));
        const GpsWriteResult r = WriteGpsToPhoto(photo, kFix);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.detail, GpsTagStatus::Unsupported) << name;
        // After a refusal, no GPS folder may exist beside the photo.
        EXPECT_FALSE(fs::exists(folder + "/GPS")) << name;
    }
}

TEST(GpsTagWriter, UnsupportedPhotoKeepsAFolderThatHoldsOtherCopies) {
    const std::string folder = phototest::ScratchFolder();
    const std::string canon = Stage(folder, "a.jpg", testjpeg::ReadFile(Fixture("exif-org__canon-ixus.jpg")));
    const std::string nikon = Stage(folder, "b.jpg", testjpeg::ReadFile(Fixture("exif-org__nikon-e950.jpg")));
    EXPECT_EQ(WriteGpsToPhoto(canon, kFix).status, 0);
    // The refused Nikon photo must leave alone the GPS folder that already holds a.jpg's copy.
    EXPECT_EQ(WriteGpsToPhoto(nikon, kFix).detail, GpsTagStatus::Unsupported);
    EXPECT_TRUE(fs::exists(folder + "/GPS/a_GPS.jpg"));
    EXPECT_FALSE(fs::exists(folder + "/GPS/b_GPS.jpg"));
}

TEST(GpsTagWriter, PhotosWithoutExifAreRefused) {
    const std::string folder = phototest::ScratchFolder();
    for (const char* name : {"invalid__image00971.jpg", "xmp__no_exif.jpg"}) {
        const std::string photo = Stage(folder, name, testjpeg::ReadFile(Fixture(name)));
        const GpsWriteResult r = WriteGpsToPhoto(photo, kFix);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_FALSE(fs::exists(r.copyPath)) << name;
    }
}

TEST(GpsTagWriter, CopyNameReplacesTheExtension) {
    // The extension becomes _GPS.jpg in lower case, inside a GPS subfolder.
    EXPECT_EQ(GpsCopyPath("/photos/IMG_0001.JPG"), "/photos/GPS/IMG_0001_GPS.jpg");
    // Only the last dot starts the extension, so a.b keeps its inner dot.
    EXPECT_EQ(GpsCopyPath("/photos/a.b.jpg"), "/photos/GPS/a.b_GPS.jpg");
}

TEST(GpsTagWriter, SplitDegreesAndAltitude) {
    struct Case {
        double value;
        uint32_t d, m, h;
    } cases[] = {{25.0499992370605469, 25, 2, 5999}, {-121.5, 121, 30, 0}, {0.0, 0, 0, 0}, {-0.5, 0, 30, 0}};
    for (const Case& c : cases) {
        const DegreesMinutesSeconds d = SplitDegrees(c.value);
        EXPECT_EQ(d.degrees, c.d) << c.value;
        EXPECT_EQ(d.minutes, c.m) << c.value;
        EXPECT_EQ(d.hundredths, c.h) << c.value;
    }
    // Centimetres of the magnitude, rounded to nearest: 1237.5 goes up to 1238, and 1231.25 goes
    // down to 1231. The sign of -12.375 is left to the altitude reference checked in
    // GpsBlockLayout.
    EXPECT_EQ(AltitudeCentimetres(12.375), 1238u);
    EXPECT_EQ(AltitudeCentimetres(12.3125), 1231u);
    EXPECT_EQ(AltitudeCentimetres(-12.375), 1238u);
}

// The GPS block's layout: 206 bytes, values at G+114, G+138, G+162, G+170, G+194, both byte orders.
TEST(GpsTagWriter, GpsBlockLayout) {
    for (bool big : {false, true}) {
        Synthetic s;
        s.big = big;
        const Bytes photo = MakeSynthetic(s);
        Bytes copy;
        // Zero latitude and longitude check which reference letter a zero gets, and -12.34 m
        // checks the below-sea-level reference.
        ASSERT_EQ(BuildGpsCopy(photo, {0.0, 0.0, -12.34, kPointTime}, &copy), GpsTagStatus::Written);
        ExifSegment seg;
        ASSERT_TRUE(FindExifSegment(copy, &seg));
        TiffView t;
        ASSERT_TRUE(TiffView::FromBlock(copy.data() + seg.tiff, seg.tiffSize, &t));
        std::vector<TiffEntry> ifd0;
        ASSERT_TRUE(ReadDirectory(t, t.U32(4), &ifd0));
        // In tag order: 0x8825 right after 0x8769.
        for (size_t i = 1; i < ifd0.size(); ++i) EXPECT_LT(ifd0[i - 1].tag, ifd0[i].tag);
        auto gpsEntry = std::find_if(ifd0.begin(), ifd0.end(), [](const TiffEntry& e) { return e.tag == 0x8825; });
        ASSERT_NE(gpsEntry, ifd0.end());
        const size_t g = gpsEntry->value;
        std::vector<TiffEntry> gps;
        ASSERT_TRUE(ReadDirectory(t, g, &gps));
        // Nine entries give 2 + 9 * 12 + 4 = 114 bytes of directory, so the first out-of-line
        // value starts at G+114.
        ASSERT_EQ(gps.size(), 9u);
        EXPECT_EQ(t.U32(g + 2 + 9 * 12), 0u) << "next-directory offset";
        EXPECT_EQ(gps[0].type, 1);
        // position is the entry's start, and +8 is its four-byte value field, where values of up
        // to 4 bytes sit inline.
        EXPECT_EQ(std::vector<uint8_t>(t.Data() + gps[0].position + 8, t.Data() + gps[0].position + 12),
                  (std::vector<uint8_t>{2, 2, 0, 0}));
        EXPECT_EQ(t.Data()[gps[1].position + 8], 'N') << "zero latitude";
        EXPECT_EQ(t.Data()[gps[3].position + 8], 'E') << "zero longitude";
        EXPECT_EQ(t.Data()[gps[5].position + 8], 1) << "below sea level";
        // Each step is the size of the value before it: latitude and longitude are three 8-byte
        // rationals (114 to 138 to 162), altitude is one rational (162 to 170), and the time stamp
        // is three rationals (170 to 194).
        EXPECT_EQ(gps[2].value, g + 114);
        EXPECT_EQ(gps[4].value, g + 138);
        EXPECT_EQ(gps[6].value, g + 162);
        EXPECT_EQ(gps[7].value, g + 170);
        EXPECT_EQ(gps[8].value, g + 194);
        // -12.34 m is stored as 1234 over 100; the sign lives only in the reference byte.
        EXPECT_EQ(t.U32(g + 162), 1234u);
        EXPECT_EQ(t.U32(g + 166), 100u);
        // The date stamp's 10 characters and NUL end at G+205, inside the 206-byte block.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Data() + g + 194)), "2008:05:01");
        // 218 is the 206-byte GPS block plus one 12-byte entry added to IFD0.
        EXPECT_EQ(copy.size(), photo.size() + 218);
    }
}

// Synthetic traps: each ends in a correct copy that exiftool reads like the original, or a refusal
// with no file.
struct Trap {
    const char* name;
    Synthetic synthetic;
    GpsTagStatus expected;
};

void PrintTo(const Trap& trap, std::ostream* os) { *os << trap.name; }

class SyntheticPhoto : public ::testing::TestWithParam<Trap> {};

TEST_P(SyntheticPhoto, EndsInAGoodCopyOrAClearRefusal) {
    const Trap& trap = GetParam();
    const std::string folder = phototest::ScratchFolder();
    const Bytes original = MakeSynthetic(trap.synthetic);
    const std::string photo = Stage(folder, "trap.jpg", original);
    // Written traps without a GPS directory get the full check, including the exact kGpsShift
    // growth; the existing-directory trap grows differently and takes the checks below.
    if (trap.expected == GpsTagStatus::Written && !trap.synthetic.gpsDirectory) {
        ExpectGoodCopy(photo, original);
        return;
    }
    const GpsWriteResult r = WriteGpsToPhoto(photo, kFix);
    EXPECT_EQ(r.detail, trap.expected);
    if (trap.expected != GpsTagStatus::Written) {
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(r.copyPath));
        EXPECT_FALSE(fs::exists(r.copyPath + ".tmp"));
        return;
    }
    // An existing GPS directory: its entry is reused and points at the new directory.
    const Bytes copy = testjpeg::ReadFile(r.copyPath);
    // The existing GPS entry is reused, so no 12-byte IFD0 entry is added and the copy grows by
    // the block alone.
    EXPECT_EQ(copy.size(), original.size() + kGpsBlockSize);
    EXPECT_EQ(Tag(r.copyPath, "GPSDateStamp"), "2008:05:01");
    EXPECT_EQ(Tag(r.copyPath, "GPSLatitudeRef"), "N");
    ExifSegment seg;
    ASSERT_TRUE(FindExifSegment(copy, &seg));
    TiffView t;
    ASSERT_TRUE(TiffView::FromBlock(copy.data() + seg.tiff, seg.tiffSize, &t));
    std::vector<TiffEntry> ifd0;
    ASSERT_TRUE(ReadDirectory(t, t.U32(4), &ifd0));
    // Exactly one GPS entry must remain in IFD0, not the old one plus a new one.
    EXPECT_EQ(std::count_if(ifd0.begin(), ifd0.end(), [](const TiffEntry& e) { return e.tag == 0x8825; }), 1);
    EXPECT_EQ(CameraTags(r.copyPath), CameraTags(photo));
    // Here only the number of warnings is compared, not their texts.
    EXPECT_TRUE(Warnings(r.copyPath).size() <= Warnings(photo).size());
}

// Starts from the default options and applies one lambda's changes, so each trap states only its
// difference.
Synthetic With(auto change) {
    Synthetic s;
    change(s);
    return s;
}

const Bytes kSonyDsc{'S', 'O', 'N', 'Y', ' ', 'D', 'S', 'C', ' ', 0, 0, 0};
const Bytes kSonyMobile{'S', 'O', 'N', 'Y', ' ', 'M', 'O', 'B', 'I', 'L', 'E', 0};

// Each Trap pairs a layout with the status the writer must give. Unsupported marks maker notes it
// must refuse, such as an unknown Sony header, the make written as Sony in mixed case, or any
// NIKON photo even when its next-directory offset is broken.
INSTANTIATE_TEST_SUITE_P(
    Traps, SyntheticPhoto,
    ::testing::Values(
        Trap{"Canon", {}, GpsTagStatus::Written},
        Trap{"BigEndianCanon", With([](Synthetic& s) { s.big = true; }), GpsTagStatus::Written},
        Trap{"CanonFooter", With([](Synthetic& s) { s.canonFooter = {'I', 'I', '*', 0}; }), GpsTagStatus::Written},
        Trap{"BigEndianCanonFooter", With([](Synthetic& s) { s.big = true; s.canonFooter = {'M', 'M', 0, '*'}; }),
             GpsTagStatus::Written},
        Trap{"ExistingGpsDirectory", With([](Synthetic& s) { s.gpsDirectory = true; }), GpsTagStatus::Written},
        Trap{"SonyDscHeader", With([](Synthetic& s) { s.make = "SONY"; s.makerHeader = kSonyDsc; }),
             GpsTagStatus::Written},
        Trap{"SonyMobileHeader", With([](Synthetic& s) { s.make = "SONY"; s.makerHeader = kSonyMobile; }),
             GpsTagStatus::Written},
        Trap{"SonyHeaderless", With([](Synthetic& s) { s.make = "SONY"; }), GpsTagStatus::Written},
        Trap{"SonyUnknownLayout",
             With([](Synthetic& s) { s.make = "SONY"; s.makerHeader = {'S', 'O', 'N', 'Y', ' ', 'X', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; }),
             GpsTagStatus::Unsupported},
        Trap{"SonyMixedCase", With([](Synthetic& s) { s.make = "Sony"; }), GpsTagStatus::Unsupported},
        Trap{"UncompressedThumbnail", With([](Synthetic& s) { s.stripThumbnail = true; }), GpsTagStatus::Written},
        Trap{"JfifAndXmpBefore",
             With([](Synthetic& s) {
                 // A JFIF APP0 and a second APP1 precede the EXIF APP1, so the EXIF segment is not
                 // the first APP1 in the file.
                 s.before = {testjpeg::Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}),
                             testjpeg::Segment(0xE1, testjpeg::Bytes{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e', '.', 'c', 'o', 'm', '/', 'x', 'a', 'p', '/', '1', '.', '0', '/', 0, '<', 'x', '/', '>'})};
             }),
             GpsTagStatus::Written},
        Trap{"SegmentWouldOverflow", With([](Synthetic& s) { s.padding = 59600; }), GpsTagStatus::TooLarge},
        Trap{"NextIfdOutside", With([](Synthetic& s) { s.rawNextIfd = 0xFFFFFFF0; }), GpsTagStatus::NotExif},
        Trap{"Ifd1BeforeIfd0", With([](Synthetic& s) { s.ifd1First = true; }), GpsTagStatus::Written},
        Trap{"BigEndianIfd1BeforeIfd0", With([](Synthetic& s) { s.big = true; s.ifd1First = true; }),
             GpsTagStatus::Written},
        Trap{"SonyIfd1BeforeIfd0", With([](Synthetic& s) { s.make = "SONY"; s.makerHeader = kSonyDsc; s.ifd1First = true; }),
             GpsTagStatus::Written},
        Trap{"StripsIfd1BeforeIfd0", With([](Synthetic& s) { s.stripThumbnail = true; s.ifd1First = true; }),
             GpsTagStatus::Written},
        Trap{"NikonIfd1BeforeIfd0", With([](Synthetic& s) { s.make = "NIKON"; s.ifd1First = true; }),
             GpsTagStatus::Unsupported},
        Trap{"NikonWithBrokenNextIfd", With([](Synthetic& s) { s.make = "NIKON"; s.rawNextIfd = 0xFFFFFFF0; }),
             GpsTagStatus::Unsupported}),
    [](const ::testing::TestParamInfo<Trap>& info) { return std::string(info.param.name); });

TEST(GpsTagWriter, SegmentOfExactly65400BytesIsRefused) {
    Synthetic s;
    s.padding = 1000;
    Bytes photo;
    ExifSegment seg;
    for (int i = 0; i < 4; ++i) {
        photo = MakeSynthetic(s);
        ASSERT_TRUE(FindExifSegment(photo, &seg));
        // The segment's size without its two marker bytes, which equals its length field.
        const size_t length = seg.end - seg.marker - 2;
        if (length == 65400) break;
        // Grows the padding by the shortfall; up to four rounds allow for an adjustment that does
        // not land exactly.
        s.padding += 65400 - length;
    }
    // 65400 plus the 218 bytes a copy adds is 65618, more than the 65535 a segment length field
    // can hold.
    ASSERT_EQ(seg.end - seg.marker - 2, 65400u);
    Bytes copy;
    EXPECT_EQ(BuildGpsCopy(photo, kFix, &copy), GpsTagStatus::TooLarge);
    EXPECT_TRUE(copy.empty());
}

// The strips of an uncompressed thumbnail are found where the copy's StripOffsets point.
TEST(GpsTagWriter, StripOffsetsFollowTheStrips) {
    Synthetic s;
    s.stripThumbnail = true;
    const Bytes photo = MakeSynthetic(s);
    Bytes copy;
    ASSERT_EQ(BuildGpsCopy(photo, kFix, &copy), GpsTagStatus::Written);
    auto strip = [](const Bytes& file) {
        ExifSegment seg;
        TiffView t;
        std::vector<TiffEntry> ifd1;
        if (!FindExifSegment(file, &seg) || !TiffView::FromBlock(file.data() + seg.tiff, seg.tiffSize, &t)) return Bytes();
        const size_t ifd0 = t.U32(4);
        // IFD1 is reached through IFD0's next-directory pointer, found after its count and 12
        // bytes per entry.
        if (!ReadDirectory(t, t.U32(ifd0 + 2 + 12 * t.U16(ifd0)), &ifd1)) return Bytes();
        for (const TiffEntry& e : ifd1)
            if (e.tag == 0x0111 && t.Has(e.value, 48 * 8 * 3)) return Bytes(t.Data() + e.value, t.Data() + e.value + 48 * 8 * 3);
        return Bytes();
    };
    ASSERT_FALSE(strip(photo).empty());
    // Equal bytes at the copy's 0x0111 offset show the offset moved together with the strips.
    EXPECT_EQ(strip(copy), strip(photo));
}

TEST(GpsTagWriter, ThumbnailOffsetOutsideTheSegmentIsRefused) {
    Bytes photo = MakeSynthetic({});
    ExifSegment seg;
    ASSERT_TRUE(FindExifSegment(photo, &seg));
    TiffView t;
    ASSERT_TRUE(TiffView::FromBlock(photo.data() + seg.tiff, seg.tiffSize, &t));
    std::vector<TiffEntry> ifd1;
    ASSERT_TRUE(ReadDirectory(t, t.U32(t.U32(4) + 2 + 12 * t.U16(t.U32(4))), &ifd1));
    for (const TiffEntry& e : ifd1)
        if (e.tag == 0x0201) PutU32(photo.data() + seg.tiff + e.position + 8, 0xFFFFFFF0, false);
    Bytes copy;
    EXPECT_EQ(BuildGpsCopy(photo, kFix, &copy), GpsTagStatus::NotExif);
}

TEST(GpsTagWriter, TruncatedPhotosNeverCrash) {
    const Bytes photo = MakeSynthetic({});
    ExifSegment seg;
    ASSERT_TRUE(FindExifSegment(photo, &seg));
    // Cuts every 7 bytes up to 16 bytes past the segment's end; every call must return, and any
    // cut inside the segment must give NotExif.
    for (size_t cut = 0; cut < seg.end + 16; cut += 7) {
        const Bytes part(photo.begin(), photo.begin() + cut);
        Bytes copy;
        const GpsTagStatus s = BuildGpsCopy(part, kFix, &copy);
        if (cut < seg.end) {
            EXPECT_EQ(s, GpsTagStatus::NotExif) << cut;
        }
    }
}

TEST(GpsTagWriter, RewritingTheSameCopyLeavesItAlone) {
    const std::string folder = phototest::ScratchFolder();
    const std::string photo = Stage(folder, "a.jpg", testjpeg::ReadFile(Fixture("exif-org__canon-ixus.jpg")));
    EXPECT_EQ(WriteGpsToPhoto(photo, kFix).detail, GpsTagStatus::Written);
    // The same point again finds the copy already carrying it and reports Unchanged; a different
    // latitude writes the copy again.
    EXPECT_EQ(WriteGpsToPhoto(photo, kFix).detail, GpsTagStatus::Unchanged);
    GpsFix other = kFix;
    other.latitude = 1;
    EXPECT_EQ(WriteGpsToPhoto(photo, other).detail, GpsTagStatus::Written);
}

TEST(GpsTagWriter, AFolderThatCannotBeMadeIsAFailureWithoutFiles) {
    const std::string folder = phototest::ScratchFolder();
    const std::string photo = Stage(folder, "a.jpg", testjpeg::ReadFile(Fixture("exif-org__canon-ixus.jpg")));
    // A regular file named GPS blocks making the folder, so the writer must report CannotWrite
    // with status 1.
    testjpeg::WriteFile(folder + "/GPS", {1});  // a file where the folder should go
    const GpsWriteResult r = WriteGpsToPhoto(photo, kFix);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.detail, GpsTagStatus::CannotWrite);
}

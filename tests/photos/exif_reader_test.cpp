// The capture-time reader on real camera photos, on synthetic layouts real cameras write, and on every
// input the fuzzer ever found failing.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include "logger/photos/ExifJpeg.h"
#include "logger/photos/GpsTagWriter.h"
#include "logger/photos/PhotoTime.h"
#include "platform/sys/timezone.h"
#include "tests/photos/PhotoTestSupport.h"

using namespace zs::photos;
using phototest::Fixture;
using phototest::MakeSynthetic;
using phototest::Synthetic;
using testjpeg::Bytes;

namespace {

// Sets the export zone for one test and clears it on destruction, so a zone such as +8 cannot leak
// into later tests.
struct ZoneGuard {
    explicit ZoneGuard(int hours) { zs::sys::SetExportZone(hours); }
    ~ZoneGuard() { zs::sys::ClearExportZone(); }
};

int64_t Utc(int y, int mo, int d, int h, int mi, int s) {
    int64_t t = 0;
    // PhotoLocalToUtc reads the date in the zone ZoneGuard set; a failed conversion is recorded as
    // a test failure, and whatever t holds is still returned.
    EXPECT_TRUE(PhotoLocalToUtc({y, mo, d, h, mi, s}, &t));
    return t;
}

}  // namespace

TEST(ExifReader, RealCameraPhotos) {
    ZoneGuard zone(0);
    struct Case {
        const char* name;
        ExifTimeStatus status;
        int64_t time;
    } cases[] = {
        {"exif-org__canon-ixus.jpg", ExifTimeStatus::Passed, Utc(2001, 6, 9, 15, 17, 32)},
        {"Canon_DIGITAL_IXUS_400.jpg", ExifTimeStatus::Passed, Utc(2004, 8, 27, 13, 52, 55)},
        {"Canon_PowerShot_S40.jpg", ExifTimeStatus::Passed, Utc(2003, 12, 14, 12, 1, 44)},
        {"Sony_HDR-HC3.jpg", ExifTimeStatus::Passed, Utc(2007, 6, 15, 4, 42, 32)},
        {"exif-org__sony-cybershot.jpg", ExifTimeStatus::Passed, Utc(2000, 9, 30, 10, 59, 45)},
        {"exif-org__nikon-e950.jpg", ExifTimeStatus::Passed, Utc(2001, 4, 6, 11, 51, 40)},
        {"exif-org__fujifilm-dx10.jpg", ExifTimeStatus::Passed, Utc(2001, 4, 12, 20, 33, 14)},
        {"invalid__image00971.jpg", ExifTimeStatus::NotExif, 0},
    };
    // At zone 0 a camera's local time equals UTC, so each expected time is the photo's EXIF date
    // itself; the non-EXIF file expects time 0.
    for (const Case& c : cases) {
        const ExifTimeResult r = ReadExifDateTimeFile(Fixture(c.name), PhotoLocalToUtc);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.time, c.time) << c.name;
    }
    EXPECT_NE(ReadExifDateTimeFile(Fixture("xmp__no_exif.jpg"), PhotoLocalToUtc).status, ExifTimeStatus::Passed);
    // A file that cannot be opened reports NotExif, the same as a file without EXIF.
    EXPECT_EQ(ReadExifDateTimeFile("/nonexistent/a.jpg", PhotoLocalToUtc).status, ExifTimeStatus::NotExif);
}

TEST(ExifReader, CaptureTimeIsLocalToThePhotoZone) {
    ZoneGuard zone(8);
    const ExifTimeResult r = ReadExifDateTime(MakeSynthetic({}), PhotoLocalToUtc);
    ASSERT_EQ(r.status, ExifTimeStatus::Passed);
    // 1209607200 is 2008-05-01 02:00:00 UTC; the +2 h, -8 h and +6 h steps cancel, so both checks
    // expect the same instant.
    EXPECT_EQ(r.time, 1209607200 + 2 * 3600 - 8 * 3600 + 6 * 3600);  // 10:00 at +8 is 02:00 UTC
    EXPECT_EQ(r.time, 1209607200);
}

// Segments real cameras put before the EXIF block, and an IFD0 that is not right after the header.
TEST(ExifReader, LayoutsOfRealCameras) {
    ZoneGuard zone(0);
    const Bytes icc = testjpeg::Segment(0xE2, Bytes(300, 'i'));
    const Bytes comment = testjpeg::Segment(0xFE, {'h', 'i'});
    const Bytes quant = testjpeg::Segment(0xDB, Bytes(67, 1));
    for (const auto& before : std::vector<std::vector<Bytes>>{{icc}, {comment}, {icc, comment}, {quant}}) {
        Synthetic s;
        s.before = before;
        const Bytes photo = MakeSynthetic(s);
        // 1209636000 is the default date 2008:05:01 10:00:00 read at zone 0, eight hours after
        // 1209607200.
        EXPECT_EQ(ReadExifDateTime(photo, PhotoLocalToUtc).time, 1209636000);
        Bytes copy;
        // The empty point only matters for the status: the writer must accept each of these
        // layouts.
        EXPECT_EQ(BuildGpsCopy(photo, {}, &copy), GpsTagStatus::Written);
    }
    // IFD0 behind other bytes: the header's offset is followed, by the reader and the writer.
    Synthetic later;
    later.ifd0Later = true;
    const Bytes photo = MakeSynthetic(later);
    EXPECT_EQ(ReadExifDateTime(photo, PhotoLocalToUtc).time, 1209636000);
    Bytes copy;
    ASSERT_EQ(BuildGpsCopy(photo, {}, &copy), GpsTagStatus::Written);
    EXPECT_EQ(ReadExifDateTime(copy, PhotoLocalToUtc).time, 1209636000);
}

// A zero count before IFD0's real one, and a date whose text lies outside the EXIF block: the reader
// and the GPS tag writer read both the same way.
TEST(ExifReader, ReaderAndWriterAgreeOnOddBlocks) {
    ZoneGuard zone(0);
    Synthetic zero;
    zero.ifd0ZeroCount = true;
    const Bytes photo = MakeSynthetic(zero);
    EXPECT_EQ(ReadExifDateTime(photo, PhotoLocalToUtc).time, 1209636000);
    Bytes copy;
    ASSERT_EQ(BuildGpsCopy(photo, {}, &copy), GpsTagStatus::Written);
    EXPECT_EQ(ReadExifDateTime(copy, PhotoLocalToUtc).time, 1209636000);
    ExifSegment seg;
    ASSERT_TRUE(FindExifSegment(copy, &seg));
    TiffView t;
    ASSERT_TRUE(TiffView::FromBlock(copy.data() + seg.tiff, seg.tiffSize, &t));
    // t.U32(4) is the header's IFD0 offset, which in the copy still lands on the two zero bytes.
    EXPECT_EQ(t.U16(t.U32(4)), 0) << "the zero count stays";
    std::vector<TiffEntry> ifd0;
    // The real IFD0 starts two bytes later, past the zero count.
    ASSERT_TRUE(ReadDirectory(t, t.U32(4) + 2, &ifd0));
    auto gps = std::find_if(ifd0.begin(), ifd0.end(), [](const TiffEntry& e) { return e.tag == 0x8825; });
    ASSERT_NE(gps, ifd0.end());
    // The GPS entry's value is the new directory's offset, and the count stored there must be 9.
    EXPECT_EQ(t.U16(gps->value), 9) << "the GPS directory's entry count";

    // Both offsets lie past the segment; with 0xFFFFFFF0, adding the 20-byte count also passes
    // 2^32.
    for (uint32_t offset : {0x00FFFF00u, 0xFFFFFFF0u}) {
        Synthetic outside;
        outside.rawDateOffset = offset;
        const Bytes broken = MakeSynthetic(outside);
        EXPECT_EQ(ReadExifDateTime(broken, PhotoLocalToUtc).status, ExifTimeStatus::NotExif) << offset;
        EXPECT_EQ(BuildGpsCopy(broken, {}, &copy), GpsTagStatus::NotExif) << offset;
    }
}

TEST(ExifReader, MissingOrBrokenDates) {
    ZoneGuard zone(0);
    Synthetic blank;
    // Spaces in the date's shape leave the block valid but the date unreadable, so the status is
    // BadDateTime rather than NotExif.
    blank.date = "    :  :     :  :  ";
    EXPECT_EQ(ReadExifDateTime(MakeSynthetic(blank), PhotoLocalToUtc).status, ExifTimeStatus::BadDateTime);
    // A first segment that is not a segment at all.
    Bytes junk = MakeSynthetic({});
    // Byte 2 is the FF that should begin the segment after the start-of-image marker.
    junk[2] = 0x00;
    EXPECT_EQ(ReadExifDateTime(junk, PhotoLocalToUtc).status, ExifTimeStatus::NotExif);
}

TEST(ExifReader, LocalTimeNormalisesLikeMktime) {
    ZoneGuard zone(0);
    // Month 13 of 2008 is January 2009, and day 0 of March is 29 February because 2008 is a leap
    // year.
    EXPECT_EQ(Utc(2008, 13, 1, 0, 0, 0), Utc(2009, 1, 1, 0, 0, 0));
    EXPECT_EQ(Utc(2008, 3, 0, 0, 0, 0), Utc(2008, 2, 29, 0, 0, 0));
    EXPECT_LT(Utc(0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Utc(2106, 2, 7, 6, 28, 16), int64_t{4294967296});  // past 32 bits
}

// Every input the fuzzer ever found failing is replayed through the reader and the writer.
TEST(ExifReader, FuzzRegressionCorpus) {
    ZoneGuard zone(0);
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZS_PHOTO_CORPUS)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        const Bytes input = testjpeg::ReadFile(entry.path().string());
        // This first read only has to return without crashing; its result is not checked.
        ReadExifDateTime(input, PhotoLocalToUtc);
        Bytes copy;
        // A copy the writer accepts must read back with the same status as its source.
        if (BuildGpsCopy(input, {1, 2, 3, 4}, &copy) == GpsTagStatus::Written) {
            EXPECT_EQ(ReadExifDateTime(copy, PhotoLocalToUtc).status, ReadExifDateTime(input, PhotoLocalToUtc).status)
                << entry.path();
        }
        ++replayed;
    }
    // Keeps an empty or wrong corpus path from letting the test pass without replaying anything.
    EXPECT_GT(replayed, 0u);
}

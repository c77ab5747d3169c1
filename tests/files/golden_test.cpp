// Golden files: golden/track.trl and the exact outputs beside it (zone +8, text mode).
// Set ZS_UPDATE_GOLDEN=1 to write them again on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include "logger/tracks/TrackWriters.h"
#include "platform/sys/timezone.h"
#include "tests/files/TestSupport.h"

namespace {

using zs::test::Point;
using zs::test::ReadFile;

// Folder of the checked-in golden files, given at build time.
const std::string kGolden = ZS_GOLDEN_DIR;

// The second record is corrupted so every output shows how a bad record is handled; the last time,
// 2147483700, is above 2^31 - 1.
std::vector<TrackRecord> GoldenInput() {
    return {
        Point(315626635, 25.05f, 121.5f, 123.45f),
        zs::test::Corrupted(Point(315626665, 25.0f, 121.0f, 1.0f)),
        Point(315626695, 25.1f, 121.51f, 130.0f),
        Point(1206000000, -33.75f, 151.2f, -12.5f),
        Point(2147483700u, -0.5f, -0.25f, 0.0f),  // after 2038
    };
}

class GoldenTest : public ::testing::TestWithParam<TrackFormat> {};

TEST_P(GoldenTest, OutputMatchesTheGoldenFile) {
    // With ZS_UPDATE_GOLDEN set, the source and the expected output are rewritten from the current
    // code before the comparisons, so the test then passes by construction.
    const bool update = std::getenv("ZS_UPDATE_GOLDEN") != nullptr;
    const std::string source = kGolden + "/track.trl";
    if (update) zs::test::WriteFile(source, zs::test::Bytes(GoldenInput()));
    ASSERT_EQ(ReadFile(source), zs::test::Bytes(GoldenInput()));

    zs::sys::SetExportZone(8);
    zs::test::TempDir dir;
    // The expected file sits beside the golden source, while the conversion writes a file of the
    // same name into a temporary folder; the golden tree is only touched when updating.
    const std::string expected = ConversionOutputPath(source, GetParam());
    const std::string out = dir / std::filesystem::path(expected).filename().string();
    ASSERT_TRUE(ConvertTrackFile(source, out, GetParam(), zs::sys::FileMode::Text));
    zs::sys::ClearExportZone();
    if (update) zs::test::WriteFile(expected, ReadFile(out));
    EXPECT_EQ(ReadFile(out), ReadFile(expected)) << expected;
}

INSTANTIATE_TEST_SUITE_P(Formats, GoldenTest,
                         ::testing::Values(TrackFormat::Text, TrackFormat::Kml, TrackFormat::Nmea, TrackFormat::Gpx));

}  // namespace

// The matching rule: nearer point, earlier on a tie, none across a gap of more than two minutes.
#include <gtest/gtest.h>
#include "logger/photos/PhotoMatching.h"

using namespace zs::photos;

namespace {

// The same base instant as the linking tests, so the cases here mirror the folder test there.
constexpr int64_t T0 = 1209607200;

// Points carry only a time. Calibration is applied before sorting, so the sort and the match see
// adjusted photo times. Each returned entry gives the photo index, whether it matched, and the
// point's position in the file.
std::vector<PhotoOrderEntry> Match(const std::vector<int64_t>& pointTimes, const std::vector<int64_t>& photoTimes,
                                   int64_t calibration = 0) {
    std::vector<LinkPoint> points;
    for (int64_t t : pointTimes) points.push_back({0, 0, 0, t});
    std::vector<PhotoEntry> photos;
    for (int64_t t : photoTimes) photos.push_back({"p", t, 0});
    ApplyCalibration(&photos, calibration);
    std::vector<PhotoOrderEntry> order = SortPhotos(photos);
    MatchPhotos(SortTrackPoints(points), &order);
    return order;
}

}  // namespace

// For example, +30 lies halfway between 0 and 60 and takes point 0. +150 is nearer 180 than 60 and
// takes point 2. +200 falls in the 121 s gap between 180 and 301. The instant 0 is far before the
// track.
TEST(Matching, NearerPointEarlierOnATie) {
    struct Case {
        int64_t photo;
        bool matched;
        size_t point;
    } cases[] = {
        {T0 + 10, true, 0}, {T0 + 40, true, 1}, {T0 + 30, true, 0}, {T0 + 60, true, 1}, {T0 + 150, true, 2},
        {T0 + 0, true, 0},  {T0 + 200, false, 0}, {T0 + 301, false, 0}, {T0 - 1, false, 0}, {0, false, 0},
    };
    for (const Case& c : cases) {
        const auto r = Match({T0, T0 + 60, T0 + 180, T0 + 301}, {c.photo});
        EXPECT_EQ(r[0].matched, c.matched) << c.photo - T0;
        if (c.matched) {
            EXPECT_EQ(r[0].point, c.point) << c.photo - T0;
        }
    }
}

TEST(Matching, GapOfTwoMinutes) {
    // A 120 s gap still matches and a 121 s gap does not.
    EXPECT_TRUE(Match({T0, T0 + 120}, {T0 + 100})[0].matched);
    EXPECT_FALSE(Match({T0, T0 + 121}, {T0 + 100})[0].matched);
}

TEST(Matching, StableOrdersAndPointIndexes) {
    // Points out of time order in the file: the index is the file position.
    const auto r = Match({T0 + 60, T0, T0, T0 + 120}, {T0 + 1, T0 + 61, T0 + 61});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].point, 2u) << "the later of two equal points in file order is the last one at or before";
    EXPECT_EQ(r[1].photo, 1u);
    EXPECT_EQ(r[2].photo, 2u);
    EXPECT_EQ(r[1].point, 0u);
    // Track points sort by time and keep file order among equal times: 3, 3 and 5 give positions
    // 1, 2 and 0.
    const std::vector<PointOrderEntry> order = SortTrackPoints({{0, 0, 0, 5}, {0, 0, 0, 3}, {0, 0, 0, 3}});
    EXPECT_EQ(order[0].point, 1u);
    EXPECT_EQ(order[1].point, 2u);
    EXPECT_EQ(order[2].point, 0u);
}

TEST(Matching, CalibrationAndTimesPast2038) {
    // 3600 s moves the photo to T0 + 3610, between the two points.
    const auto r = Match({T0 + 3600, T0 + 3660}, {T0 + 10}, 3600);
    EXPECT_TRUE(r[0].matched);
    // Times above 32 bits still match, and a photo near zero is not matched against them.
    const int64_t late = int64_t{1} << 32;
    EXPECT_TRUE(Match({late, late + 60}, {late + 20})[0].matched);
    EXPECT_FALSE(Match({late, late + 60}, {20})[0].matched);
}

/*
 * Checks GpsTmGrid's transverse Mercator conversion from points in degrees, minutes and seconds to
 * easting and northing. Each test fills the split latitude and longitude fields, or easting and
 * northing, then calls Forward or Inverse and reads the result back from the same object. The
 * checks are a table of whole-value points, exact values on the equator at meridian 121, a
 * forward-then-inverse round trip, the carry in SecondsToDms, and agreement with PROJ's cct over a
 * spread of points.
 */
#include "viewer/gps/GpsTmGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One table row holds the point and its expected easting and northing, compared after a cast to
// long that drops the fraction toward zero.
struct GridCase {
    double latDeg, latMin, latSec, lonDeg, lonMin, lonSec;
    long x, y;
};

class GridTable : public testing::TestWithParam<GridCase> {};

TEST_P(GridTable, ForwardGivesTheViewerGrid) {
    const GridCase& c = GetParam();
    GpsTmGrid g;
    g.latDeg = c.latDeg, g.latMin = c.latMin, g.latSec = c.latSec;
    g.lonDeg = c.lonDeg, g.lonMin = c.lonMin, g.lonSec = c.lonSec;
    EXPECT_EQ(1, g.Forward());
    EXPECT_EQ(c.x, static_cast<long>(g.easting));
    EXPECT_EQ(c.y, static_cast<long>(g.northing));
}

// The equator row's northing 206 is the 206.138 of the exact test below, cut to a whole number.
// Longitude 118 gives a negative easting.
INSTANTIATE_TEST_SUITE_P(Points, GridTable,
                         testing::Values(GridCase{25, 2, 2.28, 121, 33, 0, 304660, 2769858},
                                         GridCase{25, 0, 0, 121, 0, 0, 249158, 2765983},
                                         GridCase{25, 0, 0, 118, 0, 0, -53751, 2769337},
                                         GridCase{0, 0, 0, 121, 0, 0, 249158, 206}),
                         [](const testing::TestParamInfo<GridCase>& info) {
                             // Names join the whole degrees with the row index, so rows sharing
                             // degrees stay distinct, e.g. lat25lon121_0 and lat25lon121_1.
                             return "lat" + std::to_string(static_cast<int>(info.param.latDeg)) + "lon" +
                                    std::to_string(static_cast<int>(info.param.lonDeg)) + "_" + std::to_string(info.index);
                         });

TEST(GpsTmGrid, EquatorOnTheCentralMeridian) {
    GpsTmGrid g;
    g.lonDeg = 121;
    g.Forward();
    // These two values reappear below as the x_0 and y_0 given to PROJ.
    EXPECT_NEAR(250000 - 841.4727, g.easting, 1e-6);
    EXPECT_NEAR(206.138, g.northing, 1e-6);
}

TEST(GpsTmGrid, InverseReturnsTheInput) {
    GpsTmGrid g;
    g.latDeg = 23, g.latMin = 58, g.latSec = 32.34;
    g.lonDeg = 120, g.lonMin = 58, g.lonSec = 25.975;
    g.Forward();
    GpsTmGrid back;
    back.easting = g.easting;
    back.northing = g.northing;
    // Only easting and northing are set. Whole degrees and minutes must come back exactly, while
    // the seconds only need to be within 1e-3.
    ASSERT_EQ(1, back.Inverse());
    EXPECT_EQ(23, back.latDeg);
    EXPECT_EQ(58, back.latMin);
    EXPECT_NEAR(32.34, back.latSec, 1e-3);
    EXPECT_EQ(120, back.lonDeg);
    EXPECT_EQ(58, back.lonMin);
    EXPECT_NEAR(25.975, back.lonSec, 1e-3);
}

TEST(GpsTmGrid, SecondsToDmsCarries) {
    double d, m, s;
    // 3599.999999 seconds must carry up to 1, 0, 0 rather than stay 0, 59, 59.999999. 90061.5 is
    // 25 × 3600 + 60 + 1.5.
    GpsTmGrid::SecondsToDms(3599.999999, d, m, s);
    EXPECT_EQ(1, d);
    EXPECT_EQ(0, m);
    EXPECT_EQ(0, s);
    GpsTmGrid::SecondsToDms(90061.5, d, m, s);
    EXPECT_EQ(25, d);
    EXPECT_EQ(1, m);
    EXPECT_NEAR(1.5, s, 1e-9);
}

// An independent reading: PROJ's transverse Mercator with the grid's own constants.
TEST(GpsTmGrid, AgreesWithProjWithinTwoMillimetres) {
    std::vector<std::pair<double, double>> points;  // longitude, latitude in degrees
    // Ten latitudes from 0.5 to 41 and nine longitudes from 118 to 124 give 90 points. Each is
    // written as longitude, latitude, height and time, the four columns cct reads.
    for (double lat = 0.5; lat < 45; lat += 4.5)
        for (double lon = 118.0; lon <= 124.0; lon += 0.75) points.push_back({lon, lat});
    std::ostringstream input;
    input.precision(12);
    for (auto& p : points) input << p.first << ' ' << p.second << " 0 0\n";
    char path[] = "/tmp/zs_grid_points_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    fputs(input.str().c_str(), f);
    fclose(f);
    const std::string command =
        std::string("cct -d 6 +proj=tmerc +lat_0=0 +lon_0=121 +k=0.9999 +x_0=249158.5273 +y_0=206.138 "
                    "+a=6378137 +b=6356752.3141 ") + path;
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, out) << "cct (PROJ) is needed";
    std::vector<std::pair<double, double>> proj;
    double e, n, z, t;
    while (fscanf(out, "%lf %lf %lf %lf", &e, &n, &z, &t) == 4) proj.push_back({e, n});
    pclose(out);
    std::remove(path);
    ASSERT_EQ(points.size(), proj.size()) << "cct (PROJ) did not answer every point";
    for (size_t i = 0; i < points.size(); ++i) {
        GpsTmGrid g;
        const double latSeconds = points[i].second * 3600;
        const double lonSeconds = points[i].first * 3600;
        // The point goes through SecondsToDms, so Forward gets the same split fields as in the
        // table tests.
        GpsTmGrid::SecondsToDms(latSeconds, g.latDeg, g.latMin, g.latSec);
        GpsTmGrid::SecondsToDms(lonSeconds, g.lonDeg, g.lonMin, g.lonSec);
        g.Forward();
        EXPECT_NEAR(proj[i].first, g.easting, 0.002) << points[i].first << ", " << points[i].second;
        EXPECT_NEAR(proj[i].second, g.northing, 0.002) << points[i].first << ", " << points[i].second;
    }
}

}  // namespace

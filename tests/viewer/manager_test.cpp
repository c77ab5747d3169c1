/*
 * Exercises GpsManager, which turns each GpsFix given to OnFix into a GpsPosition with grid x and
 * y, speed and heading. It reports that position to a registered callback and keeps numbered
 * updates for GetUpdate. Open and Close run against a pseudo-terminal; the updates and the
 * callback show the opened, fix and closed states in order, and the stored track is bounded.
 * Static helpers for the satellite figure, bearing and jitter filter are checked through tables.
 * Counter records how often the callback ran and the last state it saw, so tests can check what
 * was notified as well as Position().
 */
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "viewer/gps/GpsManager.h"

namespace {

// Status 'A' marks the fix valid. latSec keeps whatever value GpsFix starts with, so callers that
// need seconds set them afterwards.
GpsFix ValidFix(double knots, int course, double latDeg, double latMin, double lonDeg, double lonMin) {
    GpsFix f;
    f.status = 'A';
    f.knots = knots;
    f.course = course;
    f.latDeg = latDeg;
    f.latMin = latMin;
    f.lonDeg = lonDeg;
    f.lonMin = lonMin;
    f.utc.wYear = 2094;
    f.utc.wMonth = 3;
    f.utc.wDay = 23;
    return f;
}

struct Counter {
    int notified = 0;
    uint8_t lastState = 0xFF;
    // Has the shape SetPositionCallback takes. The user pointer is the Counter registered with it.
    static void Callback(const GpsPosition* p, void* user) {
        auto* c = static_cast<Counter*>(user);
        ++c->notified;
        c->lastState = p->state;
    }
};

class GpsManagerTest : public testing::Test {
protected:
    void SetUp() override { manager.SetPositionCallback(&Counter::Callback, &counter); }
    GpsManager manager;
    Counter counter;
};

TEST_F(GpsManagerTest, FixBecomesGridPositionSpeedAndHeading) {
    GpsFix f = ValidFix(22.4, 84, 25, 2, 121, 33);
    f.latSec = 2.28;
    EXPECT_EQ(1, manager.OnFix(f));
    const GpsPosition& p = manager.Position();
    EXPECT_EQ(GPS_STATE_FIX, p.state);
    // This is the point of the grid table's first row, so x and y are that row's easting and
    // northing.
    EXPECT_EQ(304660, p.x);
    EXPECT_EQ(2769858, p.y);
    // 22.4 knots gives 41 and course 84 gives 276. The cases in this file fit knots × 1.852 cut to
    // an integer, and a heading of 360 minus the course.
    EXPECT_EQ(41, p.speed);
    EXPECT_EQ(276, p.heading);
    EXPECT_EQ(2094, p.time.wYear);
    EXPECT_EQ(1, counter.notified);
}

struct SpeedCase {
    double knots;
    bool accepted;
    int speed;
    bool headingSet;
};

class SpeedTable : public GpsManagerTest, public testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTable, SpeedDecidesAcceptanceAndHeading) {
    const SpeedCase& c = GetParam();
    manager.OnFix(ValidFix(c.knots, 90, 25, 0, 121, 0));
    EXPECT_EQ(c.accepted ? 1 : 0, counter.notified);
    if (!c.accepted) return;
    EXPECT_EQ(c.speed, manager.Position().speed);
    EXPECT_EQ(c.headingSet ? 270 : 0, manager.Position().heading);
}

// 108 knots, speed 200, is accepted, while 108.01 and a negative speed bring no callback at all.
// The heading 270 of course 90 is set at speed 11 (6 knots) but stays 0 at speed 10 (5.9 knots).
INSTANTIATE_TEST_SUITE_P(Knots, SpeedTable,
                         testing::Values(SpeedCase{108, true, 200, true}, SpeedCase{108.01, false, 0, false},
                                         SpeedCase{-0.1, false, 0, false}, SpeedCase{5.9, true, 10, false},
                                         SpeedCase{6, true, 11, true}),
                         [](const testing::TestParamInfo<SpeedCase>& info) { return "case" + std::to_string(info.index); });

// A received RMC as the manager takes it: a minus sign in the speed or the course reads as 0, so the
// fix is kept and a course of "-5" gives the heading of course 0.
TEST_F(GpsManagerTest, SignedSpeedOrCourseKeepsTheFix) {
    struct Case {
        const char* sentence;
        int speed, heading;
    };
    // The first sentence reads its speed -1.0 as 0, so no heading is set despite course 84.4. The
    // second reads course -5 as 0, which gives heading 360, not 0.
    const Case cases[] = {
        {"$GPRMC,123519,A,2500.0000,N,12100.0000,E,-1.0,084.4,230394,,*00\r", 0, 0},
        {"$GPRMC,123519,A,2500.0000,N,12100.0000,E,022.4,-5,230394,,*00\r", 41, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        GpsManager m;
        Counter seen;
        m.SetPositionCallback(&Counter::Callback, &seen);
        GpsNmeaParser parser;
        GpsFix fix;
        parser.Parse(c.sentence, static_cast<int>(std::strlen(c.sentence)), &fix);
        EXPECT_EQ(1, m.OnFix(fix));
        EXPECT_EQ(1, seen.notified);
        EXPECT_EQ(GPS_STATE_FIX, m.Position().state);
        EXPECT_EQ(c.speed, m.Position().speed);
        EXPECT_EQ(c.heading, m.Position().heading);
    }
}

TEST_F(GpsManagerTest, FixOutsideTheGridRegionIsShownButNotStored) {
    // The callback still reports a fix, with the negative easting as x.
    manager.OnFix(ValidFix(0, 0, 25, 0, 118, 0));  // easting -53751
    EXPECT_EQ(1, counter.notified);
    EXPECT_EQ(GPS_STATE_FIX, counter.lastState);
    EXPECT_EQ(-53751, manager.Position().x);
    manager.OnFix(ValidFix(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(2, counter.notified);
    // Neither fix has added a track point.
    EXPECT_EQ(0, manager.TrackLength());
}

TEST_F(GpsManagerTest, InvalidFixNotifiesNoFix) {
    GpsFix f = ValidFix(0, 0, 25, 0, 121, 0);
    f.status = 'V';
    manager.OnFix(f);
    EXPECT_EQ(GPS_STATE_NOFIX, counter.lastState);
}

struct FigureCase {
    int withSignal;
    uint8_t figure;
};

class FigureTable : public testing::TestWithParam<FigureCase> {};

TEST_P(FigureTable, SatelliteFigure) {
    GpsFix f;
    f.status = 'A';
    f.inView = 12;
    for (int i = 0; i < GetParam().withSignal; ++i) f.sats[i].snr = 30;
    EXPECT_EQ(GetParam().figure, GpsManager::SatelliteFigure(&f));
}

// With twelve in view, the expected figure is 0 for none with signal, 5 for one, 0 for two, 6 for
// eight and 5 for nine to twelve.
INSTANTIATE_TEST_SUITE_P(Counts, FigureTable,
                         testing::Values(FigureCase{0, 0}, FigureCase{1, 5}, FigureCase{2, 0}, FigureCase{8, 6},
                                         FigureCase{9, 5}, FigureCase{12, 5}),
                         [](const testing::TestParamInfo<FigureCase>& info) { return "n" + std::to_string(info.param.withSignal); });

TEST(GpsManagerSubscribers, TenAtMostInOrderAndEmptyAfterClose) {
    GpsManager m;
    // Small integers cast to HWND act here only as distinct handles.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(1, m.Subscribe(reinterpret_cast<HWND>(intptr_t(i))));
    EXPECT_EQ(0, m.Subscribe(reinterpret_cast<HWND>(intptr_t(11))));
    // An eleventh handle and a repeat of 3 are both refused with 0. A second removal of 1 also
    // gives 0, and once one slot is freed the eleventh fits.
    EXPECT_EQ(0, m.Subscribe(reinterpret_cast<HWND>(intptr_t(3))));
    EXPECT_EQ(1, m.Unsubscribe(reinterpret_cast<HWND>(intptr_t(1))));
    EXPECT_EQ(0, m.Unsubscribe(reinterpret_cast<HWND>(intptr_t(1))));
    EXPECT_EQ(9, m.SubscriberCount());
    EXPECT_EQ(1, m.Subscribe(reinterpret_cast<HWND>(intptr_t(11))));
}

TEST(GpsManagerTrack, StoresAtMost28800PointsWhileOpen) {
    int master = -1, slave = -1;
    char name[64] = {};
    termios raw{};
    cfmakeraw(&raw);
    // openpty supplies a terminal name for Open. Raw mode stops the line discipline from changing
    // the bytes.
    ASSERT_EQ(0, openpty(&master, &slave, name, &raw, nullptr));
    GpsManager m;
    Counter counter;
    m.SetPositionCallback(&Counter::Callback, &counter);
    m.Subscribe(reinterpret_cast<HWND>(intptr_t(5)));
    ASSERT_EQ(1, m.Open(name, 4800, 0));
    // A second Open while open returns 0, which is distinct from the -1 for a port that cannot be
    // opened.
    EXPECT_EQ(0, m.Open(name, 4800, 0));
    for (int i = 0; i < GpsManager::kTrackCapacity + 1; ++i)
        m.OnFix(ValidFix(0, 0, 25, i % 50, 121, 0));
    EXPECT_EQ(GpsManager::kTrackCapacity, m.TrackLength());
    EXPECT_EQ(GpsManager::kTrackCapacity + 2, counter.notified);  // the open, and every fix
    EXPECT_EQ(0x40, m.TrackPoint(0).marker);
    m.Close();
    EXPECT_EQ(GPS_STATE_CLOSED, counter.lastState);
    EXPECT_EQ(0, m.SubscriberCount());
    EXPECT_FALSE(m.IsOpen());
    close(master);
    close(slave);
}

// A fix already waiting on the line when the port opens is taken after the opening was announced, never alongside.
TEST(GpsManagerOpen, WaitingFixFollowsTheOpening) {
    int master = -1, slave = -1;
    char name[64] = {};
    termios raw{};
    cfmakeraw(&raw);
    ASSERT_EQ(0, openpty(&master, &slave, name, &raw, nullptr));
    const std::string rmc = "$GPRMC,123519,A,2502.0380,N,12133.0000,E,022.4,084.4,230394,,*00\r\n";
    // The sentence is written to the master side before Open, so it is already waiting on the line
    // when the port opens.
    ASSERT_EQ(ssize_t(rmc.size()), write(master, rmc.data(), rmc.size()));
    GpsManager m;
    ASSERT_EQ(1, m.Open(name, 4800, 0));
    GpsUpdate u;
    // GetUpdate returns false until the numbered update exists. The loop polls for update 2 up to
    // 4000 times 5 ms, about 20 s.
    for (int i = 0; i < 4000 && !m.GetUpdate(2, &u); ++i) usleep(5000);
    ASSERT_TRUE(m.GetUpdate(2, &u));
    EXPECT_EQ(GPS_STATE_FIX, u.position.state);
    // The opening must be update 1 and the fix update 2.
    ASSERT_TRUE(m.GetUpdate(1, &u));
    EXPECT_EQ(GPS_STATE_OPENED, u.position.state);
    m.Close();
    close(master);
    close(slave);
}

TEST(GpsManagerOpen, UnavailablePortGivesMinusOne) {
    GpsManager m;
    EXPECT_EQ(-1, m.Open("/nonexistent", 4800, 0));
    EXPECT_FALSE(m.IsOpen());
}

TEST(GpsManagerHeading, ChangeIsTakenWithoutWrapping) {
    GpsManager m;
    m.OnFix(ValidFix(20, 10, 25, 0, 121, 0));  // heading 350
    EXPECT_EQ(1, m.Position().headingChanged);
    EXPECT_EQ(350, m.Position().headingRef);
    // Courses 10, 355 and 350 give headings 350, 5 and 10. From 350 to 5 counts as 345 apart
    // because the difference is not taken around the circle.
    m.OnFix(ValidFix(20, 355, 25, 1, 121, 0));  // heading 5: 345 apart, a change
    EXPECT_EQ(1, m.Position().headingChanged);
    m.OnFix(ValidFix(20, 350, 25, 2, 121, 0));  // heading 10: 5 apart
    EXPECT_EQ(0, m.Position().headingChanged);
}

struct BearingCase {
    int x1, y1, x2, y2, expected;
};

class BearingTable : public testing::TestWithParam<BearingCase> {};

TEST_P(BearingTable, Direction) {
    const BearingCase& c = GetParam();
    // The cases read as the direction of travel from (x1, y1) to (x2, y2), clockwise, with y
    // growing downward. Moving in −y gives 0, +x gives 90, +y gives 180 and −x gives 270, and
    // coinciding points give -1.
    EXPECT_EQ(c.expected, GpsManager::Bearing(-1, c.x1, c.y1, c.x2, c.y2));
}

INSTANTIATE_TEST_SUITE_P(Points, BearingTable,
                         testing::Values(BearingCase{0, 10, 0, 0, 0}, BearingCase{10, 0, 0, 0, 270},
                                         BearingCase{0, -10, 0, 0, 180}, BearingCase{-10, 0, 0, 0, 90},
                                         BearingCase{5, 5, 5, 5, -1}, BearingCase{10, 10, 0, 0, 315},
                                         BearingCase{10, -10, 0, 0, 225}, BearingCase{-10, -10, 0, 0, 135},
                                         BearingCase{-10, 10, 0, 0, 45}),
                         [](const testing::TestParamInfo<BearingCase>& info) { return "case" + std::to_string(info.index); });

TEST(GpsManagerJitter, PointsWithinFiftyAreKept) {
    GpsManager m;
    EXPECT_EQ(1, m.FilterJitter(1000, 1000));  // first point
    // The point 40 off on each axis, 56.6 away in a straight line, returns 1. The one 100 off in x
    // from the first point, 60 from the second, returns 0.
    EXPECT_EQ(1, m.FilterJitter(1040, 960));
    EXPECT_EQ(0, m.FilterJitter(1100, 1000));
}

TEST(GpsManagerUpdates, WindowGetsItsOwnCopyTaggedWithTheConnection) {
    GpsManager m;
    m.OnFix(ValidFix(0, 0, 25, 0, 121, 0));
    GpsUpdate u;
    // Sequence 1 is the fix just notified.
    ASSERT_TRUE(m.GetUpdate(1, &u));
    EXPECT_EQ(GPS_STATE_FIX, u.position.state);
    EXPECT_TRUE(u.hasFix);
    EXPECT_EQ(25, u.fix.latDeg);
    EXPECT_EQ(m.Connection(), u.connection);
    // After kUpdateRing more fixes, sequence 1 is gone. GetUpdate returns false but still fills u
    // with the newest update, which has latMin 1.
    for (int i = 0; i < GpsManager::kUpdateRing; ++i) m.OnFix(ValidFix(0, 0, 25, 1, 121, 0));
    EXPECT_FALSE(m.GetUpdate(1, &u));  // overwritten: the newest is handed out instead
    EXPECT_EQ(1, u.fix.latMin);
}

}  // namespace

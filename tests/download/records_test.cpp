// Records of crafted sectors: kinds, waypoint flags, the year window, time order from the wrap point,
// and the fixed capacity of the lists.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "logger/tracks/MemoryRecords.h"
#include "logger/link/TrackLogDownload.h"

namespace {

// Builds sectors slot by slot from 16-byte records and passes them to
// MemoryRecords::ParseSectorRecords. The tests then check the stored count, the marker counts, the
// waypoint flags, the year window and the order that starts at the wrap point. Other tests call
// the static helpers of TrackLogDownload directly. Every test dates its points from YearStart of
// the current UTC year, so they fall inside the accepted window. kFirstSlot is the first slot
// after the header slots.
constexpr size_t kFirstSlot = MemoryRecords::kHeaderSlots;

struct Sector {
    // Every byte starts as 0xFF, so any slot that is never Put keeps that fill. Slot n covers
    // bytes n*16 to n*16+15.
    std::vector<BYTE> bytes = std::vector<BYTE>(MemoryRecords::kSectorSize, 0xFF);
    void Put(size_t slot, const TrackRecord& r) { std::memcpy(bytes.data() + slot * 16, r.bytes, 16); }
};

TrackRecord Point(uint32_t t) { return TrackRecord::Make(t, 24.5f, 121.0f, 100.0f); }
TrackRecord Marker() { return TrackRecord::FromText(kTrackStartMarker); }
TrackRecord Waypoint() { return TrackRecord::FromText(kWaypointMarker); }

uint32_t YearStart(int year) {
    // Days from 1970 to January 2 of `year` (UTC), noon.
    int64_t days = 0;
    for (int y = 1970; y < year; ++y) days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    // Leap years (divisible by 4, except centuries not divisible by 400) add 366 days and other
    // years add 365. For 1971, days is 365, giving (365+1)*86400+43200 = 31665600.
    return static_cast<uint32_t>((days + 1) * 86400 + 12 * 3600);
}

}  // namespace

TEST(Records, TrackStartRightAfterAWaypointMarkerIsKept) {
    MemoryRecords m;
    const uint32_t t = YearStart(MemoryRecords::CurrentUtcYear());
    Sector s;
    s.Put(kFirstSlot, Point(t));
    s.Put(kFirstSlot + 1, Waypoint());
    s.Put(kFirstSlot + 2, Marker());
    s.Put(kFirstSlot + 3, Point(t + 10));
    m.ParseSectorRecords(s.bytes.data());
    // The waypoint marker is not stored, but the first point, the track-start marker and the later
    // point are. That gives 3, and puts the track-start marker at index 1.
    ASSERT_EQ(m.Stored(), 3u);
    EXPECT_EQ(m.TrackMarkers(), 1);
    EXPECT_EQ(m.WaypointMarkers(), 1);
    EXPECT_EQ(ClassifyRecord(m.Ordered()[1]), RecordKind::TrackStart);
    // The marker carries the flag (it goes into no file); the point after it is an ordinary point.
    EXPECT_EQ(m.OrderedWaypointFlags()[1], 1u);
    EXPECT_EQ(m.OrderedWaypointFlags()[2], 0u);
}

TEST(Records, WaypointFlagSkipsABadPointAndCrossesSectors) {
    MemoryRecords m;
    const uint32_t t = YearStart(MemoryRecords::CurrentUtcYear());
    Sector a, b;
    TrackRecord bad = Point(t + 10);
    // Flipping the last byte corrupts the record, so it is dropped. The waypoint flag set in
    // sector a must then land on the first good point of sector b.
    bad.bytes[15] ^= 0x5A;
    a.Put(kFirstSlot, Point(t));
    a.Put(MemoryRecords::kSlotsPerSector - 2, Waypoint());
    a.Put(MemoryRecords::kSlotsPerSector - 1, bad);
    b.Put(kFirstSlot, Point(t + 20));
    m.ParseSectorRecords(a.bytes.data());
    m.ParseSectorRecords(b.bytes.data());
    ASSERT_EQ(m.Stored(), 2u);
    EXPECT_EQ(m.OrderedWaypointFlags()[0], 0u);
    EXPECT_EQ(m.OrderedWaypointFlags()[1], 1u);
    EXPECT_EQ(m.Ordered()[1].RawTime(), t + 20);
}

TEST(Records, YearWindowIsThreeYearsEachWay) {
    MemoryRecords m;
    const int y = MemoryRecords::CurrentUtcYear();
    Sector s;
    int slot = kFirstSlot;
    // Offsets -4 and +4 are dropped while -3, 0 and +3 are kept, so a point exactly three years
    // away is still inside the window.
    for (int d : {-4, -3, 0, 3, 4}) s.Put(slot++, Point(YearStart(y + d)));
    m.ParseSectorRecords(s.bytes.data());
    ASSERT_EQ(m.Stored(), 3u);
    EXPECT_EQ(m.Ordered()[0].RawTime(), YearStart(y - 3));
    EXPECT_EQ(m.Ordered()[2].RawTime(), YearStart(y + 3));
    EXPECT_FALSE(m.Wrapped());
}

TEST(Records, OrderStartsAfterTheNewestPoint) {
    MemoryRecords m;
    const uint32_t t = YearStart(MemoryRecords::CurrentUtcYear());
    Sector s;
    // Newest records overwrote the start: 100, 110, then the older 10, 20, 30.
    uint32_t times[] = {t + 100, t + 110, t + 10, t + 20, t + 30};
    for (size_t i = 0; i < 5; ++i) s.Put(kFirstSlot + i, Point(times[i]));
    s.Put(kFirstSlot + 2, Point(times[2]));
    m.ParseSectorRecords(s.bytes.data());
    EXPECT_TRUE(m.Wrapped());
    // The wrap index is the slot where time first drops, from 110 to 10 at index 2. Ordered reads
    // from there to the end, then from the start.
    EXPECT_EQ(m.WrapIndex(), 2u);
    std::vector<uint32_t> got;
    for (const TrackRecord& r : m.Ordered()) got.push_back(r.RawTime());
    EXPECT_EQ(got, (std::vector<uint32_t>{t + 10, t + 20, t + 30, t + 100, t + 110}));
}

TEST(Records, ListsNeverGrowPastTheirCapacity) {
    MemoryRecords m;
    const uint32_t t = YearStart(MemoryRecords::CurrentUtcYear());
    Sector s;
    uint32_t time = t;
    const int sectors = 33;   // more slots than the 2 MB lists hold
    for (int k = 0; k < sectors; ++k) {
        for (size_t slot = kFirstSlot; slot < MemoryRecords::kSlotsPerSector; ++slot) s.Put(slot, Point(time++));
        // The last slot of each sector is first filled with a point and then overwritten by a
        // waypoint marker. Its time value is therefore skipped, and each sector adds
        // kSlotsPerSector - kFirstSlot - 1 points.
        s.Put(MemoryRecords::kSlotsPerSector - 1, Waypoint());
        m.ParseSectorRecords(s.bytes.data());
    }
    // Stored and Ordered stop at kRecordCapacity, while Overflow shows that more records arrived.
    EXPECT_EQ(m.Stored(), MemoryRecords::kRecordCapacity);
    EXPECT_GT(m.Overflow(), 0u);
    EXPECT_EQ(m.Ordered().size(), MemoryRecords::kRecordCapacity);
}

TEST(Records, CollectKeepsMarkersAndPointsOnly) {
    Sector s;
    const uint32_t t = YearStart(MemoryRecords::CurrentUtcYear());
    BYTE separator[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 9, 8, 7, 6, 5, 0xBB, 0xBB, 0xBB, 0xBB};
    s.Put(0, Marker());   // header slots are ignored
    s.Put(kFirstSlot, Marker());
    std::memcpy(s.bytes.data() + (kFirstSlot + 1) * 16, separator, 16);
    s.Put(kFirstSlot + 2, Point(t));
    s.Put(kFirstSlot + 4, Waypoint());
    std::vector<TrackRecord> out(MemoryRecords::kSlotsPerSector);
    // Slot 0 lies in the header and is not read, and the separator bytes and the 0xFF slots are
    // not counted. That leaves the marker, the point and the waypoint marker: 3.
    EXPECT_EQ(TrackLogDownload::CollectSectorRecords(s.bytes.data(), out.data()), 3u);
}

TEST(DownloadAmount, BoundedByTheMemory) {
    struct {
        DWORD address;
        bool wrapped;
        DWORD amount;
    } cases[] = {{0x1234, false, 0x1234},     {0, false, 0x200000},         {0x400, true, 0x200000},
                 {0x200000, false, 0x200000}, {0x300000, false, 0x200000}, {0xFFFFFFFF, false, 0x200000}};
    // The amount is the address itself when it is nonzero, below 0x200000 and not wrapped. It is
    // 0x200000 when the address is 0, when the memory has wrapped, or when the address is 0x200000
    // or more.
    for (const auto& c : cases) EXPECT_EQ(TrackLogDownload::DownloadAmount(c.address, c.wrapped), c.amount) << c.address;
}

TEST(DownloadAmount, PercentOfTheSectorsRead) {
    // Each expected value is the first two arguments summed, times 100, divided by the third
    // rounded down to a 0x10000 boundary plus 0xFFFF. So 0x1234 gives 0xFFFF, and 0x200000 gives
    // 0x20FFFF.
    EXPECT_EQ(TrackLogDownload::ProgressPercent(0, 0x800, 0x1234), 0x800 * 100 / 0xFFFF);
    EXPECT_EQ(TrackLogDownload::ProgressPercent(0x1F0000, 0xF800, 0x200000), 0x1FF800 * 100 / 0x20FFFF);
}

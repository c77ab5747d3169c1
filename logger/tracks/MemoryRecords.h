// The records of a log-memory download: each sector's slots checked and stored in memory order,
// then rotated into time order from the wrap point. Every list has the fixed size of the whole memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include "logger/tracks/TrackRecord.h"
#include "platform/win/windef.h"

class MemoryRecords {
public:
    static constexpr size_t kSectorSize = 0x10000;
    static constexpr size_t kSlotSize = 16;
    static constexpr size_t kSlotsPerSector = kSectorSize / kSlotSize;   // 4,096
    static constexpr size_t kHeaderSlots = 32;                          // the 512-byte sector header
    static constexpr size_t kRecordCapacity = 131072;                   // 2 MB of records
    static constexpr int kYearWindow = 3;

    MemoryRecords();

    // Empty lists and flags, zero counters, no wrap.
    void Reset();
    // The non-empty, non-separator slots past the header, in order; returns how many were copied.
    static size_t CollectSectorRecords(const BYTE* sector, TrackRecord* out, size_t capacity);
    // Checks and stores a sector's records, then rebuilds the ordered list.
    void ParseSectorRecords(const BYTE* sector);

    std::span<const TrackRecord> Ordered() const { return {m_ordered.get(), m_stored}; }
    std::span<const DWORD> OrderedWaypointFlags() const { return {m_orderedWaypoint.get(), m_stored}; }
    std::span<const TrackRecord> Raw() const { return {m_raw.get(), m_stored}; }
    size_t Stored() const { return m_stored; }
    int GoodPoints() const { return m_goodPoints; }
    int TrackMarkers() const { return m_trackMarkers; }
    int WaypointMarkers() const { return m_waypointMarkers; }
    bool Wrapped() const { return m_wrapped; }
    size_t WrapIndex() const { return m_wrapIndex; }
    // Points this full (records dropped because the lists were full); the memory never holds more.
    size_t Overflow() const { return m_overflow; }

    // The year window: the current UTC year (taken once per download).
    void SetCurrentYear(int year) { m_currentYear = year; }
    static int CurrentUtcYear();

private:
    bool Store(const TrackRecord& record);
    bool InYearWindow(uint32_t time) const;
    void StorePoint(const TrackRecord& record);
    void RebuildOrder();

    std::unique_ptr<TrackRecord[]> m_raw;
    std::unique_ptr<TrackRecord[]> m_ordered;
    std::unique_ptr<DWORD[]> m_rawWaypoint;
    std::unique_ptr<DWORD[]> m_orderedWaypoint;
    size_t m_stored = 0;
    size_t m_overflow = 0;
    int m_goodPoints = 0;
    int m_trackMarkers = 0;
    int m_waypointMarkers = 0;
    bool m_wrapped = false;
    size_t m_wrapIndex = 0;
    int32_t m_lastTime = 0;
    int m_currentYear = 1970;
};

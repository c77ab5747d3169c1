/*
 * Turns raw log-memory sectors into track records. Each sector's slots past the header are
 * classified; track-start markers and points that pass their checksum and year check are appended
 * to the raw list, and a waypoint marker flags the raw index that the next stored record will
 * take. A point earlier than the one before marks where the memory wrapped, and after every sector
 * RebuildOrder rotates the raw list and flags into time order. Reset clears everything and takes
 * the current year again, so SetCurrentYear has to be called after Reset to take effect.
 */
#include "logger/tracks/MemoryRecords.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include "platform/sys/timezone.h"

namespace {

// Stands in for a time that cannot be converted; it falls outside the window unless the current
// year is within three years of 1900.
constexpr int kUnconvertibleYear = 1900;

// A slot starts at slot * 16 bytes, so `sector` must hold kSlotsPerSector slots.
const TrackRecord& SlotAt(const BYTE* sector, size_t slot) {
    return *reinterpret_cast<const TrackRecord*>(sector + slot * MemoryRecords::kSlotSize);
}

}  // namespace

MemoryRecords::MemoryRecords()
    : m_raw(new TrackRecord[kRecordCapacity]),
      m_ordered(new TrackRecord[kRecordCapacity]),
      m_rawWaypoint(new DWORD[kRecordCapacity]),
      m_orderedWaypoint(new DWORD[kRecordCapacity]) {
    // Reset zeroes all four arrays and the counters and takes the current year.
    Reset();
}

int MemoryRecords::CurrentUtcYear() {
    zs::sys::CivilTime t;
    // Falls back to 1970 when the clock cannot be converted.
    if (!zs::sys::ToUtcTime(static_cast<int64_t>(std::time(nullptr)), &t)) return 1970;
    return t.year;
}

void MemoryRecords::Reset() {
    std::memset(m_raw.get(), 0, kRecordCapacity * sizeof(TrackRecord));
    std::memset(m_ordered.get(), 0, kRecordCapacity * sizeof(TrackRecord));
    std::memset(m_rawWaypoint.get(), 0, kRecordCapacity * sizeof(DWORD));
    std::memset(m_orderedWaypoint.get(), 0, kRecordCapacity * sizeof(DWORD));
    m_stored = 0;
    m_overflow = 0;
    m_goodPoints = 0;
    m_trackMarkers = 0;
    m_waypointMarkers = 0;
    m_wrapped = false;
    m_wrapIndex = 0;
    m_lastTime = 0;
    m_currentYear = CurrentUtcYear();
}

size_t MemoryRecords::CollectSectorRecords(const BYTE* sector, TrackRecord* out, size_t capacity) {
    size_t n = 0;
    // Stops early once `capacity` records have been copied, even if slots remain.
    for (size_t slot = kHeaderSlots; slot < kSlotsPerSector && n < capacity; ++slot) {
        RecordKind kind = ClassifyRecord(SlotAt(sector, slot));
        if (kind == RecordKind::Separator || kind == RecordKind::Empty) continue;
        out[n++] = SlotAt(sector, slot);
    }
    return n;
}

// Every index into the lists stays below their capacity; the memory cannot hold more records.
bool MemoryRecords::Store(const TrackRecord& record) {
    if (m_stored >= kRecordCapacity) {
        ++m_overflow;
        return false;
    }
    m_raw[m_stored++] = record;
    return true;
}

bool MemoryRecords::InYearWindow(uint32_t time) const {
    zs::sys::CivilTime t;
    int year = zs::sys::ToLocalTime(static_cast<int64_t>(time), &t) ? t.year : kUnconvertibleYear;
    // A local year compared with the current UTC year Y: Y-3 through Y+3 pass and every other year
    // is dropped.
    return year >= m_currentYear - kYearWindow && year <= m_currentYear + kYearWindow;
}

void MemoryRecords::StorePoint(const TrackRecord& record) {
    // Byte 15 holds the checksum; a mismatched record is dropped without counting it as good or as
    // overflow.
    if (CalcRecordChecksum(record.bytes) != record.bytes[15]) return;
    uint32_t raw = record.RawTime();
    if (!InYearWindow(raw)) return;
    // The index is taken before Store advances m_stored, so it is the stored record's own index.
    size_t position = m_stored;
    if (!Store(record)) return;
    int32_t time = static_cast<int32_t>(raw);
    // The first good point is compared with itself, so it can never mark a wrap.
    int32_t previous = m_goodPoints == 0 ? time : m_lastTime;
    ++m_goodPoints;
    // Times 100, 200, 50 set the wrap at the third point's index; each later backward step moves
    // the index, so only the last one is kept.
    if (time < previous) {
        m_wrapped = true;
        m_wrapIndex = position;
    }
    m_lastTime = time;
}

void MemoryRecords::ParseSectorRecords(const BYTE* sector) {
    for (size_t slot = kHeaderSlots; slot < kSlotsPerSector; ++slot) {
        const TrackRecord& record = SlotAt(sector, slot);
        switch (ClassifyRecord(record)) {
        case RecordKind::TrackStart:
            if (Store(record)) ++m_trackMarkers;
            break;
        case RecordKind::Separator:
        case RecordKind::Empty:
            break;
        case RecordKind::WaypointMarker:
            // The record stored next is the waypoint; the slot after the marker is tested like any other.
            ++m_waypointMarkers;
            // The marker itself is not stored; if the following slot is dropped, the flag stays on
            // whatever record is stored next.
            if (m_stored < kRecordCapacity) m_rawWaypoint[m_stored] = 1;
            break;
        case RecordKind::Point:
            StorePoint(record);
            break;
        }
    }
    // The ordering is rebuilt after each sector, so Ordered() is valid between sectors.
    RebuildOrder();
}

// From the wrap index to the end, then (when wrapped) from the start up to the wrap index.
void MemoryRecords::RebuildOrder() {
    // Clamps the wrap index to the stored count before it is used to split the list.
    size_t wrap = std::min(m_wrapIndex, m_stored);
    size_t tail = m_stored - wrap;
    std::copy(m_raw.get() + wrap, m_raw.get() + m_stored, m_ordered.get());
    std::copy(m_rawWaypoint.get() + wrap, m_rawWaypoint.get() + m_stored, m_orderedWaypoint.get());
    // With 5 records and a wrap at 2, the ordered list is raw 2 to 4 followed by raw 0 to 1; when
    // not wrapped, the index is 0 and the raw list is copied unchanged.
    size_t head = m_wrapped ? wrap : 0;
    std::copy(m_raw.get(), m_raw.get() + head, m_ordered.get() + tail);
    std::copy(m_rawWaypoint.get(), m_rawWaypoint.get() + head, m_orderedWaypoint.get() + tail);
    // No flag of an earlier ordering may remain behind the records.
    std::fill(m_orderedWaypoint.get() + tail + head, m_orderedWaypoint.get() + kRecordCapacity, 0);
}

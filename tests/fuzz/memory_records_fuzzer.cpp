// A download's memory: the input fills sectors past their 512-byte header (the rest of a sector is empty, as
// an unwritten memory reads), each sector's records are checked and ordered as the download does, and the
// ordered records are cut into track files in a scratch folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "logger/tracks/MemoryRecords.h"
#include "logger/tracks/TrackFiles.h"
#include "platform/sys/timezone.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class QuietStatus : public TrackFileStatus {
public:
    void Show() override {}
    void AddLine(const std::string&) override {}
};

constexpr size_t kHeaderBytes = MemoryRecords::kHeaderSlots * MemoryRecords::kSlotSize;
constexpr size_t kBodyBytes = MemoryRecords::kSectorSize - kHeaderBytes;
constexpr size_t kMaxSectors = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zs::sys::SetExportZone(8);
    static MemoryRecords* records = new MemoryRecords();
    records->Reset();
    records->SetCurrentYear(2026);
    std::vector<BYTE> sector(MemoryRecords::kSectorSize);
    size_t at = 0;
    for (size_t n = 0; n < kMaxSectors && (n == 0 || at < size); ++n) {
        std::fill(sector.begin(), sector.end(), 0xFF);
        const size_t take = std::min(kBodyBytes, size - at);
        if (take) std::memcpy(sector.data() + kHeaderBytes, data + at, take);
        at += take;
        records->ParseSectorRecords(sector.data());
    }
    if (records->Ordered().size() != records->Stored() || records->OrderedWaypointFlags().size() != records->Stored())
        std::abort();

    zs::fuzz::ClearScratch();
    TrackFileInput input;
    input.records = records->Ordered();
    input.waypointFlags = records->OrderedWaypointFlags();
    input.waypointMarkers = records->WaypointMarkers();
    input.writeTotal = true;
    input.userName = std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 20));
    QuietStatus status;
    TrackFileNames names;
    WriteTrackFiles(zs::fuzz::ScratchFolder(), input, status, &names);
    return 0;
}

// A photo chosen for photo linking: the EXIF capture-time reader and the GPS tag writer. Every written copy
// must read back with the same capture time as its photo.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>
#include "logger/photos/ExifJpeg.h"
#include "logger/photos/GpsTagWriter.h"
#include "logger/photos/PhotoTime.h"
#include "platform/sys/timezone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zs::sys::SetExportZone(0);
    const std::span<const uint8_t> input(data, size);
    const zs::photos::ExifTimeResult before = zs::photos::ReadExifDateTime(input, zs::photos::PhotoLocalToUtc);
    std::vector<uint8_t> copy;
    const zs::photos::GpsFix fix{25.05, -121.5, -12.34, 1209607203};
    if (zs::photos::BuildGpsCopy(input, fix, &copy) == zs::photos::GpsTagStatus::Written) {
        const zs::photos::ExifTimeResult after = zs::photos::ReadExifDateTime(copy, zs::photos::PhotoLocalToUtc);
        if (after.status != before.status || after.time != before.time) std::abort();
        if (copy.size() != size + zs::photos::kGpsShift && copy.size() != size + zs::photos::kGpsBlockSize) std::abort();
    }
    return 0;
}

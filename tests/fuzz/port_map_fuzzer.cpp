// The port map as the user may have edited it: its entries read, the COM names resolved through it, and a
// line the program appends (a path that needs quoting) read back whole with every entry before it kept.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/serial/portmap.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool Same(const zs::serial::PortMapEntry& a, const zs::serial::PortMapEntry& b) {
    return a.number == b.number && a.path == b.path && a.bus == b.bus && a.friendlyName == b.friendlyName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zs::fuzz::ClearScratch();
    const std::string& scratch = zs::fuzz::ScratchFolder();
    // An empty device tree: only the map names ports.
    setenv("ZS_SYSFS_ROOT", (scratch + "/no-sys").c_str(), 1);
    setenv("ZS_DEV_ROOT", (scratch + "/no-dev").c_str(), 1);
    const std::string map = zs::fuzz::WriteScratchFile("ports", zs::fuzz::AsText(data, size));
    setenv("ZS_PORT_MAP", map.c_str(), 1);

    const std::vector<zs::serial::PortMapEntry> before = zs::serial::ReadPortMap(map);
    for (const auto& e : before) {
        if (e.number < 1 || e.number > 255) std::abort();
        zs::serial::ResolvePortName("COM" + std::to_string(e.number));
    }
    zs::serial::ResolvePortName("COM3");
    zs::serial::ResolvePortName("\\\\.\\COM12");

    zs::serial::PortMapEntry added;
    added.number = 200;
    added.path = "/dev/serial/by-id/usb-Fuzz \"Bridge\" #1\\port";
    added.bus = "usb";
    added.friendlyName = "Fuzz Bridge";
    if (!zs::serial::AddPortMapEntries(map, {added})) std::abort();
    const std::vector<zs::serial::PortMapEntry> after = zs::serial::ReadPortMap(map);
    if (after.size() != before.size() + 1 || !Same(after.back(), added)) std::abort();
    for (size_t i = 0; i < before.size(); ++i)
        if (!Same(before[i], after[i])) std::abort();
    return 0;
}

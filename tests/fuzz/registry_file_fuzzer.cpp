// The registry file, which the user (or another program) may have changed: the utility's values read from it,
// the Bluetooth address copy parsed, and a value written into it read back, with every value read before kept.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "logger/link/BluetoothAddress.h"
#include "logger/tracks/Utility.h"
#include "platform/sys/registry.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* kNames[] = {kMacRegistryValue, "Language", "Folder\\Last", "TimeZone", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = zs::fuzz::WriteScratchFile("registry", zs::fuzz::AsText(data, size));
    setenv("ZS_REGISTRY_FILE", file.c_str(), 1);
    CUtility utility;
    CString before[std::size(kNames)];
    int found[std::size(kNames)] = {};
    for (size_t i = 0; i < std::size(kNames); ++i) found[i] = utility.GetRegString(HKEY_CURRENT_USER, kNames[i], before[i]);
    if (found[0]) {
        BYTE addr[kMacSize];
        if (ParseMacRegistryText(before[0].str(), addr) && MacRegistryText(addr) != before[0].str()) {
            // A parsed copy must name the same address when written again.
            BYTE again[kMacSize];
            if (!ParseMacRegistryText(MacRegistryText(addr), again) || std::memcmp(addr, again, kMacSize) != 0)
                std::abort();
        }
    }
    // Raw queries with small buffers, as callers with fixed buffers make them.
    HKEY key = nullptr;
    if (RegOpenKey(HKEY_CURRENT_USER, "Software\\Zarvo\\T580", &key) == ERROR_SUCCESS) {
        BYTE small[8];
        DWORD type = 0, got = sizeof small;
        RegQueryValueEx(key, kMacRegistryValue, nullptr, &type, small, &got);
        RegCloseKey(key);
    }

    if (!utility.SetRegString(HKEY_CURRENT_USER, "FuzzWritten", "value \"with\" [marks] = %")) return 0;
    CString written;
    if (!utility.GetRegString(HKEY_CURRENT_USER, "FuzzWritten", written) ||
        written.str() != "value \"with\" [marks] = %")
        std::abort();
    for (size_t i = 0; i < std::size(kNames); ++i) {
        CString now;
        const int again = utility.GetRegString(HKEY_CURRENT_USER, kNames[i], now);
        if (again != found[i] || (again && now.str() != before[i].str())) std::abort();
    }
    return 0;
}

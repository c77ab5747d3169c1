/*
 * Provides the SetupAPI calls that list COM ports, backed by EnumerateSerialDevices, plus a
 * GetVersionEx answer. SetupDiGetClassDevs takes a snapshot of the devices into a heap set, and
 * the set's pointer is the handle; every other call checks the handle against the registry of live
 * sets. Callers go from SetupDiEnumDeviceInterfaces, which stores the device index plus one in
 * Reserved, to SetupDiGetDeviceInterfaceDetail, which copies that index into a device info record,
 * then read SetupDiGetDeviceRegistryProperty, and free the set with SetupDiDestroyDeviceInfoList.
 */
#include "platform/serial/setupapi.h"
#include "platform/sys/profile.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/serial/portmap.h"

namespace {

// A snapshot taken when the set is made; devices added or removed later do not appear in it.
struct DeviceInfoSet {
    std::vector<zs::serial::SerialDevice> devices;
};

std::mutex g_setsLock;
std::set<DeviceInfoSet*> g_sets;   // sets handed out and not yet destroyed

// Returns null for a handle never handed out or already destroyed, so calls with such handles fail
// with an error.
DeviceInfoSet* Lookup(HDEVINFO h) {
    std::lock_guard<std::mutex> lock(g_setsLock);
    auto* s = static_cast<DeviceInfoSet*>(h);
    return g_sets.count(s) ? s : nullptr;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

HDEVINFO SetupDiGetClassDevs(const GUID* classGuid, LPCSTR, HWND, DWORD flags) {
    // An unsupported class still gets a valid, empty set.
    auto* set = new DeviceInfoSet;
    // Only the COM-port interface class exists here; any other class is an empty set.
    if (classGuid && *classGuid == GUID_DEVINTERFACE_COMPORT && (flags & DIGCF_DEVICEINTERFACE)) {
        // Only an unreadable device tree fails the call; the set is freed before
        // INVALID_HANDLE_VALUE is returned.
        if (!zs::serial::EnumerateSerialDevices(&set->devices)) {
            delete set;
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    std::lock_guard<std::mutex> lock(g_setsLock);
    g_sets.insert(set);
    return set;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO h, PSP_DEVINFO_DATA, const GUID* interfaceGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data) {
    DeviceInfoSet* set = Lookup(h);
    if (!set || !data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return Fail(ERROR_INVALID_PARAMETER);
    // A different interface class, or an index at or past the end, ends the caller's loop with
    // ERROR_NO_MORE_ITEMS.
    if (!interfaceGuid || !(*interfaceGuid == GUID_DEVINTERFACE_COMPORT) || index >= set->devices.size())
        return Fail(ERROR_NO_MORE_ITEMS);
    data->InterfaceClassGuid = GUID_DEVINTERFACE_COMPORT;
    data->Flags = 1;
    data->Reserved = index + 1;   // which device of the set; 0 never names one
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetail(HDEVINFO h, PSP_DEVICE_INTERFACE_DATA data,
                                     PSP_DEVICE_INTERFACE_DETAIL_DATA detail, DWORD detailSize, LPDWORD requiredSize,
                                     PSP_DEVINFO_DATA devInfo) {
    DeviceInfoSet* set = Lookup(h);
    if (!set || !data || data->Reserved == 0 || data->Reserved > set->devices.size()) return Fail(ERROR_INVALID_PARAMETER);
    const auto& d = set->devices[data->Reserved - 1];
    // Bytes of the structure up to DevicePath, plus the path and its terminator; /dev/ttyUSB0 adds
    // 13.
    DWORD need = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA, DevicePath) + d.path.size() + 1);
    // Written before any buffer check, so a first call with no detail buffer learns the size.
    if (requiredSize) *requiredSize = need;
    if (devInfo) {
        if (devInfo->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_PARAMETER);
        devInfo->ClassGuid = GUID{};
        // The device info record carries the same index plus one, which
        // SetupDiGetDeviceRegistryProperty reads.
        devInfo->DevInst = static_cast<DWORD>(data->Reserved);
        devInfo->Reserved = data->Reserved;
    }
    // A null detail buffer is the size query and fails with ERROR_INSUFFICIENT_BUFFER after
    // requiredSize and devInfo are filled.
    if (!detail) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA)) return Fail(ERROR_INVALID_PARAMETER);
    if (detailSize < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, d.path.c_str(), d.path.size() + 1);
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryProperty(HDEVINFO h, PSP_DEVINFO_DATA devInfo, DWORD property, LPDWORD regType,
                                      BYTE* buffer, DWORD bufferSize, LPDWORD requiredSize) {
    DeviceInfoSet* set = Lookup(h);
    if (!set || !devInfo || devInfo->Reserved == 0 || devInfo->Reserved > set->devices.size())
        return Fail(ERROR_INVALID_PARAMETER);
    const auto& d = set->devices[devInfo->Reserved - 1];
    std::string value;
    switch (property) {
    case SPDRP_FRIENDLYNAME: value = d.friendlyName; break;
    case SPDRP_DEVICEDESC: value = d.baseName; break;
    case SPDRP_ENUMERATOR_NAME: value = d.enumerator; break;
    default: return Fail(ERROR_INVALID_DATA);
    }
    // The count includes the terminator, which memcpy copies too.
    DWORD need = static_cast<DWORD>(value.size() + 1);
    if (requiredSize) *requiredSize = need;
    if (regType) *regType = REG_SZ;
    if (!buffer || bufferSize < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, value.c_str(), need);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO h) {
    std::lock_guard<std::mutex> lock(g_setsLock);
    auto* s = static_cast<DeviceInfoSet*>(h);
    // erase returns 0 for an unknown or already freed handle, so a second destroy fails instead of
    // deleting twice.
    if (!g_sets.erase(s)) return Fail(ERROR_INVALID_HANDLE);
    delete s;
    return TRUE;
}

BOOL GetVersionEx(LPOSVERSIONINFO info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) return Fail(ERROR_INVALID_PARAMETER);
    // A handheld answers as Windows Mobile 5 (Windows CE 5.1) does.
    bool handheld = zs::sys::IsHandheld();
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = handheld ? 14847 : 2600;
    info->dwPlatformId = handheld ? VER_PLATFORM_WIN32_CE : VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

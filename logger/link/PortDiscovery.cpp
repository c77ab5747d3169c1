/*
 * Builds the list of serial ports. ListSerialPorts clears the list and, by the OS major version,
 * either enumerates present COM-port interfaces through SetupAPI or takes a fixed list of COM1 to
 * COM16. CompletePorts then optionally drops ports that cannot be opened and fills in empty
 * friendly names and descriptions. Failures are thrown as a CString naming the failed call and its
 * error code. PortNameOfFriendlyName takes the part in parentheses out of a friendly name.
 */
#include "logger/link/PortDiscovery.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/serial/comm.h"
#include "platform/serial/setupapi.h"

namespace {

constexpr DWORD kDetailSize = 261;     // interface path up to 256 characters
// The bytes before DevicePath; the skip message's path limit is kDetailSize - kDetailHead - 1.
constexpr DWORD kDetailHead = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA, DevicePath);
constexpr DWORD kPropertySize = 256;

CString ErrorText(const char* what) {
    CString s;
    s.Format("%s failed. (err=%lx)", what, static_cast<unsigned long>(GetLastError()));
    return s;
}

void ListPortsSetupApi(std::vector<PortInfo>& ports) {
    // Enumeration errors are kept in error and thrown only after the set is destroyed.
    HDEVINFO set = SetupDiGetClassDevs(&GUID_DEVINTERFACE_COMPORT, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) throw ErrorText("SetupDiGetClassDevs");
    CString error;
    alignas(SP_DEVICE_INTERFACE_DETAIL_DATA) BYTE detailBuffer[kDetailSize];
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA*>(detailBuffer);
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_COMPORT, index, &data)) {
            if (GetLastError() != ERROR_NO_MORE_ITEMS) error = ErrorText("SetupDiEnumDeviceInterfaces");
            break;
        }
        std::memset(detailBuffer, 0, sizeof detailBuffer);
        // cbSize takes the structure's size, not the buffer's; the buffer size goes separately as
        // kDetailSize.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA);
        SP_DEVINFO_DATA devInfo{};
        devInfo.cbSize = sizeof devInfo;
        DWORD needed = 0;
        if (!SetupDiGetDeviceInterfaceDetail(set, &data, detail, kDetailSize, &needed, &devInfo)) {
            // One path too long for the interface buffer hides only its own port, not every other one.
            if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
                std::fprintf(stderr, "Port %lu skipped: its device path has %lu characters, more than %lu\n",
                             static_cast<unsigned long>(index), static_cast<unsigned long>(needed - kDetailHead - 1),
                             static_cast<unsigned long>(kDetailSize - kDetailHead - 1));
                continue;
            }
            error = ErrorText("SetupDiGetDeviceInterfaceDetail");
            break;
        }
        char friendly[kPropertySize] = {};
        char description[kPropertySize] = {};
        char enumerator[kPropertySize] = {};
        bool haveFriendly = SetupDiGetDeviceRegistryProperty(set, &devInfo, SPDRP_FRIENDLYNAME, nullptr,
                                                             reinterpret_cast<BYTE*>(friendly), kPropertySize, nullptr);
        // The description is read only when the friendly name was read, and a port lacking either
        // is left out. The enumerator is optional: if it cannot be read, it stays empty and usb
        // stays false.
        bool haveDescription = haveFriendly &&
                               SetupDiGetDeviceRegistryProperty(set, &devInfo, SPDRP_DEVICEDESC, nullptr,
                                                                reinterpret_cast<BYTE*>(description), kPropertySize, nullptr);
        if (!haveFriendly || !haveDescription) continue;
        SetupDiGetDeviceRegistryProperty(set, &devInfo, SPDRP_ENUMERATOR_NAME, nullptr,
                                         reinterpret_cast<BYTE*>(enumerator), kPropertySize, nullptr);
        PortInfo info;
        info.devicePath = detail->DevicePath;
        info.friendlyName = friendly;
        info.usb = std::strncmp(enumerator, "USB", 3) == 0;
        info.description = description;
        ports.push_back(info);
    }
    SetupDiDestroyDeviceInfoList(set);
    if (!error.IsEmpty()) throw error;
}

void ListPortsNt4(std::vector<PortInfo>& ports) {
    // These entries carry only a port name and a path; friendly name and description come from
    // CompletePorts.
    for (int n = 1; n <= 16; ++n) {
        PortInfo info;
        info.portName.Format("COM%d", n);
        info.devicePath = CString("\\\\.\\") + info.portName;
        ports.push_back(info);
    }
}

void CompletePorts(std::vector<PortInfo>& ports, int dropUnopenable) {
    if (dropUnopenable) {
        for (size_t i = 0; i < ports.size();) {
            // The probe opens with no sharing, so a port held open by another program is dropped
            // as well. Erasing without advancing i checks the next port at the same index.
            HANDLE h = CreateFile(ports[i].devicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                ports.erase(ports.begin() + static_cast<long>(i));
                continue;
            }
            CloseHandle(h);
            ++i;
        }
    }
    for (auto& p : ports) {
        if (p.friendlyName.IsEmpty()) p.friendlyName = p.portName;
        if (p.description.IsEmpty()) {
            p.description = p.friendlyName;
            int open = p.description.Find(" (");
            int close = p.description.Find(')');
            // Strips a trailing " (...)": "USB Serial Port (COM5)" becomes "USB Serial Port".
            // Find(')') finds the first ')', so "A (B) (COM3)" stays whole.
            if (open > 0 && close == p.description.GetLength() - 1) p.description = p.description.Left(open);
        }
    }
}

}  // namespace

void ListSerialPorts(std::vector<PortInfo>& ports, int dropUnopenable) {
    ports.clear();
    OSVERSIONINFO version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionEx(&version)) {
        CString s;
        s.Format("Could not get OS version. (err=%lx)", static_cast<unsigned long>(GetLastError()));
        throw s;
    }
    // The registry method of the oldest systems has no counterpart here: those systems do not exist on this platform.
    if (version.dwMajorVersion >= 5) ListPortsSetupApi(ports);
    else ListPortsNt4(ports);
    CompletePorts(ports, dropUnopenable);
}

CString PortNameOfFriendlyName(const CString& friendlyName) {
    // Uses the first '(' and the first ')': "USB Serial Port (COM5)" gives "COM5". No parentheses,
    // or a ')' before the '(', gives an empty string.
    int open = friendlyName.Find('(');
    int close = friendlyName.Find(')');
    if (open < 0 || close < 0 || close <= open) return CString();
    return friendlyName.Mid(open + 1, close - open - 1);
}

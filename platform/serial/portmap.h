// The port map: which device path stands behind each "COMn" name, shared by every program of the suite.
// A plain text file, one port a line: "COMn <device path> [usb|uart] [friendly name]"; '#' starts a comment.
// The file is $ZS_PORT_MAP when set, else <config>/zarvo/ports with <config> = $XDG_CONFIG_HOME or ~/.config.
// Devices the map does not name get numbers the way Windows gives them: plain UARTs ttySn are COM(n+1);
// a new USB serial device takes the lowest free number from COM3 up and is remembered by its stable id.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zs::serial {

struct PortMapEntry {
    int number = 0;            // n of COMn
    std::string path;          // device path as written in the map
    std::string bus;           // "usb", "uart" or empty
    std::string friendlyName;  // empty when the map does not declare one
};

std::string PortMapPath();
std::vector<PortMapEntry> ReadPortMap(const std::string& file);
bool WritePortMap(const std::string& file, const std::vector<PortMapEntry>& entries);

// n for "COMn", "COMn:" (the Windows CE form), "//.//COMn", "\\.\COMn" (any case of COM); 0 for anything else.
int ComNumberOfName(std::string_view name);

// One serial port of the system as discovery presents it.
struct SerialDevice {
    int number = 0;
    std::string path;          // path to open
    bool usb = false;
    std::string baseName;      // "CP210x USB to UART Bridge Controller", "Communications Port", ...
    std::string friendlyName;  // baseName and " (COMn)"
    std::string enumerator;    // "USB", "ACPI" or "ROOT"
};

// Roots of the device tree: $ZS_SYSFS_ROOT (default /sys) and $ZS_DEV_ROOT (default /dev).
std::string SysfsRoot();
std::string DevRoot();

// All present ports, ordered by number. New USB devices are numbered and written to the map.
// False when the device tree cannot be read at all.
bool EnumerateSerialDevices(std::vector<SerialDevice>* out);

// Device path for a port name (COM names through the map and discovery); empty when unknown.
std::string ResolvePortName(const std::string& name);

}  // namespace zs::serial

// The port map: which device path stands behind each "COMn" name, shared by every program of the suite.
// A plain text file, one port a line: "COMn <device path> [usb|uart] [friendly name]"; '#' starts a comment.
// A path may be written in double quotes (\" and \\ inside) when it holds white space or '#'.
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
// Writes a whole new map (a path holding white space, '#', '"' or '\' is written quoted and escaped).
bool WritePortMap(const std::string& file, const std::vector<PortMapEntry>& entries);
// Appends entries to the map, keeping every line already in it (the user's comments and lines included).
bool AddPortMapEntries(const std::string& file, const std::vector<PortMapEntry>& entries);
// The entry one line of the map declares; false for comments, blank lines and lines no program understands.
bool ParsePortMapLine(const std::string& line, PortMapEntry* entry);
// The line the programs write for an entry (the path quoted when it must be).
std::string PortMapLine(const PortMapEntry& entry);

// Held by every program and simulator while it reads, changes and rewrites the map, so that two of them starting
// together never lose each other's lines or give one number to two devices. A flock on the map's folder (made
// when missing): the map itself is replaced by a rename, and a lock on the old file would guard nothing.
class PortMapLock {
public:
    explicit PortMapLock(const std::string& mapFile);
    ~PortMapLock();
    PortMapLock(const PortMapLock&) = delete;
    PortMapLock& operator=(const PortMapLock&) = delete;

private:
    int m_fd = -1;
};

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

// Why opening port `name` failed with `error` (GetLastError after CreateFile), in one line for the standard error
// stream: the device path and the system's reason, with what to do about a permission error.
std::string DescribeOpenFailure(const std::string& name, unsigned long error);
// The same from what is known: the resolved path (empty when the name stands for no device) and whether the user
// lacks the permission to read and write it.
std::string OpenFailureText(const std::string& name, const std::string& path, unsigned long error,
                            bool permissionDenied);
// Why port `name` (at `path`) opened but took no line settings at `baud`, from GetLastError after the failed
// GetCommState or SetCommState: no serial device behind the name, a device that stopped answering, or a speed
// or framing its driver refuses.
std::string LineFailureText(const std::string& name, const std::string& path, unsigned long baud,
                            unsigned long error);

}  // namespace zs::serial

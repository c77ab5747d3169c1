/*
 * Discovers the system's serial ports from the sysfs device tree, gives each a COM number and
 * keeps those numbers in a text map file that other processes share. EnumerateSerialDevices drives
 * the work: under an in-process mutex and a flock on the map's folder it scans class/tty, reads
 * the map, matches each found device to a map line, numbers unmatched USB devices and appends
 * their lines, then adds ports that only the map declares. ResolvePortName turns a COM name into a
 * device path, trying the map first and discovery second, and the failure texts build on it.
 * PortMapLine writes the map's line format and ParsePortMapLine reads it back.
 */
#include "platform/serial/portmap.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include "platform/sys/filewrite.h"

namespace fs = std::filesystem;

namespace zs::serial {

namespace {

constexpr const char* kSuiteFolder = "zarvo";
constexpr int kFirstUsbNumber = 3;
constexpr int kLastComNumber = 255;

// Guards only callers inside this process; PortMapLock keeps other processes out. A std::mutex is
// not recursive, so code holding it must not call EnumerateSerialDevices.
std::mutex g_mapLock;   // numbering reads and writes the map as one step

// A variable that is set but empty counts as unset, so ZS_PORT_MAP= falls back the same way as an
// absent one.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

// Reads only the first line and strips trailing newline, carriage return and space characters. An
// unreadable file gives an empty string, which callers take as no value.
std::string ReadTextFile(const fs::path& p) {
    std::ifstream in(p);
    if (!in) return {};
    std::string s;
    std::getline(in, s);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Name of the file a symbolic link points at, or of the path itself.
std::string LinkTargetName(const fs::path& p) {
    // A path that is not a link makes read_symlink fail, so the path's own file name is used. For
    // a link only the target's last component counts, so ../../ttyUSB0 gives ttyUSB0.
    std::error_code ec;
    fs::path target = fs::read_symlink(p, ec);
    if (ec) return p.filename().string();
    return target.filename().string();
}

// canonical fails for a missing path; the path is then compared as given.
std::string CanonicalOr(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? p.string() : c.string();
}

// One tty that passed ScanSysfs's filters. Every non-USB entry is a UART with uartNumber set, and
// baseName is the description shown before the COM suffix.
struct FoundTty {
    std::string name;        // ttyUSB0
    std::string devNode;     // <dev>/ttyUSB0
    std::string stableId;    // <dev>/serial/by-id/... or empty
    bool usb = false;
    bool uart = false;
    int uartNumber = 0;      // n of COMn for a plain UART
    std::string baseName;
};

// n+1 for "ttySn" with n a plain decimal number whose COM name exists; 0 for anything else.
int UartComNumber(const std::string& name) {
    // Examples: ttyS0 gives 1 and ttyS254 gives 255. ttyS255 gives 0 because 256 exceeds
    // kLastComNumber, and ttyS and ttySAC0 also give 0. The limit is checked after each digit, so
    // a long run of digits cannot overflow n.
    constexpr size_t kPrefix = 4;   // "ttyS"
    if (name.size() <= kPrefix) return 0;
    int n = 0;
    for (size_t i = kPrefix; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        n = n * 10 + (name[i] - '0');
        if (n + 1 > kLastComNumber) return 0;
    }
    return n + 1;
}

// Walks up from the resolved device folder, at most six levels, to the first folder holding an
// idVendor file, and reads its product file. It is empty when no level qualifies or the product
// file is missing.
std::string UsbProduct(const fs::path& deviceDir) {
    std::error_code ec;
    fs::path dir = fs::canonical(deviceDir, ec);
    if (ec) return {};
    for (int depth = 0; depth < 6 && !dir.empty() && dir != dir.root_path(); ++depth) {
        if (fs::exists(dir / "idVendor", ec)) return ReadTextFile(dir / "product");
        dir = dir.parent_path();
    }
    return {};
}

// A tty is USB when its subsystem link names usb or usb-serial, or else when a folder within six
// levels above has an idVendor file, the same search UsbProduct makes. A device path that cannot
// be resolved counts as not USB.
bool IsUsbDevice(const fs::path& deviceDir, const std::string& subsystem) {
    if (subsystem == "usb-serial" || subsystem == "usb") return true;
    std::error_code ec;
    fs::path dir = fs::canonical(deviceDir, ec);
    if (ec) return false;
    for (int depth = 0; depth < 6 && !dir.empty() && dir != dir.root_path(); ++depth) {
        if (fs::exists(dir / "idVendor", ec)) return true;
        dir = dir.parent_path();
    }
    return false;
}

// Stable ids: <dev>/serial/by-id/<id> -> ../../ttyUSB0
std::map<std::string, std::string> StableIds(const std::string& devRoot) {
    // Keyed by tty name. When two by-id links point at the same tty, the one iterated later wins.
    // A missing by-id folder yields an empty map, so the devices just get no stable id.
    std::map<std::string, std::string> ids;
    std::error_code ec;
    fs::path byId = fs::path(devRoot) / "serial" / "by-id";
    for (auto it = fs::directory_iterator(byId, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string tty = LinkTargetName(it->path());
        if (!tty.empty()) ids[tty] = it->path().string();
    }
    return ids;
}

// Returns false, having added nothing, when class/tty is missing or cannot be listed, because all
// names are collected before any entry is pushed.
bool ScanSysfs(std::vector<FoundTty>* out) {
    std::error_code ec;
    fs::path classTty = fs::path(SysfsRoot()) / "class" / "tty";
    if (!fs::is_directory(classTty, ec)) return false;
    auto ids = StableIds(DevRoot());
    std::vector<std::string> names;
    for (auto it = fs::directory_iterator(classTty, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) return false;
    // Sorting makes the order in which new USB devices take free numbers independent of directory
    // order: ttyACM0 is numbered before ttyUSB0.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        fs::path entry = classTty / name;
        fs::path device = entry / "device";
        std::error_code e2;
        if (!fs::exists(device, e2)) continue;   // virtual terminals have no device
        FoundTty t;
        t.name = name;
        t.devNode = (fs::path(DevRoot()) / name).string();
        // These are the file names of the link targets, for example cp210x for the driver.
        std::string driver = LinkTargetName(device / "driver");
        std::string subsystem = LinkTargetName(device / "subsystem");
        t.usb = IsUsbDevice(device, subsystem);
        if (!t.usb) {
            // Legacy UART slots exist whether or not hardware is there; type 0 means none.
            std::string type = ReadTextFile(entry / "type");
            if (name.rfind("ttyS", 0) != 0 || type.empty() || type == "0") continue;
            // ttySn is COM(n+1); other drivers' ttyS names (ttySAC0, ...) and numbers no COM name can hold are not.
            t.uartNumber = UartComNumber(name);
            if (t.uartNumber == 0) continue;
            t.uart = true;
            t.baseName = "Communications Port";
        } else if (driver == "cp210x") {
            t.baseName = "CP210x USB to UART Bridge Controller";
        } else if (driver == "pl2303") {
            t.baseName = "Prolific USB-to-Serial Comm Port";
        } else {
            t.baseName = UsbProduct(device);
            if (t.baseName.empty()) t.baseName = "USB Serial Device";
        }
        // With the stable id, the map can recognise a device after it reappears under another
        // ttyUSB number.
        auto id = ids.find(name);
        if (id != ids.end()) t.stableId = id->second;
        out->push_back(std::move(t));
    }
    return true;
}

// Adds the COM suffix unless the name already carries one. ("Communications Port", 1) gives
// "Communications Port (COM1)", while "Board (COM7)" stays as it is whatever the number.
std::string WithPort(const std::string& base, int number) {
    if (base.find("(COM") != std::string::npos) return base;
    return base + " (COM" + std::to_string(number) + ")";
}

// Undoes WithPort for names taken from the map: "Board (COM4)" gives "Board". A name that begins
// with " (COM" or does not end in ')' is kept whole.
std::string StripPort(const std::string& name) {
    size_t p = name.find(" (COM");
    if (p != std::string::npos && p > 0 && name.back() == ')') return name.substr(0, p);
    return name;
}

}  // namespace

std::string SysfsRoot() { return EnvOr("ZS_SYSFS_ROOT", "/sys"); }
std::string DevRoot() { return EnvOr("ZS_DEV_ROOT", "/dev"); }

// $ZS_PORT_MAP wins outright. With it, XDG_CONFIG_HOME and HOME all unset, the path is
// /tmp/.config/zarvo/ports.
std::string PortMapPath() {
    std::string file = EnvOr("ZS_PORT_MAP", "");
    if (!file.empty()) return file;
    std::string config = EnvOr("XDG_CONFIG_HOME", "");
    if (config.empty()) config = EnvOr("HOME", "/tmp") + "/.config";
    return config + "/" + kSuiteFolder + "/ports";
}

int ComNumberOfName(std::string_view name) {
    bool prefixed = false;
    // At most one device-namespace prefix is removed; the loop stops at the first that matches.
    for (std::string_view prefix : {"//.//", "\\\\.\\"})
        if (name.substr(0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            prefixed = true;
            break;
        }
    // Windows CE names its ports "COMn:"; the device-namespace forms never carry the colon.
    if (!prefixed && !name.empty() && name.back() == ':') name.remove_suffix(1);
    // Examples: "com3:" gives 3, "\\.\COM12" gives 12, "//.//COM3:" gives 0 because the colon
    // stays and is no digit, and "COM256" gives 0. "COM" alone is too short, and "COM0" gives 0,
    // which callers reject as no COM name.
    if (name.size() < 4) return 0;
    if (std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M')
        return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        n = n * 10 + (name[i] - '0');
        if (n > kLastComNumber) return 0;
    }
    return n;
}

namespace {

// A path holding white space, '#', a quote or a backslash is written in double quotes, with '"' and '\' escaped,
// so that it reads back whole; other paths stay as the user would type them.
bool NeedsQuotes(const std::string& path) {
    // An empty path is quoted too, so it is written as "" and still fills the path field.
    return path.empty() || path.find_first_of(" \t#\"\\") != std::string::npos;
}

// Examples: /dev/my port is written as "/dev/my port", and a\b as "a\\b".
std::string QuotedPath(const std::string& path) {
    if (!NeedsQuotes(path)) return path;
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Reads the quoted path starting at line[*pos] == '"'; false when the closing quote is missing.
bool ReadQuoted(const std::string& line, size_t* pos, std::string* path) {
    // A backslash takes the next character literally. On failure *pos is left unchanged.
    for (size_t i = *pos + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            *path += line[++i];
        } else if (line[i] == '"') {
            *pos = i + 1;
            return true;
        } else {
            *path += line[i];
        }
    }
    return false;
}

}  // namespace

// Fields are joined with single spaces, and an empty bus or friendly name is left out, so "COM4
// /dev/ttyUSB0" is a whole line.
std::string PortMapLine(const PortMapEntry& e) {
    std::string line = "COM" + std::to_string(e.number) + ' ' + QuotedPath(e.path);
    if (!e.bus.empty()) line += ' ' + e.bus;
    if (!e.friendlyName.empty()) line += ' ' + e.friendlyName;
    return line;
}

// Example: COM4 "/dev/my port" usb Arduino Uno # note gives number 4, path /dev/my port, bus usb
// and friendly name Arduino Uno. A line needs at least a COM token and a path.
bool ParsePortMapLine(const std::string& line, PortMapEntry* e) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    size_t comEnd = line.find_first_of(" \t", start);
    if (comEnd == std::string::npos) return false;
    std::string com = line.substr(start, comEnd - start);
    // A '#' inside the first token makes the whole line a comment, as in #COM3.
    if (com.find('#') != std::string::npos) return false;
    size_t pathStart = line.find_first_not_of(" \t", comEnd);
    if (pathStart == std::string::npos || line[pathStart] == '#') return false;
    std::string path;
    size_t pos = pathStart;
    if (line[pathStart] == '"') {
        if (!ReadQuoted(line, &pos, &path)) return false;
    } else {
        // An unquoted path ends at white space or at '#'.
        pos = line.find_first_of(" \t#", pathStart);
        if (pos == std::string::npos) pos = line.size();
        path = line.substr(pathStart, pos - pathStart);
    }
    std::string rest = line.substr(pos);
    size_t hash = rest.find('#');
    if (hash != std::string::npos) rest.erase(hash);
    e->number = ComNumberOfName(com);
    // The number is checked only after the path is read, so COMX or COM0 rejects the line.
    if (e->number <= 0) return false;
    e->path = path;
    size_t restStart = rest.find_first_not_of(" \t");
    rest = restStart == std::string::npos ? std::string() : rest.substr(restStart);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
    std::string firstWord = rest.substr(0, rest.find_first_of(" \t"));
    // The bus word is matched in any case and stored in lower case. Any other first word belongs
    // to the friendly name, so "COM5 /dev/x My USB" keeps "My USB" whole.
    if (Lower(firstWord) == "usb" || Lower(firstWord) == "uart") {
        e->bus = Lower(firstWord);
        // Trailing white space was already trimmed, so when text follows the bus word,
        // find_first_not_of always finds a non-blank character in it.
        rest = rest.size() > firstWord.size() ? rest.substr(rest.find_first_not_of(" \t", firstWord.size())) : "";
    }
    e->friendlyName = rest;
    return true;
}

// Creates the folder first so the lock can be taken before any map exists. A failure to create it
// is not checked here and shows up as a failed open.
PortMapLock::PortMapLock(const std::string& mapFile) {
    std::error_code ec;
    fs::path folder = fs::path(mapFile).parent_path();
    if (folder.empty()) folder = ".";
    fs::create_directories(folder, ec);
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return;   // a folder that cannot be opened takes no map either: nothing to guard
    // Blocks until the exclusive lock is granted and retries when a signal interrupts the wait;
    // any other error leaves the object unlocked. The lock lasts as long as m_fd.
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

PortMapLock::~PortMapLock() {
    // Closing the descriptor releases the flock.
    if (m_fd >= 0) ::close(m_fd);
}

namespace {

// The new map is written beside the old one, synced and renamed over it only when whole: a reader sees the old
// or the new map, and a failed write (a full disk) leaves the user's map as it was and says why.
bool ReplaceFile(const std::string& file, const std::string& text) {
    std::error_code ec;
    fs::path p(file);
    // Missing parent folders are created first. ReplaceFileContents returns zero on success or an
    // errno value, which is printed with strerror.
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (const int err = zs::sys::ReplaceFileContents(file, text)) {
        std::fprintf(stderr, "Cannot write the port map %s: %s\n", file.c_str(), std::strerror(err));
        return false;
    }
    return true;
}

// The header line at the top of every map this code starts.
constexpr const char* kMapHeader = "# COM name, device path, optional bus (usb|uart) and friendly name\n";

}  // namespace

// A missing or unreadable file gives an empty list. Lines that ParsePortMapLine rejects, comments
// included, are dropped silently.
std::vector<PortMapEntry> ReadPortMap(const std::string& file) {
    std::vector<PortMapEntry> entries;
    std::ifstream in(file);
    std::string line;
    while (in && std::getline(in, line)) {
        PortMapEntry e;
        if (ParsePortMapLine(line, &e)) entries.push_back(std::move(e));
    }
    return entries;
}

bool WritePortMap(const std::string& file, const std::vector<PortMapEntry>& entries) {
    // The old file's comments and unparsed lines are not kept; only the header and the given
    // entries remain.
    std::string text = kMapHeader;
    for (const auto& e : entries) text += PortMapLine(e) + '\n';
    return ReplaceFile(file, text);
}

bool AddPortMapEntries(const std::string& file, const std::vector<PortMapEntry>& entries) {
    std::string text;
    {
        // Reads the old file byte for byte so the user's text is kept exactly. A missing or empty
        // file starts from the header, and a last line without a newline gets one before the new
        // lines.
        std::ifstream in(file, std::ios::binary);
        if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (text.empty()) text = kMapHeader;
    if (text.back() != '\n') text += '\n';
    for (const auto& e : entries) text += PortMapLine(e) + '\n';
    return ReplaceFile(file, text);
}

bool EnumerateSerialDevices(std::vector<SerialDevice>* out) {
    // The mutex is taken before the folder lock. ResolvePortName releases it before calling here.
    std::lock_guard<std::mutex> lock(g_mapLock);
    out->clear();
    std::vector<FoundTty> found;
    bool treeOk = ScanSysfs(&found);
    std::string mapFile = PortMapPath();
    // Held until return, so reading the map here and appending lines at the end form one step
    // against other processes.
    PortMapLock mapLock(mapFile);
    std::vector<PortMapEntry> map = ReadPortMap(mapFile);

    // Numbers taken by map lines or by present UARTs; new USB devices skip them. Example: ttyS0
    // present as COM1 and a map line for COM3 give a new USB device COM4.
    std::set<int> used;
    for (const auto& e : map) used.insert(e.number);
    for (const auto& t : found)
        if (t.uart) used.insert(t.uartNumber);

    // Matches a map line by the device's stable id first. Failing that, it compares the /dev path
    // as written, or both sides after resolving, so a line naming a symlink still matches. The
    // first map line that matches in either way wins.
    auto mapEntryFor = [&](const FoundTty& t) -> const PortMapEntry* {
        std::string node = CanonicalOr(t.devNode);
        for (const auto& e : map) {
            if (e.path == t.stableId && !t.stableId.empty()) return &e;
            if (e.path == t.devNode || CanonicalOr(e.path) == node) return &e;
        }
        return nullptr;
    };

    std::vector<PortMapEntry> added;   // the program's own new lines; the user's lines stay as written
    std::set<std::string> claimed;   // map paths already shown through a found device
    for (const auto& t : found) {
        SerialDevice d;
        d.usb = t.usb;
        d.path = t.devNode;
        d.baseName = t.baseName;
        d.enumerator = t.usb ? "USB" : "ACPI";
        if (const PortMapEntry* e = mapEntryFor(t)) {
            d.number = e->number;
            // A map line overrides both the UART number and the base name. Its friendly name loses
            // any COM suffix so that WithPort adds the current number.
            if (!e->friendlyName.empty()) d.baseName = StripPort(e->friendlyName);
            claimed.insert(e->path);
        } else if (t.uart) {
            d.number = t.uartNumber;
        } else {
            // Takes the lowest number from COM3 up that is not yet used. When 3 to 255 are all
            // taken, the device is left out of both the result and the map.
            int n = kFirstUsbNumber;
            while (used.count(n) && n <= kLastComNumber) ++n;
            if (n > kLastComNumber) continue;
            used.insert(n);
            d.number = n;
            PortMapEntry e;
            e.number = n;
            // The stable id is preferred so the number follows the device across ttyUSB
            // renumbering.
            e.path = t.stableId.empty() ? t.devNode : t.stableId;
            // Also added to map, so later found devices match this line instead of taking another
            // number.
            map.push_back(e);
            added.push_back(e);
            claimed.insert(e.path);
        }
        d.friendlyName = WithPort(d.baseName, d.number);
        out->push_back(std::move(d));
    }
    // Ports the map declares itself (pseudo-terminals, devices outside the tree).
    for (const auto& e : map) {
        if (claimed.count(e.path)) continue;
        std::error_code ec;
        if (!fs::exists(e.path, ec)) continue;
        bool dup = false;
        for (const auto& d : *out) dup = dup || d.number == e.number;
        if (dup) continue;
        SerialDevice d;
        d.number = e.number;
        d.path = e.path;
        d.usb = e.bus == "usb";
        d.baseName = e.friendlyName.empty() ? (d.usb ? "USB Serial Device" : "Communications Port")
                                            : StripPort(e.friendlyName);
        // Bus usb gives USB, uart gives ACPI, and no bus gives ROOT.
        d.enumerator = d.usb ? "USB" : (e.bus == "uart" ? "ACPI" : "ROOT");
        d.friendlyName = WithPort(d.baseName, d.number);
        out->push_back(std::move(d));
    }
    // Only new lines are appended. A failed write is reported on stderr by ReplaceFile and does
    // not change the return value.
    if (!added.empty()) AddPortMapEntries(mapFile, added);
    std::sort(out->begin(), out->end(), [](const SerialDevice& a, const SerialDevice& b) { return a.number < b.number; });
    // When the tree could not be read, out still holds the map's existing ports, but false is
    // returned.
    return treeOk;
}

std::string ResolvePortName(const std::string& name) {
    int n = ComNumberOfName(name);
    // A name that is not a COM name passes through as a path, except that a device-namespace
    // prefix makes it unknown.
    if (n == 0) {
        std::string_view v(name);
        for (std::string_view prefix : {"//.//", "\\\\.\\", "\\\\?\\"})
            if (v.substr(0, prefix.size()) == prefix) return {};   // a device name we do not know
        return name;
    }
    {
        // The mutex is released before EnumerateSerialDevices, which takes it again.
        std::lock_guard<std::mutex> lock(g_mapLock);
        for (const auto& e : ReadPortMap(PortMapPath())) {
            std::error_code ec;
            // A map line whose path exists answers without scanning sysfs; the first such line for
            // n wins.
            if (e.number == n && fs::exists(e.path, ec)) return e.path;
        }
    }
    std::vector<SerialDevice> devices;
    // Discovery also numbers and records new USB devices, so a device just plugged in can be
    // resolved by the number it gets here.
    EnumerateSerialDevices(&devices);
    for (const auto& d : devices)
        if (d.number == n) return d.path;
    return {};
}

// An empty path means the name resolved to nothing, and the map's location is given. Otherwise the
// path is shown when it differs from the name, and the permission case is tested before the
// Windows error codes 2 and 5.
std::string OpenFailureText(const std::string& name, const std::string& path, unsigned long error,
                            bool permissionDenied) {
    constexpr unsigned long kFileNotFound = 2, kAccessDenied = 5;
    std::string head = "Cannot open " + name;
    if (path.empty()) return head + ": no device has this name (see the port map " + PortMapPath() + ")";
    if (path != name) head += " (" + path + ")";
    if (permissionDenied)
        return head + ": permission denied; add your user to the 'dialout' group (sudo usermod -aG dialout $USER) "
                      "and log in again";
    if (error == kAccessDenied) return head + ": the port is in use by another program";
    if (error == kFileNotFound) return head + ": no such device";
    return head + ": error " + std::to_string(error);
}

// Maps Windows error codes from a failed line-settings call to causes. Any other code is printed
// as a number together with the baud rate.
std::string LineFailureText(const std::string& name, const std::string& path, unsigned long baud,
                            unsigned long error) {
    constexpr unsigned long kInvalidFunction = 1, kAccessDenied = 5, kGenFailure = 31, kInvalidParameter = 87;
    std::string head = "Cannot open " + name;
    if (!path.empty() && path != name) head += " (" + path + ")";
    if (error == kInvalidFunction) return head + ": it is no serial port (the device takes no line settings)";
    if (error == kGenFailure) return head + ": the device does not answer (input/output error); was it unplugged?";
    if (error == kAccessDenied) return head + ": changing its line settings is not permitted";
    if (error == kInvalidParameter)
        return head + ": the port's driver refuses " + std::to_string(baud) + " baud with these settings";
    return head + ": the line settings at " + std::to_string(baud) + " baud failed, error " + std::to_string(error);
}

std::string DescribeOpenFailure(const std::string& name, unsigned long error) {
    std::string path = ResolvePortName(name);
    // Permission counts as denied only when access fails with EACCES. A missing device leaves it
    // false, so the error code decides the text.
    bool denied = !path.empty() && ::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
    return OpenFailureText(name, path, error, denied);
}

}  // namespace zs::serial

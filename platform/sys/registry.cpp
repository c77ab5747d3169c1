/*
 * Emulates the Windows registry key and value calls over one text file of [key] lines and
 * "name"=type:hex value lines. Each call takes the process mutex, turns its handle into a full key
 * path, and takes a flock on a lock file beside the store: shared to read, exclusive to change. It
 * then loads the whole file into a Store keyed by lower-case path. A change is written back as
 * complete text that keeps the file's existing lines in place, and the new file replaces the old
 * one. Handles are only numbers mapped to path strings, so they hold no data of their own.
 */
#include "platform/sys/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "platform/sys/filewrite.h"

namespace {

// When set and non-empty, this names the store file directly and the config folder is not used.
constexpr const char* kEnvFile = "ZS_REGISTRY_FILE";
constexpr const char* kSuiteFolder = "zarvo";
constexpr const char* kFileName = "registry";

// The name keeps the case it was written with; data holds the raw bytes whatever the type.
struct StoredValue {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

// path keeps the case of the line or call that set it last.
struct StoredKey {
    std::string path;
    std::map<std::string, StoredValue> values;  // by lower-case name
};

using Store = std::map<std::string, StoredKey>;  // by lower-case full path

// One lock for the process; the file lock below keeps other processes out during a change.
std::mutex g_mutex;
// Read and written only under g_mutex.
std::map<uintptr_t, std::string> g_handles;  // open key handle -> full path
// Handle numbers start here and grow by 4, so a closed handle's number is not handed out again.
uintptr_t g_nextHandle = 0x1000;

// Only ASCII letters are folded; bytes at or above 0x80 stay as they are and compare by case.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// These four are the only roots. Any other handle must come from NewHandle to be accepted.
const char* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS) return "HKEY_USERS";
    return nullptr;
}

// The full path of a key handle; false for a handle that is neither a root nor open.
bool KeyPath(HKEY key, std::string* path) {
    if (const char* root = RootName(key)) {
        *path = root;
        return true;
    }
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_handles.end()) return false;
    *path = it->second;
    return true;
}

// Appends the parts of a subkey; empty parts (leading, doubled or trailing backslashes) are ignored.
std::string JoinPath(std::string base, const char* subKey) {
    if (!subKey) return base;
    std::string part;
    for (const char* p = subKey;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty()) base += "\\" + part;
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return base;
}

// Callers hold g_mutex.
HKEY NewHandle(const std::string& path) {
    const uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_handles[id] = path;
    return reinterpret_cast<HKEY>(id);
}

// --- the file ---

std::string Escape(const std::string& s) {
    // Percent-encodes control bytes, DEL, % and the characters the line syntax uses, in upper-case
    // hex; e.g. the name a=b becomes a%3Db. Bytes of 0x80 and above pass through unchanged.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '=') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Either hex case is accepted. A % without two hex digits after it fails the whole string.
bool Unescape(const std::string& s, std::string* out) {
    out->clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            *out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return false;
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// An odd length or a non-hex digit fails; an empty string gives empty data.
bool DecodeHex(const std::string& s, std::string* out) {
    if (s.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Any bracketed line counts as a key line, even one whose contents then fail to parse.
bool IsKeyLine(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// The key a "[path]" line names; false for an empty or badly escaped one.
bool ParseKeyLine(const std::string& line, std::string* path) {
    // An empty [] is rejected like a badly escaped path.
    return Unescape(line.substr(1, line.size() - 2), path) && !path->empty();
}

// A "\"name\"=type:hex" line; false for any other.
bool ParseValueLine(const std::string& line, StoredValue* value) {
    // Example: "Width"=4:80020000 gives the name Width, type 4 and the four bytes 80 02 00 00. The
    // name ends at the next quote, and Escape encodes quotes, so names never hold a raw one.
    if (line.empty() || line.front() != '"') return false;
    const size_t close = line.find('"', 1);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=') return false;
    const size_t colon = line.find(':', close + 2);
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    const std::string typeText = line.substr(close + 2, colon - close - 2);
    const unsigned long type = std::strtoul(typeText.c_str(), &end, 10);
    // The type text must be non-empty and read completely by strtoul.
    if (typeText.empty() || *end != '\0') return false;
    if (!Unescape(line.substr(1, close - 1), &value->name)) return false;
    if (!DecodeHex(line.substr(colon + 1), &value->data)) return false;
    value->type = static_cast<DWORD>(type);
    return true;
}

// A bad key line clears current, so its value lines are ignored until the next good key line. A
// repeated key line merges into the same entry and takes the later spelling. Comments and other
// lines are ignored.
void ParseLine(const std::string& line, Store* store, StoredKey** current) {
    if (IsKeyLine(line)) {
        std::string path;
        if (!ParseKeyLine(line, &path)) {
            *current = nullptr;
            return;
        }
        StoredKey& key = (*store)[Lower(path)];
        key.path = path;
        *current = &key;
        return;
    }
    StoredValue value;
    if (*current && ParseValueLine(line, &value)) (*current)->values[Lower(value.name)] = value;
}

// Reads the store, and the file's lines when `lines` is given; a missing file is an empty store. False when the file
// exists but cannot be read.
bool LoadStore(const std::string& file, Store* store, std::vector<std::string>* lines = nullptr) {
    store->clear();
    if (lines) lines->clear();
    FILE* f = std::fopen(file.c_str(), "rb");
    // A missing file, or a missing folder on its path, reads as an empty store; any other open
    // failure, such as a denied read, returns false.
    if (!f) return errno == ENOENT || errno == ENOTDIR;
    StoredKey* current = nullptr;
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            // CR LF line ends are read like LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ParseLine(line, store, &current);
            if (lines) lines->push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // A last line without a line end is still parsed.
    if (!line.empty()) {
        ParseLine(line, store, &current);
        if (lines) lines->push_back(line);
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Creates each folder on the path, skipping the leading slash, with mode 0700. Folders that
// already exist are accepted; the file's own name is not created.
bool MakeFolders(const std::string& file) {
    for (size_t pos = 1; (pos = file.find('/', pos)) != std::string::npos; ++pos) {
        const std::string dir = file.substr(0, pos);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string ValueLine(const StoredValue& value) {
    // Lower-case hex, two digits per data byte, with the name escaped as in key lines.
    static const char* hex = "0123456789abcdef";
    std::string line = "\"" + Escape(value.name) + "\"=" + std::to_string(value.type) + ":";
    for (unsigned char c : value.data) {
        line += hex[c >> 4];
        line += hex[c & 15];
    }
    return line;
}

// The file's text for the store. The lines of the file as it was stay where they were, so that a hand-edited
// store keeps its comments and the lines this program does not understand; a key's value line is rewritten in its
// place (and dropped when the value went), new values follow the last line of their key, new keys come at the end.
std::string StoreText(const Store& store, const std::vector<std::string>& lines) {
    std::string text;
    // The header is written only for a file with no earlier lines. It starts with ';', so
    // ParseLine treats it as an unknown line and ignores it.
    if (lines.empty()) text = "; Zarvo suite settings: [key] lines, then \"value\"=type:hex bytes\n";
    std::set<std::string> keysWritten;
    std::set<std::pair<std::string, std::string>> valuesWritten;
    const StoredKey* current = nullptr;   // the key whose lines follow, or none
    std::string currentLower;
    // Writes the current key's values that no existing line has taken, so new values land after
    // the key's last line.
    auto endKey = [&] {
        if (!current) return;
        for (const auto& [lowerName, value] : current->values)
            if (valuesWritten.insert({currentLower, lowerName}).second) text += ValueLine(value) + "\n";
    };
    for (const std::string& line : lines) {
        std::string path;
        StoredValue value;
        // Key lines are kept exactly as written. When the key cannot be parsed, current stays
        // null, and the lines after it are copied unchanged through the last branch.
        if (IsKeyLine(line)) {
            endKey();
            current = nullptr;
            if (ParseKeyLine(line, &path)) {
                currentLower = Lower(path);
                auto k = store.find(currentLower);
                if (k != store.end()) {
                    current = &k->second;
                    keysWritten.insert(currentLower);
                }
            }
            text += line + "\n";
        } else if (current && ParseValueLine(line, &value)) {
            const std::string lowerName = Lower(value.name);
            auto v = current->values.find(lowerName);
            // A value line whose value is gone from the store, or was already written, is left
            // out; this is how RegDeleteValue removes a value.
            if (v != current->values.end() && valuesWritten.insert({currentLower, lowerName}).second)
                text += ValueLine(v->second) + "\n";
        } else {
            text += line + "\n";
        }
    }
    endKey();
    // Keys that had no line in the old file are appended with all their values, in the store's
    // lower-case path order.
    for (const auto& [lower, key] : store) {
        if (keysWritten.count(lower)) continue;
        text += "[" + Escape(key.path) + "]\n";
        for (const auto& [lowerName, value] : key.values) text += ValueLine(value) + "\n";
    }
    return text;
}

// Writes the store beside the file and renames it over the file once synced; 0 or the errno of the failure.
int SaveStore(const std::string& file, const Store& store, const std::vector<std::string>& lines) {
    // The new file is created readable and writable by its owner only.
    return zs::sys::ReplaceFileContents(file, StoreText(store, lines), 0600);
}

// The answer of a store that could not be saved: a full disk says so, anything else is a denied access.
LONG SaveFailure(int err) {
    // Only an errno that maps to ERROR_DISK_FULL keeps its meaning.
    return zs::sys::Win32ErrorOfFileErrno(err) == ERROR_DISK_FULL ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
}

// Holds the file lock of the store while a call reads or changes it.
class FileLock {
public:
    // An exclusive lock creates the folders first, so the lock file can be made. A shared lock
    // does not, so reading a store whose folder is missing goes on without a lock. The lock lives
    // in its own file because every save replaces the store by a rename.
    FileLock(const std::string& file, bool exclusive) {
        if (exclusive && !MakeFolders(file)) return;
        m_fd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) return;
        // The lock call is retried when a signal interrupts it.
        while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() {
        // Closing the descriptor releases the flock.
        if (m_fd >= 0) ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Readers go on without a lock when the folder does not exist yet; writers need it.
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool KeyExists(const Store& store, const std::string& path) {
    // Paths with no backslash are roots, which always exist.
    if (path.find('\\') == std::string::npos) return true;  // a root
    const std::string lower = Lower(path);
    auto it = store.lower_bound(lower);
    if (it == store.end()) return false;
    // True when the first stored path at or after this one in sort order is the key itself or
    // begins with the key and a backslash. For example, a stored hkey_current_user\software\app
    // makes HKEY_CURRENT_USER\Software exist.
    return it->first == lower || it->first.compare(0, lower.size() + 1, lower + "\\") == 0;
}

// Stores each key on the path below the root, including the key itself; roots are never stored.
// Example: HKEY_CURRENT_USER\Software\App adds HKEY_CURRENT_USER\Software and then the full path.
// Entries that already exist keep their spelling.
void AddKey(Store* store, const std::string& path) {
    size_t pos = path.find('\\');
    while (pos != std::string::npos) {
        pos = path.find('\\', pos + 1);
        const std::string part = path.substr(0, pos);
        StoredKey& key = (*store)[Lower(part)];
        if (key.path.empty()) key.path = part;
    }
}

}  // namespace

namespace zs::sys {

// The order is the environment override, then XDG_CONFIG_HOME if it is absolute, then
// HOME/.config, and finally .config under the working folder.
std::string RegistryFilePath() {
    if (const char* file = std::getenv(kEnvFile); file && *file) return file;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/" + kSuiteFolder + "/" + kFileName;
}

}  // namespace zs::sys

// Access rights and options are ignored. A handle is issued only when the key exists in the store
// under a shared lock.
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string base;
    if (!KeyPath(key, &base)) return ERROR_INVALID_HANDLE;
    const std::string path = JoinPath(base, subKey);
    const std::string file = zs::sys::RegistryFilePath();
    FileLock fileLock(file, false);
    Store store;
    // An unreadable store is reported as access denied, not as a missing key.
    if (!LoadStore(file, &store)) return ERROR_ACCESS_DENIED;
    if (!KeyExists(store, path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) { return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result); }

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string base;
    if (!KeyPath(key, &base)) return ERROR_INVALID_HANDLE;
    const std::string path = JoinPath(base, subKey);
    const std::string file = zs::sys::RegistryFilePath();
    // An exclusive lock keeps other processes from changing the file between this load and the
    // save.
    FileLock fileLock(file, true);
    if (!fileLock.Held()) return ERROR_ACCESS_DENIED;
    Store store;
    std::vector<std::string> lines;
    if (!LoadStore(file, &store, &lines)) return ERROR_ACCESS_DENIED;
    const bool existed = KeyExists(store, path);
    // An existing key leaves the file untouched. A failed save returns an error and issues no
    // handle.
    if (!existed) {
        AddKey(&store, path);
        if (const int err = SaveStore(file, store, lines)) return SaveFailure(err);
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

// Size protocol: *dataSize holds the room on entry and the value's size on return. With a null
// buffer the call only reports that size. Example: a 4-byte value with room 2 sets *dataSize to 4
// and returns ERROR_MORE_DATA without writing the buffer.
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, BYTE* data, LPDWORD dataSize) {
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    const std::string file = zs::sys::RegistryFilePath();
    FileLock fileLock(file, false);
    Store store;
    if (!LoadStore(file, &store)) return ERROR_ACCESS_DENIED;
    auto k = store.find(Lower(path));
    if (k == store.end()) return ERROR_FILE_NOT_FOUND;
    // A null name means the key's unnamed value, stored under the empty name.
    auto v = k->second.values.find(Lower(valueName ? valueName : ""));
    if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
    const std::string& bytes = v->second.data;
    if (type) *type = v->second.type;
    if (!dataSize) return ERROR_SUCCESS;
    const DWORD room = *dataSize;
    *dataSize = static_cast<DWORD>(bytes.size());
    if (!data) return ERROR_SUCCESS;
    if (room < bytes.size()) return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    // A null buffer is accepted only with size 0, which stores an empty value.
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    // A root handle cannot hold values.
    if (path.find('\\') == std::string::npos) return ERROR_ACCESS_DENIED;  // no values on the roots
    const std::string file = zs::sys::RegistryFilePath();
    FileLock fileLock(file, true);
    if (!fileLock.Held()) return ERROR_ACCESS_DENIED;
    Store store;
    std::vector<std::string> lines;
    if (!LoadStore(file, &store, &lines)) return ERROR_ACCESS_DENIED;
    // The key and its ancestors are stored if the file does not have them yet, e.g. when the
    // handle came from a key that exists only as a parent.
    AddKey(&store, path);
    StoredValue value;
    value.name = valueName ? valueName : "";
    value.type = type;
    if (dataSize) value.data.assign(reinterpret_cast<const char*>(data), dataSize);
    // A name that differs only in case replaces the old value, and the new spelling is kept.
    store[Lower(path)].values[Lower(value.name)] = value;
    const int err = SaveStore(file, store, lines);
    return err ? SaveFailure(err) : ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    const std::string file = zs::sys::RegistryFilePath();
    FileLock fileLock(file, true);
    if (!fileLock.Held()) return ERROR_ACCESS_DENIED;
    Store store;
    std::vector<std::string> lines;
    if (!LoadStore(file, &store, &lines)) return ERROR_ACCESS_DENIED;
    auto k = store.find(Lower(path));
    // The save happens only when a value was really removed, so a missing value leaves the file
    // untouched.
    if (k == store.end() || k->second.values.erase(Lower(valueName ? valueName : "")) == 0)
        return ERROR_FILE_NOT_FOUND;
    const int err = SaveStore(file, store, lines);
    return err ? SaveFailure(err) : ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Root handles were never issued, so closing one succeeds and changes nothing.
    if (RootName(key)) return ERROR_SUCCESS;
    // An unknown or already closed handle reports ERROR_INVALID_HANDLE.
    return g_handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The version reader calls: find a file's version block, copy it, and look values up in it. Every offset read
// from a block is checked against the block's bounds, so a damaged or crafted block fails instead of misreading.
#include "platform/win/winver.h"
#include <sys/stat.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include "platform/win/resources.h"

namespace zs::win {
namespace {

// Guards g_overrides, which the version calls read and the test seams at the end of this file
// change, possibly from different threads.
std::mutex g_overrideLock;
// Raw blocks keyed by the exact path string a caller passes. LoadExpanded uses such a block before
// looking at the file system, so an overridden path needs no file on disk.
std::map<std::string, std::vector<unsigned char>> g_overrides;

// Marks where the UTF-8 tail begins, at the first 4-byte boundary after the block. VerQueryValue
// refuses to look up a text when these bytes are not there.
const char kTailMagic[4] = {'Z', 'S', 'U', '8'};

// Rounds up to the next multiple of 4; for example 13 becomes 16 and 16 stays 16. Nodes, values
// and children all start on such boundaries.
size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// Little-endian 16-bit read, independent of the host's byte order; Dword builds 32 bits from two
// such words.
WORD Word(const unsigned char* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Dword(const unsigned char* p) { return static_cast<DWORD>(Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16)); }
void PutDword(unsigned char* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// One node of a block, with its parts located and bounds-checked.
struct Node {
    // Every other position in the node is clamped to end, so a header that claims too much never
    // points past its own node.
    size_t offset = 0, end = 0;          // [offset, end) within the block
    std::u16string key;
    // value is where the value starts and valueBytes its clamped size in bytes; valueLength is the
    // raw header field, which counts characters for texts.
    size_t value = 0, valueBytes = 0;
    WORD valueLength = 0, type = 0;
    size_t children = 0;                 // first child
};

// Layout: length, valueLength and type as three words, then a zero-ended UTF-16 key, padding to 4,
// the value, padding to 4, then the children. Fails when the header or node passes limit, when
// length is below 6, or when the key has no terminator inside the node.
bool ReadNode(const unsigned char* block, size_t limit, size_t offset, Node* n) {
    if (offset + 6 > limit) return false;
    WORD length = Word(block + offset);
    if (length < 6 || offset + length > limit) return false;
    n->offset = offset;
    n->end = offset + length;
    n->valueLength = Word(block + offset + 2);
    n->type = Word(block + offset + 4);
    n->key.clear();
    size_t p = offset + 6;
    // The key must end inside the node, or the read fails instead of running on into the next one.
    // For example, key "A" at offset 0 ends with p at 10, so the value starts at 12.
    for (;;) {
        if (p + 2 > n->end) return false;
        char16_t c = static_cast<char16_t>(Word(block + p));
        p += 2;
        if (!c) break;
        n->key.push_back(c);
    }
    n->value = std::min(Align4(p), n->end);
    // Texts count their value in characters, binary values in bytes.
    size_t bytes = n->type == 1 ? static_cast<size_t>(n->valueLength) * 2 : n->valueLength;
    n->valueBytes = std::min(bytes, n->end - n->value);
    // Continuing the example: a text with valueLength 3 takes 6 bytes (12 to 18), so the children
    // start at Align4(18), which is 20.
    n->children = std::min(Align4(n->value + n->valueBytes), n->end);
    return true;
}

// Case-insensitive ASCII comparison. A key unit above 0x7F never matches, so only ASCII path parts
// can find a node.
bool SameKey(const std::u16string& key, const std::string& name) {
    if (key.size() != name.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        unsigned char b = static_cast<unsigned char>(name[i]);
        if (a > 0x7F) return false;
        if (std::tolower(static_cast<int>(a)) != std::tolower(b)) return false;
    }
    return true;
}

// UTF-16LE to UTF-8. It stops at the first zero unit and ignores an odd last byte. For example,
// D83D followed by DE00 becomes U+1F600, which is four bytes.
std::string Utf8(const unsigned char* p, size_t bytes) {
    std::string out;
    size_t n = bytes / 2;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = Word(p + 2 * i);
        if (c == 0) break;
        // A high surrogate followed by something other than a low surrogate gives U+FFFD. The unit
        // after it is not consumed, so it is decoded on its own.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            uint32_t d = Word(p + 2 * (i + 1));
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Every text node of the block, depth first (the UTF-8 copies follow the block in this order).
void CollectTexts(const unsigned char* block, size_t limit, const Node& n, int depth,
                  std::vector<std::pair<size_t, std::string>>* out) {
    // Caps recursion so that a block nested very deeply cannot exhaust the stack.
    if (depth > 16) return;
    // The node's own offset, not its value's offset, identifies the text. VerQueryValue matches
    // tail records by this offset.
    if (n.type == 1 && n.valueBytes) out->emplace_back(n.offset, Utf8(block + n.value, n.valueBytes));
    size_t c = n.children;
    Node child;
    // Children are read only inside the parent's bounds. A child that fails to read ends the walk
    // at that level.
    while (c < n.end && ReadNode(block, n.end, c, &child)) {
        CollectTexts(block, limit, child, depth + 1, out);
        size_t next = Align4(child.end);
        // Stops when the next offset would not move forward, so the walk always ends.
        if (next <= c) break;
        c = next;
    }
}

// The whole block as GetFileVersionInfo hands it out: the block, then "ZSU8", a count and, per text node, its
// offset, its UTF-8 length and the text with a zero, each record starting on a 4-byte boundary.
bool Expand(const std::vector<unsigned char>& raw, std::vector<unsigned char>* out) {
    Node root;
    // An empty raw block, left by a failed file scan, fails here. The caller then reports
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    if (raw.empty() || !ReadNode(raw.data(), raw.size(), 0, &root)) return false;
    std::vector<std::pair<size_t, std::string>> texts;
    CollectTexts(raw.data(), root.end, root, 0, &texts);
    // Only the bytes the root claims are kept; any trailing bytes of the source are dropped.
    std::vector<unsigned char> r(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(root.end));
    // For example, a root of 346 bytes pads to 348, and the magic and the count take bytes 348 to
    // 355.
    r.resize(Align4(r.size()) + 8);
    size_t p = r.size() - 8;
    std::memcpy(&r[p], kTailMagic, 4);
    PutDword(&r[p + 4], static_cast<DWORD>(texts.size()));
    for (auto& [offset, text] : texts) {
        size_t at = r.size();
        // Each record takes 8 header bytes, the text, and a zero; resize zero-fills, which
        // supplies the terminator and the padding. For example, "1.0" takes 12 bytes.
        r.resize(Align4(at + 8 + text.size() + 1));
        PutDword(&r[at], static_cast<DWORD>(offset));
        PutDword(&r[at + 4], static_cast<DWORD>(text.size()));
        std::memcpy(&r[at + 8], text.data(), text.size());
    }
    *out = std::move(r);
    return true;
}

// Reads the whole file. It fails only when the file cannot be opened or the stream goes bad.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// Compares device and inode with /proc/self/exe, so any path that names the running executable
// counts, whether relative or through a link.
bool IsOwnProgram(const std::string& path) {
    struct stat a, b;
    return stat(path.c_str(), &a) == 0 && stat("/proc/self/exe", &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// A program of ours carries its block among its constant data: find the root node (its key, the 52-byte value
// length before it and the fixed record's signature after it) and check that it reads as a whole block.
bool FindBlockInFile(const std::vector<unsigned char>& file, std::vector<unsigned char>* out) {
    // Builds the key as UTF-16LE including its zero unit: 16 units, 32 bytes.
    std::vector<unsigned char> key;
    for (const char* k = "VS_VERSION_INFO"; ; ++k) {
        key.push_back(static_cast<unsigned char>(*k));
        key.push_back(0);
        if (!*k) break;
    }
    auto it = file.begin();
    for (;;) {
        it = std::search(it, file.end(), key.begin(), key.end());
        if (it == file.end()) return false;
        size_t at = static_cast<size_t>(it - file.begin());
        // The next search starts one byte past this hit, so a false match does not stop the scan.
        ++it;
        // A real root has its 6 header bytes before the key.
        if (at < 6) continue;
        size_t start = at - 6;
        // The fixed record follows the header and the padded key: start plus Align4(38), which is
        // start plus 40.
        size_t sig = start + Align4(6 + key.size());
        if (Word(&file[start + 2]) != 52 || Word(&file[start + 4]) != 0 || sig + 4 > file.size() ||
            Dword(&file[sig]) != VS_FFI_SIGNATURE)
            continue;
        // The copy runs to the end of the file. ReadNode then bounds it by the root's own length,
        // and resize trims it to that.
        std::vector<unsigned char> block(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
        Node root;
        if (!ReadNode(block.data(), block.size(), 0, &root)) continue;
        block.resize(root.end);
        *out = std::move(block);
        return true;
    }
}

// The expanded block of a file; false with the last error set when there is none.
bool LoadExpanded(LPCSTR file, std::vector<unsigned char>* out) {
    // A null or empty name fails before any lookup.
    if (!file || !*file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string path = file;
    std::vector<unsigned char> raw;
    bool overridden = false;
    {
        // The override is copied under the lock, so parsing runs without holding it.
        std::lock_guard<std::mutex> g(g_overrideLock);
        auto it = g_overrides.find(path);
        if (it != g_overrides.end()) {
            raw = it->second;
            overridden = true;
        }
    }
    if (!overridden) {
        struct stat st;
        // Without an override, a path that does not exist fails here, before any attempt to read
        // it.
        if (stat(path.c_str(), &st) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        size_t size = 0;
        // The running program gets its registered block from the resource tables. When its scripts
        // have none, the file itself is scanned instead.
        const unsigned char* own = IsOwnProgram(path) ? ProgramVersionBlock(&size) : nullptr;
        if (own) {
            raw.assign(own, own + size);
        } else {
            std::vector<unsigned char> bytes;
            if (!ReadWholeFile(path, &bytes)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
            // The result is not checked here: when nothing is found, raw stays empty and Expand
            // fails below.
            FindBlockInFile(bytes, &raw);
        }
    }
    if (!Expand(raw, out)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    return true;
}

// Splits on backslashes and drops empty parts. "\\" gives no parts, which selects the root;
// "\\VarFileInfo\\Translation" gives two parts.
std::vector<std::string> SplitPath(const std::string& s) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

}  // namespace
}  // namespace zs::win

using namespace zs::win;

// Each call loads and expands the block again. The size includes the UTF-8 tail, which
// VerQueryValue needs.
DWORD GetFileVersionInfoSize(LPCSTR file, LPDWORD handle) {
    if (handle) *handle = 0;
    std::vector<unsigned char> block;
    if (!LoadExpanded(file, &block)) return 0;
    return static_cast<DWORD>(block.size());
}

// The block is loaded again here, so the caller's buffer must hold the whole expanded size
// reported by GetFileVersionInfoSize; a smaller size fails without writing anything.
BOOL GetFileVersionInfo(LPCSTR file, DWORD, DWORD size, LPVOID data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<unsigned char> block;
    if (!LoadExpanded(file, &block)) return FALSE;
    if (size < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValue(LPCVOID blockPtr, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (!blockPtr || !subBlock || !buffer || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* block = static_cast<const unsigned char*>(blockPtr);
    // The block's own length bounds every read; the copies of the texts follow it.
    size_t limit = Word(block);
    Node n;
    if (!ReadNode(block, limit, 0, &n)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    for (const std::string& part : SplitPath(subBlock)) {
        size_t c = n.children;
        bool found = false;
        Node child;
        // Children are searched only inside the current node, and the first matching key wins.
        while (c < n.end && ReadNode(block, n.end, c, &child)) {
            if (SameKey(child.key, part)) {
                found = true;
                break;
            }
            size_t next = Align4(child.end);
            if (next <= c) break;
            c = next;
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        n = child;
    }
    // Binary values and empty texts are returned as pointers into the block. For example, "\\"
    // yields the root's fixed record.
    if (n.type != 1 || n.valueBytes == 0) {
        *buffer = const_cast<unsigned char*>(block + n.value);
        *length = static_cast<UINT>(n.valueBytes);
        return TRUE;
    }
    // A text: its UTF-8 copy behind the block.
    size_t tail = Align4(limit);
    if (std::memcmp(block + tail, kTailMagic, 4) != 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    DWORD count = Dword(block + tail + 4);
    size_t p = tail + 8;
    for (DWORD i = 0; i < count; ++i) {
        DWORD offset = Dword(block + p);
        DWORD bytes = Dword(block + p + 4);
        if (offset == n.offset) {
            *buffer = const_cast<unsigned char*>(block + p + 8);
            *length = bytes + 1;
            return TRUE;
        }
        p = Align4(p + 8 + bytes + 1);
    }
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
}

namespace zs::test {

// Later calls with exactly this path string read this raw block instead of the file. A different
// spelling of the same file, such as "./a" for "a", is not matched.
void SetFileVersionBlock(const std::string& path, std::vector<unsigned char> block) {
    std::lock_guard<std::mutex> g(zs::win::g_overrideLock);
    zs::win::g_overrides[path] = std::move(block);
}

void ClearFileVersionBlocks() {
    std::lock_guard<std::mutex> g(zs::win::g_overrideLock);
    zs::win::g_overrides.clear();
}

namespace {

void Pad4(std::vector<unsigned char>* b) {
    while (b->size() % 4) b->push_back(0);
}

// UTF-8 to UTF-16. An invalid lead byte is taken as one unit with its own value, and a sequence
// cut off by the end of the string keeps the bits it has. For example, C3 A9 becomes U+00E9.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len && i + static_cast<size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(len);
        // Code points above the BMP are stored as a surrogate pair.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

void PutWord(std::vector<unsigned char>* b, size_t at, WORD v) {
    (*b)[at] = static_cast<unsigned char>(v);
    (*b)[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Builds a node in the layout ReadNode reads. The length word is written last, once the whole size
// is known.
std::vector<unsigned char> Node(const std::string& key, const std::vector<unsigned char>& value, WORD valueLength,
                                WORD type, const std::vector<std::vector<unsigned char>>& children) {
    std::vector<unsigned char> b(6, 0);
    PutWord(&b, 2, valueLength);
    PutWord(&b, 4, type);
    for (char16_t c : Utf16(key)) {
        b.push_back(static_cast<unsigned char>(c));
        b.push_back(static_cast<unsigned char>(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    Pad4(&b);
    b.insert(b.end(), value.begin(), value.end());
    for (auto& c : children) {
        // Each child starts on a 4-byte boundary, matching the Align4 steps of the readers.
        Pad4(&b);
        b.insert(b.end(), c.begin(), c.end());
    }
    PutWord(&b, 0, static_cast<WORD>(b.size()));
    return b;
}

}  // namespace

// The root's value is blockDesc.root. Its StringFileInfo and VarFileInfo children are present only
// when their lists are not empty.
std::vector<unsigned char> MakeVersionBlock(const VersionBlockSpec& blockDesc) {
    std::vector<std::vector<unsigned char>> top;
    if (!blockDesc.stringTables.empty()) {
        std::vector<std::vector<unsigned char>> tables;
        for (auto& t : blockDesc.stringTables) {
            std::vector<std::vector<unsigned char>> strings;
            for (auto& [name, text] : t.values) {
                std::vector<unsigned char> v;
                std::u16string u = Utf16(text);
                for (char16_t c : u) {
                    v.push_back(static_cast<unsigned char>(c));
                    v.push_back(static_cast<unsigned char>(c >> 8));
                }
                v.push_back(0);
                v.push_back(0);
                // A text's valueLength counts UTF-16 characters including the zero, and type 1
                // marks it as text for the readers.
                strings.push_back(Node(name, v, static_cast<WORD>(u.size() + 1), 1, {}));
            }
            tables.push_back(Node(t.key, {}, 0, 1, strings));
        }
        top.push_back(Node("StringFileInfo", {}, 0, 1, tables));
    }
    if (!blockDesc.translations.empty()) {
        std::vector<unsigned char> v;
        // Each translation pair becomes two little-endian words, language first, so one pair gives
        // a 4-byte binary value.
        for (auto& [lang, cp] : blockDesc.translations)
            for (WORD w : {lang, cp}) {
                v.push_back(static_cast<unsigned char>(w));
                v.push_back(static_cast<unsigned char>(w >> 8));
            }
        top.push_back(Node("VarFileInfo", {}, 0, 1, {Node("Translation", v, static_cast<WORD>(v.size()), 0, {})}));
    }
    // The root is binary (type 0) with a byte-counted value. FindBlockInFile accepts a root only
    // when that count is 52 and the fixed record's signature follows.
    return Node("VS_VERSION_INFO", blockDesc.root, static_cast<WORD>(blockDesc.root.size()), 0, top);
}

// Packs each four-part version into two DWORDs. For example, {1,2,3,4} gives MS 0x00010002 and LS
// 0x00030004.
std::vector<unsigned char> FixedInfoBytes(const WORD fileVersion[4], const WORD productVersion[4]) {
    VS_FIXEDFILEINFO f{};
    f.dwSignature = VS_FFI_SIGNATURE;
    f.dwStrucVersion = 0x00010000;
    f.dwFileVersionMS = (static_cast<DWORD>(fileVersion[0]) << 16) | fileVersion[1];
    f.dwFileVersionLS = (static_cast<DWORD>(fileVersion[2]) << 16) | fileVersion[3];
    f.dwProductVersionMS = (static_cast<DWORD>(productVersion[0]) << 16) | productVersion[1];
    f.dwProductVersionLS = (static_cast<DWORD>(productVersion[2]) << 16) | productVersion[3];
    f.dwFileFlagsMask = 0x3F;
    f.dwFileOS = 0x40004;
    f.dwFileType = 1;
    std::vector<unsigned char> b(sizeof f);
    std::memcpy(b.data(), &f, sizeof f);
    return b;
}

}  // namespace zs::test

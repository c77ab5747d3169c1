/*
 * Emulates the Windows find-file calls on a POSIX directory. FindFirstFile splits the pattern into
 * a folder and a name pattern, reads the folder once, sorts the matching names into Windows
 * listing order and keeps them in a FindObject registered as a handle. FindNextFile walks that
 * list, and FindClose releases the handle. Each entry is stat'ed only when it is handed out, so a
 * file removed after the listing is skipped rather than reported.
 */
#include "platform/sys/filefind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/sys/handles.h"
#include "platform/win/winbase.h"

namespace zs::sys {

namespace {

// Only ASCII a..z are folded. Every other byte, including non-ASCII ones, must match exactly.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the UTF-8 character starting at s[i] (1 for a stray byte).
size_t CharLength(std::string_view s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Recursive match of name from index n against pattern from index p. A run of '*' tries every
// remaining split of the name, '?' consumes one whole UTF-8 character, and any other byte must
// equal the name's byte ignoring ASCII case. For example, "*.TXT" against "a.txt": the star tries
// k = 0 and fails, then k = 1 matches ".txt".
bool Match(std::string_view name, size_t n, std::string_view pattern, size_t p) {
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            // A trailing star matches whatever is left, including nothing.
            if (p == pattern.size()) return true;
            for (size_t k = n; k <= name.size(); ++k)
                if (Match(name, k, pattern, p)) return true;
            return false;
        }
        // The name is used up but a non-star pattern character remains, so there is no match.
        if (n >= name.size()) return false;
        if (c == '?') {
            n += CharLength(name, n);
            ++p;
            continue;
        }
        if (Upper(c) != Upper(name[n])) return false;
        ++n;
        ++p;
    }
    // The pattern is used up, so the name matches only if it is used up too.
    return n == name.size();
}

}  // namespace

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
    // Without this rewrite, "*.*" would need a dot in the name. Here it matches every name,
    // including names without a dot.
    if (pattern == "*.*") pattern = "*";
    return Match(name, 0, pattern, 0);
}

bool FileNameLess(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Upper(a[i]));
        const unsigned char y = static_cast<unsigned char>(Upper(b[i]));
        if (x != y) return x < y;
    }
    // Names equal up to the shorter length sort shorter first, so "AB" comes before "abc". Names
    // that differ only in case fall back to byte order, so "A" comes before "a".
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace zs::sys

namespace {

// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochIn1601 = 116444736000000000ull;

FILETIME FileTimeOf(const struct timespec& ts) {
    // For example, the Unix epoch itself (0 s, 0 ns) gives exactly kUnixEpochIn1601. Nanoseconds
    // below 100 are dropped.
    const uint64_t v = kUnixEpochIn1601 + static_cast<uint64_t>(ts.tv_sec) * 10000000ull +
                       static_cast<uint64_t>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

class FindObject : public zs::sys::KernelObject {
public:
    std::string folder;   // with a trailing '/'
    std::vector<std::string> names;
    // Index of the next name to hand out. It only grows.
    size_t next = 0;
};

// Fills `data` for the next name that can still be read; false at the end.
bool NextEntry(FindObject& find, WIN32_FIND_DATA* data) {
    while (find.next < find.names.size()) {
        const std::string& name = find.names[find.next++];
        struct stat st {};
        // Falling back to lstat keeps a dangling symbolic link listed, described by the link
        // itself.
        if (::stat((find.folder + name).c_str(), &st) != 0 && ::lstat((find.folder + name).c_str(), &st) != 0)
            continue;   // removed since the listing
        std::memset(data, 0, sizeof *data);
        DWORD attributes = 0;
        if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
        // Read-only means only that the owner lacks write permission. Group and other bits are not
        // looked at.
        if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
        data->dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
        // st_ctim is the last status change, used in place of a creation time.
        data->ftCreationTime = FileTimeOf(st.st_ctim);
        data->ftLastAccessTime = FileTimeOf(st.st_atim);
        data->ftLastWriteTime = FileTimeOf(st.st_mtim);
        const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size);
        // Only names shorter than MAX_PATH were kept when listing, so the name and its NUL fit in
        // cFileName.
        std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data) {
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string full(pattern);
    // Either separator ends the folder part. For example, "logs\*.txt" gives the folder "logs\"
    // and the pattern "*.txt".
    const size_t cut = full.find_last_of("/\\");
    const std::string namePattern = cut == std::string::npos ? full : full.substr(cut + 1);
    std::string folder = cut == std::string::npos ? std::string("./") : full.substr(0, cut + 1);
    // The kept separator is turned into '/', so "logs\" becomes "logs/". A pattern with no folder
    // part searches "./".
    folder.back() = '/';
    // A pattern ending in a separator names no file.
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        // A missing folder or a non-folder in the path maps to ERROR_PATH_NOT_FOUND. Every other
        // opendir failure is reported as ERROR_ACCESS_DENIED.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    find->folder = folder;
    while (const dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        // Names of MAX_PATH bytes or more are left out of the listing.
        if (length < MAX_PATH && zs::sys::MatchesFilePattern(entry->d_name, namePattern))
            find->names.emplace_back(entry->d_name, length);
    }
    ::closedir(dir);
    // Linux lists in hash order; callers take "the first match", so give the order Windows gives.
    std::sort(find->names.begin(), find->names.end(),
              [](const std::string& a, const std::string& b) { return zs::sys::FileNameLess(a, b); });
    // If every listed name has vanished before its stat, the search fails like an empty match.
    if (!NextEntry(*find, data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = zs::sys::RegisterHandle(find);
    // If the handle table refuses the object, the list is dropped and no last error is set here.
    if (!h) return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATA data) {
    auto find = zs::sys::LookupHandleAs<FindObject>(h);
    if (!find || !data) {
        // A missing data pointer on a valid handle is a parameter error. An unknown handle is
        // reported as ERROR_INVALID_HANDLE.
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!NextEntry(*find, data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE h) {
    // Only a find handle is closed here. A handle of any other kind fails and stays open.
    if (!zs::sys::LookupHandleAs<FindObject>(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(h);
}

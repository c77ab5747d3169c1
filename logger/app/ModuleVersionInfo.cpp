/*
 * Loads a file's version resource and copies out its fixed block and named strings. ReadModule
 * finds the module's full path and passes it to ReadFile. ReadFile clears the old values, reads
 * the block, picks one translation through FindLanguage and builds the string-table path from it.
 * VersionPart then reads numbers from the fixed block.
 */
#include "logger/app/ModuleVersionInfo.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/win/winbase.h"
#include "platform/win/winnls.h"

const char* const CModuleVersionInfo::kNames[kNameCount] = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFileName",
    "ProductName", "ProductVersion", "Comments",     "LegalTrademarks", "PrivateBuild", "SpecialBuild"};

namespace {
constexpr size_t kModulePathChars = 260;       // the first buffer for the module's file path
constexpr size_t kModulePathLimit = 64 * 1024; // far beyond any path the system hands out
}  // namespace

CModuleVersionInfo::CModuleVersionInfo() { std::memset(&m_fixed, 0, sizeof m_fixed); }

CModuleVersionInfo::~CModuleVersionInfo() = default;

void CModuleVersionInfo::Clear() {
    std::memset(&m_fixed, 0, sizeof m_fixed);
    for (CString& s : m_strings) s.Empty();
}

// A program in a deep folder has a longer path than the first buffer: the buffer grows until the
// whole path fits, since a cut path names no file.
BOOL CModuleVersionInfo::ReadModule(HMODULE module) {
    // GetModuleFileName returns the buffer size when it had to cut the path, so only a smaller
    // count means the path is whole. The size doubles 260, 520, 1040 and so on, and a path still
    // cut at 66560 characters fails the read.
    std::vector<char> path(kModulePathChars);
    for (;;) {
        const DWORD n = GetModuleFileName(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return FALSE;
        if (n < path.size()) return ReadFile(path.data());
        if (path.size() >= kModulePathLimit) return FALSE;
        path.resize(path.size() * 2);
    }
}

// Makes four passes over each entry's low word, the language: an exact match, then the same low
// byte, then language 0 or low byte 0, then language 9 or low byte 9. No match, or no entries,
// gives index 0.
int CModuleVersionInfo::FindLanguage(const DWORD* entries, int count, LANGID language) {
    auto lang = [&](int i) { return static_cast<WORD>(entries[i] & 0xFFFF); };
    for (int i = 0; i < count; ++i)
        if (lang(i) == language) return i;
    for (int i = 0; i < count; ++i)
        if (lang(i) == language || (lang(i) & 0xFF) == (language & 0xFF)) return i;
    for (int i = 0; i < count; ++i)
        if (lang(i) == 0 || (lang(i) & 0xFF) == 0) return i;
    for (int i = 0; i < count; ++i)
        if (lang(i) == 9 || (lang(i) & 0xFF) == 9) return i;
    return 0;
}

BOOL CModuleVersionInfo::ReadFile(LPCTSTR path) {
    // A failed read therefore leaves no values from an earlier file.
    Clear();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(path, &handle);
    if (size == 0) return FALSE;
    std::vector<unsigned char> block;
    try {
        block.resize(size);
        if (!GetFileVersionInfo(path, handle, size, block.data())) throw false;
    } catch (...) {
        // No memory for the block, or the block could not be read: the reader stays cleared.
        return FALSE;
    }

    void* value = nullptr;
    UINT length = 0;
    // The fixed block is copied only when the returned size matches the structure exactly;
    // otherwise it stays zero.
    if (VerQueryValue(block.data(), "\\", &value, &length) && length == sizeof m_fixed)
        std::memcpy(&m_fixed, value, sizeof m_fixed);

    DWORD chosen = 0;
    if (VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= sizeof(DWORD)) {
        int count = static_cast<int>(length / sizeof(DWORD));
        std::vector<DWORD> entries(static_cast<size_t>(count));
        std::memcpy(entries.data(), value, entries.size() * sizeof(DWORD));
        chosen = entries[static_cast<size_t>(FindLanguage(entries.data(), count, GetUserDefaultLangID()))];
    }
    // The language comes from the low word and the code page from the high word, so entry
    // 0x04B00409 gives \StringFileInfo\040904B0\. Without a translation table the path holds
    // 00000000.
    CString prefix;
    prefix.Format("\\StringFileInfo\\%04X%04X\\", static_cast<unsigned>(chosen & 0xFFFF),
                  static_cast<unsigned>(chosen >> 16));
    for (int i = 0; i < kNameCount; ++i) {
        if (VerQueryValue(block.data(), prefix + kNames[i], &value, &length) && value)
            m_strings[i] = static_cast<const char*>(value);
    }
    return TRUE;
}

WORD CModuleVersionInfo::VersionPart(int index) const {
    switch (index) {
    case 3: return HIWORD(m_fixed.dwProductVersionMS);
    case 2: return LOWORD(m_fixed.dwProductVersionMS);
    case 1: return HIWORD(m_fixed.dwProductVersionLS);
    case 0: return LOWORD(m_fixed.dwProductVersionLS);
    default: return 0;
    }
}

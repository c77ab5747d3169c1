// Reads a file's version record: the fixed information (product version numbers) and the twelve named
// texts of the string table that best fits the user's language.
#pragma once
#include "platform/mfc/CString.h"
#include "platform/win/windows.h"
#include "platform/win/winver.h"

class CModuleVersionInfo {
public:
    static constexpr int kNameCount = 12;
    static const char* const kNames[kNameCount];

    CModuleVersionInfo();
    virtual ~CModuleVersionInfo();
    virtual void Clear();

    // The module's file (none: the program itself).
    BOOL ReadModule(HMODULE module = nullptr);
    BOOL ReadFile(LPCTSTR path);
    // 3 major, 2 minor, 1 and 0 the high and low word of the least significant double word; else 0.
    WORD VersionPart(int index) const;
    // The index of the translation entry to take for `language` among `count` entries.
    static int FindLanguage(const DWORD* entries, int count, LANGID language);

    VS_FIXEDFILEINFO m_fixed;
    CString m_strings[kNameCount];   // in the order of kNames
};

/*
 * Reads and writes text lines in a chosen code page, m_codePage, while the program's strings stay
 * in the user's ANSI code page. Open probes a text-mode read for a UTF-16 little-endian mark and,
 * when one is found, reopens in binary; ReadString then decodes the file two bytes at a time into
 * m_codePage text, and otherwise recodes each line from m_codePage to the user's page. WriteString
 * writes UTF-16 with a leading mark when the modeWriteUtf16 flag was given, or otherwise recodes
 * from the user's page to m_codePage. The free helpers wrap the Windows conversion calls, treat -1
 * as the system ANSI page, and return lengths without the terminator.
 */
#include "logger/photos/CodePageTextFile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "platform/win/winnls.h"

namespace {

// UTF-16 units per ReadString call; a 5000-unit line comes back as 4095 units, then the remaining
// 905.
constexpr int kMaxWideLine = 4095;
constexpr UINT kUtf8 = 65001;

// -1 selects the system ANSI page; any other value is passed through unchanged.
UINT CodePageOf(int codePage) { return codePage == -1 ? CP_ACP : static_cast<UINT>(codePage); }

// Converts narrow text from one code page to another through UTF-16; empty when nothing converts.
std::string Recode(const std::string& text, int from, int to) {
    // One UTF-16 unit per input byte at most, plus the terminator, so the buffer cannot be too
    // small.
    std::vector<WCHAR> wide(text.size() + 1);
    const int n = MultiByteToWide(text.c_str(), wide.data(), static_cast<int>(wide.size()), from);
    // Empty input also gives 0 here, so empty text maps to an empty string, as does any failed
    // conversion.
    if (n == 0) return std::string();
    const int size = WideToMultiByteSize(wide.data(), to);
    if (size <= 0) return std::string();
    std::vector<char> out(static_cast<size_t>(size));
    const int bytes = WideToMultiByte(wide.data(), out.data(), size, to);
    // size counts the terminator and bytes does not, so the result carries no trailing zero.
    return std::string(out.data(), static_cast<size_t>(bytes));
}

// Removes one line end only: "abc\r\n" gives "abc", while "abc\n\n" gives "abc\n".
void TrimLineEnd(CString& line) {
    std::string s = line.str();
    if (s.size() >= 2 && s[s.size() - 2] == '\r' && s.back() == '\n') s.resize(s.size() - 2);
    else if (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    line = s;
}

}  // namespace

bool IsFileUtf16(LPCTSTR fileName) {
    CFile file;
    if (!file.Open(fileName, CFile::modeRead | CFile::typeBinary)) return false;
    unsigned char mark[2] = {};
    UINT got = 0;
    try {
        got = file.Read(mark, 2);
    } catch (CFileException* e) {
        e->Delete();
    }
    file.Discard();
    // True only when two bytes were read and they are the FF FE mark; a read that throws leaves
    // got at 0.
    return got == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
}

// 0 when the locale query fails or its text is not a number; callers treat 0 as "no recoding".
int GetUserAnsiCodePage() {
    char text[11] = {};
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, text, 10) == 0) return 0;
    return std::atoi(text);
}

int MultiByteToWide(LPCSTR text, LPWSTR wide, int capacity, int codePage) {
    if (!text || !wide || capacity < 1) return 0;
    // The buffer is zero-filled first, so a failed or short conversion leaves a terminated empty
    // string.
    std::memset(wide, 0, sizeof(WCHAR) * static_cast<size_t>(capacity));
    const UINT cp = CodePageOf(codePage);
    // The UTF-8 code page takes no flags, so MB_PRECOMPOSED is passed only for other pages.
    const int n = MultiByteToWideChar(cp, cp == kUtf8 ? 0 : MB_PRECOMPOSED, text, -1, wide, capacity);
    return n > 0 ? n - 1 : 0;
}

int WideToMultiByte(LPCWSTR wide, LPSTR text, int capacity, int codePage) {
    if (capacity < 1 || !wide || !text) return 0;
    std::memset(text, 0, static_cast<size_t>(capacity));
    const UINT cp = CodePageOf(codePage);
    BOOL usedDefault = FALSE;
    // Characters the target page lacks become '#'; whether that happened is not returned.
    const int n = cp == kUtf8 ? WideCharToMultiByte(cp, 0, wide, -1, text, capacity, nullptr, nullptr)
                              : WideCharToMultiByte(cp, WC_COMPOSITECHECK | WC_SEPCHARS, wide, -1, text, capacity,
                                                    "#", &usedDefault);
    return n > 0 ? n - 1 : 0;
}

int WideToMultiByteSize(LPCWSTR wide, int codePage) {
    if (!wide) return 0;
    const UINT cp = CodePageOf(codePage);
    BOOL usedDefault = FALSE;
    // Returns the size with the terminator, or 0 on failure.
    return cp == kUtf8 ? WideCharToMultiByte(cp, 0, wide, -1, nullptr, 0, nullptr, nullptr)
                       : WideCharToMultiByte(cp, WC_COMPOSITECHECK | WC_SEPCHARS, wide, -1, nullptr, 0, "#",
                                             &usedDefault);
}

void CCodePageTextFile::ProbeOpenFlags(LPCTSTR fileName, UINT* openFlags) {
    m_utf16Input = false;
    // Only text-mode opens that neither create nor write are probed; a UTF-16 file is switched to
    // binary so newline translation cannot split its two-byte units.
    const bool reading = (*openFlags & (CFile::modeCreate | CFile::modeWrite)) == 0;
    if ((*openFlags & CFile::typeText) && reading) {
        m_utf16Input = IsFileUtf16(fileName);
        if (m_utf16Input) *openFlags = (*openFlags & ~UINT{CFile::typeText}) | CFile::typeBinary;
    }
    m_openFlags = *openFlags;
}

BOOL CCodePageTextFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    ProbeOpenFlags(fileName, &openFlags);
    // The private modeWriteUtf16 bit is stripped before the base Open but kept in m_openFlags for
    // WriteString.
    return CStdioFile::Open(fileName, openFlags & ~modeWriteUtf16, error);
}

void CCodePageTextFile::WriteString(LPCTSTR text) {
    if (!text) return CStdioFile::WriteString(text);
    const std::string narrow = text;
    if (m_openFlags & modeWriteUtf16) {
        // The mark is written only at position 0, so appending to a file that is not empty adds
        // none.
        if (GetPosition() == 0) {
            const unsigned char mark[2] = {0xFF, 0xFE};
            CFile::Write(mark, 2);
        }
        std::vector<WCHAR> wide(narrow.size() + 1);
        const int n = MultiByteToWide(text, wide.data(), static_cast<int>(wide.size()), m_codePage);
        std::string bytes;
        bytes.reserve(static_cast<size_t>(n) * 2);
        // Low byte first, matching the FF FE mark.
        for (int i = 0; i < n; ++i) {
            bytes += static_cast<char>(wide[i] & 0xFF);
            bytes += static_cast<char>(wide[i] >> 8);
        }
        if (!bytes.empty()) CFile::Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    const int user = GetUserAnsiCodePage();
    // With no user page or the same page the bytes are written as given; a failed recoding writes
    // nothing.
    if (user != 0 && user != m_codePage) {
        const std::string converted = Recode(narrow, user, m_codePage);
        if (!converted.empty()) CFile::Write(converted.data(), static_cast<UINT>(converted.size()));
        return;
    }
    CFile::Write(narrow.data(), static_cast<UINT>(narrow.size()));
}

BOOL CCodePageTextFile::ReadString(CString& line) {
    if (m_utf16Input) {
        if (GetPosition() == 0) {
            unsigned char mark[2];
            // The mark checked by IsFileUtf16 is skipped only at the start of the file.
            CFile::Read(mark, 2);
        }
        std::vector<WCHAR> wide;
        unsigned char unit[2];
        // Stops at a newline, at the unit limit, or when fewer than two bytes remain; an odd last
        // byte is dropped.
        while (wide.size() < static_cast<size_t>(kMaxWideLine) && CFile::Read(unit, 2) == 2) {
            const WCHAR c = static_cast<WCHAR>(unit[0] | unit[1] << 8);
            wide.push_back(c);
            if (c == u'\n') break;
        }
        if (wide.empty()) return FALSE;
        wide.push_back(0);
        const int size = WideToMultiByteSize(wide.data(), m_codePage);
        // At least one byte, so a failed conversion still gives a valid buffer and an empty line.
        std::vector<char> out(static_cast<size_t>(size > 0 ? size : 1));
        const int bytes = WideToMultiByte(wide.data(), out.data(), static_cast<int>(out.size()), m_codePage);
        line = std::string(out.data(), static_cast<size_t>(bytes));
        TrimLineEnd(line);
        return TRUE;
    }
    if (!CStdioFile::ReadString(line)) return FALSE;
    const int user = GetUserAnsiCodePage();
    // A failed recoding turns the line into an empty one, but TRUE is still returned.
    if (user != 0 && user != m_codePage) line = Recode(line.str(), m_codePage, user);
    TrimLineEnd(line);
    return TRUE;
}

// A line-oriented text file that can write a whole file as UTF-16 little-endian with a byte-order
// mark, converts narrow text between code pages on the way in and out, and recognises UTF-16 files
// when reading. The photo KML is written through it.
#pragma once
#include "platform/mfc/afxfile.h"

class CCodePageTextFile : public CStdioFile {
public:
    // Written by WriteString as UTF-16; the class library never sees this flag.
    static constexpr UINT modeWriteUtf16 = 0x20000;

    CCodePageTextFile() = default;

    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    // One piece of text, line ends as the text has them; written straight to the file, no translation.
    void WriteString(LPCTSTR text) override;
    // One line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& line) override;
    using CStdioFile::ReadString;

    bool IsUtf16Input() const { return m_utf16Input; }
    UINT OpenFlags() const { return m_openFlags; }

private:
    void ProbeOpenFlags(LPCTSTR fileName, UINT* openFlags);

    bool m_utf16Input = false;
    UINT m_openFlags = 0;
    int m_codePage = -1;  // the system's ANSI code page
};

// True when the file begins with FF FE.
bool IsFileUtf16(LPCTSTR fileName);
// The user's default ANSI code page, 0 when it cannot be read.
int GetUserAnsiCodePage();
// Wide characters written without the terminator (0 when nothing was converted); code page -1 is ANSI.
int MultiByteToWide(LPCSTR text, LPWSTR wide, int capacity, int codePage);
// Bytes written without the terminator; the buffer is cleared first.
int WideToMultiByte(LPCWSTR wide, LPSTR text, int capacity, int codePage);
// Bytes needed including the terminator.
int WideToMultiByteSize(LPCWSTR wide, int codePage);

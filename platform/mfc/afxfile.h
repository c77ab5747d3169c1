// The class library's files: CFile, the line-oriented CStdioFile and the folder search CFileFind.
// Plain C++ with no windows, beside CString. A CStdioFile opened for writing writes through OutputFile
// (text mode: CR LF for every LF; every write checked), one opened for reading reads through its own buffer
// (text mode folds CR LF to LF). Failed writes and reads throw a CFileException*, as the class library does;
// the catcher calls Delete().
#pragma once
#include <memory>
#include <string>
#include "platform/mfc/CString.h"
#include "platform/sys/outputfile.h"
#include "platform/win/winbase.h"

class CFileException {
public:
    enum {
        none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile,
        removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull, endOfFile
    };
    CFileException(int cause = none, LONG osError = -1, const CString& fileName = CString())
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
    virtual ~CFileException() = default;
    void Delete() { delete this; }

    int m_cause;
    LONG m_lOsError;   // the errno behind the failure, -1 when none
    CString m_strFileName;
};

void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020, shareDenyRead = 0x0030,
        shareDenyNone = 0x0040, modeNoInherit = 0x0080,
        modeCreate = 0x1000, modeNoTruncate = 0x2000, typeText = 0x4000, typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Supported openings: modeRead; modeWrite | modeCreate (a new file, put in place of any old one by Close); modeWrite | modeCreate |
    // modeNoTruncate (kept, written at its end). Anything else fails with invalidFile. Files are binary
    // unless typeText is given.
    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without throwing and throws a new file's writing away: the file it was to replace stays as it was
    // (a file opened with modeNoTruncate keeps what was appended). Not the class library's Abort, which keeps
    // whatever was written: named for what it does, so that code written for that one is not misled.
    void Discard();

    // Bytes as they are, whatever the file's type.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);

    ULONGLONG GetPosition() const;
    ULONGLONG GetLength() const;
    // Readers seek anywhere; a writer only to where it stands (its end).
    ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    CString GetFilePath() const { return m_path; }
    CString GetFileName() const;
    bool IsOpen() const { return m_readFd >= 0 || m_writer.IsOpen(); }

protected:
    bool IsText() const { return m_text; }
    // One byte from the read buffer, -1 at the end; text mode folds CR LF into LF.
    int GetByte(bool text);
    void WriteBytes(const char* data, size_t count, bool text);

private:
    bool FillBuffer();

    static constexpr size_t kReadBuffer = 64 * 1024;
    CString m_path;
    bool m_text = false;
    int m_readFd = -1;
    std::string m_in;        // read but not yet taken
    size_t m_inPos = 0;
    ULONGLONG m_inOffset = 0;   // file offset of m_in[0]
    zs::sys::OutputFile m_writer;
};

class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(LPCTSTR fileName, UINT openFlags);

    // Text-mode translation applies, as through the C runtime stream.
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    virtual void WriteString(LPCTSTR text);
    // One line without its line feed; FALSE at the end of the file.
    virtual BOOL ReadString(CString& line);
    // Up to count - 1 characters of one line, line feed kept; nullptr at the end of the file.
    virtual LPTSTR ReadString(LPTSTR buffer, UINT count);
};

// The class library's folder search over FindFirstFile: names matched without regard to case, in name order.
class CFileFind {
public:
    CFileFind() = default;
    virtual ~CFileFind() { Close(); }
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // "*.*" when no pattern is given. TRUE when anything matched; the first match is read by FindNextFile.
    virtual BOOL FindFile(LPCTSTR pattern = nullptr, DWORD flags = 0);
    // Steps to the next match; FALSE when the match it stepped to is the last one (it is still valid).
    virtual BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    // The folder of the pattern and the name, joined with '/'.
    CString GetFilePath() const;
    CString GetFileTitle() const;
    CString GetRoot() const { return m_root; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME* time) const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsDots() const;
    BOOL MatchesMask(DWORD mask) const;

private:
    HANDLE m_find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATA m_next{};     // read ahead, handed out by the next FindNextFile
    WIN32_FIND_DATA m_current{};
    bool m_hasNext = false;
    bool m_hasCurrent = false;
    CString m_root;
};

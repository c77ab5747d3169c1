/*
 * CFile reads through a raw descriptor with its own read-ahead buffer and writes through the
 * zs::sys writer in m_writer. An object is either reading (m_readFd >= 0), writing (m_writer open)
 * or closed, and Open discards the earlier state first. OS errors are mapped to CFileException
 * causes. Open writes them into a caller's exception, while Read, Write, Seek and Close throw a
 * heap-allocated one. CStdioFile adds text mode, folding CRLF to LF on read and using the writer's
 * text path on write. CFileFind runs a FindFirstFile search one entry ahead of what it reports.
 */
#include "platform/mfc/afxfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Maps errno to the nearest cause; any errno not listed becomes genericException.
int CauseOfErrno(int e) {
    switch (e) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: return CFileException::badPath;
    case EACCES: case EPERM: case EROFS: case EISDIR: return CFileException::accessDenied;
    case EMFILE: case ENFILE: return CFileException::tooManyOpenFiles;
    case ENOSPC: case EDQUOT: return CFileException::diskFull;
    case EIO: return CFileException::hardIO;
    default: return CFileException::genericException;
    }
}

void Report(CFileException* error, int cause, int osError, LPCTSTR name) {
    // A null error means the caller wants no details.
    if (!error) return;
    error->m_cause = cause;
    error->m_lOsError = osError;
    error->m_strFileName = name ? name : "";
}

}  // namespace

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
    // The exception is thrown by pointer, so whoever catches it owns the object.
    throw new CFileException(cause, osError, fileName ? CString(fileName) : CString());
}

// As Close without its exception: a file written and dropped without Close is kept when it was written whole.
CFile::~CFile() {
    if (m_writer.IsOpen()) m_writer.Close();
    Discard();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    Discard();
    if (!fileName || !*fileName) {
        Report(error, CFileException::badPath, ENOENT, fileName);
        return FALSE;
    }
    m_path = fileName;
    m_text = (openFlags & typeText) != 0;
    // The low two bits hold the access mode. Only modeRead, or modeWrite together with modeCreate,
    // is accepted; read-write access, or a write without create, fails as invalidFile.
    const UINT access = openFlags & 3;
    if (access == modeRead) {
        m_readFd = ::open(fileName, O_RDONLY | O_CLOEXEC);
        if (m_readFd < 0) {
            Report(error, CauseOfErrno(errno), errno, fileName);
            return FALSE;
        }
        // Positions count from the start of the file.
        m_in.clear();
        m_inPos = 0;
        m_inOffset = 0;
        return TRUE;
    }
    if (access != modeWrite || !(openFlags & modeCreate)) {
        Report(error, CFileException::invalidFile, EINVAL, fileName);
        return FALSE;
    }
    // modeNoTruncate appends to an existing file; otherwise the writer replaces it.
    const auto how = (openFlags & modeNoTruncate) ? zs::sys::OpenHow::Append : zs::sys::OpenHow::Replace;
    if (!m_writer.Open(fileName, m_text ? zs::sys::FileMode::Text : zs::sys::FileMode::Binary, how)) {
        Report(error, CauseOfErrno(m_writer.ErrorCode()), m_writer.ErrorCode(), fileName);
        return FALSE;
    }
    return TRUE;
}

void CFile::Close() {
    const bool wasWriting = m_writer.IsOpen();
    const bool ok = !wasWriting || m_writer.Close();
    // Discard runs before any throw, so the object ends up closed whether or not the writer's
    // Close worked.
    Discard();
    if (!ok) AfxThrowFileException(CauseOfErrno(m_writer.ErrorCode()), m_writer.ErrorCode(), m_path);
}

void CFile::Discard() {
    if (m_readFd >= 0) ::close(m_readFd);
    m_readFd = -1;
    m_in.clear();
    m_inPos = 0;
    // A discarded write is not whole: the file it was to replace stays as it was.
    if (m_writer.IsOpen()) m_writer.Discard();
}

bool CFile::FillBuffer() {
    if (m_readFd < 0) return false;
    // Consumed bytes are dropped and counted into m_inOffset, any unread tail is kept, and up to
    // kReadBuffer more bytes are read after it, retrying on EINTR. At end of file it returns
    // false; on a read error it trims the buffer first and then throws.
    m_inOffset += m_inPos;
    m_in.erase(0, m_inPos);
    m_inPos = 0;
    const size_t had = m_in.size();
    m_in.resize(had + kReadBuffer);
    ssize_t n;
    do {
        n = ::read(m_readFd, m_in.data() + had, kReadBuffer);
    } while (n < 0 && errno == EINTR);
    m_in.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0) AfxThrowFileException(CauseOfErrno(errno), errno, m_path);
    return n > 0;
}

int CFile::GetByte(bool text) {
    if (m_inPos >= m_in.size() && !FillBuffer()) return -1;
    const int c = static_cast<unsigned char>(m_in[m_inPos++]);
    // In text mode a CR followed by LF gives one '\n', even when the LF starts the next block; a
    // lone CR is returned as it is.
    if (text && c == '\r') {
        if (m_inPos >= m_in.size()) FillBuffer();
        if (m_inPos < m_in.size() && m_in[m_inPos] == '\n') {
            ++m_inPos;
            return '\n';
        }
    }
    return c;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_readFd < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, m_path);
    auto* out = static_cast<char*>(buffer);
    UINT got = 0;
    while (got < count) {
        // Only end of file makes the result smaller than count; read errors throw from FillBuffer.
        if (m_inPos >= m_in.size() && !FillBuffer()) break;
        const size_t take = std::min<size_t>(count - got, m_in.size() - m_inPos);
        std::memcpy(out + got, m_in.data() + m_inPos, take);
        m_inPos += take;
        got += static_cast<UINT>(take);
    }
    return got;
}

void CFile::WriteBytes(const char* data, size_t count, bool text) {
    const std::string_view bytes(data, count);
    const bool ok = text ? m_writer.Write(bytes) : m_writer.WriteRaw(bytes);
    if (!ok) {
        const int e = m_writer.ErrorCode();
        // EBADF, which means no file is open for writing, is reported as invalidFile.
        AfxThrowFileException(e == EBADF ? CFileException::invalidFile : CauseOfErrno(e), e, m_path);
    }
}

void CFile::Write(const void* buffer, UINT count) {
    // A zero-length write does nothing, even on a closed file.
    if (count == 0) return;
    WriteBytes(static_cast<const char*>(buffer), count, false);
}

ULONGLONG CFile::GetPosition() const {
    // Reading gives the offset of the buffer start plus the bytes consumed: 8192 dropped earlier
    // and 10 read since gives 8202.
    if (m_readFd >= 0) return m_inOffset + m_inPos;
    return m_writer.Position();
}

ULONGLONG CFile::GetLength() const {
    if (m_readFd >= 0) {
        struct stat st {};
        return ::fstat(m_readFd, &st) == 0 ? static_cast<ULONGLONG>(st.st_size) : 0;
    }
    // The writer only appends, so its length equals its position.
    return m_writer.Position();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (m_readFd < 0) {
        // A writer always stands at its end; any other place is refused rather than written in the wrong place.
        const ULONGLONG here = m_writer.Position();
        if ((from == end || from == current) && offset == 0) return here;
        if (from == begin && offset >= 0 && static_cast<ULONGLONG>(offset) == here) return here;
        AfxThrowFileException(CFileException::badSeek, EINVAL, m_path);
    }
    // Reading: the target is made absolute, for example end with -4 on a 100-byte file gives 96.
    // The descriptor is moved there and the buffer emptied, so the next read starts at the target.
    LONGLONG base = 0;
    if (from == current) base = static_cast<LONGLONG>(GetPosition());
    else if (from == end) base = static_cast<LONGLONG>(GetLength());
    const LONGLONG target = base + offset;
    if (target < 0 || ::lseek(m_readFd, target, SEEK_SET) < 0) AfxThrowFileException(CFileException::badSeek, errno, m_path);
    m_in.clear();
    m_inPos = 0;
    m_inOffset = static_cast<ULONGLONG>(target);
    return static_cast<ULONGLONG>(target);
}

CString CFile::GetFileName() const {
    const int slash = m_path.ReverseFind('/');
    // Only '/' is taken as a separator.
    return slash < 0 ? m_path : m_path.Mid(slash + 1);
}

CStdioFile::CStdioFile(LPCTSTR fileName, UINT openFlags) {
    CFileException error;
    // Failure turns the reported details into a thrown exception.
    if (!Open(fileName, openFlags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, fileName);
}

UINT CStdioFile::Read(void* buffer, UINT count) {
    if (!IsText()) return CFile::Read(buffer, count);
    auto* out = static_cast<char*>(buffer);
    UINT got = 0;
    // In text mode count limits the output bytes after CRLF folding.
    for (int c; got < count && (c = GetByte(true)) >= 0;) out[got++] = static_cast<char>(c);
    return got;
}

void CStdioFile::Write(const void* buffer, UINT count) {
    if (count == 0) return;
    WriteBytes(static_cast<const char*>(buffer), count, IsText());
}

void CStdioFile::WriteString(LPCTSTR text) {
    if (!text) AfxThrowFileException(CFileException::genericException, EINVAL, GetFilePath());
    WriteBytes(text, std::strlen(text), IsText());
}

BOOL CStdioFile::ReadString(CString& line) {
    std::string text;
    int c = GetByte(IsText());
    if (c < 0) return FALSE;
    // The LF ends the line and is dropped. FALSE comes only when nothing is left, so a last line
    // without LF is still returned.
    for (; c >= 0 && c != '\n'; c = GetByte(IsText())) text += static_cast<char>(c);
    line = text;
    return TRUE;
}

LPTSTR CStdioFile::ReadString(LPTSTR buffer, UINT count) {
    if (!buffer || count == 0) return nullptr;
    UINT n = 0;
    // Unlike the CString form, this keeps the '\n' and stops after count - 1 bytes, leaving room
    // for the terminator; it returns nullptr at end of file.
    while (n + 1 < count) {
        const int c = GetByte(IsText());
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n == 0 ? nullptr : buffer;
}

BOOL CFileFind::FindFile(LPCTSTR pattern, DWORD) {
    Close();
    const std::string full = pattern && *pattern ? pattern : "*.*";
    const size_t cut = full.find_last_of("/\\");
    // The root is the text before the last separator: "/x" gives "/", and a bare pattern gives
    // ".". The first match waits in m_next until FindNextFile makes it current.
    m_root = cut == std::string::npos ? CString(".") : CString(full.substr(0, cut == 0 ? 1 : cut));
    m_find = ::FindFirstFile(full.c_str(), &m_next);
    m_hasNext = m_find != INVALID_HANDLE_VALUE;
    return m_hasNext ? TRUE : FALSE;
}

BOOL CFileFind::FindNextFile() {
    if (!m_hasNext) return FALSE;
    m_current = m_next;
    m_hasCurrent = true;
    // The pending entry becomes current and the one after is fetched. FALSE means the current
    // entry is the last, so a loop must still handle the entry from the call that returned FALSE.
    m_hasNext = ::FindNextFile(m_find, &m_next) != FALSE;
    return m_hasNext ? TRUE : FALSE;
}

void CFileFind::Close() {
    if (m_find != INVALID_HANDLE_VALUE) ::FindClose(m_find);
    m_find = INVALID_HANDLE_VALUE;
    m_hasNext = m_hasCurrent = false;
    m_root.Empty();
}

CString CFileFind::GetFileName() const { return m_hasCurrent ? CString(m_current.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
    if (!m_hasCurrent) return CString();
    CString root = m_root;
    // Root and name are joined by exactly one '/': a trailing backslash becomes '/', and an empty
    // root gives "/".
    if (root.IsEmpty() || root[root.GetLength() - 1] == '\\') root = root.Left(root.GetLength() - 1) + "/";
    else if (root[root.GetLength() - 1] != '/') root += '/';
    return root + m_current.cFileName;
}

CString CFileFind::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // A leading dot is not an extension, so ".profile" keeps its whole name.
    return dot <= 0 ? name : name.Left(dot);
}

ULONGLONG CFileFind::GetLength() const {
    // The two 32-bit halves are joined into one 64-bit size.
    return m_hasCurrent ? (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow : 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const {
    if (!m_hasCurrent || !time) return FALSE;
    *time = m_current.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::IsDots() const {
    return m_hasCurrent && (std::strcmp(m_current.cFileName, ".") == 0 || std::strcmp(m_current.cFileName, "..") == 0);
}

// TRUE when any bit of mask is set among the entry's attributes.
BOOL CFileFind::MatchesMask(DWORD mask) const { return m_hasCurrent && (m_current.dwFileAttributes & mask) != 0; }

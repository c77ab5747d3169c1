/*
 * A buffered, mutex-guarded writer of one file. Open either begins a ReplacementFile, written
 * beside the target and put in place by Close, or opens the path for appending. Writes go through
 * Append, which turns lone LF into CRLF in text mode, keeps a byte position and flushes when
 * appending or when the buffer reaches kBufferSize. The first error is kept and every later write
 * is refused. Close flushes, then commits or abandons a replacement; Discard drops the file, and
 * destruction closes it as Close does.
 */
#include "platform/sys/outputfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zs::sys {

OutputFile::~OutputFile() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fd >= 0) CloseLocked();
}

bool OutputFile::Open(const std::string& path, FileMode mode, OpenHow how) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fd >= 0) CloseLocked();
    m_path = path;
    m_mode = mode;
    m_how = how;
    m_buffer.clear();
    m_buffer.reserve(kBufferSize + 1024);
    m_lastWasCr = false;
    m_failed = false;
    m_errno = 0;
    m_position = 0;
    // In Replace mode the descriptor belongs to m_replacement, so it is never closed directly
    // here.
    if (how == OpenHow::Replace) {
        if (const int err = m_replacement.Begin(path)) {
            Fail(err);
            return false;
        }
        m_fd = m_replacement.Fd();
        return true;
    }
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        Fail(errno);
        return false;
    }
    struct stat st {};
    // An appended file's position starts at its current size.
    if (::fstat(m_fd, &st) == 0) m_position = static_cast<uint64_t>(st.st_size);
    return true;
}

bool OutputFile::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fd >= 0;
}

bool OutputFile::Failed() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_failed;
}

int OutputFile::ErrorCode() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_errno;
}

uint64_t OutputFile::Position() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_position;
}

void OutputFile::Fail(int err) {
    // Only the first error is kept, and an error of 0 becomes EIO so that a failed file always has
    // a code.
    if (!m_failed) m_errno = err ? err : EIO;
    m_failed = true;
}

void OutputFile::Append(std::string_view text, bool translate) {
    const size_t before = m_buffer.size();
    if (!translate || m_mode == FileMode::Binary) {
        m_buffer.append(text);
    } else {
        size_t start = 0;
        for (size_t i; (i = text.find('\n', start)) != std::string_view::npos; start = i + 1) {
            // A CR at the end of the previous write counts too, so "\r" followed by a write
            // starting "\n" is not doubled. "a\nb" becomes "a\r\nb".
            const bool crBefore = i > 0 ? text[i - 1] == '\r' : m_lastWasCr;
            m_buffer.append(text.substr(start, i - start));
            m_buffer.append(crBefore ? "\n" : "\r\n");
        }
        m_buffer.append(text.substr(start));
    }
    if (!text.empty()) m_lastWasCr = text.back() == '\r';
    // Position counts bytes after translation: "a\nb" in text mode adds 4.
    m_position += m_buffer.size() - before;
    // An appending file writes each call straight through; a replacement buffers until kBufferSize
    // bytes.
    if (m_how == OpenHow::Append || m_buffer.size() >= kBufferSize) Flush();
}

bool OutputFile::WriteLocked(std::string_view text, bool translate) {
    if (m_fd < 0) {
        Fail(EBADF);
        return false;
    }
    if (m_failed) return false;
    Append(text, translate);
    return !m_failed;
}

bool OutputFile::Write(std::string_view text) {
    std::lock_guard<std::mutex> lock(m_lock);
    return WriteLocked(text, true);
}

bool OutputFile::WriteRaw(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    return WriteLocked(bytes, false);
}

bool OutputFile::Printf(const char* fmt, ...) {
    char local[512];
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The copy keeps the arguments for a second formatting pass once the first has used `args`.
    va_copy(copy, args);
    const int n = std::vsnprintf(local, sizeof local, fmt, args);
    va_end(args);
    bool ok;
    if (n < 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        Fail(EINVAL);
        ok = false;
    } else if (static_cast<size_t>(n) < sizeof local) {
        ok = Write(std::string_view(local, static_cast<size_t>(n)));
    } else {
        // n excludes the terminating NUL, so one more byte is needed.
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, copy);
        ok = Write(std::string_view(big.data(), static_cast<size_t>(n)));
    }
    va_end(copy);
    return ok;
}

void OutputFile::Flush() {
    if (!m_failed && !m_buffer.empty())
        if (const int err = WriteAllBytes(m_fd, m_buffer)) Fail(err);
    // The buffer is emptied even after a failure, so failed data is dropped rather than kept.
    m_buffer.clear();
}

bool OutputFile::CloseLocked() {
    if (m_fd < 0) return false;
    Flush();
    if (m_how == OpenHow::Replace) {
        // A failed replacement is abandoned, so the old file stays as it was.
        if (m_failed) {
            m_replacement.Abandon();
        } else if (const int err = m_replacement.Commit()) {
            Fail(err);
        }
    } else if (::close(m_fd) != 0) {
        Fail(errno);
    }
    m_fd = -1;
    return !m_failed;
}

bool OutputFile::Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    return CloseLocked();
}

void OutputFile::Discard() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_buffer.clear();
    if (m_fd >= 0) {
        // A new file is dropped; an appended log keeps what it had.
        if (m_how == OpenHow::Replace)
            m_replacement.Abandon();
        else
            ::close(m_fd);
        m_fd = -1;
    }
    // Marking the file failed makes every later write return false.
    m_failed = true;
}

}  // namespace zs::sys

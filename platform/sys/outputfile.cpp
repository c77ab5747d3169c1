#include "platform/sys/outputfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace zs::sys {

OutputFile::~OutputFile() {
    if (IsOpen()) Close();
}

bool OutputFile::Open(const std::string& path, FileMode mode) {
    if (IsOpen()) Close();
    m_path = path;
    m_mode = mode;
    m_buffer.clear();
    m_buffer.reserve(kBufferSize + 1024);
    m_lastWasCr = false;
    m_failed = false;
    m_errno = 0;
    m_opened = false;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        Fail(errno);
        return false;
    }
    m_opened = true;
    return true;
}

void OutputFile::Fail(int err) {
    if (!m_failed) m_errno = err ? err : EIO;
    m_failed = true;
}

void OutputFile::Append(std::string_view text) {
    if (m_mode == FileMode::Binary) {
        m_buffer.append(text);
    } else {
        size_t start = 0;
        for (size_t i; (i = text.find('\n', start)) != std::string_view::npos; start = i + 1) {
            const bool crBefore = i > 0 ? text[i - 1] == '\r' : m_lastWasCr;
            m_buffer.append(text.substr(start, i - start));
            m_buffer.append(crBefore ? "\n" : "\r\n");
        }
        m_buffer.append(text.substr(start));
        if (!text.empty()) m_lastWasCr = text.back() == '\r';
    }
    if (m_buffer.size() >= kBufferSize) Flush();
}

bool OutputFile::Write(std::string_view text) {
    if (!IsOpen()) {
        Fail(EBADF);
        return false;
    }
    if (m_failed) return false;
    Append(text);
    return !m_failed;
}

bool OutputFile::Printf(const char* fmt, ...) {
    char local[512];
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(local, sizeof local, fmt, args);
    va_end(args);
    bool ok;
    if (n < 0) {
        Fail(EINVAL);
        ok = false;
    } else if (static_cast<size_t>(n) < sizeof local) {
        ok = Write(std::string_view(local, static_cast<size_t>(n)));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, copy);
        ok = Write(std::string_view(big.data(), static_cast<size_t>(n)));
    }
    va_end(copy);
    return ok;
}

void OutputFile::Flush() {
    size_t done = 0;
    while (!m_failed && done < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        } else if (n == 0) {
            Fail(EIO);
        } else {
            done += static_cast<size_t>(n);
        }
    }
    m_buffer.clear();
}

bool OutputFile::Close() {
    if (!IsOpen()) return false;
    Flush();
    if (::close(m_fd) != 0) Fail(errno);
    m_fd = -1;
    return !m_failed;
}

void OutputFile::Discard() {
    if (IsOpen()) {
        m_buffer.clear();
        ::close(m_fd);
        m_fd = -1;
    }
    // Only a file this object opened (and so truncated) is removed, never one it could not open.
    if (m_opened) ::unlink(m_path.c_str());
    m_opened = false;
    m_failed = true;
}

}  // namespace zs::sys

// A disk with only so many bytes left, for the programs' own file writes: every write and sync of
// platform/sys passes through it while it is installed. A write past the last free byte stores what
// still fits and then fails with ENOSPC, as a full filesystem does; `error` makes every write fail at
// once with another reason (EROFS for a disk that went read-only, EIO...).
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <unistd.h>

#include "platform/sys/filewrite.h"

namespace zs::test {

class FullDisk : public zs::sys::FileWrites {
public:
    explicit FullDisk(size_t freeBytes, int error = ENOSPC) : m_free(freeBytes), m_error(error) {
        zs::sys::SetFileWrites(this);
    }
    ~FullDisk() override { zs::sys::SetFileWrites(nullptr); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    ssize_t Write(int fd, const void* data, size_t size) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_error != ENOSPC || (m_free == 0 && size > 0)) {
            errno = m_error;
            return -1;
        }
        const ssize_t n = ::write(fd, data, std::min(size, m_free));
        if (n > 0) m_free -= static_cast<size_t>(n);
        return n;
    }
    size_t FreeBytes() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_free;
    }

private:
    mutable std::mutex m_lock;
    size_t m_free;
    int m_error;
};

}  // namespace zs::test

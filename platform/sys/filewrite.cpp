#include "platform/sys/filewrite.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/win/windef.h"

namespace zs::sys {

namespace {

std::atomic<FileWrites*> g_writes{nullptr};

FileWrites& RealWrites() {
    static FileWrites real;
    return real;
}

std::atomic<unsigned> g_temporaryCounter{0};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder's entry made lasting after a rename; a folder that cannot be synced changes nothing.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

ssize_t FileWrites::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileWrites::Sync(int fd) { return ::fsync(fd); }

FileWrites& CurrentFileWrites() {
    FileWrites* w = g_writes.load();
    return w ? *w : RealWrites();
}

void SetFileWrites(FileWrites* writes) { g_writes.store(writes); }

int WriteAllBytes(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = CurrentFileWrites().Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno ? errno : EIO;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int ReplaceFileContents(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    ReplacementFile file;
    if (int err = file.Begin(path, newFileMode)) return err;
    if (int err = WriteAllBytes(file.Fd(), bytes)) {
        file.Abandon();
        return err;
    }
    return file.Commit();
}

unsigned long Win32ErrorOfFileErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_ACCESS_DENIED;
    }
}

int ErrnoOfWin32FileError(unsigned long error) {
    switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    case ERROR_PATH_NOT_FOUND: return ENOTDIR;
    case ERROR_ACCESS_DENIED: return EACCES;
    default: return EIO;
    }
}

int ReplacementFile::Begin(const std::string& path, unsigned newFileMode) {
    Abandon();
    m_target = path;
    struct stat link {};
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &link) == 0;
    const bool resolves = exists && ::stat(path.c_str(), &st) == 0;
    if (exists && (!resolves || !S_ISREG(st.st_mode))) {
        // A device, a pipe or a dangling link: written in place, as it always was.
        m_inPlace = true;
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return m_fd < 0 ? errno : 0;
    }
    mode_t mode = 0666;
    if (exists) {
        if (S_ISLNK(link.st_mode)) {
            char* real = ::realpath(path.c_str(), nullptr);
            if (!real) return errno;
            m_target = real;
            std::free(real);
        }
        // A file the user may not write is not replaced either.
        const int probe = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) return errno;
        ::close(probe);
        mode = st.st_mode & 07777;
    }
    const std::string folder = FolderOf(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary = folder + "/." + NameOf(m_target) + "." + std::to_string(::getpid()) + "-" +
                      std::to_string(g_temporaryCounter++) + ".tmp";
        const mode_t createMode = exists ? 0600 : static_cast<mode_t>(newFileMode);
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (m_fd >= 0 || errno != EEXIST) break;
    }
    if (m_fd < 0) {
        const int err = errno;
        m_temporary.clear();
        return err;
    }
    if (exists) ::fchmod(m_fd, mode);
    m_replacing = exists;
    return 0;
}

int ReplacementFile::Commit() {
    if (m_fd < 0) return EBADF;
    int err = 0;
    // What replaces a file reaches the disk before the rename, so that a crash leaves the old file or the new one,
    // never an empty one. A file with nothing before it has nothing to lose and is not made to wait.
    if (m_replacing && CurrentFileWrites().Sync(m_fd) != 0) err = errno ? errno : EIO;
    if (::close(m_fd) != 0 && err == 0) err = errno;
    m_fd = -1;
    if (m_inPlace) {
        m_inPlace = false;
        return err;
    }
    if (err == 0 && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) err = errno;
    if (err != 0)
        ::unlink(m_temporary.c_str());
    else if (m_replacing)
        SyncFolder(FolderOf(m_target));
    m_temporary.clear();
    m_replacing = false;
    return err;
}

void ReplacementFile::Abandon() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_inPlace = false;
    m_replacing = false;
}

}  // namespace zs::sys

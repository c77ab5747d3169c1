#include "platform/sys/filewrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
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

constexpr char kTemporaryEnd[] = ".tmp";

// The longest name the folder's file system takes (NAME_MAX where it does not say).
size_t NameLimit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// ".<name>.<pid>-<n>.tmp". A name too long to fit whole is cut (at a character's start) so that the temporary
// takes no more than the file system's limit: a name the disk takes never fails for its temporary's sake.
std::string TemporaryEntry(const std::string& name, const std::string& ending, size_t limit) {
    const size_t fixed = 1 + 1 + ending.size();   // the leading dot and the dot before the ending
    if (fixed + name.size() <= limit) return "." + name + "." + ending;
    size_t keep = limit > fixed ? limit - fixed : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + "." + ending;
}

std::string TemporaryName(const std::string& folder, const std::string& name) {
    const std::string ending =
        std::to_string(::getpid()) + "-" + std::to_string(g_temporaryCounter++) + kTemporaryEnd;
    return folder + "/" + TemporaryEntry(name, ending, NameLimit(folder));
}

// The writer's process id of a temporary of `name` (".<name>.<pid>-<n>.tmp", the name cut where it did not fit
// whole); 0 for any other entry.
pid_t TemporaryOwner(const std::string& entry, const std::string& name, size_t limit) {
    const size_t endLength = sizeof kTemporaryEnd - 1;
    if (entry.size() <= endLength + 2 || entry[0] != '.' ||
        entry.compare(entry.size() - endLength, endLength, kTemporaryEnd) != 0)
        return 0;
    const size_t dot = entry.rfind('.', entry.size() - endLength - 1);
    if (dot == 0 || dot == std::string::npos) return 0;
    const std::string middle = entry.substr(dot + 1, entry.size() - endLength - dot - 1);
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() ||
        middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos ||
        dash > 9)
        return 0;
    const std::string ending = entry.substr(dot + 1);
    if (entry != TemporaryEntry(name, ending, limit)) return 0;
    return static_cast<pid_t>(std::stol(middle.substr(0, dash)));
}

// What this process last read of a folder: its temporaries of every name, and the folder's modification time
// then (or after this process's own changes since). Every write sweeps its name's dead temporaries, and a folder
// of thousands of the user's files is read again only once something else has changed it.
struct SeenFolder {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    std::vector<std::string> temporaries;
};

std::mutex g_seenLock;
std::map<std::string, SeenFolder> g_seen;

bool Unchanged(const SeenFolder& seen, const struct stat& now) {
    return seen.dev == now.st_dev && seen.ino == now.st_ino && seen.mtime.tv_sec == now.st_mtim.tv_sec &&
           seen.mtime.tv_nsec == now.st_mtim.tv_nsec;
}

// The entries of `folder` that may be anyone's temporaries.
std::vector<std::string> ListTemporaries(const std::string& folder) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    const size_t endLength = sizeof kTemporaryEnd - 1;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] != '.') continue;
        const std::string entry = e->d_name;
        if (entry.size() > endLength && entry.compare(entry.size() - endLength, endLength, kTemporaryEnd) == 0)
            found.push_back(entry);
    }
    ::closedir(dir);
    return found;
}

// Around a change this process makes in a folder (a file of its own named, renamed or removed): a folder read
// whole before it is known whole after it. A change of another process meanwhile makes it read again.
class OwnChange {
public:
    explicit OwnChange(const std::string& folder) : m_folder(folder), m_known(::stat(folder.c_str(), &m_before) == 0) {}
    ~OwnChange() {
        const int err = errno;
        std::lock_guard<std::mutex> lock(g_seenLock);
        const auto seen = g_seen.find(m_folder);
        struct stat after {};
        if (m_known && seen != g_seen.end() && Unchanged(seen->second, m_before) && ::stat(m_folder.c_str(), &after) == 0)
            seen->second.mtime = after.st_mtim;
        errno = err;
    }
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;

private:
    std::string m_folder;
    struct stat m_before {};
    bool m_known;
};

// The named temporaries of `name` whose writers no longer run: what a killed write left behind.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    std::lock_guard<std::mutex> lock(g_seenLock);
    struct stat now {};
    if (::stat(folder.c_str(), &now) != 0) return;
    SeenFolder& seen = g_seen[folder];
    if (!Unchanged(seen, now)) seen = SeenFolder{now.st_dev, now.st_ino, now.st_mtim, ListTemporaries(folder)};
    const size_t limit = NameLimit(folder);
    bool removed = false;
    for (auto entry = seen.temporaries.begin(); entry != seen.temporaries.end();) {
        const pid_t owner = TemporaryOwner(*entry, name, limit);
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) {
            ::unlink((folder + "/" + *entry).c_str());
            entry = seen.temporaries.erase(entry);
            removed = true;
        } else {
            ++entry;
        }
    }
    if (removed && ::stat(folder.c_str(), &now) == 0) seen.mtime = now.st_mtim;
}

bool ProcFdUsable(int fd) { return ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0; }

}  // namespace

ssize_t FileWrites::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileWrites::Sync(int fd) { return ::fsync(fd); }
int FileWrites::OpenUnnamed(const std::string& folder, unsigned mode) {
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
}
int FileWrites::Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }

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

int CopyFileBytes(int in, off_t offset, size_t length, int out) {
    off_t at = offset;
    size_t left = length;
    // The kernel's copy only for the real disk: a stand-in sees every byte.
    while (left > 0 && g_writes.load() == nullptr) {
        const ssize_t n = ::copy_file_range(in, &at, out, nullptr, left, 0);
        if (n > 0) {
            left -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO || errno == EROFS))
            return errno;
        break;  // not supported here (or the file shrank): read and write instead
    }
    std::string buffer(std::min<size_t>(left, 256 * 1024), '\0');
    while (left > 0) {
        const ssize_t n = ::pread(in, buffer.data(), std::min(left, buffer.size()), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        if (const int err = WriteAllBytes(out, std::string_view(buffer.data(), static_cast<size_t>(n)))) return err;
        at += n;
        left -= static_cast<size_t>(n);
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
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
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
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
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
    // A name longer than the disk takes is told as such before anything is written.
    if (!exists && errno == ENAMETOOLONG) return ENAMETOOLONG;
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
    const mode_t createMode = exists ? 0600 : static_cast<mode_t>(newFileMode);
    // Even an unnamed file is named for the instant before its rename: a writer killed then left that name.
    RemoveStaleTemporaries(folder, NameOf(m_target));
    m_fd = CurrentFileWrites().OpenUnnamed(folder, createMode);
    if (m_fd >= 0 && !ProcFdUsable(m_fd)) {
        ::close(m_fd);   // no way to give it a name later
        m_fd = -1;
    }
    m_unnamed = m_fd >= 0;
    if (!m_unnamed) {
        OwnChange named(folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_temporary = TemporaryName(folder, NameOf(m_target));
            m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
            if (m_fd >= 0 || errno != EEXIST) break;
        }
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
    std::optional<OwnChange> naming;   // the temporary's name given, renamed over the path or removed
    if (!m_inPlace) naming.emplace(FolderOf(m_target));
    if (err == 0 && m_unnamed) err = LinkUnnamed();
    if (::close(m_fd) != 0 && err == 0) err = errno;
    m_fd = -1;
    if (m_inPlace) {
        m_inPlace = false;
        return err;
    }
    if (err == 0 && CurrentFileWrites().Rename(m_temporary, m_target) != 0) err = errno ? errno : EIO;
    if (err != 0) {
        if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    } else if (m_replacing) {
        SyncFolder(FolderOf(m_target));
    }
    m_temporary.clear();
    m_replacing = false;
    m_unnamed = false;
    return err;
}

// The whole unnamed file gets its temporary name beside the target, for the rename to put it in place.
int ReplacementFile::LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    const std::string folder = FolderOf(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary = TemporaryName(folder, NameOf(m_target));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int err = errno;
    m_temporary.clear();
    return err;
}

void ReplacementFile::Abandon() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_inPlace = false;
    m_replacing = false;
    m_unnamed = false;
}

}  // namespace zs::sys

// Every byte the programs store in a file of their own passes through the current file writes: the real
// write and fsync of the system, or a test's stand-in (a disk with so many bytes left, a disk that went
// read-only). The same seam as the clock: installed for the whole process, owned by the caller.
// ReplaceFileContents is the one way a whole small file is rewritten: beside it, synced, renamed over it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zs::sys {

class FileWrites {
public:
    virtual ~FileWrites() = default;
    // As write(2) and fsync(2): -1 with errno set on failure.
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Sync(int fd);
};

FileWrites& CurrentFileWrites();
// Installs the writes for the whole process (nullptr restores the real ones). The caller keeps ownership.
void SetFileWrites(FileWrites* writes);

// Writes all of `bytes` (EINTR retried); 0 on success, else the errno of the failure (ENOSPC, EIO...).
int WriteAllBytes(int fd, std::string_view bytes);

// A file written beside the one it replaces (or beside its name when there is none yet). Begin opens the new
// file, Commit syncs and closes it and only then renames it over `path`; Abandon closes and removes it. Whatever fails,
// the old file stays as it was. The new file takes the old one's permissions (a new one 0666 less the umask).
// A path naming a link to a file replaces the file the link names; a device or pipe is written in place.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile() { Abandon(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // 0 when the new file is open, else the errno (the old file not writable, the folder full or read-only).
    // A file that is new takes `newFileMode` less the umask.
    int Begin(const std::string& path, unsigned newFileMode = 0666);
    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // 0 when the new file now stands at the path, else the errno of the sync, close or rename; then the new
    // file is gone and the old one is untouched.
    int Commit();
    void Abandon();

private:
    int m_fd = -1;
    bool m_inPlace = false;     // written straight into the path: a device, a pipe
    bool m_replacing = false;   // an older file stands at the path
    std::string m_target;       // the path the file ends up at
    std::string m_temporary;    // the new file beside it, empty in place
};

// Replaces `path` with `bytes`: written to a new file beside it, synced, closed and renamed over it only then.
// The file keeps its permissions (a new one gets `newFileMode` less the umask). Any failure leaves the old file as it
// was and removes the new one. 0 on success, else the errno of the first failure.
int ReplaceFileContents(const std::string& path, std::string_view bytes, unsigned newFileMode = 0666);

// Win32 error code for an errno of a failed file write or open (ENOSPC -> ERROR_DISK_FULL, ...).
unsigned long Win32ErrorOfFileErrno(int err);
// The errno a file error code stands for (ERROR_DISK_FULL -> ENOSPC, ...); EIO for codes of no file error.
int ErrnoOfWin32FileError(unsigned long error);

}  // namespace zs::sys

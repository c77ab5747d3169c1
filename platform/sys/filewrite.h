// The writes of the user's files pass through the current file writes: the real write, fsync and unnamed
// temporary file of the system, or a test's stand-in (a disk with so many bytes left, a disk that went
// read-only, a file system without unnamed files). The same seam as the clock: installed for the whole process,
// owned by the caller. What passes: every write of WriteAllBytes, CopyFileBytes and ReplacementFile, and so of
// OutputFile and CFile (conversions, downloads, the KMLs, logs), the GPS copies of photos, the registry, the port
// map and the firmware page's temporary image. What does not: serial ports; the files OrvexCE appends through
// stdio as the handheld's C runtime did (the user's NMEA log, its trace log.txt), whose failed writes that
// program never reports; and the running programs' own book-keeping (the window list of platform/win/foreign.cpp).
// ReplacementFile is the one way a file is replaced: written unseen, synced, put over the old one whole.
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
    // As open(2) of `folder` with O_TMPFILE: a file with no name yet, open for writing; -1 with errno set where
    // the file system has no such files (EOPNOTSUPP, EISDIR on older kernels).
    virtual int OpenUnnamed(const std::string& folder, unsigned mode);
    // As rename(2): how a replacement is put in place.
    virtual int Rename(const std::string& from, const std::string& to);
};

FileWrites& CurrentFileWrites();
// Installs the writes for the whole process (nullptr restores the real ones). The caller keeps ownership.
void SetFileWrites(FileWrites* writes);

// Writes all of `bytes` (EINTR retried); 0 on success, else the errno of the failure (ENOSPC, EIO...).
int WriteAllBytes(int fd, std::string_view bytes);
// Copies `length` bytes of `in` from `offset` to the end of `out`; by the kernel where it can while no stand-in
// is installed, else read and written. 0 on success, else the errno (EIO when `in` ends early).
int CopyFileBytes(int in, off_t offset, size_t length, int out);

// A file written beside the one it replaces (or beside its name when there is none yet). Begin opens the new
// file, Commit syncs and closes it and only then renames it over `path`; Abandon closes and removes it. Whatever fails,
// the old file stays as it was. The new file takes the old one's permissions (a new one 0666 less the umask).
// A path naming a link to a file replaces the file the link names; a device or pipe is written in place.
// Where the file system allows, the new file has no name until Commit links it in as
// ".<name>.<pid>-<n>.tmp" and renames that over `path` at once: a writer killed or crashed while writing leaves
// nothing. Elsewhere (FAT cards, no /proc) the new file has that name from the start. A writer killed while its
// file has that name leaves it behind, and the next Begin of `path` removes the ones of processes that no longer
// run: a killed writer leaves nothing past the next write of its name (a process reads a folder again only once
// another has changed it, which it can miss within the file system's timestamp tick of its own last change there,
// and then leaves the removal to a later write). A name too long to fit whole in a temporary's is cut in the
// temporary's, so any name the disk takes can be written.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile() { Abandon(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // 0 when the new file is open, else the errno (the old file not writable, the folder full or read-only, a
    // name too long for the disk: ENAMETOOLONG).
    // A file that is new takes `newFileMode` less the umask.
    int Begin(const std::string& path, unsigned newFileMode = 0666);
    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // 0 when the new file now stands at the path, else the errno of the sync, close or rename; then the new
    // file is gone and the old one is untouched.
    int Commit();
    void Abandon();

private:
    int LinkUnnamed();

    int m_fd = -1;
    bool m_inPlace = false;     // written straight into the path: a device, a pipe
    bool m_replacing = false;   // an older file stands at the path
    bool m_unnamed = false;     // the new file has no name until Commit
    std::string m_target;       // the path the file ends up at
    std::string m_temporary;    // the name of the new file beside it, empty in place and while unnamed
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

// An output file that knows its mode. Linux has no text mode of its own: here a text-mode file writes
// CR LF for every LF (a line already ended with CR LF stays as it is), a binary-mode file writes bytes
// unchanged. Every failed write or close is remembered and reported.
// One lock covers every call, so a reader thread writing a log and the interface thread closing it
// never meet inside a write: a write either lands whole before the close or fails after it.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include "platform/sys/filewrite.h"

namespace zs::sys {

enum class FileMode { Text, Binary };
// Replace: a new file, written through a buffer beside the one it replaces (never truncating it) and put in its
// place by Close only when every byte is written and synced; until then, and after any failure, the old file stays
// as it was.
// Append: kept and added to at its end, every write passed to the file at once (a log stays whole up to its
// last write if the program dies).
enum class OpenHow { Replace, Append };

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts a new file that will replace an existing one (Append: creates it or keeps it).
    // False when it cannot be opened (an existing file the user may not write is not replaced either).
    bool Open(const std::string& path, FileMode mode, OpenHow how = OpenHow::Replace);
    bool IsOpen() const;

    // False once any write has failed (later writes are ignored), and after Close.
    bool Write(std::string_view text);
    bool Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The bytes as they are, whatever the mode.
    bool WriteRaw(std::string_view bytes);
    // Offset in the file where the next byte goes.
    uint64_t Position() const;

    // Flushes, syncs and closes; a new file then replaces the old one. False when anything since Open failed:
    // the new file is removed and the old one kept.
    bool Close();
    // Closes without keeping anything written: a half-written output must not look like a good one, nor cost
    // the file it was to replace.
    void Discard();

    bool Failed() const;
    int ErrorCode() const;
    const std::string& Path() const { return m_path; }
    FileMode Mode() const { return m_mode; }

private:
    bool WriteLocked(std::string_view text, bool translate);
    void Append(std::string_view text, bool translate);
    void Flush();
    void Fail(int err);
    bool CloseLocked();

    static constexpr size_t kBufferSize = 64 * 1024;
    mutable std::mutex m_lock;
    int m_fd = -1;
    ReplacementFile m_replacement;   // Replace: the new file until Close puts it in place
    FileMode m_mode = FileMode::Binary;
    OpenHow m_how = OpenHow::Replace;
    uint64_t m_position = 0;
    std::string m_path;
    std::string m_buffer;
    bool m_lastWasCr = false;
    bool m_failed = false;
    int m_errno = 0;
};

}  // namespace zs::sys

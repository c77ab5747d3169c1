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

namespace zs::sys {

enum class FileMode { Text, Binary };
// Truncate: a new or emptied file, written through a buffer. Append: kept and added to at its end,
// every write passed to the file at once (a log stays whole up to its last write if the program dies).
enum class OpenHow { Truncate, Append };

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file or truncates an existing one (Append: creates it or keeps it).
    // False when it cannot be opened.
    bool Open(const std::string& path, FileMode mode, OpenHow how = OpenHow::Truncate);
    bool IsOpen() const;

    // False once any write has failed (later writes are ignored), and after Close.
    bool Write(std::string_view text);
    bool Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The bytes as they are, whatever the mode.
    bool WriteRaw(std::string_view bytes);
    // Offset in the file where the next byte goes.
    uint64_t Position() const;

    // Flushes and closes; false when anything since Open failed.
    bool Close();
    // Closes and deletes the file: a half-written output must not look like a good one.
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
    FileMode m_mode = FileMode::Binary;
    OpenHow m_how = OpenHow::Truncate;
    uint64_t m_position = 0;
    std::string m_path;
    std::string m_buffer;
    bool m_lastWasCr = false;
    bool m_opened = false;
    bool m_failed = false;
    int m_errno = 0;
};

}  // namespace zs::sys

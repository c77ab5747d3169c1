// An output file that knows its mode. Linux has no text mode of its own: here a text-mode file writes
// CR LF for every LF (a line already ended with CR LF stays as it is), a binary-mode file writes bytes
// unchanged. Every failed write or close is remembered and reported.
#pragma once
#include <string>
#include <string_view>

namespace zs::sys {

enum class FileMode { Text, Binary };

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file or truncates an existing one. False when it cannot be opened.
    bool Open(const std::string& path, FileMode mode);
    bool IsOpen() const { return m_fd >= 0; }

    // False once any write has failed (later writes are ignored).
    bool Write(std::string_view text);
    bool Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Flushes and closes; false when anything since Open failed.
    bool Close();
    // Closes and deletes the file: a half-written output must not look like a good one.
    void Discard();

    bool Failed() const { return m_failed; }
    int ErrorCode() const { return m_errno; }
    const std::string& Path() const { return m_path; }
    FileMode Mode() const { return m_mode; }

private:
    void Append(std::string_view text);
    void Flush();
    void Fail(int err);

    static constexpr size_t kBufferSize = 64 * 1024;
    int m_fd = -1;
    FileMode m_mode = FileMode::Binary;
    std::string m_path;
    std::string m_buffer;
    bool m_lastWasCr = false;
    bool m_opened = false;
    bool m_failed = false;
    int m_errno = 0;
};

}  // namespace zs::sys

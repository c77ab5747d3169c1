// The desktop tool's two links to the receiver: the serial port with the receiver's settings, and a TCP
// client connection carrying the same byte stream. Both read with a bounded wait, so the reader never spins
// and always comes back to look at its stop flag.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include "platform/win/windef.h"
#include "receiver/nmea/ReceiverCommands.h"

namespace orvex {

constexpr size_t kReadPiece = 100;           // bytes per read
constexpr uint32_t kReadTimeoutMs = 30;      // serial read total time-out
constexpr uint32_t kSocketPollMs = 100;      // longest wait of one socket read
constexpr uint32_t kConnectTimeoutMs = 5000; // TCP connect

enum class ReadResult { Data, Nothing, Lost };

class ReceiverLink : public rx::CommandLink {
public:
    // Reads at most `size` bytes, waiting a bounded time. Lost when the device vanished or the peer closed.
    virtual ReadResult Read(char* buffer, size_t size, size_t* got) = 0;
    // Ends the link; a Read in progress returns within its bound.
    virtual void Close() = 0;
};

// "Can't Open ComPort!!" and the other texts of the link group.
extern const char kTextCantOpenPort[];
// The box only says the port did not open: why (no such device, permission, in use, not in the port map) goes to
// the standard error stream, `error` being GetLastError after CreateFile.
void ReportOpenFailure(const std::string& port, unsigned long error);
extern const char kTextSettingError[];     // followed by the system error code
extern const char kTextConnectionError[];  // followed by the socket error code

class SerialLink : public ReceiverLink {
public:
    ~SerialLink() override;
    // Opens "\\.\" + port with the receiver's settings at `baud`: binary, DTR on, RTS off, 8N1, no flow control,
    // queues 4096/128, read total 30 ms, write total 100 ms; the receive queue is purged. False with the text
    // to show; the port is closed again on any failure.
    bool Open(const std::string& port, int32_t baud, std::string* error);
    ReadResult Read(char* buffer, size_t size, size_t* got) override;
    bool Write(std::string_view text) override;
    bool IsOpen() const override { return m_handle != nullptr; }
    bool IsSocket() const override { return false; }
    void Close() override;
    HANDLE Handle() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

class SocketLink : public ReceiverLink {
public:
    ~SocketLink() override;
    // Connects within 5 s. False with the socket error code (the form shows "Connection Error :<code>") and,
    // in words, why (refused, no such host, unreachable, timed out) for the standard error stream.
    bool Connect(const std::string& host, int32_t port, int* errorCode, std::string* why = nullptr);
    ReadResult Read(char* buffer, size_t size, size_t* got) override;
    bool Write(std::string_view text) override;
    bool IsOpen() const override { return m_fd >= 0; }
    bool IsSocket() const override { return true; }
    // Shuts the connection down first, so a receive in progress wakes at once.
    void Close() override;

private:
    int m_fd = -1;
};

// The socket error code the form shows for a system error number (the codes users of the tool know).
int SocketErrorCode(int err);

// Why a connection to host:port failed, in words: `err` a system error number of the connect, or, when
// `lookupError` is not 0, the getaddrinfo result that found no address for the host.
std::string ConnectFailureText(const std::string& host, int32_t port, int err, int lookupError);

}  // namespace orvex

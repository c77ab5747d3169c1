/*
 * Implements the desktop tool's two receiver links and their failure reporting. SerialLink opens a
 * port with fixed line settings and bounded time-outs, then moves raw bytes through its handle.
 * SocketLink resolves an IPv4 host, connects without blocking and reads through poll. Both
 * classify reads as Data, Nothing or Lost, and Open/Connect close any earlier link first. Connect
 * failures become a number from SocketErrorCode and a sentence from ConnectFailureText.
 */
#include "receiver/desktop/ReceiverLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/serial/comm.h"
#include "platform/serial/portmap.h"

namespace orvex {

const char kTextCantOpenPort[] = "Can't Open ComPort!!";
const char kTextSettingError[] = "ComPort Setting Error!! Err_Code:";
const char kTextConnectionError[] = "Connection Error :";

namespace {
constexpr DWORD kInQueue = 4096;
constexpr DWORD kOutQueue = 128;
constexpr DWORD kWriteTimeoutMs = 100;
}  // namespace

void ReportOpenFailure(const std::string& port, unsigned long error) {
    std::fprintf(stderr, "%s\n", zs::serial::DescribeOpenFailure(port, error).c_str());
}

SerialLink::~SerialLink() { Close(); }

bool SerialLink::Open(const std::string& port, int32_t baud, std::string* error) {
    Close();
    std::string name = "\\\\.\\" + port;
    HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        ReportOpenFailure(port, GetLastError());
        *error = kTextCantOpenPort;
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = 28;
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.Flags = DCB_FBINARY | (DTR_CONTROL_ENABLE << DCB_FDTRCONTROL_SHIFT) | (RTS_CONTROL_DISABLE << DCB_FRTSCONTROL_SHIFT);
    dcb.XonLim = 4096;
    dcb.XoffLim = 1024;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    // A baud of zero or below is refused as ERROR_INVALID_PARAMETER without being applied; on
    // either failure the handle is closed, so the link stays closed.
    if (baud <= 0 || !SetCommState(h, &dcb)) {
        DWORD code = baud <= 0 ? ERROR_INVALID_PARAMETER : GetLastError();
        CloseHandle(h);
        *error = kTextSettingError + std::to_string(code);
        return false;
    }
    SetupComm(h, kInQueue, kOutQueue);
    // Reads get a total time-out of kReadTimeoutMs with no interval or per-byte part, so a read
    // may return nothing; writes get kWriteTimeoutMs in all.
    COMMTIMEOUTS t{0, 0, kReadTimeoutMs, 0, kWriteTimeoutMs};
    SetCommTimeouts(h, &t);
    // Only a fresh port is purged: a purge later would throw away the answer to a command just sent.
    PurgeComm(h, PURGE_RXCLEAR);
    m_handle = h;
    return true;
}

ReadResult SerialLink::Read(char* buffer, size_t size, size_t* got) {
    *got = 0;
    DWORD n = 0;
    // No handle or a failed ReadFile is Lost; zero bytes after the time-out is Nothing.
    if (!m_handle || !ReadFile(m_handle, buffer, static_cast<DWORD>(size), &n, nullptr)) return ReadResult::Lost;
    *got = n;
    return n ? ReadResult::Data : ReadResult::Nothing;
}

bool SerialLink::Write(std::string_view text) {
    if (!m_handle) return false;
    DWORD written = 0;
    // A partial write within the time-out counts as failure.
    return WriteFile(m_handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

void SerialLink::Close() {
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
}

SocketLink::~SocketLink() { Close(); }

bool SocketLink::Connect(const std::string& host, int32_t port, int* errorCode, std::string* why) {
    Close();
    *errorCode = 0;
    // Records the code, fills the text only when the caller asked for it, and returns false.
    auto fail = [&](int err, int lookupError, int code) {
        *errorCode = code;
        if (why) *why = ConnectFailureText(host, port, err, lookupError);
        return false;
    };
    // Rejected before any lookup: port 70000 gives SocketErrorCode(EADDRNOTAVAIL) and the "no such
    // port" text.
    if (port <= 0 || port > 65535) return fail(EADDRNOTAVAIL, 0, SocketErrorCode(EADDRNOTAVAIL));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int lookup = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (lookup != 0 || !found) {
        if (found) freeaddrinfo(found);
        // Success without an address is treated as EAI_NONAME; errno is passed only for
        // EAI_SYSTEM.
        return fail(lookup == EAI_SYSTEM ? errno : 0, lookup ? lookup : EAI_NONAME, SocketErrorCode(EHOSTUNREACH));
    }
    // Only the first IPv4 address is tried, copied out before the list is freed.
    sockaddr_in addr = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(errno, 0, SocketErrorCode(errno));
    int err = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
        // Poll waits up to kConnectTimeoutMs for writability; a zero return becomes ETIMEDOUT,
        // otherwise SO_ERROR holds the connect's outcome, 0 on success.
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, static_cast<int>(kConnectTimeoutMs));
            socklen_t len = sizeof err;
            if (r == 0) err = ETIMEDOUT;
            else if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
    }
    if (err != 0) {
        ::close(fd);
        return fail(err, 0, SocketErrorCode(err));
    }
    m_fd = fd;
    return true;
}

ReadResult SocketLink::Read(char* buffer, size_t size, size_t* got) {
    *got = 0;
    if (m_fd < 0) return ReadResult::Lost;
    pollfd p{m_fd, POLLIN, 0};
    // A poll time-out or interruption is Nothing, so the caller comes back to its stop flag.
    int r = ::poll(&p, 1, static_cast<int>(kSocketPollMs));
    if (r == 0) return ReadResult::Nothing;
    if (r < 0) return errno == EINTR ? ReadResult::Nothing : ReadResult::Lost;
    ssize_t n = ::recv(m_fd, buffer, size, 0);
    if (n > 0) {
        *got = static_cast<size_t>(n);
        return ReadResult::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ReadResult::Nothing;
    return ReadResult::Lost;   // the peer closed, or the connection broke
}

bool SocketLink::Write(std::string_view text) {
    if (m_fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        // Loops because send may take only part; MSG_NOSIGNAL makes a broken peer an error return,
        // not a signal.
        ssize_t n = ::send(m_fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full buffer gets up to kConnectTimeoutMs for room; otherwise the write fails, possibly
        // with part of the text already sent.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(kConnectTimeoutMs)) > 0) continue;
        }
        return false;
    }
    return true;
}

void SocketLink::Close() {
    if (m_fd < 0) return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
}

int SocketErrorCode(int err) {
    switch (err) {
    case ECONNREFUSED: return 10061;
    case ETIMEDOUT: return 10060;
    case EHOSTUNREACH: return 10065;
    case ENETUNREACH: return 10051;
    case ECONNRESET: return 10054;
    case ECONNABORTED: return 10053;
    case EADDRNOTAVAIL: return 10049;
    case EADDRINUSE: return 10048;
    case ENOTCONN: return 10057;
    // Unlisted numbers are offset by 10000: errno 5 gives 10005.
    default: return 10000 + err;
    }
}

std::string ConnectFailureText(const std::string& host, int32_t port, int err, int lookupError) {
    std::string head = "Cannot connect to " + host + " port " + std::to_string(port) + ": ";
    // Lookup failures are checked before err; other non-system lookup errors use gai_strerror's
    // text.
    if (lookupError == EAI_NONAME || lookupError == EAI_NODATA || lookupError == EAI_ADDRFAMILY)
        return head + "no such host (the name is not known)";
    if (lookupError == EAI_AGAIN) return head + "no such host found (no name server answered)";
    if (lookupError != 0 && lookupError != EAI_SYSTEM) return head + "the host name could not be looked up (" +
                                                              gai_strerror(lookupError) + ")";
    switch (err) {
    case ECONNREFUSED: return head + "the connection was refused (nothing listens on that port)";
    case EHOSTUNREACH: return head + "the host is unreachable";
    case ENETUNREACH: return head + "the network is unreachable";
    case ETIMEDOUT:
        return head + "timed out (no answer within " + std::to_string(kConnectTimeoutMs / 1000) + " s)";
    case EADDRNOTAVAIL:
        // EADDRNOTAVAIL also comes from Connect's own range check, so the port decides the text.
        if (port <= 0 || port > 65535) return head + "no such port (ports are 1 to 65535)";
        return head + "the address is not available";
    default: return head + "error " + std::to_string(err);
    }
}

}  // namespace orvex

#include "platform/serial/comm.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <atomic>
#include <memory>
#include <set>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

#include "platform/serial/portmap.h"
#include "platform/sys/codepage.h"
#include "platform/sys/handles.h"
#include "platform/serial/tty.h"

namespace {

constexpr int kWriteStallMs = 10000;          // without write time-outs, a device that takes no byte this long fails the write
constexpr uint64_t kQuietLineMs = 1000;       // without read time-outs, a read holding bytes returns after this quiet
constexpr uint64_t kFirstByteLookMs = 1000;   // without a total, a read waiting for its first byte looks this often
constexpr uint64_t kLineSliceMs = 1;          // a UART's FIFO or a USB bridge hands bytes over about this often
constexpr unsigned kPtyMajorFirst = 136, kPtyMajorLast = 143;

std::mutex g_lock;            // the set below
std::set<dev_t> g_unshared;   // devices held unshared by this process

// An open port in the handle table. Calls hold it while they use its descriptor; CloseHandle wakes
// them through `wake` and the descriptor is closed with the object, after the last of them returned,
// so its number is never reused under a running read or write.
class Port : public zs::sys::KernelObject {
public:
    ~Port() override {
        ReleaseExclusive();
        ::close(fd);
        if (wake >= 0) ::close(wake);
    }
    void OnClose() override {
        closed = true;
        // Another opener may take the device at once; the reader still holding the object reads nothing more.
        ReleaseExclusive();
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }
    void ReleaseExclusive() {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!exclusive) return;
        exclusive = false;
        zs::serial::tty::SetExclusive(fd, false);
        ::flock(fd, LOCK_UN);
        g_unshared.erase(device);
    }

    int fd = -1;
    int wake = -1;             // an eventfd, readable once the handle is closed
    std::atomic<bool> closed{false};
    dev_t device = 0;
    bool exclusive = false;    // under g_lock
    bool pty = false;
    std::mutex lock;           // the settings below
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
    DWORD mask = 0;
};

std::shared_ptr<Port> PortOf(HANDLE h) {
    auto port = zs::sys::LookupHandleAs<Port>(h);
    if (!port) SetLastError(ERROR_INVALID_HANDLE);
    return port;
}

// Runs f(port) under the port's settings lock; fails with ERROR_INVALID_HANDLE for unknown handles.
template <class F>
BOOL WithPort(HANDLE h, F f) {
    auto port = PortOf(h);
    if (!port) return FALSE;
    std::lock_guard<std::mutex> lock(port->lock);
    return f(*port);
}

// Waits for `events` on the port's descriptor or for its handle's close; false when closed.
bool PollPort(Port& p, short events, int waitMs, bool* ready) {
    pollfd fds[2] = {{p.fd, events, 0}, {p.wake, POLLIN, 0}};
    const int r = ::poll(fds, 2, waitMs);
    if (p.closed) return false;
    *ready = r > 0 && fds[0].revents != 0;
    return true;
}

// Sleeps `waitMs` or until the port's handle is closed, without waking for bytes; false when closed.
bool SleepOnPort(Port& p, int waitMs) {
    pollfd wake{p.wake, POLLIN, 0};
    ::poll(&wake, 1, waitMs);
    return !p.closed;
}

DWORD ErrnoToError(int e) {
    switch (e) {
    case ENOENT: case ENXIO: case ENODEV: case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    case EBUSY: case EWOULDBLOCK: return ERROR_ACCESS_DENIED;
    default: return ERROR_INVALID_PARAMETER;
    }
}

// Why the tty refused a line-settings call, as the Windows serial driver would say it.
DWORD LineErrnoToError(int e) {
    switch (e) {
    case ENOTTY: return ERROR_INVALID_FUNCTION;              // no serial device behind the handle
    case EIO: case ENODEV: case ENXIO: return ERROR_GEN_FAILURE;   // unplugged or hung up
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    default: return ERROR_INVALID_PARAMETER;                  // a speed or framing the driver refuses
    }
}

void DcbFromLine(const zs::serial::tty::LineSettings& s, DCB* d) {
    d->BaudRate = s.baud;
    d->ByteSize = static_cast<BYTE>(s.byteSize);
    d->Parity = static_cast<BYTE>(s.parity);
    d->StopBits = static_cast<BYTE>(s.stopBits);
    d->Flags = (d->Flags & ~(DCB_FPARITY | DCB_FOUTXCTSFLOW | DCB_FOUTX | DCB_FINX)) | DCB_FBINARY |
               (s.parityCheck ? DCB_FPARITY : 0) | (s.ctsFlow ? DCB_FOUTXCTSFLOW : 0) | (s.xonOut ? DCB_FOUTX : 0) |
               (s.xonIn ? DCB_FINX : 0);
}

// How long a read waits, as the port's time-outs say on Windows: the total (multiplier times the bytes asked
// for, plus the constant) bounds the whole read; a read holding bytes returns at its first look after the line has
// been quiet for the interval since its last byte came; MAXDWORD as interval with both totals 0 returns at once
// with what is there. Without an interval or a total, a read holding bytes returns after a quiet second.
struct ReadBounds {
    bool immediate = false;
    uint64_t totalMs = 0;   // 0: none
    uint64_t gapMs = 0;     // the quiet after the last byte that ends a read holding bytes; 0: none
};

ReadBounds BoundsOf(const COMMTIMEOUTS& t, DWORD count) {
    ReadBounds b;
    b.immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                  t.ReadTotalTimeoutConstant == 0;
    b.totalMs = static_cast<uint64_t>(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
    if (t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD) b.gapMs = t.ReadIntervalTimeout;
    else if (b.totalMs == 0) b.gapMs = kQuietLineMs;   // nothing else would end a read that has bytes
    return b;
}

// The time `bytes` take on the line at `baud` (ten bits a byte), plus the slice in which a UART or a USB bridge
// hands them over.
uint64_t LineTimeMs(DWORD bytes, DWORD baud) {
    if (baud == 0) baud = CBR_9600;
    return (static_cast<uint64_t>(bytes) * 10000 + baud - 1) / baud + kLineSliceMs;
}

// When the last of `bytes` that came while a read slept came in: the line was flowing as the read went to sleep,
// so they followed the byte before at the line's speed; never later than now. The read does not wake for them,
// so their arrival is known no closer than that.
std::chrono::steady_clock::time_point ArrivalOf(DWORD bytes, DWORD baud, std::chrono::steady_clock::time_point before) {
    if (baud == 0) baud = CBR_9600;
    const auto lineTime = std::chrono::milliseconds(static_cast<uint64_t>(bytes) * 10000 / baud);
    return std::min(before + lineTime, std::chrono::steady_clock::now());
}

uint64_t MsSince(std::chrono::steady_clock::time_point t) {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

}  // namespace

HANDLE CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                  HANDLE) {
    if (!name || !*name || disposition != OPEN_EXISTING || (flags & FILE_FLAG_OVERLAPPED)) {
        SetLastError(name && *name ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = zs::serial::ResolvePortName(name);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR : (access & GENERIC_WRITE) ? O_WRONLY : O_RDONLY;
    int fd = ::open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrnoToError(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    fstat(fd, &st);
    dev_t device = S_ISCHR(st.st_mode) ? st.st_rdev : st.st_ino;
    bool unshared = shareMode == 0;

    auto port = std::make_shared<Port>();
    port->fd = fd;
    port->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    port->device = device;
    port->pty = S_ISCHR(st.st_mode) && major(st.st_rdev) >= kPtyMajorFirst && major(st.st_rdev) <= kPtyMajorLast;
    if (port->wake < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;   // the port's destructor closes fd
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Unshared excludes every second opener: this process through the set, others (root too) through flock.
        if (unshared && (g_unshared.count(device) || flock(fd, LOCK_EX | LOCK_NB) != 0)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (unshared) {
            g_unshared.insert(device);
            port->exclusive = true;
            zs::serial::tty::SetExclusive(fd, true);
        }
    }
    port->dcb.DCBlength = sizeof(DCB);
    port->dcb.Flags = DCB_FBINARY | (DTR_CONTROL_ENABLE << DCB_FDTRCONTROL_SHIFT) | (RTS_CONTROL_ENABLE << DCB_FRTSCONTROL_SHIFT);
    port->dcb.XonChar = 0x11;
    port->dcb.XoffChar = 0x13;
    zs::serial::tty::LineSettings s;
    if (zs::serial::tty::GetLine(fd, &s)) {
        // A port starts as the Windows driver hands it out: binary, no flow control, no parity check, nothing
        // translated or echoed, whatever the tty's last user left. Only the framing stays, as a COM port keeps
        // its last speed; a line left hung up (speed 0) starts at the driver's 9600.
        s.ctsFlow = s.xonOut = s.xonIn = s.parityCheck = false;
        if (s.baud == 0) s.baud = CBR_9600;
        zs::serial::tty::SetLine(fd, s);
        DcbFromLine(s, &port->dcb);
    }
    HANDLE h = zs::sys::RegisterHandle(port);
    if (!h) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return h;
}

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
    if (!name) return CreateFile(nullptr, access, shareMode, security, disposition, flags, templateFile);
    std::u16string_view wide(name);
    const std::string narrow = zs::sys::Utf16ToUtf8(wide);
    return CreateFile(narrow.c_str(), access, shareMode, security, disposition, flags, templateFile);
}

// A read that holds some bytes while more are coming sleeps until the rest can have come at the line's speed (or
// the interval or the total runs out) and then takes all that came meanwhile, instead of waking for every few
// bytes a line hands over; only the close wakes it early. Waiting for a first byte, or on a line that paused, it
// watches the line as Windows does, so a one-byte read still returns with its byte.
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED) {
    if (read) *read = 0;
    // Held for the whole read: a CloseHandle meanwhile wakes the read, and the descriptor stays ours until then.
    auto port = PortOf(h);
    if (!port) return FALSE;
    COMMTIMEOUTS t;
    DWORD baud;
    {
        std::lock_guard<std::mutex> lock(port->lock);
        t = port->timeouts;
        baud = port->dcb.BaudRate;
    }
    const int fd = port->fd;
    if (count == 0) return TRUE;
    const ReadBounds bounds = BoundsOf(t, count);
    const auto start = std::chrono::steady_clock::now();
    auto lastBytes = start;   // when the last byte came in
    bool flowing = false;     // the last look at the line found new bytes
    bool slept = false;       // the read slept since its last look, without waking for the bytes that came
    DWORD got = 0;
    auto* out = static_cast<char*>(buffer);
    for (;;) {
        if (port->closed) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;   // the bytes of a read cut short by the close are dropped, as Windows drops them
        }
        ssize_t n = ::read(fd, out + got, count - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            lastBytes = slept ? ArrivalOf(static_cast<DWORD>(n), baud, lastBytes) : std::chrono::steady_clock::now();
            slept = false;
            flowing = true;
            if (got == count || bounds.immediate) break;
            continue;
        }
        // A raw tty with nothing waiting reads 0 bytes; a hung-up line (the far end closed) fails with EIO.
        bool hungUp = false;
        if (n == 0) {
            pollfd check{fd, POLLIN, 0};
            hungUp = ::poll(&check, 1, 0) > 0 && (check.revents & (POLLHUP | POLLERR));
        }
        if (hungUp || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            if (got > 0) break;
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (n < 0 && errno == EINTR) continue;
        slept = false;
        if (bounds.immediate) break;
        const uint64_t spent = MsSince(start);
        if (bounds.totalMs > 0 && spent >= bounds.totalMs) break;
        const uint64_t leftMs = bounds.totalMs > 0 ? bounds.totalMs - spent : UINT64_MAX;
        uint64_t waitMs = std::min(leftMs, kFirstByteLookMs);
        if (got > 0) {
            const uint64_t quiet = MsSince(lastBytes);
            if (bounds.gapMs > 0 && quiet >= bounds.gapMs) break;
            if (bounds.gapMs > 0) waitMs = std::min(waitMs, bounds.gapMs - quiet);
        }
        if (got > 0 && flowing) {
            // Bytes are coming: sleep until the rest can be here, then take all that came meanwhile.
            flowing = false;
            slept = true;
            SleepOnPort(*port, static_cast<int>(std::min(waitMs, LineTimeMs(count - got, baud))));
            continue;   // a close is reported at the top
        }
        // Nothing yet, or the line paused: wait on the line for its next byte, the gap or the total.
        bool ready = false;
        PollPort(*port, POLLIN, static_cast<int>(waitMs), &ready);
    }
    if (read) *read = got;
    return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED) {
    if (written) *written = 0;
    auto port = PortOf(h);
    if (!port) return FALSE;
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> lock(port->lock);
        t = port->timeouts;
    }
    // With a total time-out the write ends when it runs out, successfully, with what was written by then.
    const uint64_t total = static_cast<uint64_t>(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
    const auto start = std::chrono::steady_clock::now();
    const int fd = port->fd;
    const auto* in = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        if (port->closed) {
            SetLastError(ERROR_OPERATION_ABORTED);
            if (written) *written = done;
            return FALSE;
        }
        ssize_t n = ::write(fd, in + done, count - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            int waitMs = kWriteStallMs;
            if (total > 0) {
                auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
                if (static_cast<uint64_t>(spent) >= total) break;
                waitMs = static_cast<int>(std::min<uint64_t>(total - static_cast<uint64_t>(spent), kWriteStallMs));
            }
            bool ready = false;
            if (!PollPort(*port, POLLOUT, waitMs, &ready) || ready || total > 0) continue;
        }
        SetLastError(ERROR_INVALID_HANDLE);   // all bytes or a failure: never a silent short write
        if (written) *written = done;
        return FALSE;
    }
    if (written) *written = done;
    return TRUE;
}

BOOL GetCommState(HANDLE h, LPDCB dcb) {
    if (!dcb) return FALSE;
    return WithPort(h, [&](Port& p) {
        zs::serial::tty::LineSettings s;
        if (!zs::serial::tty::GetLine(p.fd, &s)) {
            SetLastError(LineErrnoToError(errno));
            return FALSE;
        }
        DcbFromLine(s, &p.dcb);
        *dcb = p.dcb;
        return TRUE;
    });
}

BOOL SetCommState(HANDLE h, LPDCB dcb) {
    if (!dcb || dcb->BaudRate == 0 || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
        dcb->StopBits > TWOSTOPBITS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithPort(h, [&](Port& p) {
        zs::serial::tty::LineSettings s;
        s.baud = dcb->BaudRate;
        s.byteSize = dcb->ByteSize;
        s.parity = dcb->Parity;
        s.stopBits = dcb->StopBits;
        s.ctsFlow = (dcb->Flags & DCB_FOUTXCTSFLOW) != 0;
        s.xonOut = (dcb->Flags & DCB_FOUTX) != 0;
        s.xonIn = (dcb->Flags & DCB_FINX) != 0;
        s.parityCheck = (dcb->Flags & DCB_FPARITY) != 0;
        if (!zs::serial::tty::SetLine(p.fd, s)) {
            SetLastError(LineErrnoToError(errno));
            return FALSE;
        }
        DWORD dtr = (dcb->Flags & DCB_FDTRCONTROL_MASK) >> DCB_FDTRCONTROL_SHIFT;
        DWORD rts = (dcb->Flags & DCB_FRTSCONTROL_MASK) >> DCB_FRTSCONTROL_SHIFT;
        // A pseudo-terminal has no modem lines; that is not an error of the line settings.
        zs::serial::tty::SetModemLines(p.fd, dtr != DTR_CONTROL_DISABLE, rts != RTS_CONTROL_DISABLE);
        p.dcb = *dcb;
        return TRUE;
    });
}

BOOL SetupComm(HANDLE h, DWORD, DWORD) {
    return WithPort(h, [](Port&) { return TRUE; });   // the kernel sizes its own queues
}

BOOL GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
    if (!timeouts) return FALSE;
    return WithPort(h, [&](Port& p) { *timeouts = p.timeouts; return TRUE; });
}

BOOL SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
    if (!timeouts) return FALSE;
    return WithPort(h, [&](Port& p) { p.timeouts = *timeouts; return TRUE; });
}

BOOL PurgeComm(HANDLE h, DWORD flags) {
    return WithPort(h, [&](Port& p) {
        bool in = (flags & PURGE_RXCLEAR) != 0;
        // On a pseudo-terminal written bytes are already on the far side: nothing waits in a transmitter.
        bool out = (flags & PURGE_TXCLEAR) != 0 && !p.pty;
        zs::serial::tty::Flush(p.fd, in, out);
        return TRUE;
    });
}

BOOL ClearCommError(HANDLE h, LPDWORD errors, LPCOMSTAT stat) {
    return WithPort(h, [&](Port& p) {
        int waiting = 0;
        if (::ioctl(p.fd, FIONREAD, &waiting) != 0) waiting = 0;
        if (errors) *errors = 0;
        if (stat) {
            *stat = COMSTAT{};
            stat->cbInQue = waiting > 0 ? static_cast<DWORD>(waiting) : 0;
        }
        return TRUE;
    });
}

BOOL SetCommMask(HANDLE h, DWORD mask) {
    return WithPort(h, [&](Port& p) { p.mask = mask; return TRUE; });
}

BOOL GetCommMask(HANDLE h, LPDWORD mask) {
    if (!mask) return FALSE;
    return WithPort(h, [&](Port& p) { *mask = p.mask; return TRUE; });
}

namespace zs::serial {
namespace {
// "COM3:" is the Windows CE form of the name: the reason names the port as the user knows it.
std::string ShownName(const std::string& name) {
    std::string shown = name;
    if (ComNumberOfName(shown) != 0 && !shown.empty() && shown.back() == ':') shown.pop_back();
    return shown;
}
}  // namespace

void ReportOpenFailure(const std::string& name, unsigned long error) {
    std::fprintf(stderr, "%s\n", DescribeOpenFailure(ShownName(name), error).c_str());
}

void ReportLineFailure(const std::string& name, unsigned long baud, unsigned long error) {
    const std::string shown = ShownName(name);
    std::fprintf(stderr, "%s\n", LineFailureText(shown, ResolvePortName(shown), baud, error).c_str());
}

DWORD CurrentLineSpeed(HANDLE h) {
    DWORD speed = 0;
    WithPort(h, [&](Port& p) {
        tty::LineSettings s;
        if (tty::GetLine(p.fd, &s)) speed = s.baud;
        return TRUE;
    });
    return speed;
}
}  // namespace zs::serial

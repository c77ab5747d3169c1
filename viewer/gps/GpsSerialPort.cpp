#include "viewer/gps/GpsSerialPort.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/serial/comm.h"

namespace {
constexpr DWORD kSupportedRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
constexpr DWORD kDefaultRate = 4800;
// A one-byte read with nothing to read returns after about 200 ms, so the reader sees a stop
// request within that time. The handheld build asked for reads that wait for the first byte;
// here both builds use the bounded read so a closing port never waits on a blocked reader.
constexpr DWORD kReadTimeoutMs = 100;
// Bytes the reader takes from the driver in one read when that many are waiting: a fast stream costs
// a read per piece, not per byte.
constexpr DWORD kReadChunk = 256;
// In the middle of a line with nothing waiting, the reader lets the rest of the line arrive this long before it
// reads again: a line that hands its bytes over a few at a time wakes it a few times a sentence, not for every
// few bytes, and a sentence reaches the callback at most this much later.
constexpr auto kLineRest = std::chrono::milliseconds(30);
}  // namespace

GpsSerialPort::GpsSerialPort() = default;

GpsSerialPort::~GpsSerialPort() { Close(); }

void GpsSerialPort::SetName(const char* name) {
    if (!name || !*name) return;
    std::strncpy(name_, name, sizeof name_ - 1);
    name_[sizeof name_ - 1] = 0;
}

DWORD GpsSerialPort::SupportedBaud(DWORD requested) {
    for (DWORD r : kSupportedRates)
        if (r == requested) return r;
    return kDefaultRate;
}

int GpsSerialPort::Open() {
    if (open_.load()) return 0;
    HANDLE h = CreateFile(name_, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        zs::serial::ReportOpenFailure(name_, GetLastError());
        return 0;
    }
    handle_ = h;
    SetupComm(handle_, kQueueSize, kQueueSize);
    Configure();
    stop_ = 0;
    reading_ = true;
    try {
        reader_ = std::thread(&GpsSerialPort::ReaderThreadProc, this);
    } catch (...) {
        reading_ = false;
        CloseHandle(handle_);
        handle_ = nullptr;
        return 0;
    }
    open_ = 1;
    return 1;
}

void GpsSerialPort::Configure() {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return;
    dcb.Flags |= DCB_FBINARY;
    dcb.ByteSize = dataBits_;
    if (parity_ == 'N') {
        dcb.Flags &= ~DCB_FPARITY;
        dcb.Parity = NOPARITY;
    }
    if (stopBits_ == 1) dcb.StopBits = ONESTOPBIT;
    dcb.BaudRate = SupportedBaud(baud_);
    if (!SetCommState(handle_, &dcb)) return;
    COMMTIMEOUTS t{kReadTimeoutMs, kReadTimeoutMs, kReadTimeoutMs, kReadTimeoutMs, kReadTimeoutMs};
    SetCommTimeouts(handle_, &t);
}

void GpsSerialPort::ReaderThreadProc(GpsSerialPort* port) {
    const bool lost = port->ReadLoop();
    port->reading_ = false;
    if (lost && port->lostCallback_) port->lostCallback_(port);
}

bool GpsSerialPort::ReadLoop() {
    // The bytes come from the driver in pieces: all that waits (up to a chunk) in one read. Between lines with
    // nothing waiting, a one-byte read waits for the next line within the time-outs; in the middle of a line the
    // reader rests first. Lines are cut from the piece as they always were.
    // Why the reader gathers a line itself: like the one-byte reads it grew from, no read asks for bytes that have
    // not come (one byte when nothing waits), so each returns as soon as it has them and a sentence goes on at its
    // line end, not an interval later; such a read never sleeps in the serial read for the rest of a line.
    // OrvexCE asks for whole pieces and leaves the gathering to the read.
    char chunk[kReadChunk];
    DWORD have = 0, next = 0;
    while (!stop_.load()) {
        std::memset(line_, 0, sizeof line_);
        int count = 0;
        bool complete = false;
        while (!complete && count < kMaxLineBytes) {
            if (next == have) {
                DWORD want = BytesWaiting();
                if (want == 0 && count > 0) {
                    if (!RestWhileLineArrives()) return false;
                    want = BytesWaiting();
                }
                DWORD got = 0;
                const BOOL ok = ReadFile(handle_, chunk, std::max<DWORD>(want, 1), &got, nullptr);
                if (stop_.load()) return false;
                // A failed read means the line is gone (a hung-up device): the stream has ended.
                if (!ok) return true;
                have = got;
                next = 0;
                continue;
            }
            // The rest of the line as far as this piece holds it: up to and including its first line end.
            const DWORD room = std::min<DWORD>(have - next, static_cast<DWORD>(kMaxLineBytes - count));
            const char* from = chunk + next;
            DWORD take = 0;
            while (take < room && !complete) {
                const char byte = from[take++];
                complete = byte == '\r' || byte == '\n';
            }
            std::memcpy(line_ + count, from, take);
            count += static_cast<int>(take);
            next += take;
        }
        if (line_[0] == '$' && callback_) callback_(line_, count, this);
    }
    return false;
}

DWORD GpsSerialPort::BytesWaiting() {
    COMSTAT stat{};
    DWORD errors = 0;
    if (!ClearCommError(handle_, &errors, &stat)) return 0;
    return std::min<DWORD>(stat.cbInQue, kReadChunk);
}

bool GpsSerialPort::RestWhileLineArrives() {
    std::unique_lock<std::mutex> lock(restLock_);
    restWake_.wait_for(lock, kLineRest, [this] { return stop_.load() != 0; });
    return !stop_.load();
}

int GpsSerialPort::Close() {
    open_ = 0;
    {
        std::lock_guard<std::mutex> lock(restLock_);
        stop_ = 1;
    }
    restWake_.notify_all();
    // Closing the handle wakes a read that is waiting for a byte; the reader sees the stop request
    // as soon as that read returns. The member keeps its value until the reader is gone.
    if (handle_) CloseHandle(handle_);
    if (reader_.joinable()) {
        if (reader_.get_id() == std::this_thread::get_id())
            reader_.detach();  // closing from a line callback: the loop ends right after it
        else
            reader_.join();
    }
    handle_ = nullptr;
    return 1;
}

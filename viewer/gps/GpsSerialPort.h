// The viewer's serial port: opens a COM port, configures it, and runs one reader thread that cuts
// the byte stream into lines and hands every line beginning with "$" to a line callback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/win/windef.h"

typedef void (*GpsLineCallback)(const char* line, int length, void* owner);
// Called on the reader thread as it ends because a read failed (the device went away), never after Close.
typedef void (*GpsLostCallback)(void* owner);

#ifdef GPS_HANDHELD
constexpr int kGpsPortNameSize = 10;  // characters, terminator included
#else
constexpr int kGpsPortNameSize = 12;
#endif

class GpsSerialPort {
public:
    static constexpr int kLineBufferSize = 1024;
    static constexpr int kMaxLineBytes = 513;
    static constexpr DWORD kQueueSize = 2048;

    GpsSerialPort();
    virtual ~GpsSerialPort();
    GpsSerialPort(const GpsSerialPort&) = delete;
    GpsSerialPort& operator=(const GpsSerialPort&) = delete;

    void SetLineCallback(GpsLineCallback callback) { callback_ = callback; }
    void SetLostCallback(GpsLostCallback callback) { lostCallback_ = callback; }
    int Open();
    // Closes the handle first, which ends a pending read at once, then joins the reader, so no read
    // outlives the port and nobody waits out a read time-out.
    int Close();
    bool IsOpen() const { return open_.load() != 0; }
    HANDLE GetHandle() const { return handle_; }
    // False once the reader has ended: closed, or the device went away.
    bool IsReading() const { return reading_.load(); }

    // Accepted as given; Configure turns rates outside the supported list into 4800.
    void SetBaud(DWORD baud) { baud_ = baud; }
    DWORD GetBaud() const { return baud_; }
    void SetName(const char* name);
    const char* GetName() const { return name_; }

    // The rate Configure applies for a requested one.
    static DWORD SupportedBaud(DWORD requested);

protected:
    void Configure();
    // True when the loop ended on a failed read rather than on a stop request.
    bool ReadLoop();
    static void ReaderThreadProc(GpsSerialPort* port);
    // Bytes the driver holds, up to one read's chunk.
    DWORD BytesWaiting();
    // The pause in the middle of a line; false once Close asked the reader to stop.
    bool RestWhileLineArrives();

private:
    std::atomic<int> open_{0};
    HANDLE handle_ = nullptr;
    GpsLineCallback callback_ = nullptr;
    GpsLostCallback lostCallback_ = nullptr;
    char line_[kLineBufferSize] = {};
    char name_[kGpsPortNameSize] = "COM1:";
    DWORD baud_ = 4800;
    char parity_ = 'N';
    uint8_t dataBits_ = 8;
    uint8_t stopBits_ = 1;
    std::thread reader_;
    std::atomic<int> stop_{0};    // set under restLock_, so a resting reader hears it at once
    std::mutex restLock_;
    std::condition_variable restWake_;
    std::atomic<bool> reading_{false};
};

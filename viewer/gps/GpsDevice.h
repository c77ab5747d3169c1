// One receiver connection: a serial port whose lines are parsed into one fix record, optionally
// echoed into a log list box, with a fix callback after every RMC sentence.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "platform/win/windef.h"
#include "viewer/gps/GpsNmea.h"
#include "viewer/gps/GpsSerialPort.h"

// Called on the reader thread with a copy of the record taken under the record's lock.
typedef int (*GpsFixCallback)(const GpsFix* fix, void* user);
// Called on the reader thread when it ends because the receiver went away.
typedef void (*GpsDeviceLostCallback)(void* user);

class GpsDevice : public GpsSerialPort, public GpsNmeaParser {
public:
    static constexpr int kMaxLogLines = 101;
    static constexpr size_t kMaxQueuedLogLines = 256;  // lines waiting for the interface thread

    GpsDevice() = default;
    ~GpsDevice() override;

    void SetPortName(const char* name) { SetName(name); }
    void SetBaudRate(DWORD rate) { SetBaud(rate); }
    void SetFixCallback(GpsFixCallback callback, void* user) {
        callback_ = callback;
        user_ = user;
    }
    // Set before Open: the reader reads it.
    void SetLostCallback(GpsDeviceLostCallback callback, void* user) {
        lost_ = callback;
        lostUser_ = user;
    }
    int Open();
    int Close() { return GpsSerialPort::Close(); }

    // A consistent copy of the record (the reader writes it under the same lock).
    GpsFix GetFix() const;
    void GetGridPosition(double& easting, double& northing) const;

    // The reader queues log lines; the interface thread moves them into the list box. The box may be
    // set while the reader runs: the handle is kept under the log's lock.
    void SetLogListBox(HWND listBox);
    HWND GetLogListBox() const;
    void DrainLog();

    int OnLine(const char* line, int length);

protected:
    static void LineCallback(const char* line, int length, void* owner);
    static void PortLost(void* owner);

private:
    mutable std::mutex fixMutex_;
    GpsFix fix_;
    GpsFixCallback callback_ = nullptr;
    void* user_ = nullptr;
    GpsDeviceLostCallback lost_ = nullptr;
    void* lostUser_ = nullptr;
    mutable std::mutex logMutex_;  // guards logList_ and logQueue_
    HWND logList_ = nullptr;
    std::deque<std::string> logQueue_;
};

// Scrolls a log list box so that its newest line is in view.
void ScrollToNewest(HWND list);

// Posted to the log list box's parent when lines wait; its handler calls GpsDevice::DrainLog.
constexpr UINT WM_GPS_LOG = 0x80FD;

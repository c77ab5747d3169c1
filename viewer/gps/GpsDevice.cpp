/*
 * Turns the serial port's lines into a shared GPS fix and a log for a list box. Open installs
 * static callbacks that cast the owner pointer back to the device. OnLine parses each line into
 * fix_ under fixMutex_, queues its text under logMutex_, and posts WM_GPS_LOG to the list's parent
 * only when the queue was empty, so one message covers a burst. DrainLog empties that queue into
 * the list. After an RMC sentence, the fix callback gets a copy of the fix.
 */
#include "viewer/gps/GpsDevice.h"

#include <cstring>

#include "platform/win/winuser.h"
#ifndef WM_SETREDRAW
#define WM_SETREDRAW 0x000B
#endif
#include "viewer/gps/GpsTmGrid.h"

namespace {
#ifdef GPS_HANDHELD
// Handheld log lines are cut to this many chars.
constexpr size_t kMaxLogText = 511;
#endif
}  // namespace

GpsDevice::~GpsDevice() { GpsSerialPort::Close(); }

int GpsDevice::Open() {
    // Both callbacks are installed before the port opens.
    SetLineCallback(&GpsDevice::LineCallback);
    GpsSerialPort::SetLostCallback(&GpsDevice::PortLost);
    return GpsSerialPort::Open();
}

void GpsDevice::PortLost(void* owner) {
    auto* device = static_cast<GpsDevice*>(owner);
    // The lost handler is optional; without one, a lost port is ignored here.
    if (device->lost_) device->lost_(device->lostUser_);
}

void GpsDevice::LineCallback(const char* line, int length, void* owner) {
    static_cast<GpsDevice*>(owner)->OnLine(line, length);
}

GpsFix GpsDevice::GetFix() const {
    std::lock_guard<std::mutex> lock(fixMutex_);
    // Readers get a copy taken under the lock, never a fix being parsed.
    return fix_;
}

void GpsDevice::GetGridPosition(double& easting, double& northing) const {
    const GpsFix fix = GetFix();
    GpsTmGrid grid;
    grid.lonDeg = fix.lonDeg, grid.lonMin = fix.lonMin, grid.lonSec = fix.lonSec;
    grid.latDeg = fix.latDeg, grid.latMin = fix.latMin, grid.latSec = fix.latSec;
    // Forward turns the degrees, minutes and seconds set above into easting and northing.
    grid.Forward();
    easting = grid.easting;
    northing = grid.northing;
}

int GpsDevice::OnLine(const char* line, int length) {
    GpsFix copy;
    {
        std::lock_guard<std::mutex> lock(fixMutex_);
        // A line that fails to parse is neither logged nor reported.
        if (!Parse(line, length, &fix_)) return 0;
        // The copy lets the callback run after the lock is released.
        copy = fix_;
    }
    HWND list = nullptr;
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        list = logList_;
    }
    if (list) {
#ifdef GPS_HANDHELD
        std::string text(line, static_cast<size_t>(length));
        // The '*' and checksum are cut off; without a '*', find gives npos and the whole line
        // stays.
        text = text.substr(0, text.find('*'));
        if (text.size() > kMaxLogText) text.resize(kMaxLogText);
#else
        std::string text(line, static_cast<size_t>(length));
#endif
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(logMutex_);
            // Only the first line of a burst wakes the window; later ones wait in the queue.
            wake = logQueue_.empty();
            logQueue_.push_back(std::move(text));
            // Past kMaxQueuedLogLines the oldest queued line is dropped.
            if (logQueue_.size() > kMaxQueuedLogLines) logQueue_.pop_front();
        }
        // Posting, not sending, keeps this thread from waiting on the window.
        if (wake) PostMessage(GetParent(list), WM_GPS_LOG, 0, 0);
    }
    // The fix callback runs outside both locks, and only when Parse marked the line as RMC.
    if (LastWasRmc() && callback_) callback_(&copy, user_);
    return 1;
}

void ScrollToNewest(HWND list) {
    // Asking for the last line as the top one scrolls as far as the list goes: its newest line shows
    // at the bottom, however many lines fit the box.
    const LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
    // An empty list is left as it is.
    if (n > 0) SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(n - 1), 0);
}

void GpsDevice::SetLogListBox(HWND listBox) {
    std::lock_guard<std::mutex> lock(logMutex_);
    // A null list stops new lines from being queued.
    logList_ = listBox;
}

HWND GpsDevice::GetLogListBox() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return logList_;
}

void GpsDevice::DrainLog() {
    std::deque<std::string> lines;
    HWND list = nullptr;
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        lines.swap(logQueue_);
        list = logList_;
    }
    // Queued lines are already taken out, so with no list they are discarded.
    if (!list || lines.empty()) return;
    // Redraw is off during the batch so the list repaints once.
    SendMessage(list, WM_SETREDRAW, 0, 0);
    for (const std::string& text : lines) {
        while (SendMessage(list, LB_GETCOUNT, 0, 0) >= kMaxLogLines) SendMessage(list, LB_DELETESTRING, 0, 0);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessage(list, WM_SETREDRAW, 1, 0);
    ScrollToNewest(list);
}

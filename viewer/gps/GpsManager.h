// The one object through which the viewer's windows use the receiver: opens and closes the
// connection, turns each RMC-completed fix into a grid position, keeps the in-memory track and
// tells up to 10 subscribed windows with WM_GPS_UPDATE.
//
// Updates are posted, never sent: the reader thread never waits on the interface thread, so
// closing (which joins the reader) cannot deadlock against a delivery. Each update is a copy of
// the position block and the fix record kept in a ring inside the manager; the message's wParam
// is its sequence number and lParam the address of its position block, and GetUpdate hands the
// window its own copy, tagged with the connection it came from.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/win/windef.h"
#include "viewer/gps/GpsDevice.h"

constexpr UINT WM_GPS_UPDATE = 0x80FC;
// Posted to the manager's lost window when the open connection's reader ended because the receiver
// went away; wParam is the connection's number (GpsManager::Connection).
constexpr UINT WM_GPS_LOST = 0x80FE;

enum : uint8_t {
    GPS_STATE_OPENED = 0,
    GPS_STATE_CLOSED = 1,
    GPS_STATE_NOFIX = 3,
    GPS_STATE_FIX = 4,
    GPS_STATE_PLAYBACK_END = 5,
};

struct GpsPosition {
    uint8_t state = GPS_STATE_CLOSED;
    int32_t x = 0, y = 0;
    int32_t prevX = 0, prevY = 0;
    uint16_t speed = 0;
    uint8_t satFigure = 0;
    GpsTime time{};
    int32_t headingChanged = 0;
    uint16_t headingRef = 0;
    uint16_t heading = 0;
    int32_t playback = 0;
};

// The 36-byte little-endian record of the track (also the image LoadTrack takes).
struct GpsTrackPoint {
    uint8_t marker;
    uint8_t unused1[3];
    int32_t x;
    int32_t y;
    uint16_t speed;
    uint8_t satFigure;
    uint8_t unused2;
    GpsTime time;
    uint16_t headingRef;
    uint16_t heading;
};
static_assert(sizeof(GpsTrackPoint) == 36, "track records are 36 bytes");

typedef void (*GpsPositionCallback)(const GpsPosition* position, void* user);

struct GpsUpdate {
    uint32_t sequence = 0;
    uint32_t connection = 0;
    GpsPosition position;
    GpsFix fix;
    bool hasFix = false;
};

class GpsManager {
public:
    static constexpr int kMaxSubscribers = 10;
    static constexpr int kTrackCapacity = 28800;
    static constexpr double kMaxKnots = 108.0;
    static constexpr double kKmhPerKnot = 1.86;
    static constexpr int kUpdateRing = 64;

    GpsManager();
    virtual ~GpsManager();

    int Open(const char* portName, DWORD baud, uint16_t headingRef);
    void Close();
    bool IsOpen() const;
    // A copy of the open device's record; false when closed.
    bool GetFix(GpsFix* fix) const;
    HANDLE GetPortHandle() const;
    void SetLogListBox(HWND listBox);
    // The window told with WM_GPS_LOST; set before Open.
    void SetLostWindow(HWND window) { lostWindow_ = window; }
    void DrainLog();

    int Subscribe(HWND window);
    int Unsubscribe(HWND window);
    int SubscriberCount() const;

    // The update a WM_GPS_UPDATE names (its wParam); false when it has been overwritten by 64
    // newer ones, in which case the newest is handed out.
    bool GetUpdate(WPARAM sequence, GpsUpdate* update) const;
    uint32_t Connection() const { return connection_; }

    static int FixCallback(const GpsFix* fix, void* user);
    static void LostCallback(void* user);
    int OnFix(const GpsFix& fix);

    // Offered for track playback and analysis; the viewer itself calls only ClearTrack.
    void ClearTrack();
    void SetPlaybackPos(int index) { playbackPos_ = index; }
    void LoadTrack(const void* bytes, size_t size);
    void AppendTrackRecord(const void* record);
    void BeginPlayback() { position_.playback = 1; }
    void EndPlayback();
    void PlaybackStep();
    void Reopen();
    int FilterJitter(int32_t x, int32_t y);
    static int Bearing(int fallback, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static uint8_t SatelliteFigure(const GpsFix* fix);

    int TrackLength() const { return trackLength_; }
    const GpsTrackPoint& TrackPoint(int i) const { return track_[static_cast<size_t>(i)]; }
    const GpsPosition& Position() const { return position_; }
    void SetPositionCallback(GpsPositionCallback callback, void* user) {
        positionCallback_ = callback;
        positionUser_ = user;
    }

private:
    void OnPosition(const GpsFix* fix);
    void CheckHeadingChange();
    void AppendTrackPoint();
    void Notify(const GpsFix* fix);
    static bool IsSpeedPlausible(double knots) { return knots >= 0 && knots <= kMaxKnots; }

    GpsPosition position_;
    int playbackPos_ = 0;
    int trackLength_ = 0;
    std::unique_ptr<std::array<GpsTrackPoint, kTrackCapacity>> trackStore_;
    std::array<GpsTrackPoint, kTrackCapacity>& track_;
    GpsPositionCallback positionCallback_ = nullptr;
    void* positionUser_ = nullptr;
    std::unique_ptr<GpsDevice> device_;
    // The position block and the device pointer as the reader sees them: a fix waiting at open is
    // taken only once Open has finished with both.
    std::mutex positionMutex_;
    std::atomic<HWND> lostWindow_{nullptr};
    int32_t jitterX_ = 0, jitterY_ = 0;

    mutable std::mutex mutex_;  // subscribers and the update ring
    int subscriberCount_ = 0;
    HWND subscribers_[kMaxSubscribers] = {};
    GpsUpdate ring_[kUpdateRing];
    uint32_t sequence_ = 0;
    uint32_t connection_ = 0;
};

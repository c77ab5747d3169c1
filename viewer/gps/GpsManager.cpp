/*
 * Turns receiver fixes into grid positions, keeps the in-memory track and passes each change to
 * the subscribed windows. The device's reader thread calls FixCallback, which runs OnFix under
 * positionMutex_. OnFix converts the fix, OnPosition checks the heading and appends a track point,
 * and Notify copies the position and fix into the update ring under mutex_, then posts
 * WM_GPS_UPDATE outside that lock. Open bumps the connection number that tags each update and each
 * WM_GPS_LOST, and Close joins the reader before it touches the position. Playback replays stored
 * track points through the same OnPosition and Notify path.
 */
#include "viewer/gps/GpsManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sys/clock.h"
#include "platform/win/winuser.h"
#include "viewer/gps/GpsTmGrid.h"

namespace {
// Stamped into the marker byte of every record written by AppendTrackPoint and AppendTrackRecord.
constexpr uint8_t kTrackMarker = 0x40;
// At or below this speed in km/h the previous heading is kept and no heading change is flagged.
constexpr int kHeadingSpeedKmh = 10;
constexpr int kHeadingChange = 20;
constexpr int kJitter = 50;
// The most repeated track points PlaybackStep skips in a single call.
constexpr int kPlaybackLook = 100;
constexpr uint32_t kReopenPauseMs = 1000;

// Converts to int32, saturating at both ends and reading NaN as 0, so a far-off or broken grid
// coordinate cannot overflow the cast.
int32_t TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
}  // namespace

GpsManager::GpsManager()
    : trackStore_(std::make_unique<std::array<GpsTrackPoint, kTrackCapacity>>()), track_(*trackStore_) {
    // The 28800 records (about 1 MB) live on the heap; ClearTrack only resets the counters and
    // leaves the records in place.
    ClearTrack();
}

GpsManager::~GpsManager() {
    if (device_) device_->Close();
}

int GpsManager::Open(const char* portName, DWORD baud, uint16_t headingRef) {
    // Returns 0 while a device is already open, -1 when the port cannot be opened and 1 on
    // success.
    if (device_ && device_->IsOpen()) return 0;
    position_.headingRef = headingRef;
    // Destroying the previous device closes its port and ends its reader before the new device is
    // made.
    device_.reset();
    auto device = std::make_unique<GpsDevice>();
    device->SetPortName(portName);
    device->SetBaudRate(baud);
    device->SetFixCallback(&GpsManager::FixCallback, this);
    device->SetLostCallback(&GpsManager::LostCallback, this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The new connection number is stamped on every update and on WM_GPS_LOST, so a window can
        // tell messages of an earlier connection from those of the current one.
        ++connection_;
    }
    // Held until the opening is announced: a sentence already waiting makes the reader's first fix
    // wait here instead of writing the block alongside.
    std::lock_guard<std::mutex> hold(positionMutex_);
    if (!device->Open()) {
        device_ = std::move(device);  // freed on the next open, as a failed device always was
        return -1;
    }
    device_ = std::move(device);
    position_.state = GPS_STATE_OPENED;
    Notify(nullptr);
    return 1;
}

void GpsManager::Close() {
    if (!device_) return;
    // The reader is joined first, so nothing writes the position while it is read here.
    device_->Close();
    position_.state = GPS_STATE_CLOSED;
    position_.prevX = position_.x;
    position_.prevY = position_.y;
    Notify(nullptr);
    device_.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    // Subscriptions end with the connection: windows must subscribe again after the next Open.
    subscriberCount_ = 0;
    std::fill(std::begin(subscribers_), std::end(subscribers_), nullptr);
}

bool GpsManager::IsOpen() const { return device_ && device_->IsOpen(); }

bool GpsManager::GetFix(GpsFix* fix) const {
    if (!IsOpen()) return false;
    if (fix) *fix = device_->GetFix();
    return true;
}

HANDLE GpsManager::GetPortHandle() const { return IsOpen() ? device_->GetHandle() : nullptr; }

void GpsManager::SetLogListBox(HWND listBox) {
    if (device_) device_->SetLogListBox(listBox);
}

void GpsManager::DrainLog() {
    if (device_) device_->DrainLog();
}

int GpsManager::Subscribe(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (subscriberCount_ >= kMaxSubscribers) return 0;
    // A window that is already subscribed is refused with 0 rather than added twice, so it
    // receives each update once.
    if (std::find(subscribers_, subscribers_ + subscriberCount_, window) != subscribers_ + subscriberCount_) return 0;
    subscribers_[subscriberCount_++] = window;
    return 1;
}

int GpsManager::Unsubscribe(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    HWND* end = subscribers_ + subscriberCount_;
    HWND* it = std::find(subscribers_, end, window);
    if (it == end) return 0;
    // Shifts the later entries down so the subscribers stay packed at the front, which is the
    // shape Notify copies.
    std::move(it + 1, end, it);
    subscribers_[--subscriberCount_] = nullptr;
    return 1;
}

int GpsManager::SubscriberCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return subscriberCount_;
}

bool GpsManager::GetUpdate(WPARAM sequence, GpsUpdate* update) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The slot is sequence % 64. For sequence 70 this is slot 6, which still holds 70 until update
    // 134 replaces it.
    const GpsUpdate& slot = ring_[sequence % kUpdateRing];
    if (slot.sequence == static_cast<uint32_t>(sequence)) {
        *update = slot;
        return true;
    }
    *update = ring_[sequence_ % kUpdateRing];
    return false;
}

int GpsManager::FixCallback(const GpsFix* fix, void* user) {
    return static_cast<GpsManager*>(user)->OnFix(*fix);
}

void GpsManager::LostCallback(void* user) {
    auto* manager = static_cast<GpsManager*>(user);
    uint32_t connection = 0;
    {
        std::lock_guard<std::mutex> lock(manager->mutex_);
        // Read under mutex_ because Open changes it on the interface thread.
        connection = manager->connection_;
    }
    // Posted rather than sent, so the reader thread never waits on the window.
    if (HWND window = manager->lostWindow_.load()) PostMessage(window, WM_GPS_LOST, connection, 0);
}

int GpsManager::OnFix(const GpsFix& fix) {
    // Open holds this lock while it announces the opening, so a fix that arrives during that time
    // waits here.
    std::lock_guard<std::mutex> hold(positionMutex_);
    // A negative speed or one above 108 knots is dropped: no state change and no update.
    if (!IsSpeedPlausible(fix.knots)) return 0;
    // A status other than 'A' keeps the last coordinates but is still announced, with the fix
    // attached.
    if (fix.status != 'A') {
        position_.state = GPS_STATE_NOFIX;
        OnPosition(&fix);
        return 1;
    }
    position_.time = fix.utc;
    position_.state = GPS_STATE_FIX;
    position_.prevX = position_.x;
    position_.prevY = position_.y;
    // Only degrees, minutes and seconds are passed to the grid; the hemisphere letters are not.
    GpsTmGrid grid;
    grid.lonDeg = fix.lonDeg, grid.lonMin = fix.lonMin, grid.lonSec = fix.lonSec;
    grid.latDeg = fix.latDeg, grid.latMin = fix.latMin, grid.latSec = fix.latSec;
    grid.Forward();
    position_.x = TruncToInt(grid.easting);
    position_.y = TruncToInt(grid.northing);
    // Example: 10 knots times 1.86 is 18.6, stored as 18 km/h. The result is clamped to the 16-bit
    // field.
    position_.speed = static_cast<uint16_t>(std::clamp(TruncToInt(fix.knots * kKmhPerKnot), 0, 65535));
    position_.satFigure = SatelliteFigure(&fix);
    // Above 10 km/h the course is mirrored, so course 90 becomes heading 270. At lower speeds the
    // previous heading stays.
    if (position_.speed > kHeadingSpeedKmh) position_.heading = static_cast<uint16_t>(360 - fix.course);
    OnPosition(&fix);
    return 1;
}

void GpsManager::OnPosition(const GpsFix* fix) {
    // Every fix is shown; only positions inside the grid's region are stored and steer the heading.
    if (position_.state != GPS_STATE_NOFIX && position_.x > 0 && position_.y > 0) {
        CheckHeadingChange();
        // Playback positions reach this point too. With no device open nothing is appended, so
        // replayed points are not stored a second time.
        if (IsOpen()) AppendTrackPoint();
    }
    Notify(fix);
}

void GpsManager::CheckHeadingChange() {
    if (position_.speed <= kHeadingSpeedKmh) {
        position_.headingChanged = 0;
        return;
    }
    // Example: with reference 90, heading 115 differs by 25, so the change is flagged and 115
    // becomes the reference. Heading 105 differs by 15 and leaves the reference at 90.
    const int d = int(position_.heading) - int(position_.headingRef);
    if (d <= -kHeadingChange || d >= kHeadingChange) {
        position_.headingChanged = 1;
        position_.headingRef = position_.heading;
    } else {
        position_.headingChanged = 0;
    }
}

uint8_t GpsManager::SatelliteFigure(const GpsFix* fix) {
    if (!fix) return 0;
    uint8_t n = 0;
    if (fix->status == 'A') {
        // Counts satellites with a positive signal-to-noise value among the first inView slots, at
        // most 12. A fix whose status is not 'A' counts none.
        const int slots = std::clamp(fix->inView, 0, kGpsSatelliteSlots);
        for (int i = 0; i < slots; ++i)
            if (fix->sats[i].snr > 0) ++n;
    }
    // Example: 5 satellites with signal give figure 3, while 9 give 7, which is then reduced to 5.
    if (n > 0) n = static_cast<uint8_t>(n - 2);
    if (n > 6) n = 5;
    return n;
}

void GpsManager::AppendTrackPoint() {
    // At 28800 records the track stops growing, and further points are dropped without notice.
    if (trackLength_ >= kTrackCapacity) return;
    GpsTrackPoint& p = track_[static_cast<size_t>(trackLength_++)];
    // Zeroes the unused bytes before the fields are filled.
    p = GpsTrackPoint{};
    p.marker = kTrackMarker;
    p.x = position_.x;
    p.y = position_.y;
    p.speed = position_.speed;
    p.satFigure = position_.satFigure;
    p.time = position_.time;
    p.headingRef = position_.headingRef;
    p.heading = position_.heading;
}

void GpsManager::Notify(const GpsFix* fix) {
    HWND targets[kMaxSubscribers];
    int count = 0;
    uint32_t sequence = 0;
    const GpsPosition* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sequence = ++sequence_;
        // Each call takes the next sequence and overwrites the ring slot it maps to. The
        // subscriber list is copied under mutex_ so that PostMessage runs without the lock.
        GpsUpdate& slot = ring_[sequence % kUpdateRing];
        slot.sequence = sequence;
        slot.connection = connection_;
        slot.position = position_;
        slot.hasFix = fix != nullptr;
        slot.fix = fix ? *fix : GpsFix{};
        block = &slot.position;
        count = subscriberCount_;
        std::copy(subscribers_, subscribers_ + count, targets);
    }
    // wParam carries the sequence GetUpdate looks up; lParam is the address of that slot's
    // position block.
    for (int i = 0; i < count; ++i)
        PostMessage(targets[i], WM_GPS_UPDATE, sequence, reinterpret_cast<LPARAM>(block));
    // The position callback gets the live block, not the ring copy, and runs on whichever thread
    // called Notify.
    if (positionCallback_) positionCallback_(&position_, positionUser_);
}

void GpsManager::ClearTrack() {
    playbackPos_ = 0;
    trackLength_ = 0;
}

void GpsManager::LoadTrack(const void* bytes, size_t size) {
    // Example: 100 bytes are copied in full but count as 2 records (72 bytes); the other 28 bytes
    // land in the third slot uncounted.
    size = std::min(size, sizeof(GpsTrackPoint) * kTrackCapacity);
    ClearTrack();
    if (!bytes || size == 0) return;
    std::memcpy(track_.data(), bytes, size);
    trackLength_ = static_cast<int>(size / sizeof(GpsTrackPoint));
}

void GpsManager::AppendTrackRecord(const void* record) {
    if (trackLength_ >= kTrackCapacity || !record) return;
    GpsTrackPoint& p = track_[static_cast<size_t>(trackLength_++)];
    // The record is copied as it is, except for its marker, which is overwritten.
    std::memcpy(&p, record, sizeof p);
    p.marker = kTrackMarker;
}

void GpsManager::EndPlayback() {
    position_.playback = 0;
    position_.state = GPS_STATE_CLOSED;
    Notify(nullptr);
    // The reference is cleared only after the closing update is sent, so that update still carries
    // the old reference.
    position_.headingRef = 0;
}

void GpsManager::PlaybackStep() {
    // The index is already past the last record, so the end is reported and nothing moves.
    if (playbackPos_ >= trackLength_) {
        position_.state = GPS_STATE_PLAYBACK_END;
        Notify(nullptr);
        return;
    }
    position_.state = GPS_STATE_FIX;
    position_.prevX = position_.x;
    position_.prevY = position_.y;
    // Records equal to the current position are skipped, up to 100 per call. If all 100 repeat it,
    // the call returns with playbackPos_ 100 further on and no update sent.
    for (int look = 0; look < kPlaybackLook; ++look) {
        const GpsTrackPoint& p = track_[static_cast<size_t>(playbackPos_)];
        if (p.x == position_.x && p.y == position_.y) {
            if (++playbackPos_ >= trackLength_) {
                position_.state = GPS_STATE_PLAYBACK_END;
                Notify(nullptr);
                return;
            }
            continue;
        }
        position_.x = p.x;
        position_.y = p.y;
        position_.speed = p.speed;
        position_.satFigure = p.satFigure;
        position_.time = p.time;
        // As with live fixes, the stored heading is taken only above 10 km/h.
        if (p.speed > kHeadingSpeedKmh) position_.heading = p.heading;
        OnPosition(nullptr);
        return;
    }
}

void GpsManager::Reopen() {
    if (!IsOpen()) return;
    device_->Close();
    // Pauses 1000 ms between closing the same device and opening it again with its stored port
    // name and rate.
    zs::sys::CurrentClock().SleepMs(kReopenPauseMs);
    device_->Open();
}

int GpsManager::FilterJitter(int32_t x, int32_t y) {
    // A point within 50 units of the stored point on both axes passes with 1 and leaves the stored
    // point unchanged. Example: with stored (1000, 2000), the point (1030, 2040) passes. The point
    // (1100, 2000) becomes the stored point and returns 0, unless the stored point had a zero
    // coordinate.
    if (std::abs(x - jitterX_) <= kJitter && std::abs(y - jitterY_) <= kJitter) return 1;
    const bool first = jitterX_ == 0 || jitterY_ == 0;
    jitterX_ = x;
    jitterY_ = y;
    return first ? 1 : 0;
}

// Gives the angle of the first point's offset from the second in whole degrees: +y gives 0, +x
// 270, -y 180 and -x 90. Identical points return the fallback.
int GpsManager::Bearing(int fallback, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const double dx = double(x1) - double(x2);
    const double dy = double(y1) - double(y2);
    if (dx == 0 && dy == 0) return fallback;
    if (dx == 0 && dy >= 1) return 0;
    if (dx >= 1 && dy == 0) return 270;
    if (dx == 0 && dy < 0) return 180;
    if (dx < 0 && dy == 0) return 90;
    constexpr double kPi = 3.1416159;
    // The angle from the y axis, rounded up when its first decimal is 5 or more. Example: dx = dy
    // = 100 gives about 45, and then 360 - 45 = 315.
    const double degrees = std::acos(std::fabs(dy) / std::sqrt(dx * dx + dy * dy)) * 180 / kPi;
    const int whole = static_cast<int>(degrees);
    const int tenths = static_cast<int>((degrees - whole) * 10);
    const int a = tenths < 5 ? whole : whole + 1;
    int result;
    if (dx >= 1 && dy >= 1)
        result = 360 - a;
    else if (dx >= 1)
        result = a + 180;
    else if (dy < 0)
        result = 180 - a;
    else
        result = a;
    // A result of 360 is folded to 0.
    return result == 360 ? 0 : result;
}

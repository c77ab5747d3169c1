// A download against the logger simulator on a pseudo-terminal: the simulator entered in a private
// port map as COM12, the connection page's port opened on it, and a view that records what the
// download does to the interface.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "logger/link/AppSettings.h"
#include "logger/link/LoggerPort.h"
#include "logger/link/TrackLogDownload.h"
#include "platform/sys/clock.h"
#include "tests/support/PrivatePorts.h"
#include "tools/logger_sim/LoggerSim.h"

namespace dltest {

// Real time, plus jumps the test makes when it knows the line is silent (long silence limits).
class JumpClock : public zs::sys::Clock {
public:
    // NowMs adds every jump made so far to the real time, so silence limits pass at once, while
    // SleepMs still waits the real time and the line keeps working.
    uint64_t NowMs() override { return m_real.NowMs() + m_offset; }
    void SleepMs(uint32_t ms) override { m_real.SleepMs(ms); }
    void Jump(uint64_t ms) { m_offset += ms; }

private:
    zs::sys::RealClock m_real;
    // The offset is atomic because the test thread jumps it while the download's threads read
    // NowMs.
    std::atomic<uint64_t> m_offset{0};
};

// Records each interface call as a string event, or in the progress, status or line lists, under
// m_lock, because the download thread calls these while the test thread reads them.
class TestView : public DownloadView, public TrackFileStatus {
public:
    // Connect sets both pointers; DisconnectQuiet uses them without checking, so a download must
    // not disconnect before Connect has run.
    TrackLogDownload* download = nullptr;
    LoggerPort* port = nullptr;
    bool cancel = false;
    bool timerWorks = true;
    TransformOptions options;

    void PrepareUpload() override { Event("prepare"); }
    void LockInterface() override { Event("lock"); }
    void UnlockInterface() override { Event("unlock"); }
    void SetProgress(int percent) override {
        std::lock_guard<std::mutex> l(m_lock);
        m_progress.push_back(percent);
    }
    void SetStatusLine(const std::string& text) override {
        Event("status:" + text);
        std::lock_guard<std::mutex> l(m_lock);
        m_status = text;
    }
    // With cancel set, the event is "transform:cancel" and *o is left untouched; otherwise the
    // test's options are copied out and the transform goes ahead.
    bool RunTransformDialog(TransformOptions* o) override {
        Event(cancel ? "transform:cancel" : "transform:ok");
        if (cancel) return false;
        *o = options;
        return true;
    }
    void ShowMessage(const std::string& text, const std::string& caption, UINT type) override {
        Event("message:" + text + "|" + caption + "|" + std::to_string(type));
    }
    void EnableKeepAlive(int enable) override {
        Event("keepalive:" + std::to_string(enable));
        // The setting holds the inverse of the flag: enable 1 stores 0 and enable 0 stores 1.
        theSettings.m_keepAliveEnded = enable ? 0 : 1;
    }
    zs::photos::PhotoLinkOutcome CombineTrackWithPhotos(const std::string& trackPath, const std::string& kmlPath,
                                                        const std::string& photoFolder,
                                                        zs::photos::PhotoFolderCache* cache,
                                                        std::vector<std::string>* failedCopies) override {
        // Only the file name is recorded. When there is no '/', find_last_of gives npos and npos +
        // 1 wraps to 0, so the whole path is kept. For example, "/tmp/x/a.kml" records
        // "link:a.kml".
        Event("link:" + kmlPath.substr(kmlPath.find_last_of('/') + 1));
        return DownloadView::CombineTrackWithPhotos(trackPath, kmlPath, photoFolder, cache, failedCopies);
    }
    // Sends command 2 on the still-open port before closing it. It then clears g_PortOpen and
    // frees the reply buffer, so later code sees no port.
    void DisconnectQuiet() override {
        Event("disconnect");
        download->SendZarvoCommand(2, "");
        port->ClosePort();
        g_PortOpen = 0;
        download->FreeReplyBuffer();
    }
    void ShowConnectionPage() override { Event("connection-page"); }
    TrackFileStatus& FileStatus() override { return *this; }
    void EnableFileStatusOk() override { Event("status-ok"); }
    // The request is recorded even when timerWorks is false; in that case FALSE is returned and
    // the timer is not marked running.
    BOOL SetWatchdogTimer(UINT id, UINT ms) override {
        Event("timer:" + std::to_string(id) + ":" + std::to_string(ms));
        if (!timerWorks) return FALSE;
        m_timerRunning = true;
        return TRUE;
    }
    // exchange makes only the first kill after a successful set return TRUE; a second kill returns
    // FALSE. Kills are not recorded as events.
    BOOL KillWatchdogTimer(UINT id) override {
        bool was = m_timerRunning.exchange(false);
        return was ? TRUE : FALSE;
    }
    bool TimerRunning() const { return m_timerRunning; }

    void Show() override { Event("show-status"); }
    void AddLine(const std::string& text) override {
        std::lock_guard<std::mutex> l(m_lock);
        m_lines.push_back(text);
    }

    // Each accessor returns a copy taken under the lock, so callers can iterate while the download
    // thread keeps appending.
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_events;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_lines;
    }
    std::vector<int> Progress() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_progress;
    }
    std::string Status() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_status;
    }
    // Exact match against a snapshot of the events; prefixes do not count.
    bool Saw(const std::string& e) const {
        for (const auto& x : Events())
            if (x == e) return true;
        return false;
    }

private:
    void Event(const std::string& e) {
        std::lock_guard<std::mutex> l(m_lock);
        m_events.push_back(e);
    }
    mutable std::mutex m_lock;
    std::vector<std::string> m_events, m_lines;
    std::vector<int> m_progress;
    std::string m_status;
    std::atomic<bool> m_timerRunning{false};
};

// "bytes ADDR HH HH ..." memory-script line.
inline std::string BytesLine(uint32_t address, const void* data, size_t n) {
    // 16 bytes hold "0x" plus at most 8 hex digits of a uint32 and the terminator. Each data byte
    // adds 3 characters. For example, address 0x200 with bytes AA 01 gives "bytes 0x200 AA 01".
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", address);
    std::string line = std::string("bytes ") + b;
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, " %02X", static_cast<const unsigned char*>(data)[i]);
        line += b;
    }
    return line;
}

// Always the record's full 16 bytes, one memory slot.
inline std::string RecordLine(uint32_t address, const TrackRecord& r) { return BytesLine(address, r.bytes, 16); }

// Noon UTC on January 2nd of a year, as logger seconds.
inline uint32_t Jan2Noon(int year) {
    // Counts the days of the years from 1970 under the Gregorian leap rule. +1 moves from January
    // 1st to the 2nd, and 12 * 3600 adds noon. For 1971: (365 + 1) * 86400 + 43200 = 31665600.
    int64_t days = 0;
    for (int y = 1970; y < year; ++y) days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    return static_cast<uint32_t>((days + 1) * 86400 + 12 * 3600);
}

// Only the time and latitude vary; longitude 121.25 and 88.0 are the same in every point.
inline TrackRecord Point(uint32_t t, float lat = 24.5f) { return TrackRecord::Make(t, lat, 121.25f, 88.0f); }
inline TrackRecord Marker() { return TrackRecord::FromText(kTrackStartMarker); }
inline TrackRecord WaypointMarker() { return TrackRecord::FromText(kWaypointMarker); }

// The name of user alice's track file, in UTC, without its extension.
inline std::string TrackName(uint32_t start, uint32_t finish) {
    // Formats in UTC through gmtime_r as YYYYMMDD-HHMMSS, so names do not depend on the machine's
    // time zone. For example, t = 10 gives "19700101-000010".
    auto text = [](uint32_t t) {
        time_t v = t;
        struct tm tm;
        gmtime_r(&v, &tm);
        char b[32];
        std::snprintf(b, sizeof b, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                      tm.tm_min, tm.tm_sec);
        return std::string(b);
    };
    // The prefix "alice" matches the simulator user and the user name that Harness and Connect
    // set.
    return "alice_T-580_Start_" + text(start) + "_Finish_" + text(finish);
}

class Harness {
public:
    zs::sim::SimOptions sim;
    TestView view;
    LoggerPort port;
    std::unique_ptr<TrackLogDownload> download;
    zs::test::PrivatePorts ports{"zs-download"};
    zs::sim::LoggerSim* logger = nullptr;
    std::string dir;
    std::string out;

    // Each harness gets its own port directory, with the output folder "out" inside it. The output
    // folder is the track log folder the transform dialog hands back.
    Harness() {
        dir = ports.Dir();
        out = dir + "/out";
        std::filesystem::create_directory(out);
        sim.bridge = true;
        sim.user = "alice";
        view.options.trackLogFolder = out;
    }
    // Stops the download thread before closing the port it reads, frees the download only after
    // both, and stops the simulators last.
    ~Harness() {
        if (download) download->StopDownload();
        if (port.m_hPort && port.m_hPort != INVALID_HANDLE_VALUE) port.ClosePort();
        download.reset();
        ports.StopSims();
    }

    // Starts the simulator and connects; false with a message when anything fails.
    bool Connect(uint32_t writeAddress, bool wrapped) {
        // The same write address goes to the simulator and to the global settings. The simulator
        // is entered as port 12, which the port opens as "COM12".
        sim.writeAddress = writeAddress;
        std::string error;
        logger = ports.Start<zs::sim::LoggerSim>(sim, 12, &error);
        if (!logger) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return false;
        }
        theSettings.m_userName = "alice";
        theSettings.m_writeAddress = writeAddress;
        theSettings.m_memoryWrapped = wrapped ? 1 : 0;
        // theSettings is global, so each Connect resets the values a previous test may have
        // changed.
        theSettings.m_keepAliveEnded = 0;
        theSettings.m_highSpeed = 0;
        port.m_portName = "COM12";
        port.m_baudRate = 38400;
        // On failure no download exists yet, so the destructor skips StopDownload.
        if (!port.OpenPort()) return false;
        g_PortOpen = 1;
        download = std::make_unique<TrackLogDownload>(&port, &view);
        view.download = download.get();
        view.port = &port;
        return download->AllocReplyBuffer();
    }

    // The whole "Upload", until the download thread has ended and the logger has read everything the program
    // wrote (both bounded; a logger that hung up reads no more): what the logger received is then complete.
    bool Upload(DWORD boundMs = 240000) {
        // JoinDownload waits for the download thread within boundMs. After that, either the logger
        // has read all input or it hung up.
        download->OnUpload();
        return download->JoinDownload(boundMs) && (logger->WaitAllRead(kAllReadBoundMs) || logger->HungUp());
    }
    static constexpr int kAllReadBoundMs = 10000;

    // Waits (bounded, on the logger's own events) until it has received `n` memory-read requests.
    bool WaitForReadRequests(size_t n) {
        // At most 200 waits of 50 ms each, about 10 s in all, each waking on the next sentence the
        // logger receives.
        for (int i = 0; i < 200 && ReadRequests().size() < n; ++i)
            logger->WaitForSentences(logger->Sentences().size() + 1, 50);
        return ReadRequests().size() >= n;
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        // Sorted, so comparisons do not depend on directory order.
        for (const auto& e : std::filesystem::directory_iterator(out)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Read(const std::string& name) const {
        std::string path = out + "/" + name;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return {};
        std::string s;
        char b[65536];
        // Reads in 64 KiB blocks until fread returns 0. A file that cannot be opened gives an
        // empty string.
        for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
        std::fclose(f);
        return s;
    }
    // The logger's memory bytes of some slots, concatenated.
    std::string MemorySlots(std::initializer_list<uint32_t> addresses) const {
        std::string s;
        // Copies 16 bytes at each address, in the given order.
        for (uint32_t a : addresses) s.append(reinterpret_cast<const char*>(logger->Memory().data() + a), 16);
        return s;
    }
    std::vector<std::string> ReadRequests() const {
        std::vector<std::string> r;
        for (const auto& s : logger->Sentences())
            if (s.rfind("$PQZR182,7,", 0) == 0) r.push_back(s);
        return r;
    }
};

}  // namespace dltest

// A firmware update against the logger simulator on a pseudo-terminal (COM12 in a private port map), with
// the flash library's trace on, the program's folder pointed at a folder of the test's own and a view that
// records what the update does to the interface.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "logger/link/AppSettings.h"
#include "logger/link/FirmwareImage.h"
#include "logger/link/FirmwareUpdate.h"
#include "platform/sys/clock.h"
#include "platform/sys/module.h"
#include "platform/sys/registry.h"
#include "tests/support/PrivatePorts.h"
#include "tools/logger_sim/LoggerSim.h"

namespace fwtest {

namespace fs = std::filesystem;

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The body followed by its CRC-32, little-endian.
inline std::string ImageOf(const std::string& body) {
    const uint32_t crc = Crc32(reinterpret_cast<const BYTE*>(body.data()), body.size());
    std::string out = body;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(crc >> (8 * i));
    return out;
}

// Waits of a second or more pass at once; a shorter pause (a poll of the port) ends once the logger has
// handled everything written to it and sent everything it had to say, so its answers are there to read.
class PacedClock : public zs::sys::Clock {
public:
    explicit PacedClock(zs::sim::LoggerSim& sim) : m_sim(sim) {}
    uint64_t NowMs() override { return m_real.NowMs() + m_skipped; }
    void SleepMs(uint32_t ms) override {
        m_skipped += ms;
        if (ms >= 1000) {
            std::this_thread::yield();
            return;
        }
        m_sim.WaitAllRead(kBoundMs);
        m_sim.WaitIdle(0, kBoundMs);
    }

private:
    static constexpr int kBoundMs = 5000;
    zs::sim::LoggerSim& m_sim;
    zs::sys::RealClock m_real;
    std::atomic<uint64_t> m_skipped{0};
};

class TestView : public FirmwareView {
public:
    void Reset() {
        std::lock_guard<std::mutex> l(m_lock);
        m_events.clear();
        m_statuses.clear();
        m_progress.clear();
        m_finished = false;
        m_runningAtUnlock = false;
    }
    // Asked when the flash thread unlocks the interface: the update must still say it runs then.
    void SetRunningProbe(std::function<bool()> probe) { m_runningProbe = std::move(probe); }
    bool RunningAtUnlock() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_runningAtUnlock;
    }
    void ShowMessage(const std::string& text, const std::string& caption, UINT type) override {
        Event("message:" + text + "|" + caption + "|" + std::to_string(type));
    }
    void LockInterface() override { Event("lock"); }
    void UnlockInterface() override {
        Event("unlock");
        const bool running = m_runningProbe && m_runningProbe();
        std::lock_guard<std::mutex> l(m_lock);
        m_runningAtUnlock = running;
        m_finished = true;
        m_changed.notify_all();
    }
    void SetStatusLine(const std::string& text) override {
        std::lock_guard<std::mutex> l(m_lock);
        if (m_statuses.empty() || m_statuses.back() != text) m_statuses.push_back(text);
    }
    void SetProgress(int percent) override {
        std::lock_guard<std::mutex> l(m_lock);
        m_progress.push_back(percent);
        m_changed.notify_all();
    }
    bool WaitFinished(int seconds = 120) {
        std::unique_lock<std::mutex> l(m_lock);
        return m_changed.wait_for(l, std::chrono::seconds(seconds), [this] { return m_finished; });
    }
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_events;
    }
    std::vector<std::string> Statuses() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_statuses;
    }
    std::vector<int> Progress() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_progress;
    }
    std::string LastStatus() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_statuses.empty() ? "" : m_statuses.back();
    }

private:
    void Event(const std::string& e) {
        std::lock_guard<std::mutex> l(m_lock);
        m_events.push_back(e);
    }
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events, m_statuses;
    std::vector<int> m_progress;
    bool m_finished = false;
    bool m_runningAtUnlock = false;
    std::function<bool()> m_runningProbe;
};

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-fwup");
        m_dir = m_ports->Dir();
        m_program = m_dir + "/program";
        m_images = m_dir + "/images";
        fs::create_directories(m_program);
        fs::create_directories(m_images);
        setenv("ZS_REGISTRY_FILE", (m_dir + "/registry").c_str(), 1);
        m_trace = m_dir + "/trace.txt";
        setenv("TARNEL_TRACE", m_trace.c_str(), 1);
        unsetenv("TARNEL_FAULT");
        unsetenv("TARNEL_STALL_FILE");
        theSettings = CAppSettings();
        theSettings.SetPort("COM12", 38400);
        g_PortOpen = 0;
        WriteBytes(m_program + "/DA_X.bin", "agent");
        WriteBytes(m_program + "/scat.txt", "scatter");
        // The library lies in the program's folder, where the utility loads it from.
        fs::copy_file(TARNEL_LIBRARY, m_program + "/libtarnel.so");
        zs::sys::SetProgramFolderForTests(m_program);
        m_update = std::make_unique<FirmwareUpdate>(&m_view);
        m_update->SetProgramFolder(m_program);
    }
    void TearDown() override {
        m_update.reset();
        zs::sys::SetProgramFolderForTests("");
        m_sim = nullptr;
        unsetenv("TARNEL_TRACE");
        unsetenv("TARNEL_FAULT");
        unsetenv("TARNEL_STALL_FILE");
        unsetenv("ZS_REGISTRY_FILE");
        m_ports.reset();
    }

    zs::sim::LoggerSim& StartSim(std::vector<std::string> args = {}) {
        std::string error;
        m_sim = m_ports->StartLogger(args, 12, &error);
        EXPECT_NE(m_sim, nullptr) << error;
        return *m_sim;
    }

    std::string ChooseImage(const std::string& bytes, const std::string& name = "fw.bin") {
        const std::string path = m_images + "/" + name;
        WriteBytes(path, bytes);
        m_update->SetImagePath(path);
        return path;
    }

    std::vector<std::string> TraceLines() const {
        std::vector<std::string> out;
        std::istringstream in(ReadText(m_trace));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The ordinals of the library calls, in order.
    std::vector<int> TraceOrdinals() const {
        std::vector<int> out;
        for (const auto& line : TraceLines())
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) out.push_back(std::atoi(line.c_str()));
        return out;
    }
    // The trace line of ordinal n ("" when absent).
    std::string TraceLine(int ordinal) const {
        for (const auto& line : TraceLines())
            if (std::atoi(line.c_str()) == ordinal) return line;
        return "";
    }
    // Runs "Download" and waits for the flash thread's end.
    void RunUpdate() {
        m_view.Reset();
        m_view.SetRunningProbe([this] { return m_update->IsUpdateRunning(); });
        ASSERT_TRUE(m_update->OnDownload());
        // The flash thread may already have ended here; that the update ran until its end is checked when it
        // unlocks the interface.
        ASSERT_TRUE(m_view.WaitFinished());
        EXPECT_TRUE(m_view.RunningAtUnlock());
        m_update->Join();
        EXPECT_FALSE(m_update->IsUpdateRunning());
    }

    static std::string Registry() {
        CUtility u;
        CString v;
        return u.GetRegString(HKEY_CURRENT_USER, "T580BTMacAddress", v) ? v.str() : "<none>";
    }
    static void SetRegistry(const char* text) {
        CUtility u;
        u.SetRegString(HKEY_CURRENT_USER, "T580BTMacAddress", text);
    }
    std::vector<std::string> Received() const { return m_sim ? m_sim->Sentences() : std::vector<std::string>{}; }
    bool TemporaryLeft() const { return fs::exists(m_images + "/" + kFirmwareTempName); }

    zs::sys::ClockKeeper m_clocks;   // outlives the flash thread, which TearDown ends
    std::string m_dir, m_program, m_images, m_trace;
    TestView m_view;
    std::unique_ptr<FirmwareUpdate> m_update;
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    zs::sim::LoggerSim* m_sim = nullptr;
};

}  // namespace fwtest

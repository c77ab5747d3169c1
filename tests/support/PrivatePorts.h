// The one test fixture for "a simulator on a pty, named COMn in a private port map and sysfs folder".
// It makes a folder of the test's own, points the programs' port map (ZS_PORT_MAP) and device tree
// (ZS_SYSFS_ROOT) into it, starts simulators that enter themselves in that map, and on destruction stops
// them and removes the folder (kept when ZS_KEEP_TEST_DIRS is set). Every test area uses this one.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tools/logger_sim/LoggerSim.h"
#include "tools/sim_base/DeviceSim.h"

namespace zs::test {

class PrivatePorts {
public:
    // Empty: a device tree with no ports, so only the map's ports exist. Missing: no device tree at all.
    enum class Sysfs { Empty, Missing };

    explicit PrivatePorts(const std::string& tag = "zs-test", Sysfs sysfs = Sysfs::Empty) {
        std::string tmpl = "/tmp/" + tag + "-XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a folder for " + tag);
        m_dir = name.data();
        setenv("ZS_PORT_MAP", MapFile().c_str(), 1);
        if (sysfs == Sysfs::Empty) std::filesystem::create_directories(m_dir + "/sys/class/tty");
        UseSysfs(m_dir + "/sys");
    }
    ~PrivatePorts() {
        StopSims();
        std::error_code ec;
        if (!std::getenv("ZS_KEEP_TEST_DIRS")) std::filesystem::remove_all(m_dir, ec);
    }
    PrivatePorts(const PrivatePorts&) = delete;
    PrivatePorts& operator=(const PrivatePorts&) = delete;

    const std::string& Dir() const { return m_dir; }
    std::string MapFile() const { return m_dir + "/ports"; }
    std::string SysfsRoot() const { return m_sysfs; }
    std::string LogFile() const { return m_dir + "/sim.log"; }
    // Points the programs at another device tree (one the test builds, or a missing one).
    void UseSysfs(const std::string& root) {
        m_sysfs = root;
        setenv("ZS_SYSFS_ROOT", root.c_str(), 1);
    }

    // Where a simulator shows up: COMn in this map, its log in this folder.
    void Place(zs::sim::PortOptions* o, int com = 12) const {
        o->mapFile = MapFile();
        o->comNumber = com;
        o->logFile = LogFile();
    }

    // Starts a simulator of any kind from its options, placed as COMn; null (with a test failure left to the
    // caller) when it cannot start: `error` says why.
    template <class Sim, class Options>
    Sim* Start(Options o, int com = 12, std::string* error = nullptr) {
        Place(&o, com);
        auto sim = std::make_unique<Sim>(std::move(o));
        std::string why;
        if (!sim->Start(&why)) {
            if (error) *error = why;
            return nullptr;
        }
        m_sims.push_back(std::move(sim));
        return static_cast<Sim*>(m_sims.back().get());
    }
    // The logger simulator from logger-sim's command-line options.
    zs::sim::LoggerSim* StartLogger(const std::vector<std::string>& args = {}, int com = 12, std::string* error = nullptr) {
        zs::sim::SimOptions o;
        std::string why;
        if (!zs::sim::ParseSimArgs(args, &o, &why)) {
            if (error) *error = why;
            return nullptr;
        }
        return Start<zs::sim::LoggerSim>(std::move(o), com, error);
    }
    // Stops and forgets every simulator started here (the map entries go with them).
    void StopSims() {
        for (auto& s : m_sims) s->Stop();
        m_sims.clear();
    }

private:
    std::string m_dir;
    std::string m_sysfs;
    std::vector<std::unique_ptr<zs::sim::DeviceSim>> m_sims;
};

}  // namespace zs::test

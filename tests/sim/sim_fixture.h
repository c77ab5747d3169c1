// A logger simulator on a pty entered as COM12 in a port map of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "logger/link/AppSettings.h"
#include "tools/logger_sim/LoggerSim.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zs-sim-XXXXXX";
        m_dir = mkdtemp(tmpl);
        m_map = m_dir + "/ports";
        setenv("ZS_PORT_MAP", m_map.c_str(), 1);
        // An empty device tree: only the map's ports exist.
        std::filesystem::create_directories(m_dir + "/sysfs/class/tty");
        setenv("ZS_SYSFS_ROOT", (m_dir + "/sysfs").c_str(), 1);
        theSettings = CAppSettings();
        g_PortOpen = 0;
    }
    void TearDown() override {
        if (m_sim) m_sim->Stop();
        m_sim.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        g_PortOpen = 0;
    }
    zs::sim::LoggerSim& StartSim(std::vector<std::string> args = {}) {
        zs::sim::SimOptions o;
        std::string error;
        EXPECT_TRUE(zs::sim::ParseSimArgs(args, &o, &error)) << error;
        o.mapFile = m_map;
        o.comNumber = 12;
        o.logFile = m_dir + "/sim.log";
        m_sim = std::make_unique<zs::sim::LoggerSim>(o);
        EXPECT_TRUE(m_sim->Start(&error)) << error;
        return *m_sim;
    }
    std::string m_dir, m_map;
    std::unique_ptr<zs::sim::LoggerSim> m_sim;
};

// A logger simulator on a pty entered as COM12 in a port map of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "logger/link/AppSettings.h"
#include "tests/support/PrivatePorts.h"
#include "tools/logger_sim/LoggerSim.h"

class SimTest : public ::testing::Test {
protected:
    // Each test gets a fresh private port set and default settings, and starts with no port marked
    // open.
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-sim");
        m_dir = m_ports->Dir();
        m_map = m_ports->MapFile();
        theSettings = CAppSettings();
        g_PortOpen = 0;
    }
    void TearDown() override {
        // m_sim came from m_ports, so it is dropped before m_ports is released.
        m_sim = nullptr;
        m_ports.reset();
        g_PortOpen = 0;
    }
    zs::sim::LoggerSim& StartSim(std::vector<std::string> args = {}) {
        std::string error;
        // Starts the simulator as COM12 with the given arguments; on failure `error` holds the
        // reason, which the expectation below prints.
        m_sim = m_ports->StartLogger(args, 12, &error);
        EXPECT_NE(m_sim, nullptr) << error;
        return *m_sim;
    }
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    std::string m_dir, m_map;
    zs::sim::LoggerSim* m_sim = nullptr;
};

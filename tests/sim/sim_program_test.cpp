// The simulator as its own program: it enters itself in the port map and answers on its port.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "logger/link/LoggerPort.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/link/LoggerSender.h"
#include "platform/serial/portmap.h"
#include "tests/sim/sim_fixture.h"

namespace {

using SimProgramTest = SimTest;

TEST_F(SimProgramTest, RunsAsAProgramAndLeavesTheMapAsItFoundIt) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(LOGGER_SIM_EXE, "logger-sim", "--map", m_map.c_str(), "--com", "7", "--user", "bob\\x20smith",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // Stops the program on every way out of the test, failed assertions included.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};
    char line[256] = {};
    FILE* f = fdopen(out[0], "r");
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);   // "COM7 /dev/pts/N" once it is ready
    EXPECT_EQ(std::strncmp(line, "COM7 /dev/pts/", 14), 0) << line;
    auto map = zs::serial::ReadPortMap(m_map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].number, 7);
    EXPECT_EQ(map[0].friendlyName, "CP210x USB to UART Bridge Controller");

    LoggerPort port;
    CString bridge;
    EXPECT_TRUE(port.SelectBridgePort(bridge));
    EXPECT_EQ(bridge, "COM7");
    port.m_portName = bridge;
    g_PortOpen = port.OpenPort();
    ASSERT_EQ(g_PortOpen, 1);
    LoggerSender sender(&port);
    ASSERT_TRUE(sender.AllocReplyBuffer());
    char* r = sender.SendZarvoCommand(5, "");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::strncmp(r, "$ZARVO001,5,bob smith*", 22), 0);
    port.ClosePort();

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    reaper.pid = 0;
    fclose(f);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(zs::serial::ReadPortMap(m_map).empty());
}

}  // namespace

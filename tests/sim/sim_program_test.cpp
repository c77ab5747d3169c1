// The simulator as its own program: it enters itself in the port map and answers on its port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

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

// One simulator program, started as a user starts it: from a terminal (a pty of the test's own that is its
// controlling terminal, on its standard input and output) or with its output and its error stream on pipes.
class SimProcess {
public:
    enum class Output { Pipe, Terminal };

    // `hangUpIgnored`: started with SIGHUP ignored, as nohup starts a program.
    SimProcess(const char* exe, const std::vector<std::string>& args, Output output, bool hangUpIgnored = false) {
        int pipeEnds[2] = {-1, -1};
        int errorEnds[2] = {-1, -1};
        std::string terminal;
        if (output == Output::Pipe) {
            if (::pipe2(pipeEnds, O_CLOEXEC) != 0 || ::pipe2(errorEnds, O_CLOEXEC) != 0) return;
            m_out = pipeEnds[0];
            m_err = errorEnds[0];
        } else {
            m_out = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (m_out < 0 || ::grantpt(m_out) != 0 || ::unlockpt(m_out) != 0) return;
            terminal = ::ptsname(m_out);
        }
        std::vector<std::string> all = {exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            if (hangUpIgnored) ::signal(SIGHUP, SIG_IGN);
            if (output == Output::Pipe) {
                ::dup2(pipeEnds[1], 1);
                ::dup2(errorEnds[1], 2);
            } else {
                // A session of its own whose controlling terminal is the pty, as a shell in a terminal window.
                ::setsid();
                const int tty = ::open(terminal.c_str(), O_RDWR);
                if (tty < 0) ::_exit(126);
                ::dup2(tty, 0);
                ::dup2(tty, 1);
            }
            ::execv(exe, argv.data());
            ::_exit(127);
        }
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        if (errorEnds[1] >= 0) ::close(errorEnds[1]);
        m_exit = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    }
    ~SimProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        CloseOutput();
        if (m_err >= 0) ::close(m_err);
        if (m_exit >= 0) ::close(m_exit);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Sends `signal` while the process is ours to signal (never once it has been reaped: pid -1 is everyone).
    void Signal(int signal) {
        if (m_pid > 0) ::kill(m_pid, signal);
    }
    // The first line it prints ("COMn <port>" once its port is in the map), waiting at most `ms`.
    std::string FirstLine(int ms) {
        std::string line;
        for (;;) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) return line + "<no more within the bound>";
            char c;
            if (::read(m_out, &c, 1) != 1) return line + "<end>";
            if (c == '\r' || c == '\n') return line;
            line += c;
        }
    }
    // What it wrote on its error stream (on a pipe) until it closed it, waiting at most `ms` for more.
    std::string ErrorText(int ms) {
        std::string text;
        char buffer[512];
        for (pollfd p{m_err, POLLIN, 0}; m_err >= 0 && ::poll(&p, 1, ms) == 1;) {
            const ssize_t n = ::read(m_err, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    // Closing a terminal's far end is what closing its window does: the kernel hangs it up.
    void CloseOutput() {
        if (m_out >= 0) ::close(m_out);
        m_out = -1;
    }
    // Waits at most `ms` for the process to end; its wait status, or -1 while it still runs.
    // Once reaped, it answers the status it ended with: a wait on pid -1 would reap any child.
    int ExitWithin(int ms) {
        if (m_pid <= 0) return m_status;
        pollfd p{m_exit, POLLIN, 0};
        if (m_exit < 0 || ::poll(&p, 1, ms) != 1) return -1;
        int status = 0;
        if (::waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_pid = -1;
        m_status = status;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_status = -1;   // the wait status once reaped
    int m_out = -1;
    int m_err = -1;
    int m_exit = -1;   // readable once the process has ended
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Simulator {
    const char* name;
    const char* exe;
};
const Simulator kSimulators[] = {
    {"logger-sim", LOGGER_SIM_EXE},
    {"old-logger-sim", OLD_LOGGER_SIM_EXE},
    {"receiver-sim", RECEIVER_SIM_EXE},
    {"siggen-sim", SIGGEN_SIM_EXE},
};

// Every way a simulator is told to end takes its line out of the map and ends it with status 0: Ctrl+C, kill,
// a hang-up signal and a closed terminal, for each of the four simulators. The user's lines stay as written.
TEST_F(SimProgramTest, EveryEndingSignalTakesItsLineOutOfTheMap) {
    struct Ending {
        const char* name;
        SimProcess::Output output;
        int signal;   // 0: the terminal is closed
    };
    const Ending endings[] = {
        {"SIGINT", SimProcess::Output::Pipe, SIGINT},
        {"SIGTERM", SimProcess::Output::Pipe, SIGTERM},
        {"SIGHUP", SimProcess::Output::Pipe, SIGHUP},
        {"its terminal closed", SimProcess::Output::Terminal, 0},
    };
    constexpr int kBoundMs = 30000;   // a start and a stop take milliseconds; the bound is for a loaded machine
    const std::string userText = "# my ports\nCOM20 /dev/ttyACM9 usb Bench receiver\n";
    for (const auto& sim : kSimulators) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(std::string(sim.name) + ", " + ending.name);
            std::ofstream(m_map, std::ios::binary | std::ios::trunc) << userText;
            SimProcess process(sim.exe, {"--map", m_map, "--com", "7", "--no-pacing"}, ending.output);
            ASSERT_GT(process.Pid(), 0);
            const std::string said = process.FirstLine(kBoundMs);
            ASSERT_EQ(said.rfind("COM7 /dev/pts/", 0), 0u) << said;
            const std::string pty = said.substr(5);
            EXPECT_EQ(ReadFile(m_map), userText + "COM7 " + pty + " usb CP210x USB to UART Bridge Controller\n");
            if (ending.signal)
                process.Signal(ending.signal);
            else
                process.CloseOutput();
            const int status = process.ExitWithin(kBoundMs);
            ASSERT_NE(status, -1) << "still running";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                        : "status " + std::to_string(WEXITSTATUS(status)));
            EXPECT_EQ(ReadFile(m_map), userText);
        }
    }
}

// The simulators and the programs take one lock on the map: a simulator starting while a program numbers a new
// device waits for it, then adds its line below the program's, so that neither loses the other's line.
TEST_F(SimProgramTest, ASimulatorWaitsWhileAProgramHoldsTheMapLock) {
    const std::string userText = "# my ports\n";
    std::ofstream(m_map, std::ios::binary | std::ios::trunc) << userText;
    std::string said;
    auto lock = std::make_unique<zs::serial::PortMapLock>(m_map);
    SimProcess process(LOGGER_SIM_EXE, {"--map", m_map, "--com", "7"}, SimProcess::Output::Pipe);
    ASSERT_GT(process.Pid(), 0);
    // Nothing within a while is all a test can see of a wait; a simulator that did not wait would show up.
    EXPECT_EQ(process.FirstLine(300), "<no more within the bound>");
    zs::serial::PortMapEntry bridge;
    bridge.number = 3;
    bridge.path = "/dev/serial/by-id/usb-new-if00-port0";
    ASSERT_TRUE(zs::serial::AddPortMapEntries(m_map, {bridge}));
    lock.reset();
    said = process.FirstLine(30000);
    ASSERT_EQ(said.rfind("COM7 /dev/pts/", 0), 0u) << said;
    EXPECT_EQ(ReadFile(m_map), userText + "COM3 /dev/serial/by-id/usb-new-if00-port0\n" + said +
                                   " usb CP210x USB to UART Bridge Controller\n");
    process.Signal(SIGTERM);
    EXPECT_NE(process.ExitWithin(30000), -1);
    EXPECT_EQ(ReadFile(m_map), userText + "COM3 /dev/serial/by-id/usb-new-if00-port0\n");
}

// A COM name the user's map already gives to a device stays the user's: a simulator asked for it does not start,
// says why on its error stream, and once it has ended the map is as it was, byte for byte. Every simulator, for the
// map's plain, quoted and bare ways of writing the line.
TEST_F(SimProgramTest, ASimulatorAskedForATakenComNameLeavesTheUsersLine) {
    constexpr int kBoundMs = 30000;
    struct Taken {
        const char* name;
        std::string line;
        std::string path;   // as the message names it
    };
    const Taken lines[] = {
        {"a plain line", "COM7 /dev/ttyACM9 usb Bench receiver", "/dev/ttyACM9"},
        {"a quoted path", "COM7 \"/dev/serial/by-id/usb-My Bench #2-if00\" usb", "/dev/serial/by-id/usb-My Bench #2-if00"},
        {"a bare line", "COM7 /dev/ttyS4", "/dev/ttyS4"},
    };
    for (const auto& sim : kSimulators) {
        for (const auto& taken : lines) {
            SCOPED_TRACE(std::string(sim.name) + ", " + taken.name);
            const std::string userText = "# my ports\n" + taken.line + "\nCOM20 /dev/ttyACM8 usb Other receiver\n";
            std::ofstream(m_map, std::ios::binary | std::ios::trunc) << userText;
            SimProcess process(sim.exe, {"--map", m_map, "--com", "7"}, SimProcess::Output::Pipe);
            ASSERT_GT(process.Pid(), 0);
            const std::string said = process.FirstLine(kBoundMs);
            EXPECT_EQ(said, "<end>");
            if (said.rfind("COM7 ", 0) == 0) process.Signal(SIGTERM);   // it started after all: end it to see the map
            const int status = process.ExitWithin(kBoundMs);
            ASSERT_NE(status, -1) << "still running";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
            EXPECT_EQ(process.ErrorText(kBoundMs), std::string(sim.name) + ": COM7 already names " + taken.path +
                                                       " in the port map " + m_map + " (\"" + taken.line +
                                                       "\"): choose another number with --com, or take that line out\n");
            EXPECT_EQ(ReadFile(m_map), userText);
        }
    }
}

// logger-sim's answer on `com` to a command, or empty.
std::string LoggerAnswerOn(const char* com) {
    LoggerPort port;
    port.m_portName = com;
    g_PortOpen = port.OpenPort();
    if (g_PortOpen != 1) return "";
    LoggerSender sender(&port);
    const char* reply = sender.AllocReplyBuffer() ? sender.SendZarvoCommand(5, "") : nullptr;
    const std::string answer = reply ? reply : "";
    port.ClosePort();
    g_PortOpen = 0;
    return answer;
}

// Whether a hang-up signal waits for process `pid` to take it (the kernel's shared pending set).
bool HangUpPending(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGHUP - 1)) & 1;
    return false;
}

// A simulator started under nohup (its hang-up ignored) keeps running and serving through a hang-up, with its line in
// the map, until it is told to end another way; started plainly, the same hang-up ends it as before. Each simulator
// is stopped while the hang-up is sent: one it would end on then waits where the kernel shows it, one it ignores
// is dropped as it comes, so neither can slip past the test while it looks.
TEST_F(SimProgramTest, AHangUpIgnoredAtItsStartStaysIgnored) {
    constexpr int kBoundMs = 30000;
    const std::string userText = "# my ports\nCOM20 /dev/ttyACM9 usb Bench receiver\n";
    for (const auto& sim : kSimulators) {
        for (const bool underNohup : {true, false}) {
            SCOPED_TRACE(std::string(sim.name) + (underNohup ? ", under nohup" : ", started plainly"));
            std::ofstream(m_map, std::ios::binary | std::ios::trunc) << userText;
            SimProcess process(sim.exe, {"--map", m_map, "--com", "7", "--no-pacing"}, SimProcess::Output::Pipe,
                               underNohup);
            ASSERT_GT(process.Pid(), 0);
            const std::string said = process.FirstLine(kBoundMs);
            ASSERT_EQ(said.rfind("COM7 /dev/pts/", 0), 0u) << said;
            const std::string withItsLine =
                userText + "COM7 " + said.substr(5) + " usb CP210x USB to UART Bridge Controller\n";

            process.Signal(SIGSTOP);
            int stopped = 0;
            ASSERT_EQ(::waitpid(process.Pid(), &stopped, WUNTRACED), process.Pid());
            ASSERT_TRUE(WIFSTOPPED(stopped));
            process.Signal(SIGHUP);
            EXPECT_EQ(HangUpPending(process.Pid()), !underNohup);
            process.Signal(SIGCONT);

            int status = -1;
            if (underNohup) {
                if (std::string(sim.name) == "logger-sim") {
                    EXPECT_EQ(LoggerAnswerOn("COM7").rfind("$ZARVO001,5,", 0), 0u);
                }
                EXPECT_EQ(ReadFile(m_map), withItsLine);
                status = process.ExitWithin(0);
                EXPECT_EQ(status, -1) << "it ended";
                process.Signal(SIGTERM);
            }
            if (status == -1) status = process.ExitWithin(kBoundMs);
            ASSERT_NE(status, -1) << "still running";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(ReadFile(m_map), userText);
        }
    }
}

}  // namespace

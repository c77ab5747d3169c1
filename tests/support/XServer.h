// A private X server (Xvfb) for a test that runs real programs on a display: the server picks a free display
// number itself and names it (-displayfd) once it listens, so a client may connect at once. It runs with
// -noreset: by default the server resets whenever its last client leaves, and a client connecting during the reset
// is dropped ("Failed to open the display"), which a probe that comes and goes before the window manager connects
// is enough to cause. Ended (SIGTERM, then SIGKILL) and reaped with the object; every wait is bounded.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zs::test {

class XServer {
public:
    explicit XServer(const std::string& geometry = "800x600x24") {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The server writes its number on descriptor 3, which stays open across the exec (dup2 clears close-on-exec).
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", geometry, "-nolisten",
                                      "tcp"};
        std::vector<char*> a;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        if (posix_spawnp(&m_pid, a[0], &actions, nullptr, a.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // A server that fails closes the pipe, so the read ends with it rather than at the bound.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (m_pid > 0 && poll(&p, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) m_name = ":" + number;
    }
    ~XServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace zs::test

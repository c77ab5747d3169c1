// What a piece of a program says on its standard error stream, run in a child process of its own: the child
// may give up root first (as a user outside the dialout group meets a port), and nothing it prints mixes
// with the test's own output. The child runs no threads of its own; every wait here is bounded.
#pragma once
#include <cerrno>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zs::test {

struct ChildResult {
    std::string stderrText;
    int status = -1;   // the child's exit status; -1 when it did not end normally (or within the bound)
};

// Runs `run` in a child, as user and group 65534 (nobody) when `unprivileged` and this process is root.
inline ChildResult StderrOfChild(const std::function<void()>& run, bool unprivileged = false) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        run();
        _exit(0);
    }
    close(fds[1]);
    bool ended = false;   // the pipe closed: the child has ended (or closed its stream)
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 30000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        result.stderrText.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (!ended) kill(pid, SIGKILL);   // a child silent for 30 s is hung
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

}  // namespace zs::test

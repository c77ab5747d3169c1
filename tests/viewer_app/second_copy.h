// Starts a second copy of a viewer program while this process shows the first one's window, serving the interface
// thread meanwhile (the request to come to the front arrives as a message). Its exit status; -1 when it had to be
// killed.
#pragma once
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/testing.h"

namespace zs::test {

inline int RunSecondCopy(const char* path) {
    char program[4096] = {};
    std::snprintf(program, sizeof program, "%s", path);
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = -1;
    bool ended = false;
    WaitUntil([&] { return ended || (ended = waitpid(pid, &status, WNOHANG) == pid); });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zs::test

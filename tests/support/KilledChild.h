// A piece of a program killed at a chosen point, as a user's kill or a crash would end it: `run` goes on in a
// child process until a stand-in of its own calls TellAndWait, and the child then gets `signal`. What the piece
// left behind is for the test to look at. The wait for the point is bounded.
#pragma once
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zs::test {

struct KilledChild {
    bool reached = false;   // the child said it stood at the point before it was killed
    int status = 0;         // as waitpid gives it
};

// Said by the child's stand-in where it is to be killed: tells the test through `told`, then waits for the end.
[[noreturn]] inline void TellAndWait(int told) {
    [[maybe_unused]] const ssize_t n = ::write(told, "t", 1);
    for (;;) ::pause();
}

// Runs `run(told)` in a child and sends it `signal` once it has called TellAndWait(told), or after 30 s.
inline KilledChild KillWhenTold(const std::function<void(int told)>& run, int signal) {
    KilledChild result;
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0) return result;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(told[0]);
        ::close(told[1]);
        return result;
    }
    if (child == 0) {
        ::close(told[0]);
        run(told[1]);
        ::_exit(0);
    }
    ::close(told[1]);
    pollfd p{told[0], POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&p, 1, 30000)) < 0 && errno == EINTR) {
    }
    char t = 0;
    result.reached = ready > 0 && ::read(told[0], &t, 1) == 1;
    ::close(told[0]);
    ::kill(child, signal);
    ::waitpid(child, &result.status, 0);
    return result;
}

}  // namespace zs::test

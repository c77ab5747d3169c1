// The device's end of a pseudo-terminal, held by a test: a program opens the other end as its port (entered in a
// private port map) and the test reads here what the program wrote. Every wait is bounded.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace zs::test {

// A new pseudo-terminal's master, raw (no echo, no translation); -1 when none could be made. ptsname() names the
// program's end.
inline int OpenRawPtyMaster() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return -1;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        close(master);
        return -1;
    }
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    return master;
}

// What the program wrote, until `n` bytes came (never more, so the next command's bytes stay for the next call) or
// nothing came for 10 s.
inline std::string ReceivedOn(int master, size_t n) {
    std::string got;
    while (got.size() < n) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        char b[256];
        const ssize_t k = read(master, b, std::min(sizeof b, n - got.size()));
        if (k <= 0) break;
        got.append(b, static_cast<size_t>(k));
    }
    return got;
}

// Nothing the program wrote is waiting to be read.
inline bool NothingWaitingOn(int master) {
    pollfd p{master, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

}  // namespace zs::test

// Thin layer over the Linux tty ioctls (termios2, so any line speed can be set).
// Kept apart so no other file mixes the kernel's termios structures with the C library's.
#pragma once
#include <cstdint>

namespace zs::serial::tty {

struct LineSettings {
    uint32_t baud = 0;
    int byteSize = 8;       // 5..8
    int parity = 0;         // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 0;       // 0 one, 1 one and a half (taken as two), 2 two
    bool ctsFlow = false;
    bool xonOut = false;    // XON/XOFF on output (IXON)
    bool xonIn = false;     // XON/XOFF on input (IXOFF)
    bool parityCheck = false;
};

bool IsTty(int fd);
// Full raw mode with the given framing: no echo, no translation, no signals, reads return at once.
bool SetLine(int fd, const LineSettings& s);
bool GetLine(int fd, LineSettings* s);
bool Flush(int fd, bool input, bool output);
// Modem lines; fails on a pseudo-terminal, which callers ignore.
bool SetModemLines(int fd, bool dtr, bool rts);
bool SetExclusive(int fd, bool on);

}  // namespace zs::serial::tty

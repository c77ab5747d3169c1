/*
 * Wraps the Linux termios2 ioctls for one serial descriptor. SetLine writes a whole raw
 * configuration built from LineSettings, and GetLine reads the framing back into the same integer
 * codes. The remaining calls flush the queues, drive DTR and RTS, and switch exclusive access. No
 * call keeps any state between calls; each one goes straight to the kernel.
 */
#include "platform/serial/tty.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace zs::serial::tty {

bool IsTty(int fd) {
    struct termios2 t {};
    return ioctl(fd, TCGETS2, &t) == 0;
}

bool SetLine(int fd, const LineSettings& s) {
    struct termios2 t {};
    // The current settings are read first, so fields not rewritten below (such as the line
    // discipline) keep their values.
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_iflag = 0;
    if (s.parityCheck) t.c_iflag |= INPCK;
    if (s.xonOut) t.c_iflag |= IXON;
    if (s.xonIn) t.c_iflag |= IXOFF;
    t.c_oflag = 0;
    t.c_lflag = 0;
    // Any byteSize other than 5, 6 or 7 falls back to eight data bits.
    tcflag_t size = s.byteSize == 5 ? CS5 : s.byteSize == 6 ? CS6 : s.byteSize == 7 ? CS7 : CS8;
    // BOTHER makes the kernel take c_ispeed and c_ospeed as plain numbers, so a rate such as
    // 250000 needs no predefined speed constant.
    t.c_cflag = size | CREAD | CLOCAL | BOTHER;   // input speed follows the output speed
    switch (s.parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    // CMSPAR turns the parity bit into a fixed bit: mark with PARODD, space without it.
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // A stopBits of 1 and a stopBits of 2 both set CSTOPB, so both give two stop bits.
    if (s.stopBits != 0) t.c_cflag |= CSTOPB;
    if (s.ctsFlow) t.c_cflag |= CRTSCTS;
    t.c_ispeed = s.baud;
    t.c_ospeed = s.baud;
    // With VMIN and VTIME both 0, a read returns at once with whatever is buffered, possibly
    // nothing.
    for (auto& c : t.c_cc) c = 0;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool GetLine(int fd, LineSettings* s) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    s->baud = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5: s->byteSize = 5; break;
    case CS6: s->byteSize = 6; break;
    case CS7: s->byteSize = 7; break;
    default: s->byteSize = 8; break;
    }
    // Parity is decoded into the same 0..4 codes that SetLine takes, so a read followed by a write
    // keeps it.
    if (!(t.c_cflag & PARENB)) s->parity = 0;
    else if (t.c_cflag & CMSPAR) s->parity = (t.c_cflag & PARODD) ? 3 : 4;
    else s->parity = (t.c_cflag & PARODD) ? 1 : 2;
    // A set CSTOPB always reads back as 2, even if 1 was written.
    s->stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
    s->ctsFlow = (t.c_cflag & CRTSCTS) != 0;
    s->xonOut = (t.c_iflag & IXON) != 0;
    s->xonIn = (t.c_iflag & IXOFF) != 0;
    s->parityCheck = (t.c_iflag & INPCK) != 0;
    return true;
}

bool Flush(int fd, bool input, bool output) {
    // When neither queue is asked for, the call succeeds without an ioctl.
    if (!input && !output) return true;
    int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return ioctl(fd, TCFLSH, which) == 0;
}

bool SetModemLines(int fd, bool dtr, bool rts) {
    // Each line lands in exactly one of the two masks. For example, dtr true and rts false give on
    // = DTR and off = RTS, so both ioctls run. A mask of zero skips its ioctl.
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    bool ok = true;
    if (on && ioctl(fd, TIOCMBIS, &on) != 0) ok = false;
    if (off && ioctl(fd, TIOCMBIC, &off) != 0) ok = false;
    return ok;
}

bool SetExclusive(int fd, bool on) { return ioctl(fd, on ? TIOCEXCL : TIOCNXCL) == 0; }

}  // namespace zs::serial::tty

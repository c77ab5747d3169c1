// A port opens raw, as the Windows driver hands it out, whatever its tty held before: a fresh tty (XON/XOFF,
// canonical input, echo, CR/LF translation), one another program left with flow control and parity checking,
// one whose output an XOFF stopped before the open. Programs that change only speed and framing of what
// GetCommState gives keep it raw; XON/XOFF comes back only when a program asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/serial/comm.h"
#include "tests/support/PtyPeer.h"

namespace {

// A pseudo-terminal pair whose slave another user holds open, left as that user left it.
class HeldPty {
public:
    HeldPty() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        m_path = ptsname(m_master);
        m_slave = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~HeldPty() {
        if (m_slave >= 0) ::close(m_slave);
        if (m_master >= 0) ::close(m_master);
    }
    HeldPty(const HeldPty&) = delete;
    HeldPty& operator=(const HeldPty&) = delete;
    const std::string& Path() const { return m_path; }
    termios Settings() const {
        termios t{};
        tcgetattr(m_slave, &t);
        return t;
    }
    void Leave(const termios& t) { tcsetattr(m_slave, TCSANOW, &t); }
    bool Send(const std::string& bytes) {
        return ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // An XOFF reaches the tty while it still obeys XON/XOFF (canonical input, no echo): once the line after it is
    // readable, the tty has taken the XOFF. The line is read here, as the tty's last user would have.
    bool StopWithXoff() {
        if (!Send("\x13x\n")) return false;
        pollfd p{m_slave, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return false;
        char b[8];
        return ::read(m_slave, b, sizeof b) == 2;
    }
    std::string Received(size_t n) { return zs::test::ReceivedOn(m_master, n); }
    bool NothingMoreReceived() { return zs::test::NothingWaitingOn(m_master); }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// Reads until `n` bytes came (reads wait up to 200 ms each; the count of reads bounds a broken build).
std::string ReadBytes(HANDLE h, size_t n) {
    std::string got;
    for (int i = 0; i < 100 && got.size() < n; ++i) {
        char b[64];
        DWORD k = 0;
        if (!ReadFile(h, b, static_cast<DWORD>(std::min<size_t>(sizeof b, n - got.size())), &k, nullptr)) break;
        got.append(b, k);
    }
    return got;
}

constexpr tcflag_t kInputChanges = IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | INLCR | IGNCR | PARMRK | BRKINT;
constexpr tcflag_t kLocalModes = ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN;

struct LeftState {
    const char* what;
    std::function<void(termios&)> change;   // on the fresh tty's settings
    bool xoffBeforeOpen;                    // an XOFF arrived while the tty still obeyed it
};

const LeftState kLeftStates[] = {
    {"as the kernel makes it", [](termios&) {}, false},
    {"with flow control, parity checking and translation",
     [](termios& t) {
         t.c_iflag |= IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | INLCR;
         t.c_oflag |= OPOST | ONLCR | OCRNL;
         t.c_cflag |= CRTSCTS;
         t.c_lflag |= ICANON | ECHO | ECHONL | ISIG | IEXTEN;
     },
     false},
    {"stopped by an XOFF", [](termios& t) { t.c_lflag &= ~tcflag_t(ECHO); }, true},
};

TEST(SerialRawOpen, APortStartsRawWhateverItsTtyHeld) {
    for (const LeftState& s : kLeftStates) {
        SCOPED_TRACE(s.what);
        HeldPty pty;
        termios before = pty.Settings();
        ASSERT_TRUE((before.c_iflag & IXON) && (before.c_lflag & ICANON) && (before.c_lflag & ECHO));
        s.change(before);
        pty.Leave(before);
        if (s.xoffBeforeOpen) {
            ASSERT_TRUE(pty.StopWithXoff());
        }
        HANDLE h = CreateFile(pty.Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);

        const termios t = pty.Settings();
        EXPECT_EQ(t.c_iflag & kInputChanges, 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_lflag & kLocalModes, 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        ASSERT_EQ(cfgetospeed(&before), B38400);
        EXPECT_EQ(zs::serial::CurrentLineSpeed(h), 38400u);   // the framing stays as the port had it
        EXPECT_EQ(t.c_cflag & CSIZE, before.c_cflag & CSIZE);
        DCB dcb{};
        ASSERT_TRUE(GetCommState(h, &dcb));
        EXPECT_EQ(dcb.Flags & (DCB_FBINARY | DCB_FPARITY | DCB_FOUTX | DCB_FINX | DCB_FOUTXCTSFLOW), DCB_FBINARY);

        // What the handheld tool and the viewers do: only speed and framing of what they were given change.
        dcb.BaudRate = 4800;
        dcb.ByteSize = 8;
        ASSERT_TRUE(SetCommState(h, &dcb));
        EXPECT_EQ(pty.Settings().c_iflag & kInputChanges, 0u);
        COMMTIMEOUTS timeouts{0, 0, 200, 0, 1000};
        ASSERT_TRUE(SetCommTimeouts(h, &timeouts));

        // Every byte of the line reaches the reader, the flow and line-end bytes too, and nothing is echoed.
        const std::string stream = std::string("\x11$GP\x13\r\n\x03\x1a\x7f\r", 11) + '\0' + "\x13";
        ASSERT_TRUE(pty.Send(stream));
        EXPECT_EQ(ReadBytes(h, stream.size()), stream);
        // The last byte seen was an XOFF: a command still goes out at once and unchanged.
        const std::string command = "$PQZR101*39\r\n";
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, command.data(), static_cast<DWORD>(command.size()), &written, nullptr));
        EXPECT_EQ(written, command.size());
        EXPECT_EQ(pty.Received(command.size()), command);
        EXPECT_TRUE(pty.NothingMoreReceived());
        EXPECT_TRUE(CloseHandle(h));
    }
}

// XON/XOFF is there when a program sets it, and a later open starts without it again.
TEST(SerialRawOpen, XonXoffComesOnlyFromTheProgramsOwnSettings) {
    HeldPty pty;
    HANDLE h = CreateFile(pty.Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    dcb.Flags |= DCB_FOUTX | DCB_FINX;
    ASSERT_TRUE(SetCommState(h, &dcb));
    EXPECT_EQ(pty.Settings().c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    DCB read{};
    ASSERT_TRUE(GetCommState(h, &read));
    EXPECT_EQ(read.Flags & (DCB_FOUTX | DCB_FINX), DCB_FOUTX | DCB_FINX);
    ASSERT_TRUE(CloseHandle(h));

    h = CreateFile(pty.Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(pty.Settings().c_iflag & (IXON | IXOFF), 0u);
    ASSERT_TRUE(GetCommState(h, &read));
    EXPECT_EQ(read.Flags & (DCB_FOUTX | DCB_FINX), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

}  // namespace

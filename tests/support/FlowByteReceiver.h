// A receiver simulator, COMn of a PrivatePorts folder, whose stream holds the XON and XOFF bytes (0x11, 0x13) and
// whose pty is left as the kernel makes a fresh tty (ixon, icanon, echo). A program's serial line must pass both
// bytes to its reader unchanged and keep writing after an XOFF. The receiver is silent until the program wakes it
// with "$PQZR188*" (so nothing arrives before the program's own settings), then sends one burst: the lines below.
#pragma once
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/support/PrivatePorts.h"
#include "tools/receiver_sim/ReceiverSim.h"

namespace zs::test {

// A sentence framed as a receiver sends it: "$", body, "*", checksum, CR LF.
inline std::string FramedSentence(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// The burst: a line with XON, one with XOFF, then the fix that ends the burst.
inline std::vector<std::string> FlowByteLines() {
    return {FramedSentence("GPTXT,01,01,02,XON \x11 byte"), FramedSentence("GPTXT,01,01,02,XOFF \x13 byte"),
            FramedSentence("GPRMC,080503.000,A,2503.1234,N,12134.5678,E,0.0,0.0,151226,,,A")};
}

// The wake-up command and a command to send after the XOFF arrived.
inline std::string WakeCommand() { return FramedSentence("PQZR188"); }
inline std::string HotStartCommand() { return FramedSentence("PQZR101"); }

// The device behind `path` as a fresh tty has it: XON/XOFF on output, canonical input, echo.
inline bool LeftAsAFreshTty(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios t{};
    const bool fresh = tcgetattr(fd, &t) == 0 && (t.c_iflag & IXON) && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    ::close(fd);
    return fresh;
}

// Starts the receiver as COMn at 38400 baud; null with `error` when it cannot.
inline std::unique_ptr<zs::sim::ReceiverSim> StartFlowByteReceiver(PrivatePorts& ports, int com, std::string* error) {
    const std::string replay = ports.Dir() + "/flow-bytes.nma";
    {
        std::ofstream out(replay, std::ios::binary);
        for (const std::string& line : FlowByteLines()) out << line;
    }
    zs::sim::PortOptions port;
    zs::sim::ReceiverOptions receiver;
    std::vector<zs::sim::Fault> faults;
    if (!zs::sim::ParseReceiverArgs({"--baud", "38400", "--hold-output", "--period", "3600000", "--replay", replay},
                                    &port, &receiver, &faults, error))
        return nullptr;
    ports.Place(&port, com);
    port.bridge = false;
    auto sim = std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults);
    if (!sim->Start(error)) return nullptr;
    return sim;
}

}  // namespace zs::test

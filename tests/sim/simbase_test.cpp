// The simulator base on its own: fault syntax, options, line and byte input, the port-map entry, the line
// the program set, the TCP endpoint, and knowing that everything written has been read.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/portmap.h"
#include "tests/support/MapShapes.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/SmallDisk.h"
#include "tools/sim_base/DeviceSim.h"

namespace {

using zs::sim::DeviceSim;
using zs::sim::Fault;
using zs::sim::FaultSet;
using zs::sim::PortOptions;

TEST(SimFault, ParsesTheFaultSyntax) {
    struct Case {
        const char* text;
        bool ok;
        const char* command;
        int occurrence;
        bool hasAddress;
        uint32_t address;
        const char* kind;
        const char* value;
    };
    const Case cases[] = {
        {"PQZR182,2,8#1:silent", true, "PQZR182,2,8", 1, false, 0, "silent", ""},
        {"data@0x2000:bad-checksum", true, "data", 0, true, 0x2000, "bad-checksum", ""},
        {"data@4096#2:split=star,50", true, "data", 2, true, 4096, "split", "star,50"},
        {"*:late=300", true, "*", 0, false, 0, "late", "300"},
        {"ZARVO580,3:echo", true, "ZARVO580,3", 0, false, 0, "echo", ""},
        {":silent", false, "", 0, false, 0, "", ""},
        {"PQZR400", false, "", 0, false, 0, "", ""},
        {"PQZR400:", false, "PQZR400", 0, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        Fault f;
        ASSERT_EQ(f.Parse(c.text), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(f.command, c.command) << c.text;
        EXPECT_EQ(f.occurrence, c.occurrence) << c.text;
        EXPECT_EQ(f.hasAddress, c.hasAddress) << c.text;
        EXPECT_EQ(f.address, c.address) << c.text;
        EXPECT_EQ(f.kind, c.kind) << c.text;
        EXPECT_EQ(f.value, c.value) << c.text;
    }
}

TEST(SimFault, MatchesWholeCommandsAndCountsOccurrences) {
    FaultSet set;
    set.events = {"data"};
    for (const char* text : {"PQZR182,2,1#2:silent", "data:late", "ZARVO580:echo"}) {
        Fault f;
        ASSERT_TRUE(f.Parse(text));
        set.list.push_back(f);
    }
    EXPECT_EQ(set.Match("PQZR182,2,10"), nullptr);   // another command that starts alike
    EXPECT_EQ(set.Match("PQZR182,2,1"), nullptr);    // first occurrence
    ASSERT_NE(set.Match("PQZR182,2,1"), nullptr);    // second
    EXPECT_EQ(set.Match("PQZR182,2,1"), nullptr);    // third
    EXPECT_EQ(set.Match("data"), nullptr);           // an event name is no sentence prefix
    EXPECT_NE(set.MatchEvent("data"), nullptr);
    EXPECT_EQ(set.Match("ZARVO5801"), nullptr);
    EXPECT_NE(set.Match("ZARVO580,3"), nullptr);
}

TEST(SimOptions, PortOptionsScenarioAndDeviceOptions) {
    zs::test::PrivatePorts ports("zs-simopt");
    const std::string scenario = ports.Dir() + "/scenario";
    std::ofstream(scenario) << "# a comment\ncom 7\nplain\nfault PQZR400:silent\nspeed 4800\n";
    PortOptions port;
    std::vector<Fault> faults;
    int speed = 0;
    bool binary = false;
    auto device = [&](const std::string& name, const std::string& value) {
        if (name == "speed") speed = std::stoi(value);
        else if (name == "binary") binary = true;
        else return false;
        return true;
    };
    std::string error;
    ASSERT_TRUE(zs::sim::ParseOptions({"--scenario", scenario, "--binary", "--tcp=0", "--log", "x.log"}, &port, &faults,
                                      {"binary"}, device, &error))
        << error;
    EXPECT_EQ(port.comNumber, 7);
    EXPECT_FALSE(port.bridge);
    EXPECT_EQ(port.tcpPort, 0);
    EXPECT_EQ(port.logFile, "x.log");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, "silent");
    EXPECT_EQ(speed, 4800);
    EXPECT_TRUE(binary);

    const struct {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"--colour", "red"}, "unknown option colour"},
        {{"--com"}, "option com needs a value"},
        {{"--bogus"}, "unknown option bogus"},
        {{"--speed"}, "option speed needs a value"},
        {{"--com", "256"}, "COM number must be 1 to 255: 256"},
        {{"--com", "0"}, "COM number must be 1 to 255: 0"},
        {{"--com", "-3"}, "COM number must be 1 to 255: -3"},
        {{"--speed", "fast"}, "bad value for speed: fast"},
        {{"--fault", "nothing"}, "bad fault: nothing"},
        {{"--scenario", ports.Dir() + "/absent"}, "cannot read "},
    };
    for (const auto& b : bad) {
        std::string why;
        EXPECT_FALSE(zs::sim::ParseOptions(b.args, &port, &faults, {"binary"}, device, &why));
        EXPECT_EQ(why.rfind(b.error, 0), 0u) << why;
    }
}

// A device that answers "OK <line>" to each line; "BIN n" takes the next n bytes raw and answers "GOT n".
class EchoDevice : public DeviceSim {
public:
    explicit EchoDevice(PortOptions o) : DeviceSim(std::move(o), 9600) {}
    ~EchoDevice() override { Stop(); }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return m_lines;
    }
    std::vector<std::string> Blocks() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return m_blocks;
    }
    // The device drops the line, as an unplugged one does.
    void HangUp() {
        Output o;
        o.dueMs = NowMs();
        o.hangup = true;
        Queue(std::move(o));
    }

protected:
    void OnLine(const std::string& line) override {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            m_lines.push_back(line);
        }
        if (line.rfind("BIN ", 0) == 0) {
            m_want = std::stoul(line.substr(4));
            SetInput(Input::Raw);
        }
        Reply("OK " + line + "\r\n");
    }
    size_t OnRaw(const std::string& bytes) override {
        if (bytes.size() < m_want) return 0;   // the whole block or nothing
        {
            std::lock_guard<std::mutex> lock(Mutex());
            m_blocks.push_back(bytes.substr(0, m_want));
        }
        Reply("GOT " + std::to_string(m_want) + "\r\n");
        SetInput(Input::Lines);
        return m_want;
    }

private:
    void Reply(const std::string& text) {
        Output o;
        o.dueMs = NowMs();
        o.bytes = text;
        Queue(std::move(o));
    }
    size_t m_want = 0;
    std::vector<std::string> m_lines, m_blocks;
};

// The program's end of the pty, raw at `baud`.
int OpenNearEnd(const std::string& path, speed_t baud) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, baud);
    cfsetospeed(&t, baud);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0);
        done += static_cast<size_t>(n);
    }
}

// Reads until `want` is in what came (bounded by poll timeouts).
std::string ReadUntil(int fd, const std::string& want) {
    std::string got;
    for (int i = 0; i < 100 && got.find(want) == std::string::npos; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char b[512];
        ssize_t n = read(fd, b, sizeof b);
        if (n > 0) got.append(b, static_cast<size_t>(n));
    }
    return got;
}

// Its line goes when it stops, also when its device hung up before (the pty the line names is gone then).
TEST(SimPort, EntersItselfInThePortMapAndLeavesOnStop) {
    for (bool hangUp : {false, true}) {
        SCOPED_TRACE(hangUp ? "hung up first" : "stopped");
        zs::test::PrivatePorts ports("zs-simport");
        PortOptions o;
        o.bridge = false;
        EchoDevice* dev = ports.Start<EchoDevice>(o, 7);
        ASSERT_NE(dev, nullptr);
        auto map = zs::serial::ReadPortMap(ports.MapFile());
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map[0].number, 7);
        EXPECT_EQ(map[0].path, dev->PortPath());
        EXPECT_EQ(map[0].bus, "uart");
        if (hangUp) {
            dev->HangUp();
            ASSERT_TRUE(dev->WaitUntil([&] { return dev->HungUp(); }, 30000));
        }
        ports.StopSims();
        EXPECT_TRUE(zs::serial::ReadPortMap(ports.MapFile()).empty());
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A simulator's line is the one naming its own pty, compared whole. The map is written before the pty exists, so
// it names every pty up to /dev/pts/4999: the extensions /dev/pts/N0-N9 of the simulator's /dev/pts/N among them
// (/dev/pts/10-19 for /dev/pts/1), and /dev/pts/N itself under another name, left by a simulator that was killed.
// Lines other simulators and the user add while it runs stay when it stops, whatever they hold.
TEST(SimPort, ItsMapLineIsTheOneNamingItsPtyExactly) {
    zs::test::PrivatePorts ports("zs-simexact");
    constexpr int kPtys = 5000;
    const std::string header = "# COM6 is the bench receiver, /dev/pts/ are simulators\n";
    const std::string benchLine = "COM6 /dev/ttyACM9 usb Bench receiver\n";
    std::vector<std::string> ptyLines;
    for (int n = 0; n < kPtys; ++n)
        ptyLines.push_back("COM" + std::to_string(20 + n % 200) + " /dev/pts/" + std::to_string(n) + " usb\n");
    std::string userText = header + benchLine;
    for (const auto& l : ptyLines) userText += l;
    std::ofstream(ports.MapFile(), std::ios::binary) << userText;

    PortOptions o;
    o.bridge = false;
    EchoDevice* dev = ports.Start<EchoDevice>(o, 7);
    ASSERT_NE(dev, nullptr);
    const std::string pty = dev->PortPath();
    ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0u) << pty;
    const int own = std::stoi(pty.substr(9));
    ASSERT_LT(own, kPtys / 10) << "the map names too few ptys for this one's extensions";
    std::string others = header + benchLine;
    for (int n = 0; n < kPtys; ++n)
        if (n != own) others += ptyLines[static_cast<size_t>(n)];
    EXPECT_EQ(ReadFile(ports.MapFile()), others + "COM7 " + pty + " uart Communications Port\n");

    const std::string addedMeanwhile[] = {
        "COM7 /dev/pts/" + std::to_string(kPtys) + " usb CP210x USB to UART Bridge Controller\n",   // took COM7 later
        "# COM7 " + pty + " was the logger\n",
        "COM8 " + pty + "0 uart\n",
    };
    {
        std::ofstream out(ports.MapFile(), std::ios::app | std::ios::binary);
        for (const auto& l : addedMeanwhile) out << l;
    }
    ports.StopSims();
    std::string expected = others;
    for (const auto& l : addedMeanwhile) expected += l;
    EXPECT_EQ(ReadFile(ports.MapFile()), expected);
}

// A map that is a link, or a file of a mode of its own, keeps its shape through the simulator's start and stop.
TEST(SimPort, AMapKeepsItsLinkAndModeThroughStartAndStop) {
    const std::string userText = "# mine\nCOM20 /dev/ttyACM9 usb Bench receiver\n";
    for (const auto& shape : zs::test::kMapShapes) {
        zs::test::PrivatePorts ports("zs-simshape");
        zs::test::MakeMapOfShape(ports.MapFile(), shape, userText);
        PortOptions o;
        o.bridge = false;
        EchoDevice* dev = ports.Start<EchoDevice>(o, 7);
        ASSERT_NE(dev, nullptr) << shape.name;
        zs::test::ExpectMapOfShape(ports.MapFile(), shape, userText + "COM7 " + dev->PortPath() + " uart Communications Port\n");
        ports.StopSims();
        zs::test::ExpectMapOfShape(ports.MapFile(), shape, userText);
    }
}

// A simulator whose map lies on a filesystem filled to the last byte (a small tmpfs; skipped where this user may
// not mount one) does not start, says why, and leaves the user's map as it was.
TEST(SimPort, AMapOnAFullDiskStaysAsItWasAndTheStartSaysWhy) {
    zs::test::PrivatePorts ports("zs-simfull");
    zs::test::SmallDisk disk(ports.Dir() + "/small");
    if (!disk.Ready()) GTEST_SKIP() << disk.Why();
    const std::string mountPoint = disk.Dir();
    const std::string map = mountPoint + "/ports";
    const std::string userText = "# my ports\nCOM20 /dev/ttyACM9 usb Bench receiver\n";
    std::ofstream(map) << userText;
    disk.Fill();
    PortOptions o;
    o.bridge = false;
    ports.Place(&o, 7);
    o.mapFile = map;
    EchoDevice dev(o);
    std::string why;
    EXPECT_FALSE(dev.Start(&why));
    EXPECT_EQ(why, "cannot write the port map " + map + ": " + strerror(ENOSPC));
    std::ifstream in(map);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), userText);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mountPoint)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "ports"}));
}

TEST(SimPort, LinesThenARawBlockWithCrThenLinesAgain) {
    zs::test::PrivatePorts ports("zs-simport");
    EchoDevice* dev = ports.Start<EchoDevice>(PortOptions{});
    ASSERT_NE(dev, nullptr);
    int fd = OpenNearEnd(dev->PortPath(), B115200);
    ASSERT_GE(fd, 0);
    const std::string block("a\rb\r\n\x00\xFF", 7);
    WriteAll(fd, "HELLO\r\nBIN 7\r\n" + block + "BYE\r\n");
    ASSERT_TRUE(dev->WaitAllRead(10000));
    EXPECT_EQ(dev->Lines(), (std::vector<std::string>{"HELLO", "BIN 7", "BYE"}));
    EXPECT_EQ(dev->Blocks(), (std::vector<std::string>{block}));
    EXPECT_NE(ReadUntil(fd, "OK BYE\r\n").find("OK HELLO\r\nOK BIN 7\r\nGOT 7\r\nOK BYE\r\n"), std::string::npos);
    close(fd);
}

TEST(SimPort, KnowsEverythingWrittenWasReadAndTheLineTheProgramSet) {
    zs::test::PrivatePorts ports("zs-simport");
    EchoDevice* dev = ports.Start<EchoDevice>(PortOptions{});
    ASSERT_NE(dev, nullptr);
    int fd = OpenNearEnd(dev->PortPath(), B57600);
    ASSERT_GE(fd, 0);
    std::string sent;
    for (int i = 0; i < 200; ++i) {
        std::string line = "LINE " + std::to_string(i) + "\r\n";
        WriteAll(fd, line);
        sent += line;
    }
    ASSERT_TRUE(dev->WaitAllRead(10000));
    std::string read;
    for (const auto& c : dev->Chunks()) read += c;
    EXPECT_EQ(read, sent);
    EXPECT_EQ(dev->Lines().size(), 200u);
    EXPECT_EQ(dev->CurrentLine().baud, 57600u);
    EXPECT_TRUE(dev->CurrentLine().raw);
    EXPECT_EQ(dev->CurrentLine().bits, 8);
    close(fd);
}

// A client connected to 127.0.0.1:`port`; -1 when it could not connect.
int ConnectTo(int port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

// Goes away at once: the connection is reset, as when the program on the other side is killed.
void Reset(int s) {
    linger now{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close(s);
}

TEST(SimPort, ListensOnLoopbackWhenAskedForTcp) {
    zs::test::PrivatePorts ports("zs-simtcp");
    PortOptions o;
    o.tcpPort = 0;
    EchoDevice* dev = ports.Start<EchoDevice>(o);
    ASSERT_NE(dev, nullptr);
    ASSERT_GT(dev->TcpPort(), 0);
    EXPECT_EQ(dev->PortPath(), "127.0.0.1:" + std::to_string(dev->TcpPort()));
    int s = ConnectTo(dev->TcpPort());
    ASSERT_GE(s, 0);
    WriteAll(s, "PING\r\n");
    EXPECT_EQ(ReadUntil(s, "OK PING\r\n"), "OK PING\r\n");
    EXPECT_TRUE(ports.MapFile().empty() || zs::serial::ReadPortMap(ports.MapFile()).empty());
    close(s);
}

// A client that went away while the device still had bytes for it: writing them fails instead of ending the
// simulator's whole process (a test process holds the simulator too) with SIGPIPE, and the next client is served.
TEST(SimPort, AClientThatWentAwayLeavesTheSimulatorServingTheNext) {
    // The device's write to a reset connection, twice: the second is the one the kernel answers with SIGPIPE.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    int client = ConnectTo(ntohs(a.sin_port));
    ASSERT_GE(client, 0);
    int device = accept(listener, nullptr, nullptr);
    ASSERT_GE(device, 0);
    Reset(client);
    pollfd p{device, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "the reset reached the device's end";
    const std::string reply = "OK PING\r\n";
    EXPECT_EQ(zs::sim::WriteToLine(device, reply.data(), reply.size(), true), -1);
    EXPECT_EQ(zs::sim::WriteToLine(device, reply.data(), reply.size(), true), -1);
    EXPECT_EQ(errno, EPIPE);
    close(device);
    close(listener);

    // The simulator itself: a client that asks and goes away at once, then one that stays.
    zs::test::PrivatePorts ports("zs-simtcp");
    PortOptions o;
    o.tcpPort = 0;
    EchoDevice* dev = ports.Start<EchoDevice>(o);
    ASSERT_NE(dev, nullptr);
    for (int i = 0; i < 3; ++i) {
        int gone = ConnectTo(dev->TcpPort());
        ASSERT_GE(gone, 0);
        WriteAll(gone, "PING\r\nPING\r\nPING\r\n");
        Reset(gone);
    }
    int s = -1;
    std::string got;
    // The simulator takes the next client once it has found the last one gone.
    for (int i = 0; i < 10 && got.empty(); ++i) {
        if (s >= 0) close(s);
        s = ConnectTo(dev->TcpPort());
        ASSERT_GE(s, 0);
        WriteAll(s, "HELLO\r\n");
        got = ReadUntil(s, "OK HELLO\r\n");
    }
    EXPECT_NE(got.find("OK HELLO\r\n"), std::string::npos);
    close(s);
}

}  // namespace

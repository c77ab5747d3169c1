// Port discovery on a small fake device tree and port map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "logger/link/LoggerPort.h"
#include "logger/link/PortDiscovery.h"
#include "platform/serial/portmap.h"
#include "tests/support/FullDisk.h"
#include "tests/support/MapShapes.h"
#include "tests/support/PrivatePorts.h"

namespace fs = std::filesystem;

namespace {

// Builds a fake sysfs tree and /dev tree under a private directory. ZS_DEV_ROOT points discovery
// at the fake /dev, and PrivatePorts supplies the sysfs root and the port map file.
class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-disc");
        m_root = m_ports->Dir();
        m_sys = m_ports->SysfsRoot();
        m_dev = m_root + "/dev";
        m_map = m_ports->MapFile();
        // The by-id directory must exist before AddUsb places stable-id links in it.
        fs::create_directories(m_dev + "/serial/by-id");
        setenv("ZS_DEV_ROOT", m_dev.c_str(), 1);
    }
    void TearDown() override {
        // The private directory is dropped first, then the variable that pointed into it.
        m_ports.reset();
        unsetenv("ZS_DEV_ROOT");
    }
    static void Write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // The text is written with a trailing newline, and missing parent directories are created
        // first.
        std::ofstream(p) << text << "\n";
    }
    // A USB serial port as the kernel shows it: class entry -> port device -> interface -> USB device.
    void AddUsb(const std::string& tty, const std::string& driver, const std::string& product, const std::string& id) {
        // The parts sit under a devices/usb1 tree: the USB device directory holds idVendor and
        // product, interface 1-1:1.0 sits below it, and the tty port directory below that.
        fs::path usbDev = fs::path(m_sys) / "devices/usb1" / ("1-" + tty);
        fs::path port = usbDev / "1-1:1.0" / tty;
        fs::create_directories(port);
        Write(usbDev / "idVendor", "10c4");
        Write(usbDev / "product", product);
        fs::create_directories(fs::path(m_sys) / "bus/usb-serial/drivers" / driver);
        // The port's driver link points at a directory named after the driver (cp210x, pl2303,
        // cdc_acm), and its subsystem link points at bus/usb-serial.
        fs::create_symlink(fs::path(m_sys) / "bus/usb-serial/drivers" / driver, port / "driver");
        fs::create_symlink(fs::path(m_sys) / "bus/usb-serial", port / "subsystem");
        fs::create_directories(fs::path(m_sys) / "class/tty" / tty);
        fs::create_symlink(port, fs::path(m_sys) / "class/tty" / tty / "device");
        // An empty file stands in for the device node.
        Write(fs::path(m_dev) / tty, "");
        // The relative target "../../tty" resolves from dev/serial/by-id to dev/tty; an empty id
        // creates no stable link.
        if (!id.empty()) fs::create_symlink("../../" + tty, fs::path(m_dev) / "serial/by-id" / id);
    }
    void AddUart(int n, int type) {
        std::string tty = "ttyS" + std::to_string(n);
        fs::path port = fs::path(m_sys) / "devices/platform/serial8250" / tty;
        fs::create_directories(port);
        fs::create_directories(fs::path(m_sys) / "class/tty" / tty);
        fs::create_symlink(port, fs::path(m_sys) / "class/tty" / tty / "device");
        // The type file is what distinguishes a real UART: the test below shows type 0 listing no
        // port.
        Write(fs::path(m_sys) / "class/tty" / tty / "type", std::to_string(type));
        Write(fs::path(m_dev) / tty, "");
    }
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    std::string m_root, m_sys, m_dev, m_map;
};

TEST_F(DiscoveryTest, MappedCp210xIsFoundAsItsComPortWithTheBridgeName) {
    AddUsb("ttyUSB0", "cp210x", "CP2102 USB to UART Bridge Controller", "usb-Silicon_Labs_CP2102_0001-if00-port0");
    Write(m_map, "COM12 " + m_dev + "/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0");
    std::vector<PortInfo> ports;
    ListSerialPorts(ports, 0);
    ASSERT_EQ(ports.size(), 1u);
    // The name is built from the driver, not from the product string "CP2102 ...", and the mapped
    // COM number is appended.
    EXPECT_EQ(ports[0].friendlyName, "CP210x USB to UART Bridge Controller (COM12)");
    EXPECT_EQ(ports[0].description, "CP210x USB to UART Bridge Controller");
    EXPECT_EQ(ports[0].usb, 1);
    EXPECT_EQ(ports[0].portName, "");
    // The device path is the resolved tty, not the by-id link that the map names.
    EXPECT_EQ(ports[0].devicePath, m_dev + "/ttyUSB0");

    LoggerPort port;
    CString name;
    EXPECT_TRUE(port.SelectBridgePort(name));
    EXPECT_EQ(name, "COM12");
    // IsUsbBridgePort rewrites a "//.//COM12" name to plain "COM12" in m_portName.
    port.m_portName = "//.//COM12";
    EXPECT_TRUE(port.IsUsbBridgePort());
    EXPECT_EQ(port.m_portName, "COM12");
    port.m_portName = "COM3";
    EXPECT_FALSE(port.IsUsbBridgePort());
    port.m_portName = "";
    // An empty name is filled with the bridge's port, so it counts as a bridge.
    EXPECT_TRUE(port.IsUsbBridgePort());
    EXPECT_EQ(port.m_portName, "COM12");
}

TEST_F(DiscoveryTest, NewUsbDevicesTakeLowestFreeNumbersFromCom3AndKeepThem) {
    AddUart(0, 4);
    AddUart(1, 0);   // an empty UART slot: no port
    AddUsb("ttyUSB0", "pl2303", "USB-Serial Controller", "usb-Prolific_0001-if00-port0");
    AddUsb("ttyACM0", "cdc_acm", "Track Receiver", "usb-Maker_Track_Receiver-if00");
    Write(m_map, "COM3 /dev/some-absent-device");   // taken, even though absent
    std::vector<zs::serial::SerialDevice> devices;
    ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&devices));
    ASSERT_EQ(devices.size(), 3u);
    // ttyS0 becomes COM1, its number plus one; ttyS1 has type 0 and is skipped.
    EXPECT_EQ(devices[0].friendlyName, "Communications Port (COM1)");
    EXPECT_FALSE(devices[0].usb);
    // COM3 is taken by the map line, so the two USB devices get 4 and 5, in tty name order.
    EXPECT_EQ(devices[1].friendlyName, "Track Receiver (COM4)");    // ttyACM0 sorts first
    EXPECT_EQ(devices[2].friendlyName, "Prolific USB-to-Serial Comm Port (COM5)");
    // Remembered by stable id: a second look gives the same numbers, and the map names them.
    ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&devices));
    EXPECT_EQ(devices[1].number, 4);
    EXPECT_EQ(devices[2].number, 5);
    auto map = zs::serial::ReadPortMap(m_map);
    // The map holds the user's COM3 line plus one line per new USB device; the UART is numbered
    // from its name and gets no line.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[1].path, m_dev + "/serial/by-id/usb-Maker_Track_Receiver-if00");
    EXPECT_EQ(zs::serial::ResolvePortName("COM5"), m_dev + "/serial/by-id/usb-Prolific_0001-if00-port0");
    // A COM name not in the map, here COM1 with the "//.//" prefix, still resolves to its UART
    // device.
    EXPECT_EQ(zs::serial::ResolvePortName("//.//COM1"), m_dev + "/ttyS0");

    // The Prolific bridge counts as a bridge port but is not the one picked.
    LoggerPort port;
    port.m_portName = "COM5";
    EXPECT_TRUE(port.IsUsbBridgePort());
    CString name;
    EXPECT_FALSE(port.SelectBridgePort(name));
    std::vector<PortInfo> ports;
    ListSerialPorts(ports, 0);
    ASSERT_EQ(ports.size(), 3u);
    // UARTs are described as "Communications Port" and not flagged as USB.
    EXPECT_EQ(ports[0].description, "Communications Port");
    EXPECT_EQ(ports[0].usb, 0);
}

TEST_F(DiscoveryTest, BrokenTreeThrowsAndMeansNoBridge) {
    // Pointing sysfs at a missing directory makes the listing fail as a whole.
    m_ports->UseSysfs(m_root + "/missing");
    std::vector<PortInfo> ports;
    try {
        ListSerialPorts(ports, 0);
        FAIL() << "no error";
    } catch (const CString& e) {
        // The error is thrown as a CString that begins with this text.
        EXPECT_EQ(e.Find("SetupDiGetClassDevs failed. (err="), 0) << e.c_str();
    }
    LoggerPort port;
    CString name;
    EXPECT_FALSE(port.SelectBridgePort(name));
    port.m_portName = "";
    // With discovery failing, an empty name is not filled in and is not taken as a bridge.
    EXPECT_FALSE(port.IsUsbBridgePort());
}

TEST_F(DiscoveryTest, MapLinesAndComNames) {
    // Comment lines and lines not starting with a COM name are skipped; lower-case "com8" is
    // accepted; the bus word is optional, and the rest of the line is the friendly name.
    Write(m_map, "# comment\nCOM7 /dev/x usb CP210x USB to UART Bridge Controller\ncom8 /dev/y uart\nbogus line\nCOM9 /dev/z My Port (COM9)");
    auto map = zs::serial::ReadPortMap(m_map);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].number, 7);
    EXPECT_EQ(map[0].bus, "usb");
    EXPECT_EQ(map[0].friendlyName, "CP210x USB to UART Bridge Controller");
    EXPECT_EQ(map[1].bus, "uart");
    EXPECT_EQ(map[1].friendlyName, "");
    EXPECT_EQ(map[2].friendlyName, "My Port (COM9)");
    // Plain, "//./" and "\\.\" forms all give the number; no digits, trailing characters or a
    // non-COM name give 0.
    EXPECT_EQ(zs::serial::ComNumberOfName("COM10"), 10);
    EXPECT_EQ(zs::serial::ComNumberOfName("//.//COM10"), 10);
    EXPECT_EQ(zs::serial::ComNumberOfName("\\\\.\\COM3"), 3);
    EXPECT_EQ(zs::serial::ComNumberOfName("COM"), 0);
    EXPECT_EQ(zs::serial::ComNumberOfName("COM1x"), 0);
    EXPECT_EQ(zs::serial::ComNumberOfName("/dev/ttyS0"), 0);
}

}  // namespace

namespace {

// Names the kernel gives serial ports that are not plain numbered UARTs, and numbers no COM name holds.
TEST_F(DiscoveryTest, UartNamesThatAreNotNumbersAreSkippedNotFatal) {
    struct Case {
        const char* tty;
        bool listed;
        int number;
    };
    // A UART is listed as COM n+1 only if its name is ttyS followed by digits alone and n+1 fits
    // in 1 to 255.
    const Case cases[] = {
        {"ttyS3", true, 4},
        {"ttySAC0", false, 0},           // an ARM board's own serial driver
        {"ttyS99999999999", false, 0},   // too large for any number type
        {"ttyS254", true, 255},
        {"ttyS255", false, 0},           // COM256 does not exist
        {"ttyS", false, 0},
        {"ttyS1x", false, 0},
    };
    for (const auto& c : cases) {
        fs::path port = fs::path(m_sys) / "devices/platform/serial" / c.tty;
        fs::create_directories(port);
        fs::create_directories(fs::path(m_sys) / "class/tty" / c.tty);
        fs::create_symlink(port, fs::path(m_sys) / "class/tty" / c.tty / "device");
        Write(fs::path(m_sys) / "class/tty" / c.tty / "type", "4");
        Write(fs::path(m_dev) / c.tty, "");
    }
    std::vector<zs::serial::SerialDevice> devices;
    // Bad names must be skipped without throwing or failing the whole enumeration.
    ASSERT_NO_THROW(ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&devices)));
    for (const auto& c : cases) {
        auto it = std::find_if(devices.begin(), devices.end(),
                               [&](const auto& d) { return d.path == m_dev + "/" + c.tty; });
        EXPECT_EQ(it != devices.end(), c.listed) << c.tty;
        if (it != devices.end()) {
            EXPECT_EQ(it->number, c.number) << c.tty;
        }
    }
    std::vector<PortInfo> ports;
    EXPECT_NO_THROW(ListSerialPorts(ports, 0));
    // Only ttyS3 and ttyS254 remain as ports.
    EXPECT_EQ(ports.size(), 2u);
}

TEST_F(DiscoveryTest, NumberingANewDeviceKeepsEveryLineTheUserWrote) {
    const std::string userText =
        "# my ports\n"
        "COM20 /dev/ttyACM9 usb Bench receiver   # the one on the left\n"
        "\n"
        "this line means nothing to the program\n"
        "COM21 \"/dev/serial/by-id/usb-odd name#2\" uart\n";
    {
        std::ofstream(m_map) << userText;
    }
    AddUsb("ttyUSB0", "cp210x", "CP2102", "usb-Silicon_Labs_CP2102_0001-if00-port0");
    std::vector<zs::serial::SerialDevice> devices;
    ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&devices));
    std::ifstream in(m_map);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The user's text is kept byte for byte, and the new line is appended at the end with the
    // lowest free number, 3, since COM20 and COM21 are taken.
    EXPECT_EQ(text, userText + "COM3 " + m_dev + "/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0\n");
    auto map = zs::serial::ReadPortMap(m_map);
    ASSERT_EQ(map.size(), 3u);
    // The trailing "# ..." comment and the spaces before it are dropped from the name.
    EXPECT_EQ(map[0].friendlyName, "Bench receiver");
    // The quoted path keeps its space and '#', and the word after the closing quote is read as the
    // bus.
    EXPECT_EQ(map[1].path, "/dev/serial/by-id/usb-odd name#2");
    EXPECT_EQ(map[1].bus, "uart");
}

// A stable id holding '#' or white space is written so that it reads back whole: the device keeps its number.
TEST_F(DiscoveryTest, StableIdsWithSpacesOrHashesKeepTheirNumber) {
    const char* ids[] = {"usb-Maker_Receiver_#1-if00", "usb-Maker Receiver 2-if00", "usb-Maker\\\"3\"-if00"};
    const char* ttys[] = {"ttyACM0", "ttyACM1", "ttyACM2"};
    for (int i = 0; i < 3; ++i) AddUsb(ttys[i], "cdc_acm", "Receiver", ids[i]);
    std::vector<zs::serial::SerialDevice> first, second;
    ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&first));
    ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&second));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The devices are numbered 3, 4 and 5 in tty order on the first run; the second run finds
        // each id again in the map.
        EXPECT_EQ(first[i].number, static_cast<int>(3 + i)) << ids[i];
        EXPECT_EQ(second[i].number, first[i].number) << ids[i];
    }
    auto map = zs::serial::ReadPortMap(m_map);
    ASSERT_EQ(map.size(), 3u);
    // Each id reads back whole, quote and backslash included.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(map[i].path, m_dev + "/serial/by-id/" + ids[i]);
}

}  // namespace

namespace {

// A port whose device path is longer than the interface buffer is left out (and said so); the others stay,
// the CP210x bridge among them.
TEST_F(DiscoveryTest, OneOverlongPathHidesOnlyItsOwnPort) {
    AddUsb("ttyUSB0", "cp210x", "CP2102", "usb-Silicon_Labs_CP2102_0001-if00-port0");
    fs::path longDir = fs::path(m_root) / std::string(120, 'a') / std::string(120, 'b');
    fs::create_directories(longDir);
    std::string longPath = (longDir / "pty-of-a-logger").string();
    // The path must exceed 256 characters to overflow the buffer.
    ASSERT_GT(longPath.size(), 256u);
    Write(longPath, "");
    Write(m_map, "COM12 " + m_dev + "/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0\nCOM20 " + longPath +
                     " uart\nCOM21 " + m_dev + "/ttyUSB0x uart");
    // The COM21 line's ttyUSB0x has a device file so that it is listed; it shows the long path's
    // rejection is confined to its own line.
    Write(m_dev + "/ttyUSB0x", "");
    std::vector<PortInfo> ports;
    testing::internal::CaptureStderr();
    ASSERT_NO_THROW(ListSerialPorts(ports, 0));
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].friendlyName, "CP210x USB to UART Bridge Controller (COM12)");
    EXPECT_EQ(ports[1].friendlyName, "Communications Port (COM21)");
    // The message gives the actual path length.
    EXPECT_NE(said.find("skipped: its device path has " + std::to_string(longPath.size()) + " characters"),
              std::string::npos)
        << said;
    LoggerPort port;
    CString name;
    EXPECT_TRUE(port.SelectBridgePort(name));
    EXPECT_EQ(name, "COM12");
}

}  // namespace

namespace {

std::string ReadAll(const std::string& path) {
    // The file is read in binary so that the comparison is byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The utility starting on a full disk with a new USB serial device: the map cannot take its line, so the user's
// hand-written map stays byte for byte, the reason goes to the terminal, and the device is still listed.
TEST_F(DiscoveryTest, AMapThatCannotBeRewrittenStaysAsTheUserWroteIt) {
    const std::string userText = "# my ports, by hand\nCOM20 /dev/ttyACM9 usb Bench receiver   # left\n";
    std::ofstream(m_map) << userText;
    AddUsb("ttyUSB0", "cp210x", "CP2102", "usb-Silicon_Labs_CP2102_0001-if00-port0");
    std::vector<zs::serial::SerialDevice> devices;
    for (int error : {ENOSPC, EROFS}) {
        SCOPED_TRACE(error);
        // FullDisk makes the map writes fail with the given errno, and both errors must be handled
        // alike.
        zs::test::FullDisk disk(0, error);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&devices));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Cannot write the port map " + m_map + ": " + std::strerror(error)), std::string::npos)
            << said;
        // The failed rewrite leaves the original file unchanged.
        EXPECT_EQ(ReadAll(m_map), userText);
        ASSERT_EQ(devices.size(), 1u);
        // The device still gets number 3 even though the number could not be saved.
        EXPECT_EQ(devices[0].number, 3);
        // No file with ".tmp" in its name may be left beside the map after the failure.
        for (const auto& e : fs::directory_iterator(fs::path(m_map).parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    // Once there is room the line is added below the user's.
    ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&devices));
    // With writes possible again, the same number 3 is chosen and appended.
    EXPECT_EQ(ReadAll(m_map), userText + "COM3 " + m_dev + "/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0\n");
}

// Numbering a new device rewrites the map: a map that is a link stays a link to the same file, and the file keeps
// its mode (the user's 0640 or 0600 is no wider after a discovery).
TEST_F(DiscoveryTest, ARewrittenMapKeepsItsLinkAndMode) {
    const std::string userText = "# my ports, by hand\nCOM20 /dev/ttyACM9 usb Bench receiver   # left\n";
    AddUsb("ttyUSB0", "cp210x", "CP2102", "usb-Silicon_Labs_CP2102_0001-if00-port0");
    const std::string added = "COM3 " + m_dev + "/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0\n";
    for (const auto& shape : zs::test::kMapShapes) {
        // Each shape starts from an empty map and an empty "kept" directory, so one round's files
        // cannot affect the next.
        fs::remove(m_map);
        fs::remove_all(fs::path(m_map).parent_path() / "kept");
        zs::test::MakeMapOfShape(m_map, shape, userText);
        std::vector<zs::serial::SerialDevice> devices;
        ASSERT_TRUE(zs::serial::EnumerateSerialDevices(&devices));
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].number, 3);
        zs::test::ExpectMapOfShape(m_map, shape, userText + added);
    }
}

// Starts the discovery probe with its own device tree; it discovers once its standard input closes.
pid_t StartProbe(const std::string& sysfs, int gate, int* output) {
    int out[2];
    // O_CLOEXEC keeps the child from holding copies of either pipe end past exec; dup2 clears that
    // flag on the new descriptors 0 and 1, so only those stay open.
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    ::setenv("ZS_SYSFS_ROOT", sysfs.c_str(), 1);   // the child's own tree; the test sets it back
    const pid_t pid = ::fork();
    // 127 is the exit code if exec fails.
    if (pid == 0) {
        ::dup2(gate, 0);
        ::dup2(out[1], 1);
        ::execl(ZS_DISCOVERY_PROBE, ZS_DISCOVERY_PROBE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    *output = out[0];
    return pid;
}

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[256];
    // Reads until end of file or an error, then closes the descriptor.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// Two programs start together while a different new adapter has just appeared for each of them: each adapter
// gets a number of its own, both are in the map, and each program lists its adapter under that number.
TEST_F(DiscoveryTest, TwoProgramsNumberingNewDevicesAtOnceNeverShareANumber) {
    AddUsb("ttyUSB0", "cp210x", "CP2102", "usb-first-if00-port0");
    // The first adapter stays in the original tree; the fixture then switches to a second tree so
    // the next AddUsb places the other adapter only there.
    const std::string firstTree = m_sys;
    const std::string secondTree = m_root + "/sys2";
    m_ports->UseSysfs(secondTree);
    m_sys = secondTree;
    AddUsb("ttyUSB1", "pl2303", "USB-Serial Controller", "usb-second-if00-port0");
    // The map is rewritten to this text each round, and its COM3 line makes 3 unavailable to both
    // programs.
    const std::string userText = "# mine\nCOM3 /dev/some-absent-device\n";
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::ofstream(m_map, std::ios::trunc) << userText;
        int gate[2];
        // Both children take the read end of the gate as standard input; their own copies of the
        // write end close at exec, so closing the parent's copy releases both at once.
        ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
        int outA = -1, outB = -1;
        const pid_t a = StartProbe(firstTree, gate[0], &outA);
        const pid_t b = StartProbe(secondTree, gate[0], &outB);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        ::setenv("ZS_SYSFS_ROOT", secondTree.c_str(), 1);
        ::close(gate[0]);
        ::close(gate[1]);   // both start now
        // Each read ends when that child exits and its write end closes, and both pipes are
        // emptied before waitpid.
        const std::string listedA = ReadToEnd(outA), listedB = ReadToEnd(outB);
        int statusA = 0, statusB = 0;
        ::waitpid(a, &statusA, 0);
        ::waitpid(b, &statusB, 0);
        ASSERT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
        ASSERT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
        const auto map = zs::serial::ReadPortMap(m_map);
        int first = 0, second = 0;
        for (const auto& e : map) {
            if (e.path == m_dev + "/serial/by-id/usb-first-if00-port0") first = e.number;
            if (e.path == m_dev + "/serial/by-id/usb-second-if00-port0") second = e.number;
        }
        ASSERT_NE(first, 0) << ReadAll(m_map);
        ASSERT_NE(second, 0) << ReadAll(m_map);
        // A shared number here would mean both programs chose the same free slot.
        ASSERT_NE(first, second) << ReadAll(m_map);
        // The map holds the user's line plus exactly one line per adapter, with no duplicates.
        EXPECT_EQ(map.size(), 3u) << ReadAll(m_map);
        // The user's text must remain the map's prefix, unchanged.
        EXPECT_EQ(ReadAll(m_map).rfind(userText, 0), 0u);
        EXPECT_NE(listedA.find("COM" + std::to_string(first) + " " + m_dev + "/ttyUSB0"), std::string::npos) << listedA;
        EXPECT_NE(listedB.find("COM" + std::to_string(second) + " " + m_dev + "/ttyUSB1"), std::string::npos)
            << listedB;
    }
}

}  // namespace

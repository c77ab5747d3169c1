// Port discovery over a device tree built from the input: the first line is cut away as the port map's text
// (up to a line holding only "--"), every later line "name|type|driver|subsystem|product|by-id name" makes one
// tty of /sys/class/tty with its device folder, driver and subsystem links, USB product and stable id link.
// Discovery runs twice: a device keeps its number from one run to the next.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "platform/serial/portmap.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

// A file name as the kernel or udev could give it: printable, no "/", not "." or "..".
std::string SafeName(std::string_view text) {
    std::string name;
    for (char c : text.substr(0, 100))
        if (c > ' ' && c < 0x7F && c != '/') name += c;
    if (name == "." || name == "..") name.clear();
    return name;
}

void WriteFile(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void MakeTty(const fs::path& sys, const fs::path& dev, size_t index, const std::vector<std::string_view>& f) {
    const std::string name = SafeName(f[0]);
    if (name.empty()) return;
    std::error_code ec;
    const fs::path entry = sys / "class" / "tty" / name;
    if (fs::exists(entry, ec)) return;
    fs::create_directories(entry, ec);
    if (f.size() > 1) WriteFile(entry / "type", f[1]);
    WriteFile(dev / name, "");
    if (f.size() < 3) return;   // no device: a virtual terminal
    const fs::path device = sys / "devices" / ("d" + std::to_string(index));
    fs::create_directories(device, ec);
    fs::create_directory_symlink(device, entry / "device", ec);
    const std::string driver = SafeName(f[2]);
    if (!driver.empty()) {
        fs::create_directories(sys / "bus" / "drivers" / driver, ec);
        fs::create_directory_symlink(sys / "bus" / "drivers" / driver, device / "driver", ec);
    }
    if (f.size() > 3 && !SafeName(f[3]).empty()) {
        fs::create_directories(sys / "bus" / SafeName(f[3]), ec);
        fs::create_directory_symlink(sys / "bus" / SafeName(f[3]), device / "subsystem", ec);
    }
    if (f.size() > 4 && !f[4].empty()) {
        WriteFile(device / "idVendor", "10c4");
        WriteFile(device / "product", f[4]);
    }
    if (f.size() > 5 && !SafeName(f[5]).empty()) {
        fs::create_directories(dev / "serial" / "by-id", ec);
        fs::create_symlink("../../" + name, dev / "serial" / "by-id" / SafeName(f[5]), ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zs::fuzz::ClearScratch();
    const fs::path scratch = zs::fuzz::ScratchFolder();
    const fs::path sys = scratch / "sys", dev = scratch / "dev";
    std::error_code ec;
    fs::create_directories(sys / "class" / "tty", ec);
    fs::create_directories(dev, ec);
    setenv("ZS_SYSFS_ROOT", sys.c_str(), 1);
    setenv("ZS_DEV_ROOT", dev.c_str(), 1);

    const std::string_view input = zs::fuzz::AsText(data, size);
    const size_t cut = input.find("\n--\n");
    const std::string_view mapText = cut == std::string_view::npos ? std::string_view() : input.substr(0, cut);
    const std::string_view tree = cut == std::string_view::npos ? input : input.substr(cut + 4);
    const std::string map = zs::fuzz::WriteScratchFile("ports", mapText);
    setenv("ZS_PORT_MAP", map.c_str(), 1);

    size_t index = 0;
    for (std::string_view line : zs::fuzz::SplitInput(tree, "\n")) {
        if (++index > 16) break;
        MakeTty(sys, dev, index, zs::fuzz::SplitInput(line, "|"));
    }

    std::vector<zs::serial::SerialDevice> first, second;
    zs::serial::EnumerateSerialDevices(&first);
    for (const auto& d : first)
        if (d.number < 1 || d.number > 255) std::abort();
    zs::serial::EnumerateSerialDevices(&second);
    if (first.size() != second.size()) std::abort();
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i].number != second[i].number || first[i].path != second[i].path) std::abort();
    for (const auto& d : first) zs::serial::ResolvePortName("COM" + std::to_string(d.number));
    return 0;
}

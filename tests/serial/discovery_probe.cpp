// One program's port discovery, started by the race test: waits until its standard input closes (so that
// two of it start at the same moment), discovers once and prints "COMn <path>" for every port.
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "platform/serial/portmap.h"

int main() {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    std::vector<zs::serial::SerialDevice> devices;
    if (!zs::serial::EnumerateSerialDevices(&devices)) return 1;
    for (const auto& d : devices) std::printf("COM%d %s\n", d.number, d.path.c_str());
    return 0;
}

// The viewer's receiver side: the stream cut into lines as its port reader does (a line ends at CR or LF or
// after 513 bytes; only lines starting with "$" are passed on), each parsed into the fix, and the fix's
// position carried into the map grid as the status panel asks for it.
#include <cstdint>
#include <cstring>
#include "viewer/gps/GpsDevice.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GpsDevice device;
    // The port's line buffer.
    static char line[GpsSerialPort::kLineBufferSize];
    size_t at = 0;
    while (at < size) {
        std::memset(line, 0, sizeof line);
        int count = 0;
        bool complete = false;
        while (!complete && count < GpsSerialPort::kMaxLineBytes && at < size) {
            const char byte = static_cast<char>(data[at++]);
            line[count++] = byte;
            complete = byte == '\r' || byte == '\n';
        }
        if (line[0] == '$') device.OnLine(line, count);
    }
    double easting = 0, northing = 0;
    device.GetGridPosition(easting, northing);
    return 0;
}

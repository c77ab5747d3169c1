// What a simulated signal generator radiates, handed to a simulated receiver through a small text file: one
// line "test=<0|1> sv=<n> level=<dBm>". The generator replaces the file whole (a new file renamed over the old),
// so a reader never sees half of it.
#pragma once
#include <string>

namespace zs::sim {

struct RadiatedSignal {
    bool test = false;   // test mode: the generator radiates its one satellite
    int sv = 0;          // the satellite it simulates
    int level = -130;    // output level, dBm
    bool operator==(const RadiatedSignal& o) const { return test == o.test && sv == o.sv && level == o.level; }
    bool operator!=(const RadiatedSignal& o) const { return !(*this == o); }
};

// False when the file could not be written.
bool WriteSignalFile(const std::string& path, const RadiatedSignal& signal);
// False (and `signal` untouched) when the file is missing or is not such a line.
bool ReadSignalFile(const std::string& path, RadiatedSignal* signal);

}  // namespace zs::sim

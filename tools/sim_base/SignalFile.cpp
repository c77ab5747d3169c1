/*
 * Writes and reads the one-line signal file. The writer fills "<path>.new" and renames it over the
 * path, so a reader opening the path finds the old line or the new one, never a partly written
 * one.
 */
#include "tools/sim_base/SignalFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zs::sim {

bool WriteSignalFile(const std::string& path, const RadiatedSignal& s) {
    std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << "test=" << (s.test ? 1 : 0) << " sv=" << s.sv << " level=" << s.level << "\n";
        if (!out.flush()) return false;
    }
    // When the rename fails, the old file stays in place, the ".new" file is left behind, and the
    // call reports false.
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool ReadSignalFile(const std::string& path, RadiatedSignal* signal) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    RadiatedSignal s;
    int test = 0;
    // All three fields must parse; otherwise `signal` is left as it was.
    if (std::sscanf(line.c_str(), "test=%d sv=%d level=%d", &test, &s.sv, &s.level) != 3) return false;
    s.test = test != 0;
    *signal = s;
    return true;
}

}  // namespace zs::sim

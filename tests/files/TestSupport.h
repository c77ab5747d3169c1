// Shared pieces of the file tests: a temporary folder, whole-file reads, records and a status list.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "logger/tracks/TrackFiles.h"

namespace zs::test {

namespace fs = std::filesystem;

// A uniquely named folder under the system temporary directory, created on construction and
// removed with everything in it on destruction.
class TempDir {
public:
    // mkdtemp replaces the trailing XXXXXX in place, which is why the template is a mutable
    // std::string; if it fails, the running test is marked failed but construction still completes
    // with the unreplaced name.
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zs_files_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp";
        m_path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // Gives the owner full rights first, so remove_all can still empty folders whose
        // permissions a test took away; errors go into ec, so the destructor never throws.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    // Lets tests write dir / "t.trl" wherever a path string is wanted.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// A missing file reads as an empty string, not an error.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each record contributes its 16 raw bytes, which is exactly what a .trl file holds for those
// records.
inline std::string Bytes(const std::vector<TrackRecord>& records) {
    std::string out;
    for (const TrackRecord& r : records) out.append(reinterpret_cast<const char*>(r.bytes), 16);
    return out;
}

inline TrackRecord Point(uint32_t time, float lat = 25.05f, float lon = 121.5f, float alt = 123.45f) {
    return TrackRecord::Make(time, lat, lon, alt);
}

// Byte 15 is the check byte; flipping its lowest bit makes IsGood fail while time and position
// stay readable.
inline TrackRecord Corrupted(TrackRecord r) {
    r.bytes[15] ^= 0x01;
    return r;
}

class RecordingStatus : public TrackFileStatus {
public:
    void Show() override { ++shown; }
    void AddLine(const std::string& text) override { lines.push_back(text); }
    int shown = 0;
    std::vector<std::string> lines;
};

// Every entry of a folder, recursively, as paths relative to it.
inline std::vector<std::string> ListTree(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(fs::relative(e.path(), root).string());
    // Sorted so that comparisons do not depend on the order of directory iteration.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zs::test

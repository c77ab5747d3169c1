#include "logger/tracks/TrackFiles.h"
#include "logger/tracks/FileErrorTexts.h"

#include <cstring>
#include <set>
#include "platform/mfc/CString.h"
#include "platform/sys/outputfile.h"
#include "platform/sys/timezone.h"

namespace {

constexpr UINT kIdsCreateFileOk = 383;  // "Create File OK"
constexpr size_t kRecordSize = sizeof(TrackRecord);
constexpr size_t kReadChunkRecords = 4096;

}  // namespace

bool ReadTrackRecords(FILE* source, std::vector<TrackRecord>* good) {
    good->clear();
    if (!source) return false;
    std::vector<TrackRecord> chunk(kReadChunkRecords);
    for (;;) {
        const size_t n = std::fread(chunk.data(), kRecordSize, chunk.size(), source);
        for (size_t i = 0; i < n; ++i)
            if (chunk[i].IsGood() && chunk[i].HasUsablePosition()) good->push_back(chunk[i]);
        if (n < chunk.size()) break;
    }
    return !std::ferror(source);
}

bool LoadTrackFile(const std::string& path, std::vector<TrackRecord>* good) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        good->clear();
        return false;
    }
    const bool ok = ReadTrackRecords(f, good);
    std::fclose(f);
    return ok;
}

std::string MakeFileNameSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", ch)) {
            out += '_';
        } else if (c >= 0x80) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += ch;
        }
    }
    return out;
}

namespace {

struct Run {
    size_t begin = 0;  // first record after the marker
    size_t end = 0;    // the next marker or the end of the list
    bool Kept() const { return begin < end; }
};

// The markers cut the list into markers + 1 runs, each without its markers.
std::vector<Run> SplitRuns(std::span<const TrackRecord> records) {
    std::vector<Run> runs(1);
    for (size_t i = 0; i < records.size(); ++i) {
        if (ClassifyRecord(records[i]) != RecordKind::TrackStart) continue;
        runs.back().end = i;
        runs.push_back(Run{i + 1, i + 1});
    }
    runs.back().end = records.size();
    return runs;
}

std::string TimeText(int64_t seconds) {
    zs::sys::CivilTime t;
    if (!zs::sys::ToLocalTime(seconds, &t)) return "00000000-000000";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// The folder as given by the page may end with the Windows separator.
std::string FolderPrefix(const std::string& folder) {
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() == '\\') prefix.back() = '/';
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    return prefix;
}

// One file of the writer: its base path and its stream; `open` is false when it could not be created.
struct TrackOutput {
    std::string base;
    zs::sys::OutputFile file;
    bool wanted = false;
    bool open = false;

    bool Start(const std::string& basePath) {
        base = basePath;
        wanted = true;
        open = file.Open(base + ".trl", zs::sys::FileMode::Binary);
        return open;
    }
    void Put(const TrackRecord& r) {
        if (open) file.Write(std::string_view(reinterpret_cast<const char*>(r.bytes), sizeof r.bytes));
    }
    // Closes the file and reports it; the result is the base path for the name table, empty on failure.
    std::string Finish(TrackFileStatus& status, const CString& okText) {
        const std::string path = base + ".trl";
        if (!open) {
            status.AddLine(FileFailureLine(false, path, file.ErrorCode()));
            return {};
        }
        // A file that failed part-way was created but not written; an older file of that name stays.
        if (!file.Close()) {
            file.Discard();
            status.AddLine(FileFailureLine(true, path, file.ErrorCode()));
            return {};
        }
        status.AddLine(okText.str() + " " + path);
        return base;
    }
};

class UniqueNames {
public:
    // A name met before in this write gets "_2", "_3", ... so that no file replaces another.
    std::string Take(const std::string& name) {
        if (m_used.insert(name).second) return name;
        for (int n = 2;; ++n) {
            std::string candidate = name + "_" + std::to_string(n);
            if (m_used.insert(candidate).second) return candidate;
        }
    }

private:
    std::set<std::string> m_used;
};

}  // namespace
bool WriteTrackFiles(const std::string& folder, const TrackFileInput& input, TrackFileStatus& status,
                     TrackFileNames* names) {
    status.Show();
    names->Clear();
    CString okText;
    okText.LoadString(kIdsCreateFileOk);
    const std::string prefix = FolderPrefix(folder);
    // Only the user name comes from the device; the rest of every name is fixed text and digits.
    const std::string user = MakeFileNameSafe(input.userName);
    const std::span<const TrackRecord> records = input.records;
    auto isWaypoint = [&](size_t i) { return i < input.waypointFlags.size() && input.waypointFlags[i] != 0; };

    const std::vector<Run> runs = SplitRuns(records);
    names->tracks.resize(runs.size());
    std::string totalStart, totalFinish;
    for (const Run& run : runs) {
        if (!run.Kept()) continue;
        if (totalStart.empty()) totalStart = TimeText(records[run.begin].Time());
        totalFinish = TimeText(records[run.end - 1].Time());
    }

    UniqueNames unique;
    bool allWritten = true;
    TrackOutput total, waypoints;
    if (input.writeTotal)
        total.Start(prefix + unique.Take(user + "_T-580_Total_Start_" + totalStart + "_Finish_" + totalFinish));
    if (input.waypointMarkers > 0) waypoints.Start(prefix + unique.Take(user + "_T-580_Waypoints"));

    for (size_t k = 0; k < runs.size(); ++k) {
        const Run& run = runs[k];
        if (!run.Kept()) continue;
        const std::string name = user + "_T-580_Start_" + TimeText(records[run.begin].Time()) + "_Finish_" +
                                 TimeText(records[run.end - 1].Time());
        TrackOutput track;
        track.Start(prefix + unique.Take(name));
        for (size_t i = run.begin; i < run.end; ++i) {
            if (isWaypoint(i)) {
                waypoints.Put(records[i]);
            } else {
                track.Put(records[i]);
                total.Put(records[i]);
            }
        }
        names->tracks[k] = track.Finish(status, okText);
        allWritten = allWritten && !names->tracks[k].empty();
    }
    if (total.wanted) {
        names->total = total.Finish(status, okText);
        allWritten = allWritten && !names->total.empty();
    }
    if (waypoints.wanted) {
        names->waypoints = waypoints.Finish(status, okText);
        allWritten = allWritten && !names->waypoints.empty();
    }
    return allWritten;
}

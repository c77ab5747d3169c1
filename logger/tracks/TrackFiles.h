// The 16-byte track record of the logger's memory and of track files (.trl), and the writer that cuts
// a download's ordered records into track files.
#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "logger/tracks/TrackRecord.h"

// Reads 16-byte records from the current position until a read returns less than a whole record,
// keeping only good ones (check byte right, position usable). False on a read error.
bool ReadTrackRecords(FILE* source, std::vector<TrackRecord>* good);
bool LoadTrackFile(const std::string& path, std::vector<TrackRecord>* good);

// Device text made fit for a file name: characters a Windows file name cannot hold and control
// bytes become "_", bytes from 0x80 (Latin-1) become UTF-8. Valid ASCII names keep their form.
std::string MakeFileNameSafe(std::string_view text);

// Where the writer reports: the file status dialog, or anything else that lists lines.
class TrackFileStatus {
public:
    virtual ~TrackFileStatus() = default;
    virtual void Show() = 0;
    virtual void AddLine(const std::string& text) = 0;
};

// Base paths (folder and name, no ".trl") of the files written, for the conversions that follow.
// A slot of a dropped run or of a file that could not be written stays empty.
struct TrackFileNames {
    std::vector<std::string> tracks;  // one slot per run: markers + 1
    std::string total;
    std::string waypoints;
    void Clear() {
        tracks.clear();
        total.clear();
        waypoints.clear();
    }
};

struct TrackFileInput {
    std::span<const TrackRecord> records;   // points and track-start markers in time order
    std::span<const DWORD> waypointFlags;   // non-zero on a waypoint point; missing entries are 0
    int waypointMarkers = 0;                // waypoint markers met by the download
    bool writeTotal = false;
    std::string userName;                   // as the logger sent it
};

// Writes one track file per non-empty run between track-start markers, the total file when asked for
// and the waypoint file when waypoints were met, into `folder` (a trailing "\" or "/" is allowed).
// Lines: string 383 ("Create File OK") and the path for every file written; a file that cannot be
// created (460) or fails part-way (461) is skipped with a line saying so and why, and its name slot stays
// empty. An older file of the same name stays as it was.
// True when every file was written.
bool WriteTrackFiles(const std::string& folder, const TrackFileInput& input, TrackFileStatus& status,
                     TrackFileNames* names);

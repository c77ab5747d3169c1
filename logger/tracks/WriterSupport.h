// Steps every track writer shares: reading its source and finishing its output.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "logger/tracks/TrackFiles.h"
#include "platform/sys/outputfile.h"

namespace zs::convert {

inline constexpr size_t kFlushSize = 64 * 1024;

// Rewinds the source and reads its good records; on a read error the output is removed.
inline bool ReadSourceRecords(FILE* source, std::vector<TrackRecord>* records, zs::sys::OutputFile& output) {
    if (source) std::rewind(source);
    if (ReadTrackRecords(source, records)) return true;
    output.Discard();
    return false;
}

// Hands the text to the output once it has grown large; false once the output failed.
inline bool FlushIfFull(std::string& text, zs::sys::OutputFile& output) {
    if (text.size() < kFlushSize) return !output.Failed();
    const bool ok = output.Write(text);
    text.clear();
    return ok;
}

// Writes what is left; a failed output is removed rather than left half-written.
inline bool FinishOutput(const std::string& text, zs::sys::OutputFile& output) {
    output.Write(text);
    if (!output.Failed()) return true;
    output.Discard();
    return false;
}

}  // namespace zs::convert

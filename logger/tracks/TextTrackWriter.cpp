// Text list of a track: "longitude,latitude,altitude,date" per good point, in local time.
#include "logger/tracks/NumberText.h"
#include "logger/tracks/TrackWriters.h"
#include "logger/tracks/WriterSupport.h"
#include "platform/sys/timezone.h"

using zs::convert::AppendFixed;

bool WriteTextTrack(std::span<const TrackRecord> records, zs::sys::OutputFile& output) {
    std::string text;
    for (const TrackRecord& r : records) {
        // Records failing their check byte and times that cannot be turned into local time are
        // dropped without a line.
        if (!r.IsGood()) continue;
        zs::sys::CivilTime t;
        if (!zs::sys::ToLocalTime(r.Time(), &t)) continue;
        AppendFixed(text, r.Longitude(), 7);
        text += ',';
        AppendFixed(text, r.Latitude(), 7);
        text += ',';
        AppendFixed(text, r.Altitude(), 2);
        text += ',';
        text += zs::sys::FormatDateText(t);
        text += '\n';
        // A failed write of a full buffer ends the loop; FinishOutput then decides the result from
        // the output's state.
        if (!zs::convert::FlushIfFull(text, output)) break;
    }
    return zs::convert::FinishOutput(text, output);
}

bool WriteTextFile(FILE* source, zs::sys::OutputFile& output) {
    std::vector<TrackRecord> records;
    // A source that cannot be read returns false before any text is produced.
    if (!zs::convert::ReadSourceRecords(source, &records, output)) return false;
    return WriteTextTrack(records, output);
}

// Writers that turn a track file (.trl) into text, KML 2.1, NMEA $GPRMC and GPX 1.0 files.
// Each writer reads the good records of its source and writes the whole document; when the source
// cannot be read or the output cannot be written it removes the half-written output and returns false.
// Local times (text dates, KML placemark names) follow the export zone of platform/sys/timezone.h;
// NMEA and GPX times are UTC.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include "logger/tracks/TrackFiles.h"
#include "platform/sys/outputfile.h"

enum class TrackFormat { Text = 0, Kml = 1, Nmea = 2, Gpx = 3 };

// From a source opened for binary reading (rewound first) into an open output.
bool WriteTextFile(FILE* source, zs::sys::OutputFile& output);
bool WriteKmlFile(FILE* source, zs::sys::OutputFile& output);
bool WriteNmeaFile(FILE* source, zs::sys::OutputFile& output);
bool WriteGpxFile(FILE* source, zs::sys::OutputFile& output);
bool WriteTrackFormat(TrackFormat format, FILE* source, zs::sys::OutputFile& output);

// The same from records in memory; records that are not good are skipped.
bool WriteTextTrack(std::span<const TrackRecord> records, zs::sys::OutputFile& output);
bool WriteKmlTrack(std::span<const TrackRecord> records, zs::sys::OutputFile& output);
bool WriteNmeaTrack(std::span<const TrackRecord> records, zs::sys::OutputFile& output);
bool WriteGpxTrack(std::span<const TrackRecord> records, zs::sys::OutputFile& output);

// Pieces of the KML document that the photo KML shares: the head up to the route's coordinates (with
// the encoding its declaration names), one point's coordinates, the lines from the end of the route to
// the waypoint folder's name, and the tail.
namespace zs::convert {
void AppendKmlHead(std::string& out, const char* encoding);
void AppendKmlCoordinates(std::string& out, float longitude, float latitude, float altitude);
void AppendKmlRouteEnd(std::string& out);
inline constexpr char kKmlTail[] = "</Folder>\n</Document>\n</kml>\n";
}  // namespace zs::convert

// One $GPRMC sentence with its lower-case checksum and CR LF into `buffer` (kRmcBufferSize bytes).
// False only when the time cannot be represented.
inline constexpr size_t kRmcBufferSize = 512;
bool FormatRmcSentence(char* buffer, double longitude, double latitude, int64_t time);
// XOR of the characters from the second up to the first "*", CR or LF, or the end.
BYTE NmeaChecksum(const char* text);

// `name` with its extension replaced: kind 0 ".txt", 1 ".kml", 2 "NMEA.txt" (the dot too), 3 ".gpx";
// other kinds return the name unchanged. A name without an extension gets the new one appended.
std::string MakeOutputName(const std::string& name, int kind);
// The conversion page's output beside the source: its last four characters (".trl") replaced.
std::string ConversionOutputPath(const std::string& source, TrackFormat format);

// Why a conversion failed: whether the output was started at all, and the errno of the failure (0 when the
// source was at fault or nothing more is known).
struct ConversionFailure {
    bool created = false;
    int error = 0;
};

// Opens `source` for binary reading and `output` in `mode`, writes the format and closes both; the output
// replaces an existing file only once written whole. False when anything fails: no new output is left behind,
// an existing one stays as it was, and `failure` (when given) says why.
bool ConvertTrackFile(const std::string& source, const std::string& output, TrackFormat format,
                      zs::sys::FileMode mode, ConversionFailure* failure = nullptr);

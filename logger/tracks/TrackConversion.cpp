// Output names and the conversion of one track file into one format.
#include "logger/tracks/TrackWriters.h"

bool WriteTrackFormat(TrackFormat format, FILE* source, zs::sys::OutputFile& output) {
    switch (format) {
    case TrackFormat::Text: return WriteTextFile(source, output);
    case TrackFormat::Kml: return WriteKmlFile(source, output);
    case TrackFormat::Nmea: return WriteNmeaFile(source, output);
    case TrackFormat::Gpx: return WriteGpxFile(source, output);
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

std::string MakeOutputName(const std::string& name, int kind) {
    static const char* const kEndings[] = {".txt", ".kml", "NMEA.txt", ".gpx"};
    // Kinds outside 0 to 3 return the name as given, which also keeps the table index in range.
    if (kind < 0 || kind > 3) return name;
    // Only a dot in the file name itself starts the extension, never one in a folder name.
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // For "a.v2/track" the dot lies before the slash, so the result is "a.v2/track.txt"; "a/b.trl"
    // with kind 2 gives "a/bNMEA.txt".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? name.substr(0, dot) : name) + kEndings[kind];
}

std::string ConversionOutputPath(const std::string& source, TrackFormat format) {
    static const char* const kEndings[] = {".txt", ".kml", "NMEA.txt", ".gpx"};
    // The last four characters are dropped whatever they are; a path shorter than four keeps its
    // whole length.
    const std::string stem = source.size() >= 4 ? source.substr(0, source.size() - 4) : source;
    return stem + kEndings[static_cast<int>(format)];
}

bool ConvertTrackFile(const std::string& source, const std::string& output, TrackFormat format,
                      zs::sys::FileMode mode, ConversionFailure* failure) {
    ConversionFailure local;
    // A local record stands in when the caller passes none, so the code below can always fill it.
    if (!failure) failure = &local;
    *failure = ConversionFailure{};
    FILE* in = std::fopen(source.c_str(), "rb");
    // A source that cannot be opened leaves created false and error 0.
    if (!in) return false;
    zs::sys::OutputFile out;
    if (!out.Open(output, mode)) {
        failure->error = out.ErrorCode();
        std::fclose(in);
        return false;
    }
    // From here on the output exists, so every later failure reports created true.
    failure->created = true;
    const bool written = WriteTrackFormat(format, in, out);
    std::fclose(in);
    if (written && out.Close()) return true;
    // A failed write or close discards the new output, so an existing file of that name keeps its
    // contents.
    out.Discard();
    failure->error = out.ErrorCode();
    return false;
}

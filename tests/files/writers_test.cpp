/*
 * Tests converting track log files into text lists, KML, NMEA and GPX. Each test writes records as
 * a source file in a temporary folder and converts it with ConvertTrackFile into the path that
 * ConversionOutputPath picks. The output is then checked line by line, with xmllint for the XML
 * forms and an outside Python reader for GPX. The export time zone is set per test and cleared in
 * TearDown. The tests check corrupted records, records without a usable position and failing
 * outputs against every writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#include "logger/tracks/TrackWriters.h"
#include "platform/sys/timezone.h"
#include "tests/files/TestSupport.h"
#include "tests/support/FullDisk.h"

namespace {

using zs::sys::FileMode;
using zs::test::Bytes;
using zs::test::Point;
using zs::test::ReadFile;
using zs::test::TempDir;

constexpr uint32_t kT = 315626635;  // Wed Jan 02 02:03:55 1980 UTC

// Cuts the text at each separator. A final piece without a separator is kept, but no empty piece
// follows the last separator, so "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t pos; (pos = text.find(end, start)) != std::string::npos; start = pos + end.size())
        lines.push_back(text.substr(start, pos - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every line ends with exactly one CR LF: no bare LF, no CR elsewhere.
void ExpectCrLfLines(const std::string& text) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
        if (text[i] == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at " << i;
        }
    }
}

bool XmlWellFormed(const std::string& path) {
    // The path goes in single quotes for the shell; with --noout, xmllint prints nothing and exits
    // with 0 only for a well-formed file.
    const std::string command = std::string(ZS_XMLLINT) + " --noout '" + path + "'";
    return std::system(command.c_str()) == 0;
}

// Collects a command's standard output and also fails the test when the command's exit status is
// not 0; if popen fails, the output is empty.
std::string RunCapture(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) {
        EXPECT_EQ(pclose(p), 0) << command;
    }
    return out;
}

class WritersTest : public ::testing::Test {
protected:
    // SetExportZone keeps its zone across calls, so it is cleared after each test instead of being
    // left for the next one.
    void TearDown() override { zs::sys::ClearExportZone(); }

    // The source with R1, a corrupted record and R1 again a minute later.
    std::string Source() {
        const std::vector<TrackRecord> records = {Point(kT), zs::test::Corrupted(Point(kT + 30)), Point(kT + 60)};
        return SourceOf(records);
    }
    // Each source gets a new numbered name, so one test can convert several sources without one
    // overwriting another.
    std::string SourceOf(const std::vector<TrackRecord>& records) {
        const std::string path = m_dir / ("src" + std::to_string(m_sources++) + ".trl");
        zs::test::WriteFile(path, Bytes(records));
        return path;
    }
    // Text mode is the default. The output path depends only on the source and the format, so
    // converting one source twice in one format overwrites the first output.
    std::string Convert(const std::string& source, TrackFormat format, FileMode mode = FileMode::Text) {
        const std::string out = ConversionOutputPath(source, format);
        EXPECT_TRUE(ConvertTrackFile(source, out, format, mode));
        return out;
    }

    TempDir m_dir;
    int m_sources = 0;
};

TEST_F(WritersTest, KmlRouteAndPlacemarks) {
    // With zone 8 the placemark names show local time, so 02:03:55 UTC becomes 10:03:55.
    zs::sys::SetExportZone(8);
    const std::string kml = Convert(Source(), TrackFormat::Kml);
    const std::string text = ReadFile(kml);
    ExpectCrLfLines(text);
    EXPECT_TRUE(XmlWellFormed(kml));
    const std::vector<std::string> lines = SplitLines(text, "\r\n");
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(lines[1], "<kml xmlns=\"http://earth.google.com/kml/2.1\">");
    EXPECT_EQ(lines[2], "<Document>");
    EXPECT_EQ(lines[3], "<Style id=\"normalState_TLP_Start\">");
    EXPECT_EQ(lines[7], "<href>http://maps.google.com/mapfiles/kml/pal4/icon15.png</href>");
    EXPECT_EQ(lines[3 + 33], "<Style id=\"normalState_TLP_Finish\">");
    EXPECT_EQ(lines[3 + 66], "<Style id=\"normalState_TLP_Normal\">");
    EXPECT_EQ(lines[3 + 99], "<Style id=\"normalState_TLP_Photo\">");
    EXPECT_EQ(lines[3 + 99 + 15], "<href>http://maps.google.com/mapfiles/kml/pal4/icon38.png</href>");
    EXPECT_EQ(lines[135], "<Style id=\"roadStyle\">");
    EXPECT_EQ(lines[141], "<Open>1</Open>");
    EXPECT_EQ(lines[143], "<name>Track Log</name>");
    EXPECT_EQ(lines[149], "<coordinates>");
    // The corrupted record is left out, so the route holds the two good points, each written as
    // longitude, latitude and altitude.
    EXPECT_EQ(lines[150], "121.5000000,25.0499992,123.45 121.5000000,25.0499992,123.45 </coordinates>");

    // A placemark is found by its layout: the name sits alone two lines below <Placemark>, and the
    // style URL two lines after </name>.
    std::vector<std::pair<std::string, std::string>> placemarks;  // name, style
    for (size_t i = 0; i + 4 < lines.size(); ++i)
        if (lines[i] == "<Placemark>" && lines[i + 1] == "<name>" && lines[i + 3] == "</name>")
            placemarks.emplace_back(lines[i + 2], lines[i + 5]);
    // Two points give only a start and a finish placemark, with no normal one between them.
    EXPECT_EQ(placemarks, (std::vector<std::pair<std::string, std::string>>{
                              {"Wed Jan 02 10:03:55 1980", "#styleMap_TLP_Start"},
                              {"Wed Jan 02 10:04:55 1980", "#styleMap_TLP_Finish"},
                          }));
    // Each placemark's point repeats the coordinates on a line of its own, so two good records
    // give two such lines.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "121.5000000,25.0499992,123.45"), 2);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"</Folder>", "</Document>", "</kml>"}));
}

TEST_F(WritersTest, KmlZoneChangesOnlyThePlacemarkNames) {
    const std::string source = Source();
    zs::sys::SetExportZone(8);
    // The same source is converted under zones 8 and 0; the files must have the same number of
    // lines and differ only in the two placemark names, which under zone 0 read as UTC.
    const std::vector<std::string> east = SplitLines(ReadFile(Convert(source, TrackFormat::Kml)), "\r\n");
    zs::sys::SetExportZone(0);
    const std::vector<std::string> utc = SplitLines(ReadFile(Convert(source, TrackFormat::Kml)), "\r\n");
    ASSERT_EQ(east.size(), utc.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < east.size(); ++i)
        if (east[i] != utc[i]) changed.push_back(utc[i]);
    EXPECT_EQ(changed, (std::vector<std::string>{"Wed Jan 02 02:03:55 1980", "Wed Jan 02 02:04:55 1980"}));
}

TEST_F(WritersTest, KmlStylesByPlace) {
    zs::sys::SetExportZone(0);
    struct Case {
        size_t points;
        std::vector<std::string> styles;
    };
    // Zero points give no placemark and an empty coordinate list; one point gives only a start;
    // three give start, normal and finish in that order. Each case ends with a corrupted record,
    // which must not count as a point.
    const Case cases[] = {
        {0, {}},
        {1, {"#styleMap_TLP_Start"}},
        {3, {"#styleMap_TLP_Start", "#styleMap_TLP_Normal", "#styleMap_TLP_Finish"}},
    };
    for (const Case& c : cases) {
        std::vector<TrackRecord> records;
        // Point takes the time, then latitude, longitude and altitude. The one-point case shows
        // this: latitude -0.5 and longitude -0.25 come out as -0.2500000,-0.5000000,1.00.
        for (size_t i = 0; i < c.points; ++i) records.push_back(Point(kT + 60 * static_cast<uint32_t>(i), -0.5f, -0.25f, 1.0f));
        records.push_back(zs::test::Corrupted(Point(kT)));
        const std::string kml = Convert(SourceOf(records), TrackFormat::Kml);
        EXPECT_TRUE(XmlWellFormed(kml));
        const std::vector<std::string> lines = SplitLines(ReadFile(kml), "\r\n");
        std::vector<std::string> styles;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == "<styleUrl>") styles.push_back(lines[i + 1]);
        EXPECT_EQ(styles, c.styles);
        if (c.points == 0) {
            EXPECT_EQ(lines[150], "</coordinates>");
        }
        if (c.points == 1) {
            EXPECT_EQ(lines[150], "-0.2500000,-0.5000000,1.00 </coordinates>");
        }
    }
}

TEST_F(WritersTest, KmlInBinaryModeEndsLinesWithLf) {
    // Binary mode ends lines with LF alone, so no CR appears anywhere, and the file must still
    // parse as XML.
    const std::string kml = Convert(Source(), TrackFormat::Kml, FileMode::Binary);
    const std::string text = ReadFile(kml);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(XmlWellFormed(kml));
}

TEST_F(WritersTest, TextListInLocalTime) {
    // At zone -5, 02:03:55 UTC on the 2nd becomes 21:03:55 on the 1st. Each line holds longitude,
    // latitude, altitude and the local time.
    zs::sys::SetExportZone(-5);
    const std::string text = ReadFile(Convert(Source(), TrackFormat::Text));
    ExpectCrLfLines(text);
    EXPECT_EQ(text,
              "121.5000000,25.0499992,123.45,Tue Jan 01 21:03:55 1980\r\n"
              "121.5000000,25.0499992,123.45,Tue Jan 01 21:04:55 1980\r\n");
    // The first line is 54 characters, so the first 55 take that line and its single LF in binary
    // mode.
    const std::string binary = ReadFile(Convert(Source(), TrackFormat::Text, FileMode::Binary));
    EXPECT_EQ(binary.substr(0, 55), "121.5000000,25.0499992,123.45,Tue Jan 01 21:03:55 1980\n");
}

TEST_F(WritersTest, NmeaSentencesAreUtcWithLowerCaseChecksums) {
    // NMEA times are UTC whatever the zone, so all three zones must give the same bytes; the
    // fields 020355 and 020180 read as hhmmss and ddmmyy.
    for (int zone : {8, -5, 0}) {
        zs::sys::SetExportZone(zone);
        const std::string text = ReadFile(Convert(Source(), TrackFormat::Nmea));
        ExpectCrLfLines(text);
        EXPECT_EQ(text,
                  "$GPRMC,020355,A,2502.999954,N,12130.000000,E,0,0,020180,,*12\r\n"
                  "$GPRMC,020455,A,2502.999954,N,12130.000000,E,0,0,020180,,*15\r\n")
            << zone;
    }
    // The sentence keeps its own CR LF in a binary output too.
    const std::string binary = ReadFile(Convert(Source(), TrackFormat::Nmea, FileMode::Binary));
    // The first 62 characters take the first sentence together with both its CR and its LF.
    EXPECT_EQ(binary.substr(0, 62), "$GPRMC,020355,A,2502.999954,N,12130.000000,E,0,0,020180,,*12\r\n");
}

TEST_F(WritersTest, RmcPositionFields) {
    struct Case {
        float lat, lon;
        const char* fields;  // between the status and the speed
    };
    // The position is written as degrees and minutes. Latitude -0.5 is 0 degrees 30 minutes south,
    // written 030.000000,S, and 5.5 gives 530.000000, since the degrees are not padded. Float
    // rounding shows in the last digits, as when 25.1 gives 2506.000023; zero counts as north and
    // east.
    const Case cases[] = {
        {-0.5f, -0.25f, "030.000000,S,015.000000,W"},
        {5.5f, 8.25f, "530.000000,N,815.000000,E"},
        {25.1f, -121.5f, "2506.000023,N,12130.000000,W"},
        {0.0f, 0.0f, "000.000000,N,000.000000,E"},
        {-33.75f, 151.2f, "3345.000000,S,15111.999817,E"},
    };
    for (const Case& c : cases) {
        char buffer[kRmcBufferSize];
        // FormatRmcSentence takes the longitude before the latitude.
        ASSERT_TRUE(FormatRmcSentence(buffer, c.lon, c.lat, kT));
        const std::string s = buffer;
        // The fields start after "$GPRMC,hhmmss,A,", which is 16 characters, and end before the
        // ",0,0," that follows them.
        EXPECT_EQ(s.substr(16, s.find(",0,0,") - 16), c.fields) << s;
    }
}

TEST_F(WritersTest, NmeaChecksumDigitsAreLowerCase) {
    // The checksum XORs the characters after the leading $ and leaves out the * and the CR LF:
    // 0x4F is 'O' alone, and "$" alone gives 0.
    EXPECT_EQ(NmeaChecksum("$O*"), 0x4F);
    EXPECT_EQ(NmeaChecksum("$AB\r\n"), 'A' ^ 'B');
    EXPECT_EQ(NmeaChecksum("$"), 0);
    // Forty consecutive seconds vary the checksum enough that at least one has a hex letter, which
    // proves the lowercase printing. Each printed pair must equal the checksum printed as %02x.
    int lettered = 0;
    for (uint32_t t = kT; t < kT + 40; ++t) {
        char buffer[kRmcBufferSize];
        ASSERT_TRUE(FormatRmcSentence(buffer, 121.5, 25.05f, t));
        const std::string s = buffer;
        const std::string digits = s.substr(s.find('*') + 1, 2);
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02x", NmeaChecksum(buffer));
        EXPECT_EQ(digits, expected);
        if (std::isalpha(static_cast<unsigned char>(digits[0])) || std::isalpha(static_cast<unsigned char>(digits[1])))
            ++lettered;
    }
    EXPECT_GT(lettered, 0);
}

TEST_F(WritersTest, GpxReadsBackWithAnIndependentReader) {
    const std::string source = Source();
    // The zone is 8 here and -5 at the end, and both outputs must be identical byte for byte,
    // since GPX times carry the Z of UTC.
    zs::sys::SetExportZone(8);
    const std::string gpx = Convert(source, TrackFormat::Gpx);
    const std::string text = ReadFile(gpx);
    ExpectCrLfLines(text);
    EXPECT_TRUE(XmlWellFormed(gpx));
    const std::vector<std::string> lines = SplitLines(text, "\r\n");
    int points = 0;
    // Each waypoint or route-point line must be followed first by its elevation and then by its
    // time.
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i].rfind("<wpt ", 0) == 0 || lines[i].rfind("<rtept ", 0) == 0) {
            ++points;
            EXPECT_EQ(lines[i + 1].rfind("<ele>", 0), 0u) << i;
            EXPECT_EQ(lines[i + 2].rfind("<time>", 0), 0u) << i;
        }
    }
    // Two waypoints plus the same two again as route points make 4.
    EXPECT_EQ(points, 4);
    // The Python reader parses the file independently and prints each point with its name,
    // coordinates, elevation and time, and the route with its point count.
    const std::string read = RunCapture(std::string(ZS_PYTHON) + " " + ZS_GPX_CHECK + " '" + gpx + "'");
    EXPECT_EQ(read,
              "wpt Point 0 25.049999 121.500000 123.45 1980-01-02T02:03:55Z\n"
              "wpt Point 1 25.049999 121.500000 123.45 1980-01-02T02:04:55Z\n"
              "rte Route 2\n"
              "rtept Point 0 25.049999 121.500000 123.45 1980-01-02T02:03:55Z\n"
              "rtept Point 1 25.049999 121.500000 123.45 1980-01-02T02:04:55Z\n");
    zs::sys::SetExportZone(-5);
    EXPECT_EQ(ReadFile(Convert(source, TrackFormat::Gpx)), text);
}

TEST_F(WritersTest, EmptyTrackGivesEmptyListsAndACompleteDocument) {
    // A source holding one corrupted record has no good point: the text and NMEA outputs are empty
    // files, while GPX still closes an empty route and the whole document.
    const std::string source = SourceOf({zs::test::Corrupted(Point(kT))});
    EXPECT_EQ(ReadFile(Convert(source, TrackFormat::Text)), "");
    EXPECT_EQ(ReadFile(Convert(source, TrackFormat::Nmea)), "");
    const std::string gpx = Convert(source, TrackFormat::Gpx);
    EXPECT_TRUE(XmlWellFormed(gpx));
    EXPECT_NE(ReadFile(gpx).find("<rte>\r\n<name>Route</name>\r\n</rte>\r\n</gpx>\r\n"), std::string::npos);
}

TEST_F(WritersTest, FailuresAreReportedAndLeaveNoOutput) {
    const std::string source = Source();
    // Every format must return false and leave no output for a missing source, and also for an
    // output path below the source, which is a file and cannot hold one.
    for (TrackFormat format : {TrackFormat::Text, TrackFormat::Kml, TrackFormat::Nmea, TrackFormat::Gpx}) {
        const std::string out = m_dir / "out.x";
        EXPECT_FALSE(ConvertTrackFile(m_dir / "missing.trl", out, format, FileMode::Text));
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(ConvertTrackFile(source, source + "/inside.kml", format, FileMode::Text));
        // A full disk: a new output is not left behind, an existing one stays as it was.
        const std::string full = m_dir / "full.out";
        {
            zs::test::FullDisk disk(0);
            EXPECT_FALSE(ConvertTrackFile(source, full, format, FileMode::Text));
        }
        // symlink_status also sees a link left behind whose target is gone, which a plain exists
        // check would miss.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(full)));
        // A second failing run over an existing file must keep that file's old content.
        zs::test::WriteFile(full, "kept");
        {
            zs::test::FullDisk disk(0);
            EXPECT_FALSE(ConvertTrackFile(source, full, format, FileMode::Text));
        }
        EXPECT_EQ(ReadFile(full), "kept");
        std::filesystem::remove(full);
    }
    // The 48 bytes are what was written for the three source records, so no conversion wrote to
    // its source.
    EXPECT_EQ(ReadFile(source).size(), 48u);  // the source is untouched
}

TEST(OutputNames, MakeOutputName) {
    // Kinds 0 to 3 put .txt, .kml, NMEA.txt and .gpx in place of the extension, and kind 4 returns
    // the name unchanged. A dot in a folder name is not taken as an extension, so /logs.d/a gains
    // .kml.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"C:\\Logs\\a.trl", 0, "C:\\Logs\\a.txt"},
        {"C:\\Logs\\a.trl", 1, "C:\\Logs\\a.kml"},
        {"C:\\Logs\\a.trl", 2, "C:\\Logs\\aNMEA.txt"},
        {"/logs/a.trl", 3, "/logs/a.gpx"},
        {"/logs/a.trl", 4, "/logs/a.trl"},
        {"/logs.d/a", 1, "/logs.d/a.kml"},
    };
    for (const auto& [name, kind, expected] : cases) EXPECT_EQ(MakeOutputName(name, kind), expected);
    // ConversionOutputPath gives the same names: Nmea matches kind 2 and Text matches kind 0.
    EXPECT_EQ(ConversionOutputPath("/logs/a.trl", TrackFormat::Nmea), "/logs/aNMEA.txt");
    EXPECT_EQ(ConversionOutputPath("/logs/a.trl", TrackFormat::Text), "/logs/a.txt");
}

// A record whose check byte is right but whose position is no place on the globe (NaN, infinite, out of range, a
// float of random bits) is left out by every writer: no "nan", "inf" or impossible coordinate reaches a file.
TEST_F(WritersTest, RecordsWithoutAUsablePositionAreLeftOutByEveryWriter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Latitudes beyond ±90, longitudes beyond ±180, NaN or infinite values and a NaN altitude are
    // all bad; -90 and 180 exactly lie within range and are kept.
    const std::vector<TrackRecord> records = {
        Point(kT),
        Point(kT + 1, nan),           Point(kT + 2, 25.0f, nan),   Point(kT + 3, inf),
        Point(kT + 4, 25.0f, -inf),   Point(kT + 5, 90.5f),        Point(kT + 6, 25.0f, 180.5f),
        Point(kT + 7, 25.0f, -6.2e30f), Point(kT + 8, -91.0f),     Point(kT + 9, 25.0f, 121.5f, nan),
        Point(kT + 60, -90.0f, 180.0f),
    };
    const std::string withBad = SourceOf(records);
    const std::string onlyGood = SourceOf({Point(kT), Point(kT + 60, -90.0f, 180.0f)});
    for (TrackFormat f : {TrackFormat::Text, TrackFormat::Kml, TrackFormat::Nmea, TrackFormat::Gpx}) {
        const std::string got = ReadFile(Convert(withBad, f));
        const std::string want = ReadFile(Convert(onlyGood, f));
        // "e+" catches a huge value such as -6.2e30 printed in exponent form.
        for (const char* word : {"nan", "NaN", "inf", "e+"}) EXPECT_EQ(got.find(word), std::string::npos) << word;
        // The output is the one of the good records alone (apart from the source's own name inside it).
        auto withoutNames = [](std::string text, const std::string& name) {
            for (size_t at; (at = text.find(name)) != std::string::npos;) text.erase(at, name.size());
            return text;
        };
        // SourceOf numbered the two sources differently, and their stems appear inside the
        // outputs, so the stems are removed before comparing.
        const std::string stemA = std::filesystem::path(withBad).stem().string();
        const std::string stemB = std::filesystem::path(onlyGood).stem().string();
        EXPECT_EQ(withoutNames(got, stemA), withoutNames(want, stemB)) << static_cast<int>(f);
    }
}

}  // namespace

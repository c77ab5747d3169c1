// Photo linking from a track file and a photo folder to the photo KML, the list lines and the counts;
// the KML read back by xmllint, Python's ElementTree and Qt.
#include <gtest/gtest.h>
#include <QFile>
#include <QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include "logger/photos/CodePageTextFile.h"
#include "logger/photos/PhotoKml.h"
#include "logger/photos/PhotoLinking.h"
#include "logger/photos/PhotoTime.h"
#include "logger/tracks/TrackWriters.h"
#include "platform/sys/timezone.h"
#include "tests/photos/PhotoTestSupport.h"

namespace fs = std::filesystem;
using namespace zs::photos;
using phototest::Fixture;
using phototest::MakeSynthetic;
using phototest::Synthetic;
using phototest::WritePhoto;
using testjpeg::Bytes;

namespace {

// Track and photo times in these tests are offsets from this instant. For example, T0 + 60 is the
// point that the KML names "Thu May 01 02:01:00 2008" in the first test.
constexpr int64_t T0 = 1209607200;  // 2008-05-01 02:00:00 UTC

// Keeps every call LinkPhotos makes on the report, so tests can compare the list lines and the
// counts text exactly. counts starts as "before" so a test can tell whether the run replaced that
// text or appended to it. clears counts the calls to ClearList.
struct ListReport : PhotoLinkReport {
    std::vector<std::string> lines;
    std::string counts = "before";
    int clears = 0;
    void ClearList() override {
        lines.clear();
        ++clears;
    }
    void AddListLine(const std::string& text) override { lines.push_back(text); }
    std::string CountsText() override { return counts; }
    void SetCountsText(const std::string& text) override { counts = text; }
};

// Writes one raw 16-byte record per time, in the order given, in binary mode so the bytes land
// unchanged. Each record's latitude is 0.0001 above the one before, while the longitude and the
// last field stay fixed.
void WriteTrack(const std::string& path, const std::vector<int64_t>& times) {
    std::ofstream out(path, std::ios::binary);
    float lat = 25.0f;
    for (int64_t t : times) {
        const TrackRecord r = TrackRecord::Make(static_cast<uint32_t>(t), lat, 121.5f, 12.375f);
        out.write(reinterpret_cast<const char*>(r.bytes), 16);
        lat += 0.0001f;   // stays on the globe for 140,000 points: writers leave out impossible positions
    }
}

// Skips the first two bytes (the byte-order mark) and keeps the low byte of each 2-byte unit after
// them. This reads little-endian UTF-16 back as one char per unit. For example, FF FE 3C 00 3F 00
// gives "<?". The i + 1 < size bound drops a trailing odd byte.
std::string AsciiOfUtf16(const Bytes& bytes) {
    std::string out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) out += static_cast<char>(bytes[i]);
    return out;
}

}  // namespace

// Each test gets its own scratch folder holding the track, the photos subfolder and the KML.
// TearDown clears the export zone because some tests set it.
class Linking : public ::testing::Test {
protected:
    void TearDown() override { zs::sys::ClearExportZone(); }
    std::string folder = phototest::ScratchFolder();
    std::string track = folder + "/track.trl";
    std::string kml = folder + "/out.kml";
    ListReport report;

    // The request's other fields keep their defaults, and the fixture's report collects every line
    // and count. kml is read at call time, so a test may point it elsewhere before calling.
    PhotoLinkOutcome Link(PhotoLinkSettings settings = {}) {
        PhotoLinkRequest r;
        r.trackPath = track;
        r.photoFolder = folder + "/photos";
        r.kmlPath = kml;
        r.settings = settings;
        return LinkPhotos(r, report);
    }
};

TEST_F(Linking, MatchingTableListLinesAndCounts) {
    // Photo times cover each matching case against points at 0, 60, 180 and 301 s. c at +30 is a
    // tie between 0 and 60 and goes to the earlier point. b at +40 is nearer 60. i at +150 is
    // nearer 180. e at +200 lies in the 121 s gap. f sits at +301 and g at -1.
    WriteTrack(track, {T0, T0 + 60, T0 + 180, T0 + 301});
    fs::create_directories(folder + "/photos");
    const std::string p = folder + "/photos/";
    for (auto [name, t] : std::vector<std::pair<const char*, int64_t>>{{"a.jpg", T0 + 10}, {"b.jpg", T0 + 40},
                                                                      {"c.jpg", T0 + 30}, {"d.JPG", T0 + 60},
                                                                      {"i.jpg", T0 + 150}, {"e.jpg", T0 + 200},
                                                                      {"f.jpg", T0 + 301}, {"g.jpg", T0 - 1}})
        WritePhoto(p + name, t);
    // h is a fixture that fails to parse with "Not EXIF format". notes.txt produces no list line
    // at all.
    fs::copy_file(Fixture("invalid__image00971.jpg"), p + "h.jpg");
    testjpeg::WriteFile(p + "notes.txt", {'x'});
    ASSERT_EQ(Link(), PhotoLinkOutcome::Done);

    // Parse lines come in file-name order. Combine lines come with the unparsed h first, then in
    // capture-time order: g at -1, then a 10, c 30, b 40, d 60, i 150, e 200, f 301. Every photo,
    // parsed or not, gets a combine line.
    const std::vector<std::string> expected = {
        "Photo Parsed Pass:" + p + "a.jpg", "Photo Parsed Pass:" + p + "b.jpg", "Photo Parsed Pass:" + p + "c.jpg",
        "Photo Parsed Pass:" + p + "d.JPG", "Photo Parsed Pass:" + p + "e.jpg", "Photo Parsed Pass:" + p + "f.jpg",
        "Photo Parsed Pass:" + p + "g.jpg", "Photo Parsed Error:" + p + "h.jpg;Not EXIF format.",
        "Photo Parsed Pass:" + p + "i.jpg",
        "Photo Combined Failed:" + p + "h.jpg;No mapping any track log point.",
        "Photo Combined Failed:" + p + "g.jpg;No mapping any track log point.",
        "Photo CombinedPass:" + p + "a.jpg", "Photo CombinedPass:" + p + "c.jpg", "Photo CombinedPass:" + p + "b.jpg",
        "Photo CombinedPass:" + p + "d.JPG", "Photo CombinedPass:" + p + "i.jpg",
        "Photo Combined Failed:" + p + "e.jpg;No mapping any track log point.",
        "Photo Combined Failed:" + p + "f.jpg;No mapping any track log point.",
    };
    EXPECT_EQ(report.lines, expected);
    // Combined errors are h, g, e and f, which makes 4. The five matched photos make the 5 passes.
    EXPECT_EQ(report.counts, "Photo Parsed: Pass:8 Error:1 \nPhoto Combined: Pass:5 Error:4");

    // a and c at the first point, b and d at the second, i at the third (with the photo style).
    const std::string text = AsciiOfUtf16(testjpeg::ReadFile(kml));
    // The placemark named for the second point's time marks the end of the first point's text.
    // That span starts at the "waypoints" name.
    const size_t second = text.find("<Placemark>\r\n<name>\r\nThu May 01 02:01:00 2008");
    ASSERT_NE(second, std::string::npos);
    const std::string firstPoint = text.substr(text.find("<name>waypoints"), second - text.find("<name>waypoints"));
    EXPECT_LT(firstPoint.find("a.jpg"), firstPoint.find("c.jpg"));
    EXPECT_EQ(firstPoint.find("b.jpg"), std::string::npos);
    // The first point carries the start style even though photos matched it. The photo style shows
    // up at i's point further on.
    EXPECT_NE(firstPoint.find("#styleMap_TLP_Start"), std::string::npos);
    EXPECT_NE(text.find("<styleUrl>\r\n#styleMap_TLP_Photo\r\n</styleUrl>"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/photos/GPS")) << "no copies unless asked";
}

// The photo's local 10:00 at zone +8 is T0. The 3600 s calibration moves it to T0 + 3600, exactly
// the second point, so the placemark name and the adjusted time show 11:00 local.
TEST_F(Linking, ZoneAndCalibrationInTheDescription) {
    WriteTrack(track, {T0 + 3600 - 60, T0 + 3600, T0 + 3660});
    fs::create_directories(folder + "/photos");
    Synthetic s;
    s.date = "2008:05:01 10:00:00";  // +8: 02:00:00 UTC, adjusted 03:00:00
    testjpeg::WriteFile(folder + "/photos/p.jpg", MakeSynthetic(s));
    // The settings are zone 8, calibration 3600, and a third flag that is true. With that flag the
    // run makes the copy checked below in the GPS subfolder.
    ASSERT_EQ(Link({8, 3600, true}), PhotoLinkOutcome::Done);
    const std::string text = AsciiOfUtf16(testjpeg::ReadFile(kml));
    const std::string expected =
        "<Placemark>\r\n<name>\r\nThu May 01 11:00:00 2008\r\n</name>\r\n<description>\r\n<![CDATA[\r\n"
        "Photo Matched:\r\n<p>Original Time: Thu May 01 10:00:00 2008</p>\r\n"
        "<p>Adjustment Time: Thu May 01 11:00:00 2008</p>\r\n<p><img width=\"400\" height=\"300\" src=\"" +
        folder + "/photos/p.jpg\"></p>\r\n]]>\r\n</description>\r\n<styleUrl>\r\n#styleMap_TLP_Photo\r\n";
    // On failure, prints 900 characters from the waypoints onward so the actual placemark can be
    // compared.
    EXPECT_NE(text.find(expected), std::string::npos) << text.substr(text.find("waypoints"), 900);
    EXPECT_TRUE(fs::exists(folder + "/photos/GPS/p_GPS.jpg"));
}

// With two points and one matched photo, the file holds three placemarks: the route and one per
// point.
TEST_F(Linking, KmlBytesAndStrictReaders) {
    WriteTrack(track, {T0, T0 + 60});
    fs::create_directories(folder + "/photos");
    WritePhoto(folder + "/photos/x.jpg", T0 + 10);
    ASSERT_EQ(Link(), PhotoLinkOutcome::Done);
    const Bytes bytes = testjpeg::ReadFile(kml);
    ASSERT_GE(bytes.size(), 6u);
    // FF FE is the little-endian byte-order mark, and 3C 00 3F 00 is "<?" as UTF-16LE.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0xFF, 0xFE, 0x3C, 0x00, 0x3F, 0x00}));
    const std::string text = AsciiOfUtf16(bytes);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"));
    // Every line feed in the text must follow a carriage return.
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) ASSERT_EQ(text[i - 1], '\r');

    // 2>&1 sends xmllint's messages to the captured output, so any warning as well as a nonzero
    // exit status breaks the match with "rc=0\n".
    EXPECT_EQ(phototest::Run(std::string(ZS_XMLLINT) + " --noout '" + kml + "' 2>&1; echo rc=$?"), "rc=0\n");
    // ElementTree counts Placemark elements in the KML 2.1 namespace, so the document must declare
    // that namespace.
    EXPECT_EQ(phototest::Run(std::string(ZS_PYTHON) +
                             " -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
                             "print(len(r.findall('.//{http://earth.google.com/kml/2.1}Placemark')))\" '" + kml + "'"),
              "3\n");
    QFile file(QString::fromStdString(kml));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int placemarks = 0;
    // Qt decodes the same file itself. Any decoding or well-formedness error sets hasError, which
    // is checked after the loop.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("Placemark")) ++placemarks;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(placemarks, 3);
}

// With no photo matched the document is the track's KML, but for the declaration and the encoding.
TEST_F(Linking, WithoutMatchesTheTextIsTheTrackKml) {
    WriteTrack(track, {T0, T0 + 60, T0 + 200});
    fs::create_directories(folder + "/photos");
    // No photos are in the folder, so no parse line is written. The counts text keeps "before" and
    // gets the combine line appended after a line feed.
    ASSERT_EQ(Link({8, 0, false}), PhotoLinkOutcome::Done);
    EXPECT_EQ(report.counts, "before\nPhoto Combined: Pass:0 Error:0");
    // The plain conversion uses the same +8 zone that was passed to Link, so both documents carry
    // the same local times.
    zs::sys::SetExportZone(8);
    ASSERT_TRUE(ConvertTrackFile(track, folder + "/plain.kml", TrackFormat::Kml, zs::sys::FileMode::Text));
    const Bytes plain = testjpeg::ReadFile(folder + "/plain.kml");
    std::string photo = AsciiOfUtf16(testjpeg::ReadFile(kml));
    // Only the encoding name in the declaration may differ. Every other character, line ends
    // included, must equal the plain KML.
    photo.replace(photo.find("UTF-16"), 6, "UTF-8");
    EXPECT_EQ(photo, std::string(plain.begin(), plain.end()));
}

// No track file is written, so linking stops before creating any KML.
TEST_F(Linking, UnreadableTrackWritesNothing) {
    fs::create_directories(folder + "/photos");
    EXPECT_EQ(Link(), PhotoLinkOutcome::TrackUnreadable);
    EXPECT_FALSE(fs::exists(kml));
}

TEST_F(Linking, UnwritableKmlLeavesNoFile) {
    WriteTrack(track, {T0, T0 + 60});
    fs::create_directories(folder + "/photos");
    // The parent folder does not exist, so the KML cannot be created and no partial file may
    // remain.
    kml = folder + "/missing/out.kml";
    EXPECT_EQ(Link(), PhotoLinkOutcome::KmlUnwritable);
    EXPECT_FALSE(fs::exists(kml));
}

// The fixture's own EXIF time, read with zone 0, places two track points 5 s either side of it, so
// the photo matches. Copying is asked for, but the camera's format is refused. The message and the
// path are joined with no separator, and no GPS folder is made.
TEST_F(Linking, UnsupportedCameraLine) {
    fs::create_directories(folder + "/photos");
    zs::sys::SetExportZone(0);
    fs::copy_file(Fixture("exif-org__nikon-e950.jpg"), folder + "/photos/n.jpg");
    const ExifTimeResult t = ReadExifDateTimeFile(folder + "/photos/n.jpg", PhotoLocalToUtc);
    ASSERT_EQ(t.status, ExifTimeStatus::Passed);
    WriteTrack(track, {t.time - 5, t.time + 5});
    ASSERT_EQ(Link({0, 0, true}), PhotoLinkOutcome::Done);
    EXPECT_EQ(report.lines.back(),
              "No support this camera photo EXIF format, and can't write track log record into this photo." + folder +
                  "/photos/n.jpg");
    EXPECT_FALSE(fs::exists(folder + "/photos/GPS"));
}

TEST_F(Linking, OnlyTheFirst140000PointsAreUsedAndTheUserIsTold) {
    // The points are one second apart, one more than kMaxLinkEntries.
    std::vector<int64_t> times(kMaxLinkEntries + 1);
    for (size_t i = 0; i < times.size(); ++i) times[i] = T0 + int64_t(i);
    WriteTrack(track, times);
    fs::create_directories(folder + "/photos");
    ASSERT_EQ(Link(), PhotoLinkOutcome::Done);
    ASSERT_FALSE(report.lines.empty());
    // The cap notice comes before every parse or combine line.
    EXPECT_EQ(report.lines[0], "Only the first 140,000 track points are used.");
    const std::string text = AsciiOfUtf16(testjpeg::ReadFile(kml));
    size_t placemarks = 0;
    for (size_t at = text.find("<Placemark>"); at != std::string::npos; at = text.find("<Placemark>", at + 1)) ++placemarks;
    // The route plus kMaxLinkEntries points makes kMaxLinkEntries + 1 placemarks, so the extra
    // point is dropped.
    EXPECT_EQ(placemarks, kMaxLinkEntries + 1);  // the route and one per point used
}

TEST_F(Linking, DownloadModeShowsNoParseOrCombineLines) {
    WriteTrack(track, {T0, T0 + 60});
    fs::create_directories(folder + "/photos");
    WritePhoto(folder + "/photos/x.jpg", T0 + 10);
    PhotoFolderCache cache;
    // The fields in order are the track, the photo folder, the KML, default settings, a true flag
    // and the cache. The list and the counts must stay untouched in this mode.
    PhotoLinkRequest r{track, folder + "/photos", kml, {}, true, &cache};
    ASSERT_EQ(LinkPhotos(r, report), PhotoLinkOutcome::Done);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_EQ(report.counts, "before");
    EXPECT_TRUE(cache.valid);
    fs::remove(folder + "/photos/x.jpg");  // the cache keeps the folder's capture times for the next track
    // The second run succeeds and still places x.jpg although the file is gone, so it takes the
    // capture times from the cache.
    ASSERT_EQ(LinkPhotos(r, report), PhotoLinkOutcome::Done);
    EXPECT_NE(AsciiOfUtf16(testjpeg::ReadFile(kml)).find("x.jpg"), std::string::npos);
}

// A double quote would end the src attribute and "]]>" would end the CDATA block, so the quote,
// the '>' of "]]>", and a line feed are percent-encoded. A lone '>' stays as it is.
TEST(PhotoKml, ImageSourceEscapesOnlyWhatBreaksTheDocument) {
    EXPECT_EQ(KmlImageSource("/photos/IMG_0001.JPG"), "/photos/IMG_0001.JPG");
    EXPECT_EQ(KmlImageSource("/p/a\"b.jpg"), "/p/a%22b.jpg");
    EXPECT_EQ(KmlImageSource("/p/x]]>y.jpg"), "/p/x]]%3Ey.jpg");
    EXPECT_EQ(KmlImageSource("/p/a>b\n.jpg"), "/p/a>b%0A.jpg");
}

// Written text is stored as little-endian UTF-16 after an FF FE mark. For example, "AB\r\n"
// becomes ten bytes.
TEST(CodePageTextFile, Utf16WriteAndRead) {
    const std::string folder = phototest::ScratchFolder();
    const std::string path = folder + "/u.txt";
    {
        CCodePageTextFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText |
                                             CCodePageTextFile::modeWriteUtf16));
        f.WriteString("AB\r\n");
        f.Close();
    }
    EXPECT_EQ(testjpeg::ReadFile(path), (Bytes{0xFF, 0xFE, 0x41, 0, 0x42, 0, 0x0D, 0, 0x0A, 0}));
    {
        // Reopening with modeCreate rewrites the file. The result has one mark and one "AB" line,
        // not two.
        CCodePageTextFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText |
                                             CCodePageTextFile::modeWriteUtf16));
        f.WriteString("AB\r\n");
        // The UTF-8 pair C3 A9 is written as the single unit E9 00.
        f.WriteString("\xC3\xA9\r\n");  // é
        f.Close();
    }
    EXPECT_EQ(testjpeg::ReadFile(path),
              (Bytes{0xFF, 0xFE, 0x41, 0, 0x42, 0, 0x0D, 0, 0x0A, 0, 0xE9, 0, 0x0D, 0, 0x0A, 0}));
    EXPECT_TRUE(IsFileUtf16(path.c_str()));
    CCodePageTextFile in;
    // The mark is detected on read. The file then counts as UTF-16 input and its open flags gain
    // typeBinary.
    ASSERT_TRUE(in.Open(path.c_str(), CFile::modeRead | CFile::typeText));
    EXPECT_TRUE(in.IsUtf16Input());
    EXPECT_TRUE(in.OpenFlags() & CFile::typeBinary);
    CString line;
    ASSERT_TRUE(in.ReadString(line));
    // Lines come back without their CR LF and converted to UTF-8 again.
    EXPECT_EQ(line.str(), "AB");
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line.str(), "\xC3\xA9");
    // Past the last line ReadString returns false and leaves line as it was.
    EXPECT_FALSE(in.ReadString(line));
    EXPECT_EQ(line.str(), "\xC3\xA9");
}

TEST(CodePageTextFile, NarrowLinesLoseTheirEnds) {
    const std::string folder = phototest::ScratchFolder();
    const std::string path = folder + "/n.txt";
    // With no byte-order mark the file is read as narrow text. Both the CR LF and the lone
    // trailing CR are removed.
    testjpeg::WriteFile(path, {'o', 'n', 'e', '\r', '\n', 't', 'w', 'o', '\r'});
    CCodePageTextFile in;
    ASSERT_TRUE(in.Open(path.c_str(), CFile::modeRead | CFile::typeText));
    EXPECT_FALSE(in.IsUtf16Input());
    CString line;
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line.str(), "one");
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line.str(), "two");
}

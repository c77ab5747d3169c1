// The conversion page: the zone preset, "Default All", and conversions written beside the source.
#include "tests/pages/PagesFixture.h"

#include <sys/stat.h>
#include <ctime>

#include "platform/sys/timezone.h"
#include "tests/support/DrawnLines.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TextInk.h"

namespace pages_test {
namespace {

// Control ids of the conversion page, looked up through C() inside CConvertPage::IDD; they must
// match the ids the page's dialog template gives its controls.
constexpr int IDC_SOURCE = 1075, IDC_BROWSE = 1074, IDC_ZONE = 1085, IDC_TEXT = 1152, IDC_KML = 1153, IDC_NMEA = 1154,
              IDC_GPX = 1155, IDC_CONVERT = 1065, IDC_STATUS = 1066;

class ConvertPageTest : public PagesTest {
protected:
    // The tests change TZ and the export zone, both process-wide, so each test puts them back to
    // UTC and no export zone before the dialog is torn down; tzset is needed because setenv alone
    // does not make the C library reread TZ.
    void TearDown() override {
        setenv("TZ", "UTC", 1);
        tzset();
        zs::sys::ClearExportZone();
        PagesTest::TearDown();
    }
    HWND C(int id) { return Control(CConvertPage::IDD, id); }
    // A click on a check box's square, where a user clicks it.
    void Tick(int id) {
        RECT r;
        GetClientRect(C(id), &r);
        // Six pixels in from the left edge and halfway down the client height, so a control 20
        // pixels high is clicked at (6, 10).
        zs::test::ClickAt(C(id), 6, (r.bottom - r.top) / 2);
    }
    void ShowPage() { ClickTab(theSettings.m_convertTab); }
    // The answer is queued before the click because the Browse handler asks the chooser during the
    // click; that chooser is the first entry of dialogs.Requests(), which is why later tests look
    // for their message at index 1.
    void ChooseSource(zs::win::ScriptedDialogs& dialogs, const std::string& path) {
        dialogs.AnswerPath(path);
        zs::test::Click(C(IDC_BROWSE));
        EXPECT_EQ(zs::test::Text(C(IDC_SOURCE)), path);
    }
};

// The half-hour zones keep only their whole hours: +5:30 selects "+5" and -3:30 selects "-3". The
// cases run in order, so the Kiritimati row expects "-3", which is left from the row before, while
// the zone value still becomes 14.
TEST_F(ConvertPageTest, ZonePresetFollowsTheComputersStandardZone) {
    const struct {
        const char* tz;
        const char* selected;
        int zone;
    } cases[] = {
        {"UTC", "0", 0},
        {"Asia/Taipei", "+8", 8},
        {"America/New_York", "-5", -5},
        {"Asia/Kolkata", "+5", 5},
        {"America/St_Johns", "-3", -3},
        {"Pacific/Kiritimati", "-3", 14},   // no "+14": the selection stays as it was
    };
    for (const auto& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        convert->RefreshTimeZone();
        EXPECT_EQ(Selected(C(IDC_ZONE)), c.selected) << c.tz;
        EXPECT_EQ(theSettings.m_timeZone, c.zone) << c.tz;
        EXPECT_EQ(convert->m_timeZone, c.zone) << c.tz;
    }
}

// A bias of 300 minutes is five hours behind UTC, which the list shows as "-5".
TEST_F(ConvertPageTest, NewYorkPresetsItsStandardZoneInJulyToo) {
    setenv("TZ", "America/New_York", 1);
    tzset();
    // The bias is taken without daylight saving whatever today's date.
    EXPECT_EQ(zs::sys::StandardZoneBiasMinutes(), 300);
    convert->RefreshTimeZone();
    EXPECT_EQ(Selected(C(IDC_ZONE)), "-5");
}

TEST_F(ConvertPageTest, ALoggersZoneWinsOverTheComputers) {
    setenv("TZ", "Asia/Taipei", 1);
    tzset();
    // Connect asks the logger for its zone and stores the "+9" it reports in theSettings, which
    // RefreshTimeZone then prefers over the computer's +8.
    StartSim({"--zone", "+9"});
    Connect();
    EXPECT_EQ(Selected(C(IDC_ZONE)), "+9");
    EXPECT_EQ(theSettings.m_timeZone, 9);
    // After a disconnection the computer's zone comes back.
    theSettings.m_deviceTimeZoneKnown = 0;
    convert->RefreshTimeZone();
    EXPECT_EQ(Selected(C(IDC_ZONE)), "+8");
}

TEST_F(ConvertPageTest, DefaultAllLeavesOnlyKmlAndZoneZeroAndKeepsTheSource) {
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    // a.trl is never written: the chooser's answer is all the page needs to fill the source box.
    ChooseSource(dialogs, m_dir + "/a.trl");
    EXPECT_NE(dialogs.Requests().at(0).filter.find("*.trl"), std::string::npos);
    // KML starts ticked, so these three ticks leave Text and GPX on and KML off before Default All
    // resets them.
    Tick(IDC_TEXT);
    Tick(IDC_GPX);
    Tick(IDC_KML);
    zs::test::ChooseItem(C(IDC_ZONE), 5);
    ClickMain(1002);
    EXPECT_FALSE(Checked(C(IDC_TEXT)));
    EXPECT_TRUE(Checked(C(IDC_KML)));
    EXPECT_FALSE(Checked(C(IDC_NMEA)));
    EXPECT_FALSE(Checked(C(IDC_GPX)));
    EXPECT_EQ(Selected(C(IDC_ZONE)), "0");
    EXPECT_EQ(zs::test::Text(C(IDC_SOURCE)), m_dir + "/a.trl");
}

TEST_F(ConvertPageTest, ConvertsIntoAllFourFormatsBesideTheSource) {
    const std::string golden = ZS_GOLDEN_DIR;
    const std::string source = m_dir + "/t.trl";
    // The source is a copy inside the private folder, so the outputs land beside it and not beside
    // the golden files.
    WriteFile(source, ReadFile(golden + "/track.trl"));
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    ChooseSource(dialogs, source);
    zs::test::ChooseItem(C(IDC_ZONE), 5);   // "+8"
    // With KML on from the start, these ticks make all four formats.
    for (int id : {IDC_TEXT, IDC_NMEA, IDC_GPX}) Tick(id);
    TextLog status(C(IDC_STATUS));
    zs::test::Click(C(IDC_CONVERT));
    const std::vector<std::string> lines = {"Converting...", "Convert Successfully!"};
    EXPECT_EQ(status.Seen(), lines);
    EXPECT_EQ(ReadFile(m_dir + "/t.txt"), ReadFile(golden + "/track.txt"));
    EXPECT_EQ(ReadFile(m_dir + "/t.kml"), ReadFile(golden + "/track.kml"));
    EXPECT_EQ(ReadFile(m_dir + "/tNMEA.txt"), ReadFile(golden + "/trackNMEA.txt"));
    EXPECT_EQ(ReadFile(m_dir + "/t.gpx"), ReadFile(golden + "/track.gpx"));
    EXPECT_EQ(dialogs.Requests().size(), 1u);   // the file chooser only: no message
    // Item 5 of the zone list, "+8", is the zone the conversion exports with.
    EXPECT_EQ(zs::sys::GetExportZone(), 8);
    // The status shows in its field: the sunken edge around, the words inside it.
    const zs::test::Pixels field = zs::test::Grab(C(IDC_STATUS));
    EXPECT_EQ(zs::test::OffSunkenEdge(field), 0);
    // The field is inset one pixel on each side to skip the sunken edge, so the ink found is the
    // status text alone.
    const RECT room{1, 1, field.width - 1, field.height - 1};
    const RECT ink = zs::test::InkBox(field, room, zs::test::Background(field, room));
    EXPECT_FALSE(IsRectEmpty(&ink));
}

TEST_F(ConvertPageTest, OnlyNmeaWritesExactlyOneFile) {
    const std::string source = m_dir + "/t1.trl";
    WriteFile(source, ReadFile(std::string(ZS_GOLDEN_DIR) + "/track.trl"));
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    ChooseSource(dialogs, source);
    // Unticking KML and ticking NMEA leaves one format, so the folder must hold only the source
    // and its NMEA output, with no temporary file left behind.
    Tick(IDC_KML);
    Tick(IDC_NMEA);
    zs::test::Click(C(IDC_CONVERT));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"t1.trl", "t1NMEA.txt"};
    EXPECT_EQ(names, expected);
}

TEST_F(ConvertPageTest, ASourceNamedLikeItsOutputIsRefusedAndKeptIntact) {
    // With a source named t.kml, the KML output name is the source itself, as the last OutputNames
    // cases show, so converting would overwrite the input.
    const std::string source = m_dir + "/t.kml";
    const std::string bytes = ReadFile(std::string(ZS_GOLDEN_DIR) + "/track.trl");
    WriteFile(source, bytes);
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    ChooseSource(dialogs, source);
    zs::test::Click(C(IDC_CONVERT));
    EXPECT_EQ(ReadFile(source), bytes);
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, zs::win::DialogRequest::kMessageBox);
    EXPECT_NE(requests[1].text.find(source), std::string::npos);
    EXPECT_STREQ(zs::win::MessageBoxIconName(requests[1].type), "stop");
    EXPECT_EQ(requests[1].caption, "Zarvo Logger Utility");
    EXPECT_NE(zs::test::Text(C(IDC_STATUS)), "Convert Successfully!");
}

TEST_F(ConvertPageTest, AnOutputThatCannotBeWrittenIsToldAndTheOthersCarryOn) {
    const std::string source = m_dir + "/t.trl";
    WriteFile(source, ReadFile(std::string(ZS_GOLDEN_DIR) + "/track.trl"));
    // A folder named t.txt makes opening the text output fail while the KML output can still be
    // written.
    std::filesystem::create_directory(m_dir + "/t.txt");   // stands where the text output would go
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    ChooseSource(dialogs, source);
    Tick(IDC_TEXT);
    zs::test::Click(C(IDC_CONVERT));
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].text.find(m_dir + "/t.txt"), std::string::npos);
    EXPECT_STREQ(zs::win::MessageBoxIconName(requests[1].type), "stop");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir + "/t.txt"));
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/t.kml"));
    EXPECT_NE(zs::test::Text(C(IDC_STATUS)), "Convert Successfully!");
}

// On a disk filled to the last byte, converting over the user's own hand-edited files: each format is told with
// the reason, "Convert Failed!" shows, and the old files are still there byte for byte, nothing beside them.
TEST_F(ConvertPageTest, AConversionOnAFullDiskKeepsTheFilesItWouldReplace) {
    const std::string source = m_dir + "/trip.trl";
    WriteFile(source, ReadFile(std::string(ZS_GOLDEN_DIR) + "/track.trl"));
    // The KML is made large so that its old contents cannot fit in the space the full disk leaves.
    const std::string kml = "<kml>my own edits</kml>\r\n" + std::string(40000, 'k');
    const std::string text = "my notes\r\n";
    WriteFile(m_dir + "/trip.kml", kml);
    WriteFile(m_dir + "/trip.txt", text);
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    ChooseSource(dialogs, source);
    Tick(IDC_TEXT);
    TextLog status(C(IDC_STATUS));
    {
        // The disk stays full only inside this block, for the click alone; the files are read back
        // after it.
        zs::test::FullDisk disk(0);
        zs::test::Click(C(IDC_CONVERT));
    }
    EXPECT_EQ(status.Seen(), (std::vector<std::string>{"Converting...", "Convert Failed!"}));
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The text output is told first and the KML second, each with the system's reason for the
    // failure.
    EXPECT_EQ(requests[1].text, "Cannot write the file:\n" + m_dir + "/trip.txt\nThere is not enough space on the disk.");
    EXPECT_EQ(requests[2].text, "Cannot write the file:\n" + m_dir + "/trip.kml\nThere is not enough space on the disk.");
    EXPECT_STREQ(zs::win::MessageBoxIconName(requests[2].type), "stop");
    EXPECT_EQ(ReadFile(m_dir + "/trip.kml"), kml);
    EXPECT_EQ(ReadFile(m_dir + "/trip.txt"), text);
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the three files written before the click remain: no partial or temporary output is left
    // beside them.
    EXPECT_EQ(names, (std::vector<std::string>{"trip.kml", "trip.trl", "trip.txt"}));
}

// A file that is no track log (text, random bytes whose check bytes fail, a file shorter than one record, an empty
// file) gives "Cannot read the track log file" and "Convert Failed!", and no output file.
TEST_F(ConvertPageTest, AFileThatIsNoTrackLogIsNotConverted) {
    std::string random;
    uint32_t seed = 12345;
    // A fixed seed to a linear congruential step gives the same bytes each run: 64 records of 16
    // bytes.
    for (int i = 0; i < 64 * 16; ++i) {
        seed = seed * 1103515245u + 12345u;
        random += static_cast<char>(seed >> 16);
    }
    for (size_t r = 0; r + 16 <= random.size(); r += 16) {   // no record passes its check byte
        unsigned char x = 0;
        for (size_t i = 0; i < 15; ++i) x ^= static_cast<unsigned char>(random[r + i]);
        // Byte 15 of each record is the XOR of bytes 0 to 14 flipped by 0x5A, so it never equals
        // that plain XOR.
        random[r + 15] = static_cast<char>(x ^ 0x5A);
    }
    const std::string golden = ReadFile(std::string(ZS_GOLDEN_DIR) + "/track.trl");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "This is a text file, not a track log.\nSecond line of it.\n"},
        {"random", random},
        {"cut", golden.substr(0, 15)},
        {"empty", ""},
    };
    ShowPage();
    // GPX is ticked as well as the default KML, so two outputs are checked for each case.
    Tick(IDC_GPX);
    for (const auto& c : cases) {
        const std::string source = m_dir + "/" + c.name + ".trl";
        WriteFile(source, c.bytes);
        // A new ScriptedDialogs for each case restarts its request list, so index 1 is always this
        // case's message.
        zs::win::ScriptedDialogs dialogs;
        ChooseSource(dialogs, source);
        zs::test::Click(C(IDC_CONVERT));
        auto requests = dialogs.Requests();
        ASSERT_EQ(requests.size(), 2u) << c.name;
        EXPECT_EQ(requests[1].text, "Cannot read the track log file:\n" + source) << c.name;
        EXPECT_EQ(zs::test::Text(C(IDC_STATUS)), "Convert Failed!") << c.name;
        for (const char* ending : {".txt", ".kml", "NMEA.txt", ".gpx"})
            EXPECT_FALSE(std::filesystem::exists(m_dir + "/" + c.name + ending)) << c.name << ending;
    }
}

TEST_F(ConvertPageTest, AReadOnlyFolderGivesTheFailureMessageAndNoFile) {
    // Permissions do not bind root: as root, the click runs with the effective user "nobody".
    const bool asRoot = geteuid() == 0;
    const std::string folder = m_dir + "/ro";
    std::filesystem::create_directory(folder);
    const std::string source = folder + "/t.trl";
    WriteFile(source, ReadFile(std::string(ZS_GOLDEN_DIR) + "/track.trl"));
    chmod(folder.c_str(), 0555);
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    ChooseSource(dialogs, source);
    // As root the folder mode alone would not stop the write, so the click runs as user 65534; the
    // parent folder and the source are opened up so that user can reach and read the source while
    // the folder itself stays read-only.
    if (asRoot) {
        chmod(m_dir.c_str(), 0755);
        chmod(source.c_str(), 0644);
        ASSERT_EQ(seteuid(65534), 0);
    }
    zs::test::Click(C(IDC_CONVERT));
    if (asRoot) {
        // The effective user goes back to root at once, before any later check can end the test.
        ASSERT_EQ(seteuid(0), 0);
    }
    // The folder is made writable again so the fixture can remove it at the end.
    chmod(folder.c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(folder + "/t.kml"));
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Only KML is ticked here, so the one failure message must name t.kml.
    EXPECT_NE(requests[1].text.find(folder + "/t.kml"), std::string::npos) << requests[1].text;
    EXPECT_NE(zs::test::Text(C(IDC_STATUS)), "Convert Successfully!");
}

TEST_F(ConvertPageTest, AMissingSourceIsToldOnceAndWritesNothing) {
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    // The chooser's answer is taken as given, so a path to a file that does not exist reaches the
    // convert step.
    ChooseSource(dialogs, m_dir + "/gone.trl");
    for (int id : {IDC_TEXT, IDC_NMEA, IDC_GPX}) Tick(id);
    zs::test::Click(C(IDC_CONVERT));
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].text.find(m_dir + "/gone.trl"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/gone.kml"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/gone.txt"));
}

TEST_F(ConvertPageTest, NoSourceAsksForOne) {
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    const std::string before = zs::test::Text(C(IDC_STATUS));
    zs::test::Click(C(IDC_CONVERT));
    auto requests = dialogs.Requests();
    // With no source, the only request is the prompt, and the status line keeps the text it had
    // before the click.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Please select Zarvo track log source file(*.trl).");
    EXPECT_EQ(requests[0].caption, "Zarvo Logger Utility");
    EXPECT_EQ(zs::test::Text(C(IDC_STATUS)), before);
}

TEST(OutputNames, ExtensionFromTheFileNameOnly) {
    const struct {
        const char* name;
        int kind;
        const char* out;
    } cases[] = {
        {"C:\\Logs\\a.trl", 0, "C:\\Logs\\a.txt"}, {"C:\\Logs\\a.trl", 1, "C:\\Logs\\a.kml"},
        {"C:\\Logs\\a.trl", 2, "C:\\Logs\\aNMEA.txt"}, {"C:\\Logs\\a.trl", 3, "C:\\Logs\\a.gpx"},
        {"/d.x/track", 1, "/d.x/track.kml"}, {"/d/t.kml", 1, "/d/t.kml"}, {"/d/t.trl", 7, "/d/t.trl"},
    };
    // Kinds 0 to 3 give .txt, .kml, NMEA.txt and .gpx; a dot in a folder name is not taken as an
    // extension, so "/d.x/track" gets ".kml" appended; kind 7 leaves the name as given.
    for (const auto& c : cases) EXPECT_EQ(CConvertPage::MakeOutputName(c.name, c.kind), c.out) << c.name;
}

}  // namespace
}  // namespace pages_test

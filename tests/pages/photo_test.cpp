// The photo link page and its "Photo Combine Setting" dialog, driven the way a user's clicks arrive.
#include "tests/pages/PagesFixture.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#include "logger/pages/PhotoLinkPage.h"
#include "logger/pages/PhotoSettingDlg.h"
#include "logger/tracks/TrackRecord.h"
#include "platform/sys/timezone.h"
#include "tests/photos/PhotoTestSupport.h"
#include "tests/support/DrawnLines.h"
#include "tests/support/FullDisk.h"
#include "tests/support/SmallDisk.h"

namespace pages_test {
namespace {

// Control ids of the photo link page.
constexpr int IDC_SOURCE = 1078, IDC_BROWSE_SOURCE = 1077, IDC_FOLDER = 1050, IDC_BROWSE_FOLDER = 1051,
              IDC_SETTING = 1095, IDC_CONVERT = 1058, IDC_STATUS = 1059, IDC_COUNTS = 1125, IDC_RESULTS = 1124;
// Control ids of the Photo Combine Setting dialog.
constexpr int IDC_PS_ZONE = 1087, IDC_PS_DAYS = 1131, IDC_PS_HOURS = 1132, IDC_PS_MINUTES = 1133,
              IDC_PS_SECONDS = 1134, IDC_PS_THRESHOLD = 1184, IDC_PS_WRITE_GPS = 1187;
// Start time of the synthetic tracks; the photo dates below are given as offsets from it in the
// same zone.
constexpr int64_t T0 = 1209607200;  // 2008-05-01 02:00:00 UTC

// Looks up a control of the settings dialog by its id.
HWND S(int id) { return zs::test::FindControl(CPhotoSettingDlg::IDD, id); }

// Reads every line of a list box in order.
std::vector<std::string> ListLines(HWND list) {
    std::vector<std::string> lines;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes. One extra byte is
        // allocated for it, and the resize drops it again.
        std::string text(static_cast<size_t>(SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
        SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(text.size() - 1);
        lines.push_back(text);
    }
    return lines;
}

class PhotoPageTest : public PagesTest {
protected:
    // TZ is set to UTC, and tzset called, before the fixture builds the dialog. This way photo
    // times and track times are converted in the same zone as T0.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        PagesTest::SetUp();
        photo = dlg->m_pPhotoLinkPage;
    }
    // TearDown sets UTC again and clears any export zone, so zone changes made by one test do not
    // reach the next.
    void TearDown() override {
        setenv("TZ", "UTC", 1);
        tzset();
        zs::sys::ClearExportZone();
        PagesTest::TearDown();
    }
    HWND P(int id) { return Control(CPhotoLinkPage::IDD, id); }
    void ShowPage() { ClickTab(theSettings.m_photoTab); }

    // Opens the settings dialog with the page's button and runs `inside` while it is up.
    void WithSettings(const std::function<void()>& inside) {
        bool ran = false;
        zs::test::OnNextModalLoop([&](HWND) {
            inside();
            ran = true;
        });
        zs::test::Click(P(IDC_SETTING));
        EXPECT_TRUE(ran);
    }

    // Each time becomes one 16-byte TrackRecord. Records are appended in the given order and
    // written as the track file.
    void WriteTrack(const std::string& path, const std::vector<int64_t>& times) {
        std::string bytes;
        for (int64_t t : times) {
            const TrackRecord r = TrackRecord::Make(static_cast<uint32_t>(t), 25.0f, 121.5f, 12.375f);
            bytes.append(reinterpret_cast<const char*>(r.bytes), 16);
        }
        WriteFile(path, bytes);
    }

    // Answers the file browser, then the folder browser, in the same order as the two Browse
    // clicks, and checks that both boxes show the choices.
    void Choose(zs::win::ScriptedDialogs& dialogs, const std::string& track, const std::string& folder) {
        dialogs.AnswerPath(track);
        zs::test::Click(P(IDC_BROWSE_SOURCE));
        dialogs.AnswerPath(folder);
        zs::test::Click(P(IDC_BROWSE_FOLDER));
        EXPECT_EQ(zs::test::Text(P(IDC_SOURCE)), track);
        EXPECT_EQ(zs::test::Text(P(IDC_FOLDER)), folder);
    }

    CPhotoLinkPage* photo = nullptr;
};

TEST_F(PhotoPageTest, SettingsDialogTextsRangesAndTheComputersZone) {
    ShowPage();
    WithSettings([&] {
        EXPECT_EQ(zs::test::Text(S(IDC_PS_THRESHOLD)),
                  "Photo Discarded Threshold:\r\n(1) Photo taken time is earlier than track log start point time or is "
                  "later than track log finish point time.\r\n(2) Photo taken time is located at the time interval of "
                  "two track log point and the time interval of these two points is greater than 2 minutes.\r\n");
        // The four spin controls, with ids only, for days, hours, minutes and seconds. Their range
        // is symmetric: ±30, ±23, ±59 and ±59.
        const int spins[4] = {1135, 1136, 1137, 1138};
        const int limits[4] = {30, 23, 59, 59};
        for (int i = 0; i < 4; ++i) {
            int lower = 0, upper = 0;
            SendMessage(S(spins[i]), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
            EXPECT_EQ(lower, -limits[i]);
            EXPECT_EQ(upper, limits[i]);
        }
        EXPECT_EQ(Selected(S(IDC_PS_ZONE)), "0");
        zs::test::Click(S(IDCANCEL));
    });
    // Cancel leaves the stored zone at 0.
    EXPECT_EQ(theSettings.m_timeZone, 0);
}

// A known logger zone of "+9" is offered the first time the dialog opens, and OK stores it as 9.
// After "Default All" the zone is 0, and reopening shows the stored 0 rather than the logger's
// zone.
TEST_F(PhotoPageTest, TheLoggersZoneIsProposedOnceAndDefaultAllGivesZero) {
    std::snprintf(theSettings.m_deviceTimeZone, sizeof theSettings.m_deviceTimeZone, "+9");
    theSettings.m_deviceTimeZoneKnown = 1;
    ShowPage();
    WithSettings([&] {
        EXPECT_EQ(Selected(S(IDC_PS_ZONE)), "+9");
        zs::test::Click(S(IDOK));
    });
    EXPECT_EQ(theSettings.m_timeZone, 9);
    EXPECT_EQ(photo->m_timeZone, 9);
    ClickMain(1002);  // "Default All"
    WithSettings([&] {
        EXPECT_EQ(Selected(S(IDC_PS_ZONE)), "0");
        zs::test::Click(S(IDOK));
    });
    EXPECT_EQ(theSettings.m_timeZone, 0);
    WithSettings([&] {
        EXPECT_EQ(Selected(S(IDC_PS_ZONE)), "0") << "the next opening keeps the stored zone";
        zs::test::Click(S(IDCANCEL));
    });
}

// A stored calibration of 1 day, −2 h, 0 min and 30 s is shown in the four boxes. Cancel keeps the
// stored value but leaves the page's own calibration at 0.
TEST_F(PhotoPageTest, AStoredCalibrationIsShownAndSurvivesCancel) {
    theSettings.SetCalibration(1, -2, 0, 30);
    ShowPage();
    WithSettings([&] {
        EXPECT_EQ(zs::test::Text(S(IDC_PS_DAYS)), "1");
        EXPECT_EQ(zs::test::Text(S(IDC_PS_HOURS)), "-2");
        EXPECT_EQ(zs::test::Text(S(IDC_PS_MINUTES)), "0");
        EXPECT_EQ(zs::test::Text(S(IDC_PS_SECONDS)), "30");
        zs::test::Click(S(IDCANCEL));
    });
    int d = 0, h = 0, m = 0, s = 0;
    theSettings.GetCalibration(&d, &h, &m, &s);
    EXPECT_EQ(std::vector<int>({d, h, m, s}), std::vector<int>({1, -2, 0, 30}));
    EXPECT_EQ(photo->m_calibration, 0);
    WithSettings([&] {
        zs::test::Click(S(IDC_PS_WRITE_GPS));
        zs::test::Click(S(IDOK));
    });
    // After OK, the page holds the calibration in seconds: 86400 − 7200 + 0 + 30 = 79230.
    EXPECT_EQ(photo->m_calibration, 79230);
    EXPECT_EQ(theSettings.m_writeGpsToPhoto, 1);
}

// Seconds typed into the box are stored even when the dialog is cancelled, but the Write GPS tick
// is stored only on OK.
TEST_F(PhotoPageTest, TypedCalibrationIsStoredEvenOnCancelButTheWriteGpsChoiceIsNot) {
    ShowPage();
    WithSettings([&] {
        SetWindowText(S(IDC_PS_SECONDS), "");
        zs::test::TypeText(S(IDC_PS_SECONDS), "45");
        zs::test::Click(S(IDC_PS_WRITE_GPS));
        zs::test::Click(S(IDCANCEL));
    });
    int d = 0, h = 0, m = 0, s = 0;
    theSettings.GetCalibration(&d, &h, &m, &s);
    EXPECT_EQ(s, 45);
    EXPECT_EQ(theSettings.m_writeGpsToPhoto, 0);
}

// Convert with nothing chosen asks for the track file. Once the track is chosen, Convert asks for
// the photo folder. The browse in between is the second request.
TEST_F(PhotoPageTest, MissingChoicesAreAskedFor) {
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    zs::test::Click(P(IDC_CONVERT));
    dialogs.AnswerPath(m_dir + "/t.trl");
    zs::test::Click(P(IDC_BROWSE_SOURCE));
    zs::test::Click(P(IDC_CONVERT));
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, "Please select Zarvo track log source file(*.trl).");
    EXPECT_EQ(requests[0].caption, "Zarvo Logger Utility");
    EXPECT_STREQ(zs::win::MessageBoxIconName(requests[0].type), "stop");
    EXPECT_EQ(requests[1].kind, zs::win::DialogRequest::kOpenFile);
    EXPECT_EQ(requests[1].defExt, "TRL");
    EXPECT_EQ(requests[1].text, "*.trl");
    EXPECT_NE(requests[1].filter.find("*.trl"), std::string::npos);
    EXPECT_EQ(requests[2].text, "Please select photo directory.");
    EXPECT_STREQ(zs::win::MessageBoxIconName(requests[2].type), "stop");
}

// The track has points at T0, T0+60 and T0+180. a.jpg, dated ten seconds after T0, is parsed and
// combined. b.jpg is not EXIF, so it is listed both as a parse error and as a combine failure.
TEST_F(PhotoPageTest, ConvertWritesThePhotoKmlAndListsEveryPhoto) {
    const std::string folder = m_dir + "/photos";
    std::filesystem::create_directories(folder);
    WriteTrack(m_dir + "/t.trl", {T0, T0 + 60, T0 + 180});
    phototest::Synthetic s;
    s.date = "2008:05:01 02:00:10";
    testjpeg::WriteFile(folder + "/a.jpg", phototest::MakeSynthetic(s));
    WriteFile(folder + "/b.jpg", "not a photo");
    // With Write GPS on, a.jpg also gets a copy at GPS/a_GPS.jpg under the photo folder.
    theSettings.m_writeGpsToPhoto = 1;
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    Choose(dialogs, m_dir + "/t.trl", folder);
    dialogs.AnswerPath(m_dir + "/out.kml");
    TextLog status(P(IDC_STATUS));
    zs::test::Click(P(IDC_CONVERT));
    EXPECT_EQ(status.Seen(), (std::vector<std::string>{"Converting...", "Convert Successfully!"}));
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The third request is the save dialog for the KML; the first two come from Choose.
    EXPECT_EQ(requests[2].kind, zs::win::DialogRequest::kSaveFile);
    EXPECT_EQ(requests[2].defExt, "kml");
    EXPECT_EQ(requests[2].text, "*.kml");
    EXPECT_NE(requests[2].filter.find("*.kml"), std::string::npos);
    EXPECT_EQ(ListLines(P(IDC_RESULTS)),
              (std::vector<std::string>{"Photo Parsed Pass:" + folder + "/a.jpg",
                                        "Photo Parsed Error:" + folder + "/b.jpg;Not EXIF format.",
                                        "Photo Combined Failed:" + folder + "/b.jpg;No mapping any track log point.",
                                        "Photo CombinedPass:" + folder + "/a.jpg"}));
    // Each count adds up its lines in the list: one pass and one error for parsing, and one of
    // each for combining.
    EXPECT_EQ(zs::test::Text(P(IDC_COUNTS)), "Photo Parsed: Pass:1 Error:1 \nPhoto Combined: Pass:1 Error:1");
    const std::string kml = ReadFile(m_dir + "/out.kml");
    ASSERT_GE(kml.size(), 2u);
    // The KML starts with the UTF-16 little-endian byte order mark.
    EXPECT_EQ(kml.substr(0, 2), "\xFF\xFE");
    EXPECT_TRUE(std::filesystem::exists(folder + "/GPS/a_GPS.jpg"));
}

// A regular file named GPS where the copies' folder belongs: every copy fails, each is listed, and the
// status says how many failed instead of success.
TEST_F(PhotoPageTest, FailedGpsCopiesAreNeverReportedAsSuccess) {
    const std::string folder = m_dir + "/photos";
    std::filesystem::create_directories(folder);
    WriteTrack(m_dir + "/t.trl", {T0, T0 + 60, T0 + 180});
    phototest::Synthetic s;
    s.date = "2008:05:01 02:00:10";
    testjpeg::WriteFile(folder + "/a.jpg", phototest::MakeSynthetic(s));
    s.date = "2008:05:01 02:01:10";
    testjpeg::WriteFile(folder + "/b.jpg", phototest::MakeSynthetic(s));
    // A regular file named GPS takes the name the copies' folder needs, so every copy fails.
    WriteFile(folder + "/GPS", "a file, not a folder");
    theSettings.m_writeGpsToPhoto = 1;
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    Choose(dialogs, m_dir + "/t.trl", folder);
    dialogs.AnswerPath(m_dir + "/out.kml");
    TextLog status(P(IDC_STATUS));
    zs::test::Click(P(IDC_CONVERT));
    // The status counts the failed copies, 2 here, instead of reporting success.
    EXPECT_EQ(status.Seen(), (std::vector<std::string>{"Converting...", "Converted, but GPS photo copies failed: 2"}));
    const std::vector<std::string> lines = ListLines(P(IDC_RESULTS));
    for (const char* name : {"/a.jpg", "/b.jpg"})
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Cannot write the track log record into a copy of this photo:" + folder + name),
                  lines.end())
            << name;
    // The file that blocked the folder is left untouched, and the KML is still written.
    EXPECT_EQ(ReadFile(folder + "/GPS"), "a file, not a folder");
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/out.kml"));

    // With the folder in place the same conversion succeeds again.
    std::filesystem::remove(folder + "/GPS");
    Choose(dialogs, m_dir + "/t.trl", folder);
    dialogs.AnswerPath(m_dir + "/out.kml");
    zs::test::Click(P(IDC_CONVERT));
    EXPECT_EQ(zs::test::Text(P(IDC_STATUS)), "Convert Successfully!");
    EXPECT_TRUE(std::filesystem::exists(folder + "/GPS/b_GPS.jpg"));
}

// The page's two writers on a disk that cannot take them: "Yes" to replacing an existing photos.kml, and a GPS copy
// over an earlier one, each on a disk full to the last byte and on a read-only one, through the test's stand-in disk
// and on a real small disk of its own (where this user may mount one). The box or the photo's line tells why, the old
// KML, the photo and the earlier copy stay byte for byte, and nothing is left beside them.
TEST_F(PhotoPageTest, AFileThatCannotBeWrittenKeepsTheOneItWouldReplaceAndTellsWhy) {
    enum Writer { kKml, kGpsCopy };
    enum Disk { kStandIn, kSmallDisk };
    const struct {
        Writer writer;
        Disk disk;
        int error;
        const char* reason;
    } cases[] = {
        {kKml, kStandIn, ENOSPC, "There is not enough space on the disk."},
        {kKml, kStandIn, EROFS, "The media is write protected."},
        {kKml, kSmallDisk, ENOSPC, "There is not enough space on the disk."},
        {kGpsCopy, kSmallDisk, ENOSPC, "There is not enough space on the disk."},
        {kGpsCopy, kSmallDisk, EROFS, "The media is write protected."},
    };
    WriteTrack(m_dir + "/t.trl", {T0, T0 + 60, T0 + 180});
    phototest::Synthetic s;
    s.date = "2008:05:01 02:00:10";
    testjpeg::WriteFile(m_dir + "/a.jpg", phototest::MakeSynthetic(s));
    const std::string photoBytes = ReadFile(m_dir + "/a.jpg");
    // The old KML starts with the UTF-16 mark followed by 40000 bytes. These are the bytes that a
    // failed write must leave exactly as they were.
    const std::string oldKml = "\xFF\xFE" + std::string(40000, 'o');
    const std::string earlierCopy = "an earlier copy";
    ShowPage();
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.writer == kKml ? "KML, " : "GPS copy, ") +
                     (c.disk == kStandIn ? "stand-in disk, " : "small disk, ") + c.reason);
        // Each case gets its own folder, photos0, photos1 and so on, so no case sees files left by
        // another.
        const std::string folder = m_dir + "/photos" + std::to_string(round++);
        std::optional<zs::test::SmallDisk> small;
        if (c.disk == kSmallDisk) {
            // A 256 KiB SmallDisk, 262144 bytes, holds the folder. When it cannot be made ready,
            // the case is reported as skipped and the rest go on.
            small.emplace(folder, 256 * 1024);   // room for the old KML and the photo
            if (!small->Ready()) {
                std::cout << "[ SKIPPED  ] " << small->Why() << "\n";
                continue;
            }
        } else {
            std::filesystem::create_directories(folder);
        }
        WriteFile(folder + "/a.jpg", photoBytes);
        std::filesystem::create_directories(folder + "/GPS");
        WriteFile(folder + "/GPS/a_GPS.jpg", earlierCopy);
        // The KML under test goes beside the photos; the one of the copies' case elsewhere, where there is room.
        const std::string kml =
            c.writer == kKml ? folder + "/photos.kml" : m_dir + "/out" + std::to_string(round) + ".kml";
        if (c.writer == kKml) WriteFile(kml, oldKml);
        // Only copy cases write GPS copies. A KML case has no copy to fail.
        theSettings.m_writeGpsToPhoto = c.writer == kGpsCopy;
        // Filling uses up the disk's remaining space and leaves a file named filler, which the
        // listing below expects.
        if (small && c.error == ENOSPC) small->Fill();
        if (small && c.error == EROFS) {
            ASSERT_TRUE(small->ReadOnly());
        }
        zs::win::ScriptedDialogs dialogs;
        Choose(dialogs, m_dir + "/t.trl", folder);
        dialogs.AnswerPath(kml);
        {
            // The FullDisk for kStandIn cases exists only during the click, so it ends before the
            // files are read back.
            std::optional<zs::test::FullDisk> standIn;
            if (c.disk == kStandIn) standIn.emplace(0, c.error);
            zs::test::Click(P(IDC_CONVERT));
        }
        auto requests = dialogs.Requests();
        std::vector<std::string> expected = {"a.jpg", "GPS", "GPS/a_GPS.jpg"};
        if (small && c.error == ENOSPC) expected.push_back("filler");
        if (c.writer == kKml) {
            // In a KML case the fourth request is the stop box, after the two browsers and the
            // save dialog.
            ASSERT_EQ(requests.size(), 4u);
            EXPECT_EQ(requests[3].text, "Cannot write the file:\n" + kml + "\n" + c.reason);
            EXPECT_STREQ(zs::win::MessageBoxIconName(requests[3].type), "stop");
            EXPECT_EQ(zs::test::Text(P(IDC_STATUS)), "Convert Failed!");
            EXPECT_EQ(ReadFile(kml), oldKml);
            expected.push_back("photos.kml");
        } else {
            // A failed copy raises no box; it is shown in the status and in the photo's line.
            EXPECT_EQ(requests.size(), 3u);
            EXPECT_EQ(zs::test::Text(P(IDC_STATUS)), "Converted, but GPS photo copies failed: 1");
            const std::vector<std::string> lines = ListLines(P(IDC_RESULTS));
            const std::string line =
                "Cannot write the track log record into a copy of this photo:" + folder + "/a.jpg;" + c.reason;
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << ::testing::PrintToString(lines);
            EXPECT_TRUE(std::filesystem::exists(kml));
        }
        EXPECT_EQ(ReadFile(folder + "/a.jpg"), photoBytes);
        EXPECT_EQ(ReadFile(folder + "/GPS/a_GPS.jpg"), earlierCopy);
        // Listing everything under the folder checks that the failed write left nothing beside the
        // expected files.
        std::vector<std::string> names;
        for (auto& e : std::filesystem::recursive_directory_iterator(folder))
            names.push_back(std::filesystem::relative(e.path(), folder).string());
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}

// Choosing the track file itself as the output, an output folder that cannot be written and a track
// file that cannot be read: each is told, nothing changes, and success is never claimed.
TEST_F(PhotoPageTest, FailuresAreToldAndChangeNothing) {
    const std::string folder = m_dir + "/photos";
    std::filesystem::create_directories(folder);
    const std::string track = m_dir + "/t.trl";
    WriteTrack(track, {T0, T0 + 60});
    const std::string bytes = ReadFile(track);
    ShowPage();
    struct Case {
        std::string trackChoice, output, message;
    } cases[] = {
        {track, track, "The output file would replace the source file, so it was not written:\n" + track},
        {track, m_dir + "/missing/out.kml", "Cannot write the file:\n" + m_dir + "/missing/out.kml"},
        {m_dir + "/gone.trl", m_dir + "/out2.kml", "Cannot read the track log file:\n" + m_dir + "/gone.trl"},
    };
    for (const Case& c : cases) {
        zs::win::ScriptedDialogs dialogs;
        Choose(dialogs, c.trackChoice, folder);
        dialogs.AnswerPath(c.output);
        zs::test::Click(P(IDC_CONVERT));
        auto requests = dialogs.Requests();
        ASSERT_EQ(requests.size(), 4u) << c.message;
        EXPECT_EQ(requests[3].text, c.message);
        EXPECT_EQ(requests[3].caption, "Zarvo Logger Utility");
        EXPECT_STREQ(zs::win::MessageBoxIconName(requests[3].type), "stop");
        EXPECT_EQ(zs::test::Text(P(IDC_STATUS)), "Convert Failed!");
        // The track's bytes are checked after every case, including the one where it was picked as
        // the output.
        EXPECT_EQ(ReadFile(track), bytes);
        // out2.kml is the output of the unreadable-track case, and the missing directory is never
        // created by any case.
        EXPECT_FALSE(std::filesystem::exists(m_dir + "/out2.kml"));
        EXPECT_FALSE(std::filesystem::exists(m_dir + "/missing"));
    }
}


// The page made in one of the utility's languages, whose faces differ.
class PhotoPageLanguageTest : public PhotoPageTest, public testing::WithParamInterface<const char*> {
protected:
    // LANG is saved and replaced, and the thread locale is updated, before the fixture builds the
    // dialog, so the page comes up in the parameter's language. TearDown puts both back.
    void SetUp() override {
        const char* before = getenv("LANG");
        m_lang = before ? before : "";
        setenv("LANG", GetParam(), 1);
        SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
        PhotoPageTest::SetUp();
    }
    void TearDown() override {
        PhotoPageTest::TearDown();
        if (m_lang.empty()) unsetenv("LANG");
        else setenv("LANG", m_lang.c_str(), 1);
        SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
    }
    std::string m_lang;
};

// The results list shows whole lines only: below its last line comes its horizontal bar (the lines are wider than
// the list), no part of a line.
TEST_P(PhotoPageLanguageTest, TheResultsShowWholeLinesOnly) {
    const std::string folder = m_dir + "/photos";
    std::filesystem::create_directories(folder);
    WriteTrack(m_dir + "/t.trl", {T0, T0 + 60});
    for (const char* name : {"a", "b", "c", "d"}) WriteFile(folder + "/" + name + ".jpg", "not a photo");
    ShowPage();
    zs::win::ScriptedDialogs dialogs;
    Choose(dialogs, m_dir + "/t.trl", folder);
    dialogs.AnswerPath(m_dir + "/out.kml");
    zs::test::Click(P(IDC_CONVERT));
    // Pending events are processed first, so the list has been laid out and painted before its
    // lines are measured.
    zs::test::ProcessEvents();
    ASSERT_GE(SendMessage(P(IDC_RESULTS), LB_GETCOUNT, 0, 0), 8);
    const zs::test::LinesSeen seen = zs::test::SeeLines(P(IDC_RESULTS));
    ASSERT_GT(seen.line, 0);
    // room divided by line must be at least 2: the list shows at least two whole lines above its
    // horizontal bar.
    EXPECT_GE(seen.room / seen.line, 2) << "room " << seen.room << ", line " << seen.line;
    EXPECT_TRUE(seen.Whole()) << "room " << seen.room << ", line " << seen.line;
}

INSTANTIATE_TEST_SUITE_P(Languages, PhotoPageLanguageTest,
                         testing::Values("en_US.UTF-8", "de_DE.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names must not contain the dot, so only the first five
                             // characters are kept: "zh_TW.UTF-8" becomes "zh_TW". The four names
                             // remain distinct.
                             return std::string(info.param).substr(0, 5);
                         });

}  // namespace
}  // namespace pages_test

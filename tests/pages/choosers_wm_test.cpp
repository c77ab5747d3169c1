// The photo page's real file choosers under a window manager (with_wm.sh), with the keys a user types: a wildcard
// name in the name box ("*.trl", "*.kml") is a filter, so Enter on it chooses nothing and the chooser stays up
// until a real name is typed.
#include "tests/pages/PagesFixture.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include "logger/pages/PhotoLinkPage.h"
#include "logger/res/resource.h"
#include "logger/tracks/TrackRecord.h"
#include "tests/photos/PhotoTestSupport.h"
#include "tests/support/PrivateRuntime.h"
#include "tests/support/WindowManagerQueries.h"

namespace pages_test {
namespace {

using namespace zs::test::wm;

constexpr int64_t T0 = 1209607200;  // 2008-05-01 02:00:00 UTC

// The toolkit's chooser opens where the user last chose, which it keeps in the user's config folder: with a folder of
// its own from the start, each chooser opens where a new user's does, in the current folder.
const zs::test::PrivateXdgFolder g_config("XDG_CONFIG_HOME");

// The folder the choosers work in, the current one, for the whole run: a chooser opens in the folder of the one
// before, which must still be there.
struct WorkFolder {
    WorkFolder() {
        char dir[] = "/tmp/zs-choosers-XXXXXX";
        if (mkdtemp(dir)) path = dir;
    }
    ~WorkFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
const WorkFolder g_work;

class PhotoChoosers : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        ASSERT_FALSE(g_work.path.empty());
        m_folder = g_work.path;
        for (const auto& e : std::filesystem::directory_iterator(m_folder)) std::filesystem::remove_all(e.path());
        // A chooser the program gives no folder opens in the current one, as on Windows.
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
        ClickTab(theSettings.m_photoTab);
    }
    void TearDown() override {
        std::filesystem::current_path(m_oldDir);
        PagesTest::TearDown();
    }
    HWND P(int id) { return Control(CPhotoLinkPage::IDD, id); }

    // Clicks `button`, whose handler runs the real chooser named `title`, and meanwhile, as the user: Enter on the
    // chooser's initial name, then `typed` in its name box and Enter. Returns whether the chooser took the keys and
    // ended by them (else it is cancelled so that the test can report).
    bool EnterOnTheInitialNameThenType(int button, const std::string& title, const std::string& typed) {
        std::atomic<bool> ended{false};
        bool endedByKeys = false;
        std::thread user([&] {
            unsigned long long chooser = 0;
            WaitFor([&] { return (chooser = ClientTitled(title)) != 0 && Managed(chooser); });
            if (!SettlesOn(chooser, 10)) Shell("xdotool windowactivate --sync " + Hex(chooser));
            SettlesOn(chooser);
            Shell("xdotool key Return");
            Shell("xdotool key ctrl+a");
            Shell("xdotool type --delay 20 '" + typed + "'");
            Shell("xdotool key Return");
            endedByKeys = WaitFor([&] { return ended.load(); });
            for (int i = 0; i < 3 && !ended; ++i) {
                if (unsigned long long c = ClientTitled(title)) Shell("xdotool windowactivate --sync " + Hex(c) + " key Escape");
                WaitFor([&] { return ended.load(); });
            }
        });
        zs::test::Click(P(button));
        ended = true;
        user.join();
        return endedByKeys;
    }

    // A short track in the chooser's folder, walk.trl.
    void WriteTrack() {
        std::string bytes;
        for (int64_t t : {T0, T0 + 60, T0 + 180}) {
            const TrackRecord r = TrackRecord::Make(static_cast<uint32_t>(t), 25.0f, 121.5f, 12.375f);
            bytes.append(reinterpret_cast<const char*>(r.bytes), 16);
        }
        WriteFile(m_folder + "/walk.trl", bytes);
    }

    // The names in the folder that hold a wildcard: files the choosers must never have chosen.
    std::vector<std::string> WildcardNames() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_folder)) {
            const std::string name = e.path().filename().string();
            if (name.find_first_of("*?") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    std::string m_folder;
    std::filesystem::path m_oldDir;
};

// The track's Open chooser holds "*.trl" in its name box: Enter on it looks for no file "*.trl" and chooses nothing;
// the name typed next is the track chosen.
TEST_F(PhotoChoosers, EnterOnTheTrackChoosersWildcardNameChoosesNothingAndTheTypedTrackIsChosen) {
    WriteTrack();
    EXPECT_TRUE(EnterOnTheInitialNameThenType(IDC_PHOTO_BROWSE_SOURCE, "Open", "walk.trl"));
    EXPECT_EQ(zs::test::Text(P(IDC_PHOTO_SOURCE)), m_folder + "/walk.trl");
}

// The photo KML's Save As holds "*.kml" in its name box: Enter on it writes nothing and the page reports nothing;
// the KML is written under the name typed next, and the page says so once.
TEST_F(PhotoChoosers, EnterOnTheSaveAsWildcardNameWritesNothingAndTheKmlGoesUnderTheTypedName) {
    WriteTrack();
    const std::string folder = m_folder + "/photos";
    std::filesystem::create_directories(folder);
    phototest::Synthetic photo;
    photo.date = "2008:05:01 02:00:10";
    testjpeg::WriteFile(folder + "/a.jpg", phototest::MakeSynthetic(photo));
    {
        zs::win::ScriptedDialogs dialogs;
        dialogs.AnswerPath(m_folder + "/walk.trl");
        zs::test::Click(P(IDC_PHOTO_BROWSE_SOURCE));
        dialogs.AnswerPath(folder);
        zs::test::Click(P(IDC_PHOTO_BROWSE_FOLDER));
    }
    ASSERT_EQ(zs::test::Text(P(IDC_PHOTO_FOLDER)), folder);

    TextLog status(P(IDC_PHOTO_STATUS));
    EXPECT_TRUE(EnterOnTheInitialNameThenType(IDC_PHOTO_CONVERT, "Save As", "out"));
    EXPECT_EQ(status.Seen(), (std::vector<std::string>{"Converting...", "Convert Successfully!"}));
    EXPECT_EQ(WildcardNames(), std::vector<std::string>{});
    const std::string kml = ReadFile(m_folder + "/out.kml");
    ASSERT_GE(kml.size(), 2u);
    EXPECT_EQ(kml.substr(0, 2), "\xFF\xFE");
}

}  // namespace
}  // namespace pages_test

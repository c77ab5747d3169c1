// "Transform to File" and "Track Log File Status".
#include "tests/pages/PagesFixture.h"

#include "logger/pages/TransformDlg.h"
#include "logger/pages/FileStatusDlg.h"
#include "tests/support/DrawnLines.h"
#include "tests/support/TextInk.h"

namespace pages_test {
namespace {

constexpr int IDC_FOLDER = 1115, IDC_BROWSE_FOLDER = 1098, IDC_COMBINE = 1101, IDC_BROWSE_PHOTO = 1095,
              IDC_PHOTO_FOLDER = 1104, IDC_WRITE_TOTAL = 1105;

// Looks up a control of the Transform dialog by its id, so each check in this file reads the
// dialog that the modal loop has put up.
HWND X(int id) { return zs::test::FindControl(CTransformDlg::IDD, id); }

class TransformDlgTest : public PagesTest {};

// Pressing OK with no track log folder chosen only shows a stop box; the dialog stays up and
// nothing is opened.
TEST_F(TransformDlgTest, OkWithoutAFolderAsksAndStaysOpen) {
    zs::win::ScriptedDialogs dialogs;
    CTransformDlg options(page);
    bool stayedOpen = false;
    // The callback runs once the dialog's modal loop is up. It clicks Cancel itself so that
    // DoModal returns IDCANCEL.
    zs::test::OnNextModalLoop([&](HWND h) {
        EXPECT_EQ(zs::test::Text(h), "Transform to File");
        EXPECT_EQ(zs::test::Text(X(IDC_COMBINE)), "Combine JPEG File");
        // These six controls, known here only by their ids, must be both hidden and disabled while
        // no folder has been chosen.
        for (int id : {1099, 1096, 1103, 1100, 1097, 1102}) {
            EXPECT_FALSE(zs::test::WidgetVisible(X(id))) << id;
            EXPECT_FALSE(IsWindowEnabled(X(id))) << id;
        }
        zs::test::Click(X(IDOK));
        // This is read right after OK and before Cancel, so it records whether OK alone left the
        // window up.
        stayedOpen = IsWindow(h) && zs::test::WidgetVisible(h);
        zs::test::Click(X(IDCANCEL));
    });
    EXPECT_EQ(options.DoModal(), IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    // The stop box must be the only dialog raised, because ScriptedDialogs records each message
    // box and browser request.
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Please select track log file directory.");
    EXPECT_EQ(requests[0].caption, "Zarvo Logger Utility");
    EXPECT_STREQ(zs::win::MessageBoxIconName(requests[0].type), "stop");
    // With no folder chosen, no output stream or handle has been opened.
    EXPECT_EQ(options.m_textStream, nullptr);
    EXPECT_EQ(options.m_kmlStream, nullptr);
    EXPECT_EQ(options.m_textHandle, 0);
}

// A chosen folder longer than its box shows on one line inside the box (its sunken edge around), with its start
// and its end: a folder that differs only in its first or only in its last letter shows different pixels. In the
// utility's languages, whose faces differ.
TEST_F(TransformDlgTest, ALongFolderShowsItsStartAndItsEndOnOneLineInsideItsBox) {
    // The folder is built from m_dir plus several levels, so it is wider than the box.
    const std::string folder = m_dir + "/GPS Track Logs/2026/December/Morning walks";
    // LANG is saved here and restored after the loop, so later tests start in the language they
    // started with.
    const char* const before = getenv("LANG");
    const std::string lang = before ? before : "";
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "zh_TW.UTF-8"}) {
        SCOPED_TRACE(locale);
        setenv("LANG", locale, 1);
        // The thread locale is set again from the system language after LANG changes, so the
        // dialog is built in that language.
        SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
        zs::win::ScriptedDialogs dialogs;
        CTransformDlg options(page);
        zs::test::OnNextModalLoop([&](HWND) {
            // Answers the folder browser with path and clicks Browse. It checks that the box holds
            // the full path even when it is clipped, then returns the box's pixels.
            auto shown = [&](const std::string& path) {
                dialogs.AnswerPath(path);
                zs::test::Click(X(IDC_BROWSE_FOLDER));
                EXPECT_EQ(zs::test::Text(X(IDC_FOLDER)), path);   // the folder itself, whatever shows of it
                return zs::test::Grab(X(IDC_FOLDER));
            };
            const zs::test::Pixels whole = shown(folder);
            // A result of zero means the sunken frame is intact around the box, both for the track
            // folder box and for the photo folder box.
            EXPECT_EQ(zs::test::OffSunkenEdge(whole), 0) << "the box's sunken edge is not drawn around it";
            EXPECT_EQ(zs::test::OffSunkenEdge(zs::test::Grab(X(IDC_PHOTO_FOLDER))), 0);
            // Shrinking the box by one pixel on every side leaves only the area inside the frame,
            // so the frame itself is not counted as ink.
            const RECT room{1, 1, whole.width - 1, whole.height - 1};   // inside the sunken frame
            const RECT ink = zs::test::InkBox(whole, room, zs::test::Background(whole, room));
            EXPECT_FALSE(IsRectEmpty(&ink));
            // The ink must stop short of the room's right and bottom edges; reaching them means
            // the text runs into the frame or is cut off.
            EXPECT_LT(ink.right, room.right) << "the last letter runs into the frame: " << zs::test::Px(ink);
            EXPECT_LT(ink.bottom, room.bottom) << "a line is cut at the bottom: " << zs::test::Px(ink);
            const zs::test::Pixels shortFolder = shown("/Walks");
            const RECT line = zs::test::InkBox(shortFolder, room, zs::test::Background(shortFolder, room));
            // A short folder such as "/Walks" draws a single line. The long folder's ink may be at
            // most two pixels taller than that, otherwise it wrapped.
            EXPECT_LE(ink.bottom - ink.top, line.bottom - line.top + 2)
                << "more than one line: " << zs::test::Px(ink) << " against " << zs::test::Px(line);
            std::string otherEnd = folder, otherStart = folder;
            // The folder ends in "walks", so setting its last character to 'x' always changes it.
            otherEnd.back() = 'x';
            // The second character becomes 'x', or 'y' if it already was 'x', so the start of the
            // string always differs.
            otherStart[1] = otherStart[1] == 'x' ? 'y' : 'x';
            // If the pixels are equal, that end of the path was not drawn.
            EXPECT_FALSE(shown(otherEnd).data == whole.data) << "the folder's last letter does not show";
            EXPECT_FALSE(shown(otherStart).data == whole.data) << "the folder's first letters do not show";
            zs::test::Click(X(IDCANCEL));
        });
        EXPECT_EQ(options.DoModal(), IDCANCEL);
    }
    if (lang.empty()) unsetenv("LANG");
    else setenv("LANG", lang.c_str(), 1);
    SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
}

// Ticking Combine without browsing for a photo folder still lets OK close the dialog, but with
// combining cleared. Write Total keeps its tick.
TEST_F(TransformDlgTest, CombineWithoutAPhotoFolderClosesWithCombiningOff) {
    zs::win::ScriptedDialogs dialogs;
    dialogs.AnswerPath(m_dir);
    CTransformDlg options(page);
    zs::test::OnNextModalLoop([&](HWND) {
        zs::test::Click(X(IDC_BROWSE_FOLDER));
        EXPECT_EQ(zs::test::Text(X(IDC_FOLDER)), m_dir);
        zs::test::Click(X(IDC_COMBINE));
        zs::test::Click(X(IDC_WRITE_TOTAL));
        zs::test::Click(X(IDOK));
    });
    EXPECT_EQ(options.DoModal(), IDOK);
    EXPECT_EQ(options.GetTrackLogFolder(), m_dir);
    EXPECT_EQ(options.m_folderChosen, 1);
    EXPECT_EQ(options.m_combinePhotos, 0);
    EXPECT_EQ(options.m_writeTotal, 1);
    // Only the track folder browser was opened; Combine by itself opens no photo browser.
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, zs::win::DialogRequest::kFolder);
}

// Unticking Combine clears the photo folder box and the stored photo folder; ticking it again
// leaves both empty.
TEST_F(TransformDlgTest, UntickingCombineEmptiesThePhotoFolder) {
    zs::win::ScriptedDialogs dialogs;
    const std::string photos = m_dir + "/photos";
    dialogs.AnswerPath(photos);
    CTransformDlg options(page);
    zs::test::OnNextModalLoop([&](HWND) {
        zs::test::Click(X(IDC_BROWSE_PHOTO));   // not ticked: no browser, combining off
        EXPECT_TRUE(dialogs.Requests().empty());
        zs::test::Click(X(IDC_COMBINE));
        zs::test::Click(X(IDC_BROWSE_PHOTO));
        EXPECT_EQ(zs::test::Text(X(IDC_PHOTO_FOLDER)), photos);
        EXPECT_EQ(options.m_combinePhotos, 1);
        zs::test::Click(X(IDC_COMBINE));
        EXPECT_EQ(zs::test::Text(X(IDC_PHOTO_FOLDER)), "");
        zs::test::Click(X(IDC_COMBINE));   // ticking again does not bring the folder back
        EXPECT_EQ(zs::test::Text(X(IDC_PHOTO_FOLDER)), "");
        zs::test::Click(X(IDCANCEL));
    });
    EXPECT_EQ(options.DoModal(), IDCANCEL);
    EXPECT_EQ(options.m_combinePhotos, 0);
    EXPECT_EQ(options.GetPhotoFolder(), "");
}

// Even after a folder is chosen, Cancel must leave m_dir with no files and all three streams
// unopened.
TEST_F(TransformDlgTest, CancelOpensNoFile) {
    zs::win::ScriptedDialogs dialogs;
    dialogs.AnswerPath(m_dir);
    CTransformDlg options(page);
    zs::test::OnNextModalLoop([&](HWND) {
        zs::test::Click(X(IDC_BROWSE_FOLDER));
        zs::test::Click(X(IDCANCEL));
    });
    EXPECT_EQ(options.DoModal(), IDCANCEL);
    EXPECT_EQ(options.m_textStream, nullptr);
    EXPECT_EQ(options.m_kmlStream, nullptr);
    EXPECT_EQ(options.m_rawStream, nullptr);
    std::vector<std::string> names;
    // m_dir is the chosen folder, so any file created there by the dialog would show up in this
    // listing.
    for (auto& e : std::filesystem::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    EXPECT_TRUE(names.empty());
}

// The page creates the status dialog hidden, with OK disabled, before asking for options. After
// Cancel it stays hidden and empty, but its OK becomes enabled.
TEST_F(TransformDlgTest, UploadAsksForOptionsAndLeavesAnEmptyStatusDialogWithOkEnabled) {
    StartSim();
    Connect();
    ClickTab(theSettings.m_trackLogTab);
    zs::win::ScriptedDialogs dialogs;
    // The callback runs while the Transform dialog is up. At that point the status dialog already
    // exists, with OK disabled.
    zs::test::OnNextModalLoop([&](HWND) {
        CFileStatusDlg* status = page->m_pStatusDlg;
        ASSERT_NE(status, nullptr);
        EXPECT_FALSE(IsWindowEnabled(status->GetDlgItem(IDOK)->m_hWnd));
        EXPECT_FALSE(zs::test::WidgetVisible(status->m_hWnd));
        zs::test::Click(X(IDCANCEL));
    });
    // Clicking the track-log page's control 1036 is what opens the Transform dialog that the
    // callback above handles.
    zs::test::Click(zs::test::FindControl(CTrackLogPage::IDD, 1036));
    // The download thread ends on its own after the Cancel (speed restored, interface unlocked).
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !page->IsDownloading(); }));
    ASSERT_NE(page->m_pStatusDlg, nullptr);
    EXPECT_TRUE(IsWindowEnabled(page->m_pStatusDlg->GetDlgItem(IDOK)->m_hWnd));
    EXPECT_EQ(page->m_pStatusDlg->m_list.GetCount(), 0);
    EXPECT_FALSE(zs::test::WidgetVisible(page->m_pStatusDlg->m_hWnd));
}

class FileStatusDlgTest : public PagesTest {};

// CreateStatusDialog returns a hidden window. The window appears once Show is called, and after OK
// is clicked the page deletes it and clears its pointer.
TEST_F(FileStatusDlgTest, ListsLinesScrollsLongOnesAndIsDeletedAfterOk) {
    CFileStatusDlg* status = page->CreateStatusDialog();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(zs::test::Text(status->m_hWnd), "Track Log File Status");
    EXPECT_FALSE(zs::test::WidgetVisible(status->m_hWnd));
    // The lines go through the TrackFileStatus interface that the dialog implements, as the
    // download path would send them.
    TrackFileStatus& sink = *status;
    sink.Show();
    sink.AddLine("Create File OK");
    sink.AddLine("/tmp/a.trl");
    const std::string longLine = "/tmp/" + std::string(400, 'x') + ".trl";
    const int before = status->m_list.GetHorizontalExtent();
    sink.AddLine(longLine);
    EXPECT_TRUE(zs::test::WidgetVisible(status->m_hWnd));
    EXPECT_EQ(status->m_list.GetCount(), 3);
    EXPECT_GT(status->m_list.GetHorizontalExtent(), before);
    // OK has to be enabled through the page first; a click on a disabled button would do nothing.
    page->EnableStatusDialogOk();
    HWND window = status->m_hWnd;
    zs::test::Click(status->GetDlgItem(IDOK)->m_hWnd);
    // The deletion happens after the click returns, so the test polls until the page's pointer is
    // null.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return page->m_pStatusDlg == nullptr; }));
    EXPECT_FALSE(IsWindow(window));
}

// A second CreateStatusDialog destroys the first window and replaces it with a new, empty one.
TEST_F(FileStatusDlgTest, ANewDownloadReplacesTheOldDialog) {
    CFileStatusDlg* first = page->CreateStatusDialog();
    first->AddLine("old");
    HWND old = first->m_hWnd;
    CFileStatusDlg* second = page->CreateStatusDialog();
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(page->m_pStatusDlg, second);
    EXPECT_EQ(second->m_list.GetCount(), 0);
}

// With no window created, AddLine has no list to add to and returns 0.
TEST(FileStatusDlgAlone, AddLineWithoutAWindowGivesZero) {
    CFileStatusDlg status;
    EXPECT_EQ(status.AddLine("x"), 0);
}

}  // namespace
}  // namespace pages_test

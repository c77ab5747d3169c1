// The dialog manager as a user meets it: Enter and Escape, the close box while a modal dialog runs, and where
// top-level dialogs appear.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include "platform/win/app.h"
#include "platform/win/commdlg.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

std::vector<std::pair<UINT, WPARAM>> g_seen;   // WM_COMMAND and WM_SYSCOMMAND the dialogs received

INT_PTR RecordingProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND || msg == WM_SYSCOMMAND) g_seen.push_back({msg, msg == WM_COMMAND ? LOWORD(wParam) : wParam});
    // Commands are only recorded: nothing ends or closes, so that a wrong press shows as a record.
    return msg == WM_COMMAND || msg == WM_SYSCOMMAND;
}

bool Saw(UINT msg, WPARAM what) {
    for (auto& s : g_seen)
        if (s.first == msg && s.second == what) return true;
    return false;
}

class Dialogs : public testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(200), nullptr, RecordingProc, 0);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        zs::test::ProcessEvents();
        g_seen.clear();
    }
    void TearDown() override { DestroyWindow(dlg); }
    HWND dlg = nullptr;
};

// Enter presses OK and Escape presses Cancel, from the dialog, a control of it or a page inside it, but never a
// disabled button (the status of a running download disables OK and Cancel).
TEST_F(Dialogs, EnterAndEscapeNeverPressADisabledButton) {
    HWND page = CreateDialogParam(nullptr, MAKEINTRESOURCE(222), dlg, RecordingProc, 0);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    struct Case {
        const char* where;
        HWND target;
        int vk;
        int button;
        bool enabled;
    };
    HWND edit = GetDlgItem(dlg, 206);
    HWND pageEdit = GetDlgItem(page, 223);
    const Case cases[] = {
        {"dialog", dlg, VK_RETURN, IDOK, true},          {"dialog", dlg, VK_RETURN, IDOK, false},
        {"dialog", dlg, VK_ESCAPE, IDCANCEL, true},      {"dialog", dlg, VK_ESCAPE, IDCANCEL, false},
        {"edit", edit, VK_RETURN, IDOK, true},           {"edit", edit, VK_RETURN, IDOK, false},
        {"edit", edit, VK_ESCAPE, IDCANCEL, true},       {"edit", edit, VK_ESCAPE, IDCANCEL, false},
        {"page", pageEdit, VK_RETURN, IDOK, true},       {"page", pageEdit, VK_ESCAPE, IDCANCEL, false},
        {"page", pageEdit, VK_ESCAPE, IDCANCEL, true},
    };
    for (const auto& c : cases) {
        EnableWindow(GetDlgItem(dlg, c.button), c.enabled);
        g_seen.clear();
        zs::test::PressKey(c.target, c.vk);
        EXPECT_EQ(Saw(WM_COMMAND, c.button), c.enabled) << c.where << " key " << c.vk << " enabled " << c.enabled;
        EXPECT_EQ(g_seen.size(), c.enabled ? 1u : 0u) << c.where << " key " << c.vk;
    }
    DestroyWindow(page);
}

TEST_F(Dialogs, ClosingADialogDoesNotPressItsDisabledCancel) {
    for (bool enabled : {true, false}) {
        EnableWindow(GetDlgItem(dlg, IDCANCEL), enabled);
        g_seen.clear();
        SendMessage(dlg, WM_CLOSE, 0, 0);
        zs::test::ProcessEvents();
        EXPECT_EQ(Saw(WM_COMMAND, IDCANCEL), enabled) << enabled;
    }
}

INT_PTR OwnedProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// While a modal dialog runs, its owner is disabled: the owner's close box does nothing (as on Windows), the
// dialog stays above its owner and appears centred on it. Afterwards the owner closes again.
TEST_F(Dialogs, ModalDialogKeepsItsOwnerFromClosingAndSitsCentredAboveIt) {
    SetWindowPos(dlg, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    bool ran = false;
    zs::test::OnNextModalLoop([&](HWND modal) {
        ran = true;
        g_seen.clear();
        zs::test::PressCloseBox(dlg);
        EXPECT_FALSE(Saw(WM_SYSCOMMAND, SC_CLOSE));
        EXPECT_EQ(zs::test::TransientOwner(modal), dlg);
        RECT o, m;
        GetWindowRect(dlg, &o);
        GetWindowRect(modal, &m);
        EXPECT_NEAR((m.left + m.right) / 2, (o.left + o.right) / 2, 1);
        EXPECT_NEAR((m.top + m.bottom) / 2, (o.top + o.bottom) / 2, 1);
        EXPECT_FALSE(zs::test::UserResizable(modal));
        EndDialog(modal, IDOK);
    });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(220), dlg, OwnedProc, 0), IDOK);
    EXPECT_TRUE(ran);
    g_seen.clear();
    zs::test::PressCloseBox(dlg);
    EXPECT_TRUE(Saw(WM_SYSCOMMAND, SC_CLOSE));
}

// A modal dialog given a page (a child window) as its parent belongs to the page's top-level window, as on
// Windows: that window is disabled while the dialog runs, keeps it above itself, and the dialog is centred on it.
TEST_F(Dialogs, ADialogOpenedFromAPageBelongsToThePagesWindow) {
    HWND page = CreateDialogParam(nullptr, MAKEINTRESOURCE(222), dlg, RecordingProc, 0);
    ASSERT_NE(page, nullptr);
    SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(page, SW_SHOW);
    zs::test::ProcessEvents();
    bool ran = false;
    zs::test::OnNextModalLoop([&](HWND modal) {
        ran = true;
        EXPECT_EQ(GetParent(modal), dlg);
        EXPECT_EQ(zs::test::TransientOwner(modal), dlg);
        EXPECT_FALSE(IsWindowEnabled(dlg));
        RECT o, m;
        GetWindowRect(dlg, &o);
        GetWindowRect(modal, &m);
        EXPECT_NEAR((m.left + m.right) / 2, (o.left + o.right) / 2, 1);
        EXPECT_NEAR((m.top + m.bottom) / 2, (o.top + o.bottom) / 2, 1);
        EndDialog(modal, IDOK);
    });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(220), page, OwnedProc, 0), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(IsWindowEnabled(dlg));
    DestroyWindow(page);
}

// Centred on an owner that sits at an edge of the screen, a dialog still lies on the screen with its title bar.
TEST_F(Dialogs, ADialogCentredOnAnOwnerAtTheEdgeStaysOnTheScreen) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    RECT own;
    GetWindowRect(dlg, &own);
    const int ownW = own.right - own.left, ownH = own.bottom - own.top;
    struct Case {
        const char* where;
        int x, y;
    };
    // The owner (300 x 200 units) is far larger than the dialog (100 x 60); pushed past the edges, the centre of the
    // owner lies outside the screen.
    const Case cases[] = {
        {"top left", -ownW + 40, -ownH + 40},
        {"bottom right", screenW - 40, screenH - 40},
        {"top", 100, -ownH + 10},
    };
    for (const Case& c : cases) {
        SetWindowPos(dlg, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        HWND owned = CreateDialogParam(nullptr, MAKEINTRESOURCE(220), dlg, OwnedProc, 0);
        ASSERT_NE(owned, nullptr);
        RECT r;
        GetWindowRect(owned, &r);
        EXPECT_GE(r.left, 0) << c.where;
        EXPECT_GE(r.top, caption) << c.where;
        EXPECT_LE(r.right, screenW) << c.where;
        EXPECT_LE(r.bottom, screenH) << c.where;
        DestroyWindow(owned);
    }
}

// A dialog without a position of its own is centred on the screen (not at (0, 0), where the title bar would be
// off the screen); one with a position keeps it, relative to its owner; only a sizing border lets the user resize.
TEST_F(Dialogs, TopLevelDialogsArePlacedAsTheirTemplateSays) {
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    EXPECT_FALSE(zs::test::UserResizable(dlg));
    EXPECT_FALSE(zs::test::UserMaximisable(dlg));

    HWND placed = CreateDialogParam(nullptr, MAKEINTRESOURCE(221), dlg, OwnedProc, 0);
    ASSERT_NE(placed, nullptr);
    ShowWindow(placed, SW_SHOW);
    zs::test::ProcessEvents();
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    GetWindowRect(placed, &r);
    EXPECT_EQ(r.left - origin.x, 45);   // 30 * 6 / 4
    EXPECT_EQ(r.top - origin.y, 33);    // 20 * 13 / 8 = 32.5
    EXPECT_TRUE(zs::test::UserResizable(placed));
    EXPECT_EQ(zs::test::TransientOwner(placed), dlg);
    DestroyWindow(placed);
}

// Opens the system's file chooser as a program does: over `owner`, in `folder`, with `initial` in its name box and
// every file listed. Returns the path chosen, "" when none was.
std::string ChooseFile(HWND owner, bool save, const char* initial, const char* defExt, const std::string& folder) {
    char file[4096] = {};
    std::snprintf(file, sizeof file, "%s", initial);
    OPENFILENAME ofn{};
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFilter = "Files\0*.*\0";
    ofn.lpstrDefExt = defExt;
    ofn.lpstrInitialDir = folder.c_str();
    return (save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn)) ? file : "";
}

// The system's file chooser as a user meets it: the program's initial name shows in the name box, and a name typed
// without an extension gets the program's default one (a typed extension is kept).
TEST_F(Dialogs, FileChoosersShowTheInitialNameAndAddTheDefaultExtension) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("choosers-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "firmware.bin") << "x";
    struct Case {
        bool save;
        const char* initial;
        const char* defExt;
        const char* typed;
        const char* chosen;   // the name the program receives
    } cases[] = {
        {true, "*.trl", "trl", "mytrack", "mytrack.trl"},
        {true, "track.kml", "kml", "walk.txt", "walk.txt"},
        {true, "", ".kml", "walk", "walk.kml"},
        {false, "*.bin", "bin", "firmware", "firmware.bin"},
        {false, "*.bin", "bin", "firmware.bin", "firmware.bin"},
    };
    for (const auto& c : cases) {
        std::string shownName;
        zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
            shownName = w.name;
            EXPECT_TRUE(w.dialogType);
            EXPECT_EQ(w.transientOwner, dlg);
            return std::string(c.typed);
        });
        const std::string chosen = ChooseFile(dlg, c.save, c.initial, c.defExt, folder.string());
        ASSERT_FALSE(chosen.empty()) << c.typed;
        EXPECT_EQ(shownName, c.initial) << c.typed;
        EXPECT_EQ(chosen, (folder / c.chosen).string()) << c.typed;
    }
    fs::remove_all(folder);
}

// A name holding * or ? is a filter, as in the system's chooser: given by the program, the list shows only what it
// matches; typed (or the given one accepted as it is) and Save or Open pressed, the chooser stays up, shows what the
// name matches (in the folder it names, if any) and keeps the pattern in its name box, and the real name typed next
// is the one chosen.
TEST_F(Dialogs, AWildcardNameInAFileChooserFiltersItsListAndIsNeverChosen) {
    namespace fs = std::filesystem;
    using Names = std::vector<std::string>;
    fs::path folder = fs::temp_directory_path() / ("wildcards-" + std::to_string(getpid()));
    fs::create_directories(folder / "sub");
    for (const char* name : {"firmware.bin", "notes.txt", "track.trl", "sub/deep.trl"}) std::ofstream(folder / name) << "x";
    struct Case {
        bool save;
        const char* initial;
        const char* typed;     // pressed as it is: a wildcard name
        Names shownFirst;      // the list when the chooser opens
        const char* nameThen;  // the name box once the typed name was pressed
        Names shownThen;
        const char* real;      // typed next
        const char* chosen;    // the name the program receives
    } cases[] = {
        {false, "*.bin", "*.bin", {"firmware.bin", "sub"}, "*.bin", {"firmware.bin", "sub"}, "firmware", "firmware.bin"},
        {true, "*.kml", "*.t?t", {"sub"}, "*.t?t", {"notes.txt", "sub"}, "walk", "walk.kml"},
        {true, "", "sub/*.trl", {"firmware.bin", "notes.txt", "sub", "track.trl"}, "*.trl", {"deep.trl"}, "walk", "sub/walk.kml"},
        {false, "*.bin", "*.bin;*.trl", {"firmware.bin", "sub"}, "*.bin;*.trl", {"firmware.bin", "sub", "track.trl"},
         "track.trl", "track.trl"},
    };
    // What the list shows once the chooser has read its folder (sorted: the order is the toolkit's). The folder's
    // names come in one by one, so a name that is not expected is there for good.
    auto shownAs = [](const Names& expected) {
        Names shown;
        zs::test::WaitUntil([&] {
            shown = zs::test::ShownChooserFiles();
            std::sort(shown.begin(), shown.end());
            return shown == expected || std::any_of(shown.begin(), shown.end(), [&](const std::string& name) {
                       return std::find(expected.begin(), expected.end(), name) == expected.end();
                   });
        });
        return shown;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.save ? "save " : "open ") + c.initial + ", typed " + c.typed);
        Names shownFirst, shownThen;
        std::string nameThen;
        bool stayed = false;
        zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow&) {
            shownFirst = shownAs(c.shownFirst);
            // The chooser still up after the typed name was pressed, as the next toolkit window.
            zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
                stayed = !w.name.empty();
                if (!stayed) return std::string();
                nameThen = w.name;
                shownThen = shownAs(c.shownThen);
                return std::string(c.real);
            });
            return std::string(c.typed);
        });
        const std::string chosen = ChooseFile(dlg, c.save, c.initial, c.save ? "kml" : "bin", folder.string());
        // The chooser ended at once: the look for a second window sees the system menu opened now instead.
        if (nameThen.empty()) SendMessage(dlg, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dlg), MAKELPARAM(20, 20));
        EXPECT_EQ(shownFirst, c.shownFirst);
        EXPECT_TRUE(stayed) << "the chooser ended on " << c.typed;
        EXPECT_EQ(nameThen, c.nameThen);
        EXPECT_EQ(shownThen, c.shownThen);
        EXPECT_EQ(chosen, (folder / c.chosen).string());
    }
    fs::remove_all(folder);
}

// The save chooser asks before replacing a file only when the program asked it to (OFN_OVERWRITEPROMPT); a program
// that appends to the file it chooses (a log) is asked nothing. Asked, the toolkit's question names the file, and
// declining it chooses nothing (the chooser is then cancelled here).
TEST_F(Dialogs, TheSaveChooserAsksBeforeReplacingAFileOnlyWhenTheProgramAsks) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("replace-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "walk.kml") << "old";
    struct Case {
        DWORD flags;
        const char* typed;
        bool asked;
        const char* chosen;   // "" when nothing is chosen
    } cases[] = {
        {OFN_OVERWRITEPROMPT, "walk.kml", true, ""},
        {0, "walk.kml", false, "walk.kml"},
        {OFN_OVERWRITEPROMPT, "new.kml", false, "new.kml"},
        {OFN_HIDEREADONLY, "walk.kml", false, "walk.kml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.flags & OFN_OVERWRITEPROMPT ? " with the prompt" : " without the prompt"));
        std::string question;
        bool chooserSeen = false, secondSeen = false;
        zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow&) {
            chooserSeen = true;
            // The next toolkit window after the chooser's Save: its question, when it asks one.
            zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
                secondSeen = true;
                if (!w.items.empty()) return std::string();   // the menu opened below: nothing was asked
                question = w.text;
                // Declined: the chooser stays up; cancel it.
                zs::test::OnNextToolkitWindow([](const zs::test::ToolkitWindow&) { return std::string(); });
                return std::string();
            });
            return std::string(c.typed);
        });
        char file[4096] = "";
        std::string dir = folder.string();
        OPENFILENAME ofn{};
        ofn.hwndOwner = dlg;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFilter = "KML\0*.kml\0";
        ofn.lpstrInitialDir = dir.c_str();
        ofn.Flags = c.flags;
        BOOL ok = GetSaveFileName(&ofn);
        // Nothing was asked: the look for a second window sees the system menu opened now instead.
        if (!secondSeen) SendMessage(dlg, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dlg), MAKELPARAM(20, 20));
        EXPECT_TRUE(chooserSeen);
        EXPECT_TRUE(secondSeen);
        EXPECT_EQ(c.asked, !question.empty()) << question;
        if (c.asked) {
            EXPECT_NE(question.find("walk.kml"), std::string::npos) << question;
        }
        EXPECT_EQ(ok != FALSE, *c.chosen != '\0');
        if (ok) {
            EXPECT_EQ(std::string(file), (folder / c.chosen).string());
        }
        EXPECT_EQ("old", [&] {
            std::ifstream in(folder / "walk.kml");
            return std::string(std::istreambuf_iterator<char>(in), {});
        }());
    }
    fs::remove_all(folder);
}

// The system's own menu items and the folder chooser's title speak the interface language; a program's own item
// keeps its text.
TEST_F(Dialogs, SystemMenuAndFolderChooserFollowTheInterfaceLanguage) {
    AppendMenu(GetSystemMenu(dlg, FALSE), MF_STRING, 0x10, "About Test...");
    for (LANGID lang : {LANGID(0x0407), LANGID(0x0404), LANGID(0x0804), LANGID(0x0409)}) {
        ASSERT_TRUE(zs::win::LoadToolkitTranslations(lang));
        const bool english = lang == 0x0409;
        std::vector<std::string> items;
        zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
            items = w.items;
            return std::string();
        });
        SendMessage(dlg, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dlg), MAKELPARAM(20, 20));
        ASSERT_EQ(items.size(), 4u) << lang;
        const char* english_items[] = {"&Move", "Mi&nimize", "&Close"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items[static_cast<size_t>(i)], zs::test::ToolkitText("QMdiSubWindow", english_items[i])) << lang;
            EXPECT_EQ(items[static_cast<size_t>(i)] == english_items[i], english) << lang << " " << items[static_cast<size_t>(i)];
        }
        EXPECT_EQ(items[3], "About Test...");
        std::string title;
        zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
            title = w.title;
            return std::string();
        });
        BROWSEINFO bi{};
        bi.hwndOwner = dlg;
        EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
        EXPECT_EQ(title == "Browse For Folder", english) << lang << " " << title;
        EXPECT_FALSE(title.empty());
    }
    zs::win::LoadToolkitTranslations(GetSystemDefaultLangID());
}

// A file chooser the program gives no title is named by the toolkit in the interface language, as the rest of the
// chooser speaks it ("Open", "Save As" in English); a program's own title stays.
TEST_F(Dialogs, FileChoosersWithoutATitleAreNamedInTheInterfaceLanguage) {
    struct Case {
        bool save;
        const char* title;      // the program's, or none
        const char* english;    // what the chooser is named in English
    } cases[] = {{false, nullptr, "Open"}, {true, nullptr, "Save As"}, {true, "Export Track", "Export Track"}};
    for (LANGID lang : {LANGID(0x0407), LANGID(0x0404), LANGID(0x0804), LANGID(0x0409)}) {
        ASSERT_TRUE(zs::win::LoadToolkitTranslations(lang));
        const bool english = lang == 0x0409;
        for (const Case& c : cases) {
            std::string title;
            zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
                title = w.title;
                return std::string();
            });
            char file[MAX_PATH] = "*.trl";
            OPENFILENAME ofn{};
            ofn.hwndOwner = dlg;
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            ofn.lpstrTitle = c.title;
            EXPECT_FALSE(c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn));
            if (c.title) {
                EXPECT_EQ(title, c.title) << lang;
                continue;
            }
            EXPECT_EQ(title, zs::test::ToolkitText("QFileDialog", c.english)) << lang;
            EXPECT_EQ(title == c.english, english) << lang << " " << title;
        }
    }
    zs::win::LoadToolkitTranslations(GetSystemDefaultLangID());
}

}  // namespace

namespace {

LRESULT PlainWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

}  // namespace

// A top-level window of default place has its whole frame on the screen, title bar included (the window manager
// puts the title bar above the window's area); windows placed one after another do not cover each other exactly.
TEST(DefaultPlacement, ATopLevelWindowOfDefaultPlaceHasItsWholeFrameOnTheScreen) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = "DefaultPlaced";
    RegisterClass(&wc);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    struct Case {
        int width, height;
    } cases[] = {{300, 200}, {300, 200}, {640, 480}, {CW_USEDEFAULT, CW_USEDEFAULT}, {screenW * 2, screenH * 2}};
    std::vector<RECT> seen;
    for (const auto& c : cases) {
        HWND w = CreateWindowEx(0, "DefaultPlaced", "Placed", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, c.width,
                                c.height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_GE(r.top, caption) << c.width << " title bar above the screen";
        EXPECT_GE(r.left, 0) << c.width;
        if (c.width <= screenW && c.height <= screenH) {
            EXPECT_LE(r.right, screenW) << c.width;
            EXPECT_LE(r.bottom, screenH) << c.width;
        }
        seen.push_back(r);
        DestroyWindow(w);
    }
    EXPECT_FALSE(seen[0].left == seen[1].left && seen[0].top == seen[1].top) << "the second window covers the first";
}

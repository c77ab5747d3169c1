// Standard controls: a user's action notifies the parent as Windows does; a program's change notifies only where
// Windows does (EN_CHANGE). Clicks and keys go through the toolkit's input events.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "platform/win/testing.h"
#include "platform/win/windows.h"
#include "tests/support/DrawnLines.h"

namespace {

struct Note {
    int id;
    int code;
    bool operator==(const Note& o) const { return id == o.id && code == o.code; }
};
std::vector<Note> g_notes;

INT_PTR RecordingProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) g_notes.push_back({LOWORD(wParam), HIWORD(wParam)});
    if (msg == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        g_notes.push_back({static_cast<int>(nm->idFrom), static_cast<int>(nm->code)});
    }
    return FALSE;
}

class Controls : public testing::Test {
protected:
    void SetUp() override {
        g_notes.clear();
        dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(200), nullptr, RecordingProc, 0);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        zs::test::ProcessEvents();
        g_notes.clear();
    }
    void TearDown() override { DestroyWindow(dlg); }
    HWND Item(int id) { return GetDlgItem(dlg, id); }
    bool Saw(int id, int code) {
        for (auto& n : g_notes)
            if (n.id == id && n.code == code) return true;
        return false;
    }
    HWND dlg = nullptr;
};

TEST_F(Controls, TemplateControlsAreFoundByDialogAndId) {
    EXPECT_EQ(zs::test::FindDialog(200), dlg);
    EXPECT_EQ(zs::test::FindControl(200, IDOK), Item(IDOK));
    EXPECT_EQ(zs::test::Text(Item(IDOK)), "OK");
    EXPECT_EQ(zs::test::Text(dlg), "Controls");
    EXPECT_EQ(zs::test::AccessibleRole(Item(IDOK)), "button");
    EXPECT_EQ(zs::test::AccessibleName(Item(IDOK)), "OK");
    EXPECT_EQ(zs::test::AccessibleRole(Item(201)), "check box");
    // The edit takes its name from the label before it in the template.
    EXPECT_EQ(zs::test::AccessibleName(Item(206)), "User Name");
    EXPECT_EQ(zs::test::AccessibleRole(Item(206)), "edit");
    EXPECT_EQ(zs::test::AccessibleRole(Item(211)), "tab list");
    // Dialog units become pixels with the fixed base units (6 x 13 for an 8 point font), corners rounded:
    // OK is at (243, 179) and 50 x 14 units.
    RECT r;
    GetWindowRect(Item(IDOK), &r);
    POINT o{0, 0};
    ClientToScreen(dlg, &o);
    EXPECT_EQ(r.left - o.x, 365);        // 243 * 6 / 4 = 364.5
    EXPECT_EQ(r.top - o.y, 291);         // 179 * 13 / 8 = 290.9
    EXPECT_EQ(r.right - r.left, 75);
    EXPECT_EQ(r.bottom - r.top, 23);     // 193 * 13 / 8 = 313.6, less 291
}

TEST_F(Controls, CheckBoxesToggleOnlyWhenAutomatic) {
    zs::test::Click(Item(202));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 202), BST_CHECKED);
    EXPECT_TRUE(Saw(202, BN_CLICKED));
    zs::test::Click(Item(201));
    EXPECT_TRUE(Saw(201, BN_CLICKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 201), BST_UNCHECKED);  // a plain check box is the program's to set
    g_notes.clear();
    CheckDlgButton(dlg, 201, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 201), BST_CHECKED);
    EXPECT_TRUE(g_notes.empty());
}

// The whole window of a check box or radio button takes the click, also right of a short caption.
TEST_F(Controls, ButtonsTakeClicksAnywhereInTheirWindow) {
    for (int id : {202, 203}) {
        RECT r;
        GetClientRect(Item(id), &r);
        zs::test::ClickAt(Item(id), r.right - 2, r.bottom / 2);
        EXPECT_EQ(IsDlgButtonChecked(dlg, id), BST_CHECKED) << id;
        EXPECT_TRUE(Saw(id, BN_CLICKED)) << id;
    }
}

TEST_F(Controls, AutomaticRadioButtonsAreExclusiveInTheirGroupOnly) {
    zs::test::Click(Item(203));
    zs::test::Click(Item(204));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 203), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 204), BST_CHECKED);
    zs::test::Click(Item(204));  // clicking the checked one keeps it checked
    EXPECT_EQ(IsDlgButtonChecked(dlg, 204), BST_CHECKED);
    zs::test::Click(Item(205));  // a plain radio button does not check itself
    EXPECT_EQ(IsDlgButtonChecked(dlg, 205), BST_UNCHECKED);
    EXPECT_TRUE(Saw(205, BN_CLICKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 204), BST_CHECKED);
}

TEST_F(Controls, DisabledButtonIgnoresClicks) {
    EnableWindow(Item(202), FALSE);
    zs::test::Click(Item(202));
    EXPECT_FALSE(Saw(202, BN_CLICKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 202), BST_UNCHECKED);
}

TEST_F(Controls, EditReportsChangesFromUserAndProgramAndKeepsItsLimits) {
    SetDlgItemText(dlg, 206, "12");
    EXPECT_TRUE(Saw(206, EN_CHANGE));
    g_notes.clear();
    SendMessage(Item(206), EM_LIMITTEXT, 4, 0);
    SetDlgItemText(dlg, 206, "");
    zs::test::TypeText(Item(206), "1a2345");
    EXPECT_EQ(zs::test::Text(Item(206)), "1234");  // letters refused (ES_NUMBER), then the limit
    EXPECT_TRUE(Saw(206, EN_CHANGE));
    // A program may still set any text.
    SetDlgItemText(dlg, 206, "abcdefg");
    EXPECT_EQ(zs::test::Text(Item(206)), "abcdefg");
}

TEST_F(Controls, UpDownArrowUpdatesTheBuddyWhichReportsTheChange) {
    HWND spin = Item(207);
    SendMessage(spin, UDM_SETRANGE32, 0, 2000);
    SendMessage(spin, UDM_SETPOS32, 0, 999);
    EXPECT_EQ(zs::test::Text(Item(206)), "999");
    g_notes.clear();
    RECT r;
    GetClientRect(spin, &r);
    zs::test::ClickAt(spin, r.right / 2, 2);  // the upper arrow
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 1000);
    EXPECT_EQ(zs::test::Text(Item(206)), "1,000");
    EXPECT_TRUE(Saw(207, static_cast<int>(UDN_DELTAPOS)));
    EXPECT_TRUE(Saw(206, EN_CHANGE));
    // The buddy was narrowed to make room for the arrows at its right edge.
    RECT er, sr;
    GetWindowRect(Item(206), &er);
    GetWindowRect(spin, &sr);
    EXPECT_EQ(er.right, sr.left);
}

TEST_F(Controls, ComboSelectionNotifiesOnlyForTheUser) {
    HWND combo = Item(208);
    for (const char* s : {"4800", "9600", "38400"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    EXPECT_FALSE(Saw(208, CBN_SELCHANGE));
    EXPECT_EQ(zs::test::Text(combo), "9600");
    zs::test::ChooseItem(combo, 2);
    EXPECT_TRUE(Saw(208, CBN_SELCHANGE));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    char buf[16];
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_STREQ(buf, "4800");
    EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("38400")), 2);
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 7, reinterpret_cast<LPARAM>(buf)), CB_ERR);
}

TEST_F(Controls, ListBoxKeepsItsHorizontalExtent) {
    HWND list = Item(209);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("first"));
    SendMessage(list, LB_SETHORIZONTALEXTENT, 500, 0);
    EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 500);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("second"));
    SendMessage(list, LB_SETCURSEL, 1, 0);
    EXPECT_FALSE(Saw(209, LBN_SELCHANGE));  // a program's selection
    zs::test::ChooseItem(list, 0);
    EXPECT_TRUE(Saw(209, LBN_SELCHANGE));   // LISTBOX has LBS_NOTIFY by default
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(Controls, ProgressBarReturnsThePreviousPosition) {
    HWND p = Item(210);
    SendMessage(p, PBM_SETRANGE32, 0, 200);
    EXPECT_EQ(SendMessage(p, PBM_SETPOS, 50, 0), 0);
    EXPECT_EQ(SendMessage(p, PBM_SETPOS, 300, 0), 50);
    EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 200);
}

TEST_F(Controls, TabControlNotifiesUserChangesAndLetsTheParentRefuse) {
    HWND tab = Item(211);
    TCITEM item;
    item.mask = TCIF_TEXT;
    for (const char* t : {"One", "Two", "Three"}) {
        item.pszText = const_cast<char*>(t);
        SendMessage(tab, TCM_INSERTITEM, SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 1, 0), 0);
    EXPECT_TRUE(g_notes.empty());  // a program's selection sends nothing
    RECT r;
    ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)));
    zs::test::ClickAt(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].code, static_cast<int>(TCN_SELCHANGING));
    EXPECT_EQ(g_notes[1].code, static_cast<int>(TCN_SELCHANGE));
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
    TCHITTESTINFO hit;
    hit.pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    hit.pt = POINT{r.right + 200, r.top};
    EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    g_notes.clear();
    zs::test::PressKey(tab, VK_LEFT);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(g_notes.size(), 2u);
}

TEST_F(Controls, PictureFromTheTemplateAndSetImage) {
    HWND pic = Item(213);
    HBITMAP bm = reinterpret_cast<HBITMAP>(SendMessage(pic, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(bm, nullptr);
    BITMAP info;
    ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 3);
    HBITMAP other = LoadBitmap(nullptr, MAKEINTRESOURCE(1));
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(other))), bm);
    // The template's picture belongs to the control and goes with it; the program's own stays the program's.
    DestroyWindow(dlg);
    DeleteObject(other);
    dlg = nullptr;
}

TEST_F(Controls, SystemMenuItemIsReachableFromTheContextMenu) {
    HMENU menu = GetSystemMenu(dlg, FALSE);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, 0x10, "&About...");
    static UINT_PTR seen = 0;
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(dlg, GWLP_WNDPROC));
    static WNDPROC s_old;
    s_old = old;
    SetWindowLongPtr(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SYSCOMMAND) seen = w;
        return CallWindowProc(s_old, h, m, w, l);
    }));
    EXPECT_TRUE(zs::test::ChooseContextMenuItem(dlg, 0x10));
    EXPECT_EQ(seen, 0x10u);
}

// A screen reader changes check boxes and radio buttons through their accessible "Toggle" or "Press": the parent
// hears BN_CLICKED as after a click (a program that listens to clicks sees the change); roles are what they are.
TEST_F(Controls, AccessibleActionsNotifyAsAClickDoesAndRolesAreRight) {
    struct Case {
        int id;
        const char* role;
        const char* action;
        UINT checkedAfter;
    };
    const Case cases[] = {
        {202, "check box", "Toggle", BST_CHECKED},   {202, "check box", "Press", BST_UNCHECKED},
        {201, "check box", "Toggle", BST_UNCHECKED},   // a plain check box is the program's to set
        {203, "radio button", "Press", BST_CHECKED}, {204, "radio button", "Toggle", BST_CHECKED},
        {205, "radio button", "Press", BST_UNCHECKED},
    };
    for (const auto& c : cases) {
        g_notes.clear();
        EXPECT_EQ(zs::test::AccessibleRole(Item(c.id)), c.role) << c.id;
        ASSERT_TRUE(zs::test::DoAccessibleAction(Item(c.id), c.action)) << c.id << " " << c.action;
        EXPECT_TRUE(Saw(c.id, BN_CLICKED)) << c.id << " " << c.action;
        EXPECT_EQ(IsDlgButtonChecked(dlg, c.id), c.checkedAfter) << c.id << " " << c.action;
        EXPECT_EQ(zs::test::AccessibleChecked(Item(c.id)), c.checkedAfter == BST_CHECKED) << c.id;
    }
    EXPECT_EQ(IsDlgButtonChecked(dlg, 203), BST_UNCHECKED);   // radio one gave way to radio two
    g_notes.clear();
    EXPECT_EQ(zs::test::AccessibleRole(Item(IDOK)), "button");
    ASSERT_TRUE(zs::test::DoAccessibleAction(Item(IDOK), "Press"));
    EXPECT_TRUE(Saw(IDOK, BN_CLICKED));
    // A disabled control does nothing.
    EnableWindow(Item(202), FALSE);
    g_notes.clear();
    zs::test::DoAccessibleAction(Item(202), "Toggle");
    EXPECT_FALSE(Saw(202, BN_CLICKED));
}

// A screen reader's "Press" answers at once: the click runs later, from the event loop.
TEST_F(Controls, AccessiblePressAnswersBeforeTheClickRuns) {
    ASSERT_TRUE(zs::test::RequestAccessibleAction(Item(202), "Toggle"));
    EXPECT_FALSE(Saw(202, BN_CLICKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 202), BST_UNCHECKED);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return Saw(202, BN_CLICKED); }));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 202), BST_CHECKED);
    // A control gone before the loop came round takes its action with it.
    HWND button = CreateWindowEx(0, "Button", "Gone", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 40, 14, dlg,
                                 reinterpret_cast<HMENU>(300), nullptr, nullptr);
    zs::test::ProcessEvents();
    g_notes.clear();
    ASSERT_TRUE(zs::test::RequestAccessibleAction(button, "Press"));
    DestroyWindow(button);
    zs::test::ProcessEvents();
    EXPECT_FALSE(Saw(300, BN_CLICKED));
}

// Text a screen reader writes (EditableText) reaches the program as typed text does: the window's text holds it
// and the parent hears the edit's change notification; the program's own text changes notify as before, once.
TEST_F(Controls, TextWrittenThroughTheAccessibleInterfaceIsTheProgramsText) {
    HWND combo = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 5, 60, 80, 100, dlg,
                                reinterpret_cast<HMENU>(301), nullptr, nullptr);
    HWND memo = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 5, 90, 80, 40, dlg,
                               reinterpret_cast<HMENU>(302), nullptr, nullptr);
    for (const char* item : {"COM1", "COM3"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    zs::test::ProcessEvents();
    auto text = [](HWND h) {
        char buf[256];
        GetWindowText(h, buf, sizeof buf);
        return std::string(buf);
    };
    auto count = [&](int id, int code) {
        return std::count_if(g_notes.begin(), g_notes.end(), [&](const Note& n) { return n.id == id && n.code == code; });
    };
    struct Case {
        HWND control;
        int id, change;
        std::function<bool()> write;
        const char* after;
    };
    const Case cases[] = {
        {Item(206), 206, EN_CHANGE, [&] { return zs::test::SetAccessibleText(Item(206), "4800"); }, "4800"},
        {Item(206), 206, EN_CHANGE, [&] { return zs::test::InsertAccessibleText(Item(206), 1, "9"); }, "49800"},
        {Item(206), 206, EN_CHANGE, [&] { return zs::test::DeleteAccessibleText(Item(206), 0, 2); }, "800"},
        {combo, 301, CBN_EDITCHANGE, [&] { return zs::test::SetAccessibleText(combo, "COM7"); }, "COM7"},
        {combo, 301, CBN_EDITCHANGE, [&] { return zs::test::InsertAccessibleText(combo, 4, "2"); }, "COM72"},
        {memo, 302, EN_CHANGE, [&] { return zs::test::SetAccessibleText(memo, "one line"); }, "one line"},
    };
    for (const Case& c : cases) {
        g_notes.clear();
        ASSERT_TRUE(c.write()) << c.after;
        EXPECT_EQ(text(c.control), c.after);
        EXPECT_EQ(count(c.id, c.change), 1) << c.after;
    }
    // The program's own changes and a choice from the list notify as they always did.
    g_notes.clear();
    SetWindowText(Item(206), "1200");
    EXPECT_EQ(count(206, EN_CHANGE), 1);
    g_notes.clear();
    zs::test::ChooseItem(combo, 1);
    EXPECT_EQ(text(combo), "COM3");
    EXPECT_TRUE(Saw(301, CBN_SELCHANGE));
    EXPECT_EQ(count(301, CBN_EDITCHANGE), 0);
    g_notes.clear();
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(text(combo), "COM1");
    EXPECT_TRUE(g_notes.empty());
    DestroyWindow(combo);
    DestroyWindow(memo);
}

// The tab control shows its tabs by name to a screen reader; pressing one selects it as a click does.
TEST_F(Controls, TabsAreNamedAccessibleChildrenThatSelectWhenPressed) {
    HWND tab = Item(211);
    for (const char* name : {"&Connection", "Track Log"}) {
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(name);
        SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0)),
                    reinterpret_cast<LPARAM>(&item));
    }
    SendMessage(tab, TCM_SETCURSEL, 0, 0);
    auto children = zs::test::AccessibleChildren(tab);
    ASSERT_GE(children.size(), 2u);
    EXPECT_EQ(children[0], (std::pair<std::string, std::string>{"Connection", "tab"}));
    EXPECT_EQ(children[1], (std::pair<std::string, std::string>{"Track Log", "tab"}));
    g_notes.clear();
    ASSERT_TRUE(zs::test::DoAccessibleChildAction(tab, 1, "Press"));
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(Saw(211, static_cast<int>(TCN_SELCHANGE)));
}

}  // namespace

namespace {

// A list line is as tall as the faces that draw it, with or without a horizontal extent: a line holding Chinese
// (drawn by the fallback face, which reaches higher and lower) is not cut, so an underscore below the baseline shows.
TEST_F(Controls, ListLinesAreAsTallAsTheFacesThatDrawThem) {
    HWND list = Item(209);
    const char* lines[] = {"plain_line.trl", "/home/user/航跡記錄/track_中文.trl", "轨迹_记录"};
    for (int extent : {0, 400}) {
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        SendMessage(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
        for (const char* l : lines) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l));
        zs::test::ProcessEvents();
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(zs::test::ListLineHeight(list, i), zs::test::TextLineHeight(list, lines[i]))
                << "extent " << extent << ": " << lines[i];
    }
}

}  // namespace

namespace {

// A list box draws an item on one line whatever it holds: a kept line end takes no second line, and the program
// gets its text back unchanged.
TEST_F(Controls, ListItemWithLineEndsStaysOnOneLine) {
    HWND list = Item(209);
    const char* items[] = {"$GPGGA,123519,2502.0380,N*00", "$GPGGA,123519,2502.0380,N*00\n", "$GPRMC\r\n,A\r", "a\tb"};
    for (int extent : {0, 400}) {
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        SendMessage(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
        for (const char* item : items) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        zs::test::ProcessEvents();
        const int plain = zs::test::ListLineHeight(list, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(plain, zs::test::ListLineHeight(list, i)) << "extent " << extent << ": item " << i;
            char text[64] = {};
            EXPECT_EQ(static_cast<LRESULT>(std::string(items[i]).size()), SendMessage(list, LB_GETTEXTLEN, i, 0));
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            EXPECT_STREQ(items[i], text);
        }
        EXPECT_EQ(1, SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>("$GPGGA,123519,2502.0380,N*00\n")));
    }
}

}  // namespace

namespace {

// A list box sizes each line as the style lays it out, whether it measures the line itself (a line of plain ASCII,
// as a log of sentences takes) or has the style lay it out (any other text), in its own face or one set later.
TEST_F(Controls, ListLinesAreSizedAsTheStyleLaysThemOut) {
    HWND list = Item(209);
    const char* lines[] = {"$GPGGA,080521.000,2503.1234,N,12134.5678,E,1,08,0.9,35.2,M,15.0,M,,*6B\r\n",
                           "GPS Open...",
                           "           ...Done",
                           "blanks after   ",
                           "  blanks before",
                           "$PQZR101*",
                           "WAVY ~`'\"^ |\\{}[]()<>?!@#%&=+-_;:",
                           "mW AV Te Yo LT ff fi",
                           "航跡 mixed",
                           "Äpfel über",
                           "a\tb",
                           " ",
                           "$GPGSV,3,3,12,09,66,296,38,10,73,333,39,11,80,10,40,12,87,47,41*7E"};
    HFONT fonts[] = {nullptr, CreateFont(-17, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New")};
    for (HFONT font : fonts) {
        if (font) SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        for (int round = 0; round < 2; ++round)
            for (const char* l : lines) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l));
        std::string first;
        EXPECT_TRUE(zs::test::ListItemsSizedAsStyled(list, &first)) << first;
    }
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    DeleteObject(fonts[1]);
}

}  // namespace
// A group box's frame top line runs through the middle of its caption, as Windows draws it and as the dialogs place
// their controls: the caption on the dialog's background over the line, a control 10 units below the top clear of it.
TEST(GroupBox, TheTopLineRunsThroughTheMiddleOfTheCaption) {
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(330), nullptr, RecordingProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    zs::test::ProcessEvents();
    auto rectOf = [&](int id) {
        RECT r;
        HWND c = GetDlgItem(dlg, id);
        GetClientRect(c, &r);
        MapWindowPoints(c, dlg, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const zs::test::Pixels px = zs::test::Grab(dlg);
    ASSERT_GT(px.width, 0);
    const COLORREF ground = px.At(1, 1);
    auto dark = [&](int x, int y) {
        COLORREF c = px.At(x, y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
    };
    // The top line: the first row that is not the dialog's background, in a column right of any caption.
    auto lineOf = [&](const RECT& box) {
        for (int y = box.top; y < box.bottom; ++y)
            if (px.At(box.right - 12, y) != ground) return y;
        return -1;
    };

    const RECT box = rectOf(331), inside = rectOf(332);
    const int line = lineOf(box);
    ASSERT_GT(line, box.top);
    const COLORREF frame = px.At(box.right - 12, line);
    EXPECT_FALSE(dark(box.right - 12, line));
    // The caption's glyphs: their rows and columns, in the strip above the control inside.
    int inkTop = px.height, inkBottom = -1, inkLeft = px.width, inkRight = -1;
    for (int y = box.top; y < inside.top; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (dark(x, y)) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    ASSERT_GE(inkBottom, 0) << "the caption shows above the control inside the group";
    EXPECT_GT(inkLeft, box.left + 2) << "the caption starts a few pixels in from the left edge";
    // The line through the middle of the caption's glyphs, not under them.
    EXPECT_GT(line, inkTop);
    EXPECT_LT(line, inkBottom);
    EXPECT_LE(std::abs(2 * line - inkTop - inkBottom), 4) << "line " << line << ", glyphs " << inkTop << "-" << inkBottom;
    // The caption's strokes cross the line's row, on the dialog's background: no frame pixel between its glyphs.
    int strokes = 0, frameUnderCaption = 0;
    for (int x = inkLeft; x <= inkRight; ++x) {
        strokes += dark(x, line);
        frameUnderCaption += px.At(x, line) == frame;
    }
    EXPECT_GT(strokes, 0);
    EXPECT_EQ(frameUnderCaption, 0);
    // The line itself runs left and right of the caption, and the sides down the box's edges.
    int leftOfCaption = 0;
    for (int x = box.left; x < inkLeft - 2; ++x) leftOfCaption += px.At(x, line) != ground;
    EXPECT_GT(leftOfCaption, 0);
    EXPECT_EQ(px.At(inkRight + 5, line), frame);
    const int middle = (box.top + box.bottom) / 2;
    EXPECT_TRUE(px.At(box.left, middle) != ground || px.At(box.left + 1, middle) != ground);
    EXPECT_TRUE(px.At(box.right - 1, middle) != ground || px.At(box.right - 2, middle) != ground);
    // The control 10 units below the group's top lies under the line, not across it.
    EXPECT_LT(line, inside.top);

    // With no caption the line keeps the same place: half the font's line below the top.
    const RECT empty = rectOf(333), emptyInside = rectOf(334);
    const int emptyLine = lineOf(empty);
    EXPECT_EQ(emptyLine - empty.top, line - box.top);
    EXPECT_EQ(px.At(empty.left + 12, emptyLine), frame);
    EXPECT_LT(emptyLine, emptyInside.top);

    // A text over the top line hides the line where it lies, as its background does on Windows.
    const RECT under = rectOf(335), text = rectOf(336);
    const int underLine = lineOf(under);
    EXPECT_EQ(underLine - under.top, line - box.top);
    int lineUnderText = 0;
    for (int x = text.left; x < text.right; ++x) lineUnderText += px.At(x, underLine) == frame;
    EXPECT_EQ(lineUnderText, 0);
    EXPECT_EQ(px.At(text.right + 2, underLine), frame);

    // Drawn our way, the box still tells a screen reader what it is and what it groups.
    EXPECT_EQ(zs::test::AccessibleRole(GetDlgItem(dlg, 331)), "group");
    EXPECT_EQ(zs::test::AccessibleName(GetDlgItem(dlg, 331)), "Bandwidth");
    DestroyWindow(dlg);
}

namespace {

// Lines added to a hidden list box, which is then told to show its newest line at the top, as a log on a page not
// in front is: once shown, the newest line is in view.
TEST_F(Controls, AHiddenListShowsTheTopLineItWasToldWhenShown) {
    HWND list = Item(209);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    ShowWindow(list, SW_HIDE);
    zs::test::ProcessEvents();
    for (int i = 0; i < 60; ++i) {
        const std::string line = "$GPGGA,line " + std::to_string(i);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    ASSERT_EQ(0, SendMessage(list, LB_SETTOPINDEX, 59, 0));
    ShowWindow(list, SW_SHOW);
    zs::test::ProcessEvents();
    const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    RECT box{};
    GetClientRect(list, &box);
    EXPECT_GT(top, 0);
    EXPECT_LE(static_cast<int>(60 - top) * zs::test::ListLineHeight(list, 0), box.bottom - box.top) << top;
    SendMessage(list, LB_RESETCONTENT, 0, 0);
}

}  // namespace

namespace {

int HeightOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return r.bottom - r.top;
}

}  // namespace

// A list box without LBS_NOINTEGRALHEIGHT shows whole lines only, as Windows sizes it: below its last line come its
// border or its horizontal bar, no part of a line, in each language's face; made from a template (the photo page's
// list, with and without a horizontal extent that shows the bar) or by a program (the viewer's port scan and log
// lists). One with the style keeps the height it was given.
TEST(ListHeight, AListShowsWholeLinesUnlessToldNotTo) {
    const LCID before = GetThreadLocale();
    const struct {
        LANGID lang;
        const char* line;
    } languages[] = {{0x0409, "Photo Parsed Pass:IMG_0001.jpg"},
                     {0x0407, "Foto geprüft Ok:Übersicht.jpg"},
                     {0x0404, "相片解析 通過:IMG_0001.jpg"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.line);
        SetThreadLocale(MAKELCID(language.lang, SORT_DEFAULT));
        HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(340), nullptr, RecordingProc, 0);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        RECT given{15, 7, 262, 46}, givenAsIs{15, 60, 262, 99};
        MapDialogRect(dlg, &given);
        MapDialogRect(dlg, &givenAsIs);
        struct Case {
            std::string name;
            HWND list;
            int extent;
        };
        const DWORD viewerStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;
        const Case cases[] = {
            {"template", GetDlgItem(dlg, 341), 0},
            {"template with a wide extent", GetDlgItem(dlg, 341), 2 * (given.right - given.left)},
            {"scan list", CreateWindowEx(0, "listbox", "", viewerStyle, 10, 15, 230, 205, dlg, nullptr, nullptr, nullptr), 0},
            {"handheld log", CreateWindowEx(0, "listbox", "", viewerStyle | WS_HSCROLL, 10, 165, 220, 75, dlg,
                                            nullptr, nullptr, nullptr), 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SendMessage(c.list, LB_RESETCONTENT, 0, 0);
            SendMessage(c.list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(c.extent), 0);
            for (int i = 0; i < 20; ++i) SendMessage(c.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(language.line));
            zs::test::ProcessEvents();
            const zs::test::LinesSeen seen = zs::test::SeeLines(c.list);
            ASSERT_GT(seen.line, 0);
            EXPECT_GE(seen.room / seen.line, 2) << "room " << seen.room << ", line " << seen.line;
            EXPECT_TRUE(seen.Whole()) << "room " << seen.room << ", line " << seen.line;
        }
        EXPECT_EQ(HeightOf(GetDlgItem(dlg, 342)), givenAsIs.bottom - givenAsIs.top);
        EXPECT_LE(HeightOf(GetDlgItem(dlg, 341)), given.bottom - given.top);
        DestroyWindow(dlg);
    }
    SetThreadLocale(before);
}

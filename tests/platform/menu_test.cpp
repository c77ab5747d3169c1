// Menus and accelerators from the resource scripts: the menu bar of a top-level window, pop-up menus, check and
// enable states, and keys translated by a program's own message loop into WM_COMMAND.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

struct Seen {
    UINT msg;
    WPARAM wParam;
};
std::vector<Seen> g_seen;

LRESULT ViewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_KEYDOWN:
    case WM_CHAR:
        g_seen.push_back({msg, wParam});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeViewerWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEX wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ViewerProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        wc.lpszMenuName = MAKEINTRESOURCE(109);
        wc.lpszClassName = "MenuTestWindow";
        EXPECT_NE(RegisterClassEx(&wc), 0);
        registered = true;
    }
    HWND w = CreateWindowEx(0, "MenuTestWindow", "Viewer", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                            CW_USEDEFAULT, CW_USEDEFAULT, 500, 360, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(w, SW_SHOW);
    zs::test::ProcessEvents();
    g_seen.clear();
    return w;
}

std::vector<std::pair<UINT, UINT>> Commands() {
    std::vector<std::pair<UINT, UINT>> r;
    for (auto& s : g_seen)
        if (s.msg == WM_COMMAND) r.emplace_back(LOWORD(s.wParam), HIWORD(s.wParam));
    return r;
}

std::string ItemText(HMENU m, UINT id, UINT flags) {
    char buf[64];
    GetMenuString(m, id, buf, sizeof buf, flags);
    return buf;
}

}  // namespace

TEST(Menus, AMenuFromTheScriptKeepsItsTreeTextsAndStates) {
    HMENU m = LoadMenu(nullptr, MAKEINTRESOURCE(109));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(GetMenuItemCount(m), 2);
    EXPECT_EQ(ItemText(m, 0, MF_BYPOSITION), "&File");
    EXPECT_EQ(ItemText(m, 1, MF_BYPOSITION), "&Help");
    HMENU file = GetSubMenu(m, 0), help = GetSubMenu(m, 1);
    ASSERT_TRUE(file && help);
    EXPECT_EQ(GetMenuItemID(file, 0), 105u);
    EXPECT_EQ(GetMenuItemCount(help), 3);
    EXPECT_EQ(GetMenuState(help, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuItemID(help, 2), 0xFFFFFFFFu);   // a pop-up has no command
    // By command, pop-ups are searched too; each call gives the previous state, -1 for no such item.
    EXPECT_EQ(GetMenuState(m, 106, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(m, 107, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(m, 106, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m, 106, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(EnableMenuItem(m, 107, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(m, 104, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(CheckMenuItem(m, 999, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_EQ(EnableMenuItem(m, 999, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(4242)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(help));   // pop-ups go with their menu
}

TEST(Menus, TheClassMenuSitsAboveTheClientAreaAndSendsItsCommands) {
    HWND w = MakeViewerWindow();
    ASSERT_NE(w, nullptr);
    HMENU bar = GetMenu(w);
    ASSERT_NE(bar, nullptr);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 360 - GetSystemMetrics(SM_CYMENU));
    // Choosing "About" opens its pop-up first, then the command arrives with notification code 0.
    EXPECT_TRUE(zs::test::ChooseMenuItem(w, 104));
    ASSERT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{104, 0}}));
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front().msg, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(g_seen.front().wParam, reinterpret_cast<WPARAM>(GetSubMenu(bar, 1)));
    // A grayed item gives nothing; enabled again it works.
    g_seen.clear();
    EnableMenuItem(bar, 104, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_FALSE(zs::test::ChooseMenuItem(w, 104));
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(zs::test::ChooseMenuItem(w, 107));
    EnableMenuItem(bar, 104, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_TRUE(zs::test::ChooseMenuItem(w, 105));
    EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{105, 0}}));
    // The class background (the window colour) fills the client area under the bar.
    zs::test::Pixels px = zs::test::Grab(w);
    ASSERT_EQ(px.height, client.bottom);
    EXPECT_EQ(px.At(250, 5), GetSysColor(COLOR_WINDOW));
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(bar));   // the window's menu goes with it
}

TEST(Menus, APopupMenuPostsTheChosenCommandOrReturnsIt) {
    HWND w = MakeViewerWindow();
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 201, "One");
    AppendMenu(popup, MF_STRING | MF_GRAYED, 202, "Two");
    zs::test::ChooseNextPopupItem(201);
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 10, 10, 0, w, nullptr));
    zs::test::ProcessEvents();
    EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{201, 0}}));
    g_seen.clear();
    zs::test::ChooseNextPopupItem(201);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 201);
    zs::test::ChooseNextPopupItem(202);   // grayed: nothing chosen
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 0);
    zs::test::ProcessEvents();
    EXPECT_TRUE(Commands().empty());
    DestroyMenu(popup);
    DestroyWindow(w);
}

namespace {
HWND g_keyWindow = nullptr;
void CALLBACK_PressKeys(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    zs::test::PressKey(g_keyWindow, VK_OEM_2, zs::test::kAlt | zs::test::kShift);  // Alt+?
    zs::test::PressKey(g_keyWindow, 'Q', zs::test::kCtrl);                          // Ctrl+Q
    zs::test::PressKey(g_keyWindow, VK_F1, 0);                                      // F1
    zs::test::PressKey(g_keyWindow, 'A', 0);                                        // a plain key
    zs::test::PressKey(g_keyWindow, 'Q', zs::test::kShift);                         // Shift+Q: not Ctrl+Q
    PostQuitMessage(7);
}
}  // namespace

TEST(Accelerators, KeysBecomeCommandsInTheProgramsMessageLoop) {
    g_keyWindow = MakeViewerWindow();
    HACCEL desktop = LoadAccelerators(nullptr, MAKEINTRESOURCE(109));
    HACCEL handheld = LoadAccelerators(nullptr, MAKEINTRESOURCE(101));
    ASSERT_TRUE(desktop && handheld);
    ACCEL entries[4];
    EXPECT_EQ(CopyAcceleratorTable(handheld, entries, 4), 3);
    EXPECT_EQ(entries[1].key, 'Q');
    EXPECT_EQ(entries[1].fVirt, FVIRTKEY | FCONTROL);
    SetTimer(nullptr, 0, 1, CALLBACK_PressKeys);
    MSG m;
    int rounds = 0;
    while (GetMessage(&m, nullptr, 0, 0) && ++rounds < 10000) {
        if (TranslateAccelerator(g_keyWindow, desktop, &m) || TranslateAccelerator(g_keyWindow, handheld, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    // Accelerator commands carry notification code 1.
    EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{40004, 1}, {40002, 1}, {104, 1}}));
    // Keys without an accelerator reach the window once each, with their characters.
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (auto& s : g_seen)
        if (s.msg == WM_KEYDOWN || s.msg == WM_CHAR) keys.emplace_back(s.msg, s.wParam);
    EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{
                        {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYDOWN, 'Q'}, {WM_CHAR, 'Q'}}));
    // Outside the program's loop keys go straight to the window, as before.
    g_seen.clear();
    zs::test::PressKey(g_keyWindow, 'B', 0);
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_TRUE(DestroyAcceleratorTable(desktop));
    EXPECT_TRUE(DestroyAcceleratorTable(handheld));
    DestroyWindow(g_keyWindow);
}

TEST(MulDiv, RoundsToTheNearestAndReportsOverflow) {
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {10, 96, 72, 13},          // 13.33
        {14, 96, 72, 19},          // 18.67
        {1, 7, 4, 2},              // 1.75
        {1, 1, 2, 1},              // +0.5 rounds up
        {-1, 1, 2, -1},            // -0.5 rounds down
        {3, -1, 2, -2},            // -1.5
        {-7, -3, 2, 11},           // 10.5
        {0x40000000, 4, 2, -1},    // 2^31: overflow
        {-0x40000000, 4, 2, static_cast<int>(0x80000000u)},   // -2^31 fits
        {1, 2, 0, -1},             // division by zero
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

// The menu bar shows every item whole inside the window in every interface language, a Chinese one too (its face's
// line is taller than a Latin one's).
TEST(Menus, TheBarShowsEveryItemWholeInEveryInterfaceLanguage) {
    const LCID before = GetThreadLocale();
    for (LANGID lang : {LANGID(0x0409), LANGID(0x0404), LANGID(0x0804), LANGID(0x0407)}) {
        SCOPED_TRACE(lang);
        SetThreadLocale(MAKELCID(lang, SORT_DEFAULT));
        HWND w = MakeViewerWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(zs::test::MenuBarItemsCut(w), std::vector<std::string>{});
        DestroyWindow(w);
    }
    SetThreadLocale(before);
}

// Owned windows as a window manager sees them. These tests run on a private X server under a real window manager
// (with_wm.sh); what the window manager learned is read back from the server with xprop, and the user's clicks are
// made with xdotool, as a user's mouse makes them.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"
#include "tests/support/WindowManagerQueries.h"

namespace {

using namespace zs::test::wm;

int StackIndex(const std::vector<std::string>& stack, unsigned long long window) {
    for (size_t i = 0; i < stack.size(); ++i)
        if (std::stoull(stack[i], nullptr, 16) == window) return static_cast<int>(i);
    return -1;
}

// _MOTIF_WM_HINTS reads "flags, functions, decorations, input mode, status"; field 1 holds the functions offered,
// field 2 the buttons drawn. A field missing from the reply reads as all bits set, so a window without hints fails.
constexpr unsigned long kMotifMinimize = 0x08, kMotifMaximize = 0x10;
constexpr unsigned long kMotifDecorMinimize = 0x20, kMotifDecorMaximize = 0x40;
unsigned long MotifField(const std::string& reply, int index) {
    auto at = reply.find('=');
    if (at == std::string::npos) return ~0ul;
    std::string rest = reply.substr(at + 1);
    for (int i = 0; i < index; ++i) {
        auto comma = rest.find(',');
        if (comma == std::string::npos) return ~0ul;
        rest = rest.substr(comma + 1);
    }
    return std::stoul(rest, nullptr, 0);
}

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

INT_PTR OwnedProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

HWND MakeOwner() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "WmTestOwner";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClass(&wc);
        registered = true;
    }
    HWND owner = CreateWindowEx(0, "WmTestOwner", "Owner", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                100, 100, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(owner, SW_SHOW);
    UpdateWindow(owner);
    return owner;
}

struct Seen {
    std::string transientFor, type, actions, motif;
    int ownerIndex = -1, dialogIndex = -1;
    bool managed = false;
};

// A modal dialog is transient for its owner and typed as a dialog before it maps, offers no maximise (it has a fixed
// size), and a click on its disabled owner leaves it above the owner, where the user can still reach it.
TEST(WindowManager, AModalDialogIsTransientForItsOwnerAndStaysAboveItWhenTheOwnerIsClicked) {
    HWND owner = MakeOwner();
    unsigned long long ownerId = zs::test::NativeWindowId(owner);
    ASSERT_NE(ownerId, 0u);
    ASSERT_TRUE(WaitFor([&] { return Managed(ownerId); }));
    RECT ownerRect;
    GetWindowRect(owner, &ownerRect);

    Seen seen;
    std::thread watcher;
    zs::test::OnNextModalLoop([&](HWND dialog) {
        unsigned long long dialogId = zs::test::NativeWindowId(dialog);
        watcher = std::thread([&seen, dialog, dialogId, ownerId, ownerRect] {
            seen.managed = WaitFor([&] { return Managed(dialogId); });
            seen.transientFor = Property(dialogId, "WM_TRANSIENT_FOR");
            seen.type = Property(dialogId, "_NET_WM_WINDOW_TYPE");
            seen.actions = Property(dialogId, "_NET_WM_ALLOWED_ACTIONS");
            seen.motif = Property(dialogId, "_MOTIF_WM_HINTS");
            // A click in the owner's corner, away from the dialog centred on it.
            Shell("xdotool mousemove --sync " + std::to_string(ownerRect.left + 15) + " " +
                std::to_string(ownerRect.top + 15) + " click 1");
            Shell("xdotool sync");
            // The window manager restacks on the click; read the order once it has settled on it.
            std::vector<std::string> stack;
            WaitFor([&] {
                auto before = Stacking();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                stack = Stacking();
                return !stack.empty() && stack == before;
            });
            seen.ownerIndex = StackIndex(stack, ownerId);
            seen.dialogIndex = StackIndex(stack, dialogId);
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(220), owner, OwnedProc, 0), IDCANCEL);
    if (watcher.joinable()) watcher.join();
    EXPECT_TRUE(seen.managed);
    EXPECT_NE(seen.transientFor.find(Hex(ownerId)), std::string::npos) << seen.transientFor;
    EXPECT_NE(seen.type.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << seen.type;
    EXPECT_EQ(seen.actions.find("MAXIMIZE"), std::string::npos) << seen.actions;
    // What the window manager is asked to draw: no minimise and no maximise button (some window managers draw their
    // own buttons regardless; these hints are what a dialog of this style asks for).
    EXPECT_EQ(MotifField(seen.motif, 1) & (kMotifMinimize | kMotifMaximize), 0ul) << seen.motif;
    EXPECT_EQ(MotifField(seen.motif, 2) & (kMotifDecorMinimize | kMotifDecorMaximize), 0ul) << seen.motif;
    ASSERT_GE(seen.ownerIndex, 0);
    ASSERT_GE(seen.dialogIndex, 0);
    EXPECT_GT(seen.dialogIndex, seen.ownerIndex) << "the dialog went below its owner";
    DestroyWindow(owner);
}

// Where a user clicks the owner that a modal window has disabled: its body's corner (away from the window centred on
// it) or its title bar, which the window manager draws above the window's area.
struct OwnerClick {
    const char* name;
    int dx, dy;   // from the owner's top left
};
const OwnerClick kOwnerClicks[] = {{"body", 15, 15}, {"title bar", 200, -8}};

// What the user sees after clicking a disabled owner: which window is active, and whether Escape reached the modal
// window on top.
struct AfterClick {
    unsigned long long top = 0;   // the window that should hold the keyboard
    unsigned long long activeAfterClick = 0;
    bool activeBeforeClick = false;
    bool escapeEnded = false;     // Escape ended the modal loop (else the fallback did)
};

// Clicks the owner as the user does, waits for the window manager to settle on the click, and reads the active window;
// then types Escape where the keyboard goes now. `top` is the window that should hold the keyboard, found by `find`.
// When Escape does not end the modal loop, `fallback` ends it so that the test can report.
void ClickOwnerThenEscape(const RECT& ownerRect, const OwnerClick& click, const std::function<unsigned long long()>& find,
                          AfterClick* seen, const std::atomic<bool>& ended, const std::function<void()>& fallback) {
    unsigned long long& top = seen->top;
    WaitFor([&] { return (top = find()) != 0 && Managed(top); });
    seen->activeBeforeClick = WaitFor([&] { return ActiveWindow() == top; });
    Shell("xdotool mousemove --sync " + std::to_string(ownerRect.left + click.dx) + " " +
          std::to_string(ownerRect.top + click.dy) + " click 1");
    Shell("xdotool sync");
    // The focus moves through the window manager and back: read it once it has come to the top window and stayed
    // there for a while (or, on a fault, at the end of the bound).
    for (int i = 0; i < 100; ++i) {
        unsigned long long before = ActiveWindow();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        seen->activeAfterClick = ActiveWindow();
        if (seen->activeAfterClick == before && seen->activeAfterClick == top) break;
    }
    Shell("xdotool key Escape");
    seen->escapeEnded = WaitFor([&] { return ended.load(); });
    if (!seen->escapeEnded) fallback();
}

// As on Windows, activating a window that a modal dialog has disabled activates the dialog instead: a click on the
// owner (its body or its title bar) leaves the window manager's focus on the dialog, and Escape then ends it.
TEST(WindowManager, AClickOnTheDisabledOwnerKeepsTheKeyboardOnTheModalDialog) {
    for (const OwnerClick& click : kOwnerClicks) {
        SCOPED_TRACE(click.name);
        HWND owner = MakeOwner();
        unsigned long long ownerId = zs::test::NativeWindowId(owner);
        ASSERT_TRUE(WaitFor([&] { return Managed(ownerId); }));
        RECT ownerRect;
        GetWindowRect(owner, &ownerRect);
        AfterClick seen;
        std::atomic<bool> ended{false};
        unsigned long long dialogId = 0;
        std::thread watcher;
        zs::test::OnNextModalLoop([&](HWND dialog) {
            dialogId = zs::test::NativeWindowId(dialog);
            watcher = std::thread([&, dialog] {
                ClickOwnerThenEscape(ownerRect, click, [&] { return dialogId; }, &seen, ended,
                                     [dialog] { PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
            });
        });
        INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(220), owner, OwnedProc, 0);
        ended = true;
        if (watcher.joinable()) watcher.join();
        EXPECT_TRUE(seen.activeBeforeClick);
        EXPECT_EQ(Hex(dialogId), Hex(seen.top));
        EXPECT_EQ(Hex(dialogId), Hex(seen.activeAfterClick)) << "owner " << Hex(ownerId);
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_TRUE(seen.escapeEnded) << "Escape did not reach the dialog";
        DestroyWindow(owner);
    }
}

// The same for a message box over a modal dialog: the owner's click activates the box, the last window the user
// worked in, and Escape answers it as its Cancel.
TEST(WindowManager, AClickOnTheDisabledOwnerKeepsTheKeyboardOnTheMessageBoxAboveItsDialog) {
    for (const OwnerClick& click : kOwnerClicks) {
        SCOPED_TRACE(click.name);
        HWND owner = MakeOwner();
        unsigned long long ownerId = zs::test::NativeWindowId(owner);
        ASSERT_TRUE(WaitFor([&] { return Managed(ownerId); }));
        RECT ownerRect;
        GetWindowRect(owner, &ownerRect);
        AfterClick seen;
        std::atomic<bool> ended{false};
        int answer = 0;
        std::thread watcher;
        auto findBox = [] {
            for (auto& id : Stacking())
                if (Property(std::stoull(id, nullptr, 16), "WM_NAME").find("Box") != std::string::npos)
                    return std::stoull(id, nullptr, 16);
            return 0ull;
        };
        zs::test::OnNextModalLoop([&](HWND dialog) {
            watcher = std::thread([&] {
                ClickOwnerThenEscape(ownerRect, click, findBox, &seen, ended, [&] {
                    if (unsigned long long box = findBox()) Shell("xdotool windowactivate --sync " + Hex(box) + " key Escape");
                });
            });
            answer = MessageBox(dialog, "Text", "Box", MB_OKCANCEL);
            ended = true;
            EndDialog(dialog, IDCANCEL);
        });
        DialogBoxParam(nullptr, MAKEINTRESOURCE(220), owner, OwnedProc, 0);
        if (watcher.joinable()) watcher.join();
        EXPECT_TRUE(seen.activeBeforeClick);
        EXPECT_NE(0u, seen.top);
        EXPECT_EQ(Hex(seen.top), Hex(seen.activeAfterClick)) << "owner " << Hex(ownerId);
        EXPECT_EQ(IDCANCEL, answer);
        EXPECT_TRUE(seen.escapeEnded) << "Escape did not reach the box";
        DestroyWindow(owner);
    }
}

// The toolkit's own boxes and choosers are owned the same way.
TEST(WindowManager, AMessageBoxIsTransientForItsOwner) {
    HWND owner = MakeOwner();
    unsigned long long ownerId = zs::test::NativeWindowId(owner);
    ASSERT_TRUE(WaitFor([&] { return Managed(ownerId); }));
    std::string transientFor, type;
    std::thread watcher([&] {
        // The box is the newest client the window manager lists.
        std::string box;
        WaitFor([&] {
            auto stack = Stacking();
            for (auto& id : stack)
                if (std::stoull(id, nullptr, 16) != ownerId && Property(std::stoull(id, nullptr, 16), "WM_NAME").find("Box") != std::string::npos)
                    box = id;
            return !box.empty() && Managed(std::stoull(box, nullptr, 16));
        });
        if (!box.empty()) {
            transientFor = Shell("xprop -id " + box + " WM_TRANSIENT_FOR");
            type = Shell("xprop -id " + box + " _NET_WM_WINDOW_TYPE");
        }
        Shell("xdotool key --window " + box + " Return");
    });
    MessageBox(owner, "Text", "Box", MB_OK);
    watcher.join();
    EXPECT_NE(transientFor.find(Hex(ownerId)), std::string::npos) << transientFor;
    EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << type;
    DestroyWindow(owner);
}


// ---- a window with a menu bar under a modal window ----

constexpr UINT_PTR kExitCommand = 105;
std::atomic<int> g_menusOpened{0};    // WM_INITMENUPOPUP: a pop-up of the bar opened
std::atomic<int> g_exitsChosen{0};    // WM_COMMAND of File > Exit

LRESULT MenuOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITMENUPOPUP) ++g_menusOpened;
    if (m == WM_COMMAND && LOWORD(w) == kExitCommand) ++g_exitsChosen;
    return DefWindowProc(h, m, w, l);
}

// An owner with the menu bar a desktop program has: "&File" holding "E&xit".
HWND MakeMenuOwner() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = MenuOwnerProc;
        wc.lpszClassName = "WmTestMenuOwner";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClass(&wc);
        registered = true;
    }
    HWND owner = CreateWindowEx(0, "WmTestMenuOwner", "Menu owner", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                100, 100, 640, 480, nullptr, nullptr, nullptr, nullptr);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kExitCommand, "E&xit");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    SetMenu(owner, bar);
    ShowWindow(owner, SW_SHOW);
    UpdateWindow(owner);
    return owner;
}

// A click on "File" in the owner's menu bar, where the user clicks it.
// (The server takes the move and the click in order: no wait between them is needed.)
void ClickFile(unsigned long long owner) { Shell("xdotool mousemove --window " + std::to_string(owner) + " 14 10 click 1"); }

// "x" chooses Exit in the open menu (the `exits`-th time). The menu is told it opens before it is shown: a key typed
// before it has the keyboard goes to the window instead and does nothing, so it is typed again until Exit is chosen.
void ChooseExit(int exits) {
    for (int i = 0; i < 20 && g_exitsChosen.load() < exits; ++i) {
        Shell("xdotool key x");
        WaitFor([&] { return g_exitsChosen.load() >= exits; }, 20);
    }
}

// The modal windows a program opens over its main window: its own dialog, a message box, a file chooser.
struct ModalKind {
    const char* name;
    const char* title;
    std::function<void(HWND owner)> run;   // opens it, returns once it has ended
};

INT_PTR OkCancelProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK)) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

const ModalKind kModalKinds[] = {
    {"dialog", "Owned", [](HWND owner) { DialogBoxParam(nullptr, MAKEINTRESOURCE(220), owner, OkCancelProc, 0); }},
    {"message box", "Box", [](HWND owner) { MessageBox(owner, "Text", "Box", MB_OKCANCEL); }},
    {"file chooser", "Choose", [](HWND owner) {
         char file[1024] = "";
         OPENFILENAME ofn{};
         ofn.hwndOwner = owner;
         ofn.lpstrFile = file;
         ofn.nMaxFile = sizeof file;
         ofn.lpstrTitle = "Choose";
         GetOpenFileName(&ofn);
     }},
};

// As on Windows, a window that a modal window has disabled takes no input in its menu bar either: while the dialog,
// box or chooser is up, a click on "File", Alt+F and F10 with Down (also typed at once after the click, while the
// window manager still has the owner active) open nothing, and Escape still ends the modal window; once it has ended,
// the same click, Alt+F, and F10 with Down open "File" again and its Exit is chosen.
TEST(WindowManager, ADisabledOwnersMenuBarTakesNoClickAndNoKeyUntilTheModalWindowEnds) {
    for (const ModalKind& kind : kModalKinds) {
        SCOPED_TRACE(kind.name);
        HWND owner = MakeMenuOwner();
        unsigned long long ownerId = zs::test::NativeWindowId(owner);
        ASSERT_TRUE(WaitFor([&] { return Managed(ownerId); }));
        ASSERT_TRUE(SettlesOn(ownerId));
        g_menusOpened = 0;
        g_exitsChosen = 0;
        std::atomic<bool> ended{false};
        bool escapeEnded = false;
        unsigned long long modal = 0;
        // The keyboard goes to the modal window (whether the window manager gave it the focus by itself is another
        // test's matter): activated by the window manager's request when it has not come by itself.
        auto toModal = [&] {
            if (!SettlesOn(modal, 10)) Shell("xdotool windowactivate --sync " + Hex(modal));
            SettlesOn(modal);
        };
        std::thread during([&] {
            WaitFor([&] { return (modal = ClientTitled(kind.title)) != 0 && Managed(modal); });
            toModal();
            ClickFile(ownerId);
            Shell("xdotool key alt+f F10 Down");
            toModal();
            Shell("xdotool key alt+f F10 Down");
            Shell("xdotool key Escape");
            escapeEnded = WaitFor([&] { return ended.load(); });
            // A menu that opened kept the Escape: end the modal window all the same, so that the test reports.
            for (int i = 0; i < 3 && !ended; ++i) {
                Shell("xdotool key Escape");
                if (unsigned long long m = ClientTitled(kind.title)) Shell("xdotool windowactivate --sync " + Hex(m) + " key Escape");
                WaitFor([&] { return ended.load(); });
            }
        });
        kind.run(owner);
        ended = true;
        during.join();
        const int openedDuring = g_menusOpened, exitsDuring = g_exitsChosen;
        EXPECT_EQ(0, openedDuring) << "the owner's menu opened under the " << kind.name;
        EXPECT_EQ(0, exitsDuring);
        EXPECT_TRUE(escapeEnded) << "Escape did not reach the " << kind.name;
        EXPECT_TRUE(IsWindowEnabled(owner));

        // Afterwards the bar works again, by the mouse and by the keyboard (the click has made the owner active).
        std::atomic<bool> afterDone{false};
        bool ownerActive = false, clickOpened = false, keyOpened = false, f10Opened = false;
        std::thread after([&] {
            ClickFile(ownerId);
            clickOpened = WaitFor([] { return g_menusOpened.load() >= 1; });
            ChooseExit(1);
            ownerActive = SettlesOn(ownerId);
            Shell("xdotool key alt+f");
            keyOpened = WaitFor([] { return g_menusOpened.load() >= 2; });
            ChooseExit(2);
            Shell("xdotool key F10 Down");
            f10Opened = WaitFor([] { return g_menusOpened.load() >= 3; });
            ChooseExit(3);
            afterDone = true;
        });
        zs::test::WaitUntil([&] { return afterDone.load(); });
        after.join();
        EXPECT_TRUE(ownerActive) << "the owner did not become active again";
        EXPECT_TRUE(clickOpened) << "a click on File opened nothing after the " << kind.name;
        EXPECT_TRUE(keyOpened) << "Alt+F opened nothing after the " << kind.name;
        EXPECT_TRUE(f10Opened) << "F10 and Down opened nothing after the " << kind.name;
        EXPECT_GE(g_exitsChosen.load(), 3);
        DestroyWindow(owner);
    }
}

}  // namespace

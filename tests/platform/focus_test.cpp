// Where the keyboard stays in a dialog, as the dialog manager keeps it: a disabled control keeps it and has it again
// once enabled (also across a modal dialog meanwhile), and Enter presses the push button that holds it.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

constexpr int kEdit = 206;   // IDC_EDIT of the test dialog

std::vector<WPARAM> g_commands;   // the WM_COMMAND ids the dialog received

INT_PTR RecordingProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND) g_commands.push_back(LOWORD(wParam));
    return msg == WM_COMMAND || msg == WM_INITDIALOG;
}

INT_PTR OwnedProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND) EndDialog(dlg, LOWORD(wParam));
    return msg == WM_COMMAND || msg == WM_INITDIALOG;
}

class Focus : public testing::Test {
protected:
    void SetUp() override {
        dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(200), nullptr, RecordingProc, 0);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        zs::test::ProcessEvents();
        cancel = GetDlgItem(dlg, IDCANCEL);
        SetFocus(cancel);
        ASSERT_TRUE(KeyboardOn(cancel));
        g_commands.clear();
    }
    void TearDown() override { DestroyWindow(dlg); }
    // The dialog is active again (a modal dialog has just ended) and the keyboard is on `control`.
    static bool KeyboardOn(HWND control) { return zs::test::WaitUntil([&] { return GetFocus() == control; }, 500); }
    // What a key typed into the dialog pressed.
    std::vector<WPARAM> Typed(int vk) {
        g_commands.clear();
        zs::test::PressWindowKey(dlg, vk);
        return g_commands;
    }
    HWND dlg = nullptr, cancel = nullptr;
};

// What happens while the push button that holds the keyboard is disabled.
struct WhileDisabled {
    const char* name;
    std::function<void(HWND dlg)> act;
    bool keyboardComesBack;   // else something else took the keyboard meanwhile and keeps it
};
const WhileDisabled kWhileDisabled[] = {
    {"nothing", [](HWND) {}, true},
    {"a modal dialog", [](HWND dlg) {
         zs::test::OnNextModalLoop([](HWND owned) { zs::test::PressWindowKey(owned, VK_ESCAPE); });
         DialogBoxParam(nullptr, MAKEINTRESOURCE(220), dlg, OwnedProc, 0);
         SetForegroundWindow(dlg);   // as a window manager makes the owner active again (offscreen, nothing does)
     }, true},
    {"the program's focus to the edit", [](HWND dlg) { SetFocus(GetDlgItem(dlg, kEdit)); }, false},
};

// The button keeps the keyboard while disabled, as on Windows: keys go nowhere (Enter does not press OK); once enabled
// it has the keyboard again and Space and Enter press it, unless the program put the keyboard elsewhere meanwhile.
TEST_F(Focus, ADisabledButtonKeepsTheKeyboardAndHasItAgainOnceEnabled) {
    for (const WhileDisabled& c : kWhileDisabled) {
        SCOPED_TRACE(c.name);
        SetFocus(cancel);
        ASSERT_TRUE(KeyboardOn(cancel));
        EnableWindow(cancel, FALSE);
        EXPECT_EQ(GetFocus(), cancel);
        EXPECT_EQ(Typed(VK_RETURN), std::vector<WPARAM>{}) << "Enter pressed a button of the dialog";
        c.act(dlg);
        EnableWindow(cancel, TRUE);
        if (!c.keyboardComesBack) {
            EXPECT_TRUE(KeyboardOn(GetDlgItem(dlg, kEdit))) << GetFocus();
            continue;
        }
        EXPECT_TRUE(KeyboardOn(cancel)) << GetFocus();
        EXPECT_EQ(Typed(VK_SPACE), std::vector<WPARAM>{IDCANCEL});
        EXPECT_EQ(Typed(VK_RETURN), std::vector<WPARAM>{IDCANCEL});
    }
}

}  // namespace

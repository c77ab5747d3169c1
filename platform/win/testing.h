// Test seams: find controls, act on them the way a user's action arrives, read them back, take screenshots.
// Everything here runs on the GUI thread (tests run on it: see tests/platform/gui_main.cpp).
#pragma once
#include <functional>
#include <string>
#include "platform/win/windows.h"

namespace zs::test {

// The newest live dialog made from template `dialogId`; nullptr when none.
HWND FindDialog(UINT dialogId);
// Control `controlId` of the newest live dialog made from template `dialogId`; nullptr when none.
HWND FindControl(UINT dialogId, int controlId);

// A left click at the middle of the control, through the toolkit's mouse events (so buttons, check boxes and radio
// buttons notify their parent as after a user's click). Disabled or hidden controls ignore it, as on Windows.
void Click(HWND hwnd);
// A left click at a client point of the window, through the toolkit's mouse events.
void ClickAt(HWND hwnd, int x, int y);
// A key press and release (virtual key code) delivered to the window, through the toolkit's key events.
void PressKey(HWND hwnd, int vk);
// Types text into an edit (or editable combo box) key by key, as a user would.
void TypeText(HWND hwnd, const std::string& text);
// Chooses item `index` of a combo box or list box as the user's choice (CBN_SELCHANGE / LBN_SELCHANGE follow).
void ChooseItem(HWND hwnd, int index);
// The title bar's close button (or the window manager's close request) of a top-level window.
void PressCloseBox(HWND hwnd);
// The window the window manager keeps this top-level window above (its transient owner); nullptr when none.
HWND TransientOwner(HWND hwnd);
// Whether the window manager may resize or maximise the top-level window.
bool UserResizable(HWND hwnd);
// Opens the window's context menu and picks the item with command id `id` (the system menu of a top-level window).
bool ChooseContextMenuItem(HWND hwnd, UINT_PTR id);

std::string Text(HWND hwnd);
std::string AccessibleName(HWND hwnd);
std::string AccessibleRole(HWND hwnd);   // "button", "check box", "radio button", "edit", "combo box", ...
// Whether the host widget is really shown and enabled (what the user sees), not just the window flags.
bool WidgetVisible(HWND hwnd);
bool WidgetEnabled(HWND hwnd);

// Renders the window (with its children) into a PNG file; false on failure.
bool SaveScreenshot(HWND hwnd, const std::string& path);

// One round of pending toolkit events, sends and posted messages of the GUI thread.
void ProcessEvents();
// Serves the GUI thread until pred() holds or `rounds` waits have passed; returns pred().
bool WaitUntil(const std::function<bool()>& pred, int rounds = 100000);
// Runs fn once, with the dialog's handle, as soon as the next modal loop of the GUI thread has started.
void OnNextModalLoop(std::function<void(HWND)> fn);

}  // namespace zs::test

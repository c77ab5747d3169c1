// The Pocket PC shell calls the handheld programs use: a menu bar across the bottom of the screen,
// full-screen dialogs with a Done button, the settings-change handler, and the user-activity key
// event. Built on the window core under the handheld screen profile.
#pragma once

#include "platform/win/windows.h"

struct SHMENUBARINFO {
    DWORD cbSize = sizeof(SHMENUBARINFO);
    HWND hwndParent = nullptr;
    DWORD dwFlags = 0;
    UINT nToolBarId = 0;  // menu resource: each pop-up becomes one button of the bar
    HINSTANCE hInstRes = nullptr;
    int nBmpId = 0;
    int cBmpImages = 0;
    HWND hwndMB = nullptr;  // out: the bar
    COLORREF clrBk = 0;
};
#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HMENU 0x0010

BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The menu bar SHCreateMenuBar made for the window; nullptr when none.
HWND SHFindMenuBar(HWND hwnd);

struct SHINITDLGINFO {
    DWORD dwMask = 0;
    HWND hDlg = nullptr;
    DWORD dwFlags = 0;
};
#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010

// Sizes the dialog to the screen below the task bar and, when asked, gives it a Done button
// (a WM_COMMAND with IDOK, as the shell's own button sends).
BOOL SHInitDialog(SHINITDLGINFO* info);

struct SHACTIVATEINFO {
    DWORD cbSize = sizeof(SHACTIVATEINFO);
    HWND hwndLastFocus = nullptr;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
    SHACTIVATEINFO() : fSipUp(0), fSipOnDeactivation(0), fActive(0), fReserved(0) {}
};
// The input panel never changes the screen here: nothing to resize.
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);

#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_SILENT 0x0004
#ifndef VK_LBUTTON
#define VK_LBUTTON 0x01
#endif
// Counts as user activity (what keeps a handheld from suspending); no key reaches any window.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra);

namespace zs::ce {
// Silent user-activity events sent so far (tests).
unsigned long UserActivityCount();
// The Done button SHInitDialog gave a dialog; nullptr when none.
HWND DoneButton(HWND dialog);
}  // namespace zs::ce

// The Pocket PC shell of the handheld viewer: the tab control wrapper, the dialog title, the
// bottom menu bar, full-screen dialogs and the settings-change handling.
#pragma once

#include "platform/win/windows.h"

class GpsTabCtrl {
public:
    virtual ~GpsTabCtrl() = default;
    HWND Create(HINSTANCE instance, HWND parent, int id, int x, int y, int width, int height);
    void InsertItem(int index, const char* text);
    int GetCurFocus() const;
    int GetItemHeight() const;
    // Offered, not called by the viewer.
    void SetCurFocus(int index);
    void DeleteAllItems();
    void SetItemState(int index, DWORD state, DWORD mask);
    void Resize(int x, int y, int width, int height);
    HWND GetHwnd() const { return hwnd_; }

    static LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    HWND hwnd_ = nullptr;
};

HFONT MakeTitleFont();
// About's title font: the system font at `points` on the context's resolution, narrowed at the same height until
// `text` fits `width` pixels (the device's own face is narrower than ours).
HFONT MakeAboutTitleFont(HDC dc, int points, const char* text, int width);
// Draws the title (and the optional text under its rule); gives the bottom of what it drew.
int DrawDialogTitle(HDC dc, RECT* rect, const char* title, const char* text);

// The shell's menu bar with the "Tools" button across the bottom of the screen.
bool CreateToolsMenuBar(HWND parent, int menuBarId);
// Full screen with a Done button, the input panel lowered; the scan dialog also gets an empty bar.
void MakeFullScreenDialog(HWND dialog);
void MakeFullScreenAbout(HWND dialog);
void HandleSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam);
// Selects the handheld screen profile for the program (before its first window).
void UseHandheldScreen();

// The viewer's small window framework: every window and dialog is an object bound to its handle
// through the window's user data, with one virtual message procedure.
#pragma once

#include "platform/win/windows.h"

// The module instance every registration, resource load and window creation uses.
extern HINSTANCE g_hInstance;

class GpsWndObject {
public:
    virtual ~GpsWndObject() = default;
    virtual LRESULT MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;

    HWND GetHwnd() const { return hwnd_; }
    BOOL Destroy();
    BOOL Show(int command) { return ShowWindow(hwnd_, command); }
    static WNDPROC GetWndProc() { return &StaticWndProc; }
    static DLGPROC GetDlgProc() { return &StaticDlgProc; }

    static LRESULT StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR StaticDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    HWND hwnd_ = nullptr;
};

// Registers the panel class (white, redrawn on resize) and creates the panel as a child in `rect`,
// bound to `object`; 1 when the window exists.
int CreatePanel(GpsWndObject* object, HINSTANCE instance, HWND parent, const RECT& rect, LPCSTR className,
                LPCSTR windowName);

// A font of `points` at the device context's resolution; nullptr for 0 points. The caller
// selects and deletes it. Without a face the system picks one for the character set.
HFONT MakeFont(HDC dc, int points, bool bold, const char* face = nullptr);

// Dialog base with unpacked handlers; offered by the framework, not used by the viewer itself.
class GpsDlgBase : public GpsWndObject {
public:
    LRESULT MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual INT_PTR OnInitDialog(HWND, WPARAM, LPARAM) { return 1; }
    virtual void OnDestroy(HWND) {}
    virtual void OnCommand(HWND hwnd, int id, HWND, UINT) {
        if (id == IDOK) EndDialog(hwnd, IDOK);
    }
    virtual LRESULT OnEraseBkgnd(HWND hwnd, HDC dc) {
        return DefWindowProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    }
    virtual void OnPaint(HWND) {}
    virtual void OnActivate(HWND, UINT, HWND, BOOL) {}
    virtual void OnSize(HWND, UINT, int, int) {}
    virtual void OnMouseMove(HWND, int, int, UINT) {}
    virtual void OnLButtonDown(HWND, BOOL, int, int, UINT) {}
    virtual void OnLButtonUp(HWND, int, int, UINT) {}
    virtual void OnHScroll(HWND, HWND, UINT, int) {}
    virtual void OnVScroll(HWND, HWND, UINT, int) {}

    INT_PTR DoModal(LPCSTR templateName, HWND parent);
    HWND CreateModeless(LPCSTR templateName, HWND parent);
};

// Window base with unpacked handlers; offered by the framework, not used by the viewer itself.
class GpsWndBase : public GpsWndObject {
public:
    LRESULT MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL OnCreate(HWND, CREATESTRUCT*) { return 1; }
    virtual void OnDestroy(HWND) {}
    virtual void OnCommand(HWND, int, HWND, UINT) {}
    virtual LRESULT OnEraseBkgnd(HWND hwnd, HDC dc) {
        return DefWindowProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    }
    virtual void OnPaint(HWND) {}
    virtual void OnActivate(HWND, UINT, HWND, BOOL) {}
    virtual void OnSize(HWND, UINT, int, int) {}
    virtual void OnMouseMove(HWND, int, int, UINT) {}
    virtual void OnLButtonDown(HWND, BOOL, int, int, UINT) {}
    virtual void OnLButtonUp(HWND, int, int, UINT) {}
    virtual void OnHScroll(HWND, HWND, UINT, int) {}
    virtual void OnVScroll(HWND, HWND, UINT, int) {}
    virtual LRESULT OnNotify(HWND, int, NMHDR*) { return 0; }

    BOOL RegisterWndClass(LPCSTR className, UINT style, HBRUSH background, int menu, int icon);
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                HMENU menu, int show);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, int show);
    POINT GetPosInParent() const;
};

#include "viewer/app/GpsWnd.h"

HINSTANCE g_hInstance = nullptr;

namespace {
// One LOGFONT shared by every MakeFont call: only the interface thread makes fonts.
LOGFONT g_logFont;
constexpr BYTE kBig5Charset = 136;

int SignedLow(LPARAM v) { return static_cast<short>(LOWORD(v)); }
int SignedHigh(LPARAM v) { return static_cast<short>(HIWORD(v)); }
}  // namespace

BOOL GpsWndObject::Destroy() {
    const BOOL result = DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    return result;
}

LRESULT GpsWndObject::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    GpsWndObject* object = nullptr;
    if (msg == WM_CREATE) {
        object = static_cast<GpsWndObject*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        if (object) object->hwnd_ = hwnd;
    } else {
        object = reinterpret_cast<GpsWndObject*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    }
    if (!object) return DefWindowProc(hwnd, msg, wParam, lParam);
    return object->MsgProc(hwnd, msg, wParam, lParam);
}

INT_PTR GpsWndObject::StaticDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    GpsWndObject* object = nullptr;
    if (msg == WM_INITDIALOG) {
        object = reinterpret_cast<GpsWndObject*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        if (object) object->hwnd_ = hwnd;
    } else {
        object = reinterpret_cast<GpsWndObject*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    }
    if (!object) return 0;
    return object->MsgProc(hwnd, msg, wParam, lParam);
}

HFONT MakeFont(HDC dc, int points, bool bold) {
    if (points == 0) return nullptr;
    g_logFont = LOGFONT{};
    g_logFont.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    g_logFont.lfWeight = bold ? 600 : 400;
    g_logFont.lfCharSet = kBig5Charset;
    return CreateFontIndirect(&g_logFont);
}

LRESULT GpsDlgBase::MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: return OnInitDialog(hwnd, wParam, lParam);
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_SIZE: OnSize(hwnd, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_ACTIVATE:
        OnActivate(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam) != 0);
        return 0;
    case WM_PAINT: OnPaint(hwnd); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        OnCommand(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnHScroll(hwnd, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_VSCROLL:
        OnVScroll(hwnd, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEMOVE: OnMouseMove(hwnd, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(hwnd, 0, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONUP: OnLButtonUp(hwnd, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam)); return 0;
    default: return 0;
    }
}

INT_PTR GpsDlgBase::DoModal(LPCSTR templateName, HWND parent) {
    return DialogBoxParam(g_hInstance, templateName, parent, GetDlgProc(), reinterpret_cast<LPARAM>(this));
}

HWND GpsDlgBase::CreateModeless(LPCSTR templateName, HWND parent) {
    return CreateDialogParam(g_hInstance, templateName, parent, GetDlgProc(), reinterpret_cast<LPARAM>(this));
}

LRESULT GpsWndBase::MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return OnCreate(hwnd, reinterpret_cast<CREATESTRUCT*>(lParam)) ? 0 : -1;
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_SIZE: OnSize(hwnd, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_ACTIVATE:
        OnActivate(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam) != 0);
        return 0;
    case WM_PAINT: OnPaint(hwnd); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_NOTIFY: return OnNotify(hwnd, static_cast<int>(wParam), reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND:
        OnCommand(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnHScroll(hwnd, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_VSCROLL:
        OnVScroll(hwnd, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEMOVE: OnMouseMove(hwnd, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(hwnd, 0, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONUP: OnLButtonUp(hwnd, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam)); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

BOOL GpsWndBase::RegisterWndClass(LPCSTR className, UINT style, HBRUSH background, int menu, int icon) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = GetWndProc();
    wc.hInstance = g_hInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background ? background : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = menu == -1 ? nullptr : MAKEINTRESOURCE(menu);
    wc.hIcon = icon == -1 ? nullptr : LoadIcon(g_hInstance, MAKEINTRESOURCE(icon));
    wc.hIconSm = wc.hIcon;
    wc.lpszClassName = className;
    return RegisterClassEx(&wc) != 0;
}

BOOL GpsWndBase::Create(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                        HMENU menu, int show) {
    return CreateEx(0, className, title, style, x, y, width, height, parent, menu, show);
}

BOOL GpsWndBase::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, int show) {
    HWND hwnd = CreateWindowEx(exStyle, className, title, style, x, y, width, height, parent, menu, g_hInstance, this);
    if (!hwnd) return 0;
    ShowWindow(hwnd, show);
    return 1;
}

POINT GpsWndBase::GetPosInParent() const {
    POINT mine{0, 0};
    POINT parent{0, 0};
    ClientToScreen(hwnd_, &mine);
    ClientToScreen(GetParent(hwnd_), &parent);
    return POINT{mine.x - parent.x, mine.y - parent.y};
}

/*
 * Binds each GpsWndObject to its window or dialog handle and routes that window's messages to the
 * object's virtual MsgProc. StaticWndProc and StaticDlgProc take the object from the creation
 * parameter at WM_CREATE or WM_INITDIALOG and keep it in GWLP_USERDATA for later messages. Any
 * window or dialog made with them must therefore pass its object as the last creation argument.
 * Messages before binding get default handling. CreatePanel and MakeFont serve the panels and
 * painting, and GpsDlgBase and GpsWndBase unpack common messages through DispatchShared into empty
 * virtual handlers.
 */
#include "viewer/app/GpsWnd.h"

#include <cstring>

// Set by InitInstance and CreatePanel before windows are registered or created.
HINSTANCE g_hInstance = nullptr;

namespace {
// One LOGFONT shared by every MakeFont call: only the interface thread makes fonts.
LOGFONT g_logFont;
// Every font from MakeFont asks for this character set.
constexpr BYTE kBig5Charset = 136;

// Sign extension keeps positions left of or above the client area negative, so 0xFFFF gives -1,
// not 65535.
int SignedLow(LPARAM v) { return static_cast<short>(LOWORD(v)); }
int SignedHigh(LPARAM v) { return static_cast<short>(HIWORD(v)); }
}  // namespace

BOOL GpsWndObject::Destroy() {
    const BOOL result = DestroyWindow(hwnd_);
    // The handle is cleared even when DestroyWindow fails, so GetHwnd returns null afterwards.
    hwnd_ = nullptr;
    return result;
}

LRESULT GpsWndObject::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    GpsWndObject* object = nullptr;
    if (msg == WM_CREATE) {
        // lpCreateParams is the last argument given to CreateWindowEx.
        object = static_cast<GpsWndObject*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        // hwnd_ is set before the object sees WM_CREATE, so OnCreate can already use it, as
        // CreateChildren does with GetClientRect.
        if (object) object->hwnd_ = hwnd;
    } else {
        object = reinterpret_cast<GpsWndObject*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    }
    // Messages before WM_CREATE, such as WM_NCCREATE, find no object and get default handling.
    if (!object) return DefWindowProc(hwnd, msg, wParam, lParam);
    return object->MsgProc(hwnd, msg, wParam, lParam);
}

INT_PTR GpsWndObject::StaticDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    GpsWndObject* object = nullptr;
    if (msg == WM_INITDIALOG) {
        // For WM_INITDIALOG, lParam is the value given to DialogBoxParam or CreateDialogParam.
        object = reinterpret_cast<GpsWndObject*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        if (object) object->hwnd_ = hwnd;
    } else {
        object = reinterpret_cast<GpsWndObject*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    }
    // Returning 0 leaves an unbound message to the dialog manager.
    if (!object) return 0;
    return object->MsgProc(hwnd, msg, wParam, lParam);
}

int CreatePanel(GpsWndObject* object, HINSTANCE instance, HWND parent, const RECT& rect, LPCSTR className,
                LPCSTR windowName) {
    g_hInstance = instance;
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = GpsWndObject::GetWndProc();
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = className;
    // A second call with the same class name fails to register, which is ignored, and the class
    // from the first call is used.
    RegisterClass(&wc);
    // A page inside the handheld's tab control is a child here too, so it is drawn inside it.
    HWND hwnd = CreateWindowEx(0, className, windowName, WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, instance, object);
    // The rectangle is turned into a size, so {245, 15, 485, bottom} gives a panel 240 wide.
    return hwnd ? 1 : 0;
}

HFONT MakeFont(HDC dc, int points, bool bold, const char* face) {
    // Zero points yields no font, and callers must allow for null.
    if (points == 0) return nullptr;
    // The reset keeps the face name of an earlier call from carrying over.
    g_logFont = LOGFONT{};
    // A negative height asks for the character height in pixels. At 96 dpi, 14 points gives
    // MulDiv(14, 96, 72) = 19, rounded, so -19.
    g_logFont.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    g_logFont.lfWeight = bold ? 600 : 400;
    g_logFont.lfCharSet = kBig5Charset;
    // At most LF_FACESIZE - 1 chars are copied, so the reset leaves the name ending in zero.
    if (face) std::strncpy(g_logFont.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&g_logFont);
}

// The messages both bases unpack the same way; false for the others.
template <class Base>
bool DispatchShared(Base& self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    // Only WM_ERASEBKGND sets a result; every other handled message leaves it 0.
    switch (msg) {
    case WM_DESTROY: self.OnDestroy(hwnd); return true;
    // Sizes are unsigned words, while mouse positions below go through the signed helpers.
    case WM_SIZE: self.OnSize(hwnd, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return true;
    case WM_ACTIVATE:
        self.OnActivate(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam) != 0);
        return true;
    case WM_PAINT: self.OnPaint(hwnd); return true;
    case WM_ERASEBKGND: *result = self.OnEraseBkgnd(hwnd, reinterpret_cast<HDC>(wParam)); return true;
    case WM_COMMAND:
        self.OnCommand(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return true;
    case WM_HSCROLL:
        // The scroll position is the high word read as signed.
        self.OnHScroll(hwnd, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return true;
    case WM_VSCROLL:
        self.OnVScroll(hwnd, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return true;
    case WM_MOUSEMOVE:
        self.OnMouseMove(hwnd, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
        return true;
    case WM_LBUTTONDOWN:
        self.OnLButtonDown(hwnd, 0, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
        return true;
    case WM_LBUTTONUP:
        self.OnLButtonUp(hwnd, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
        return true;
    default: return false;
    }
}

LRESULT GpsDlgBase::MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG bypasses DispatchShared and returns OnInitDialog's value directly.
    if (msg == WM_INITDIALOG) return OnInitDialog(hwnd, wParam, lParam);
    LRESULT result = 0;
    // Unhandled messages also return 0, which leaves them to the dialog manager.
    DispatchShared(*this, hwnd, msg, wParam, lParam, &result);
    return result;
}

INT_PTR GpsDlgBase::DoModal(LPCSTR templateName, HWND parent) {
    return DialogBoxParam(g_hInstance, templateName, parent, GetDlgProc(), reinterpret_cast<LPARAM>(this));
}

HWND GpsDlgBase::CreateModeless(LPCSTR templateName, HWND parent) {
    // The object must outlive the modeless dialog, since its user data keeps pointing at it.
    return CreateDialogParam(g_hInstance, templateName, parent, GetDlgProc(), reinterpret_cast<LPARAM>(this));
}

LRESULT GpsWndBase::MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Returning -1 makes CreateWindowEx fail and return null.
    if (msg == WM_CREATE) return OnCreate(hwnd, reinterpret_cast<CREATESTRUCT*>(lParam)) ? 0 : -1;
    if (msg == WM_NOTIFY) return OnNotify(hwnd, static_cast<int>(wParam), reinterpret_cast<NMHDR*>(lParam));
    LRESULT result = 0;
    if (DispatchShared(*this, hwnd, msg, wParam, lParam, &result)) return result;
    // Only messages DispatchShared did not take reach DefWindowProc.
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL GpsWndBase::RegisterWndClass(LPCSTR className, UINT style, HBRUSH background, int menu, int icon) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = GetWndProc();
    wc.hInstance = g_hInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A null background falls back to the system window colour, using the usual +1 for a
    // colour-index brush.
    wc.hbrBackground = background ? background : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    // -1 stands for no menu, and likewise for no icon below.
    wc.lpszMenuName = menu == -1 ? nullptr : MAKEINTRESOURCE(menu);
    wc.hIcon = icon == -1 ? nullptr : LoadIcon(g_hInstance, MAKEINTRESOURCE(icon));
    wc.hIconSm = wc.hIcon;
    wc.lpszClassName = className;
    return RegisterClassEx(&wc) != 0;
}

BOOL GpsWndBase::Create(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                        HMENU menu, int show) {
    // Create is CreateEx with no extended style.
    return CreateEx(0, className, title, style, x, y, width, height, parent, menu, show);
}

BOOL GpsWndBase::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, int show) {
    HWND hwnd = CreateWindowEx(exStyle, className, title, style, x, y, width, height, parent, menu, g_hInstance, this);
    if (!hwnd) return 0;
    // The window is shown only if it was created.
    ShowWindow(hwnd, show);
    return 1;
}

POINT GpsWndBase::GetPosInParent() const {
    POINT mine{0, 0};
    POINT parent{0, 0};
    ClientToScreen(hwnd_, &mine);
    ClientToScreen(GetParent(hwnd_), &parent);
    // Both client origins are taken in screen coordinates and subtracted: a window at (110, 80)
    // whose parent is at (100, 50) gives (10, 30).
    return POINT{mine.x - parent.x, mine.y - parent.y};
}

/*
 * Creates the viewer's main window and the About dialog, in a desktop or a handheld build chosen
 * by GPS_HANDHELD. GpsViewerMain calls InitInstance, which refuses a second copy, registers the
 * class and creates the window with this object as the creation parameter. The resulting WM_CREATE
 * reaches OnCreate, which makes the global GpsManager and the setup and status panels. OnDestroy
 * tears these down and ends the message loop. The status panel is switched by tab changes on the
 * handheld and by WM_GPS_OPENED and WM_GPS_CLOSED on the desktop.
 */
#include "viewer/app/GpsViewer.h"

#include <cstring>

#include "platform/win/commctrl.h"
#include "viewer/app/resource.h"

// OnPaint draws these as the last four lines of the About text, one per 15-pixel row.
const char* const GpsAboutDlg::kNotice[4] = {
    "Copyright (C) Orvex.",
    "All rights reserved.",
    "This program may be used with",
    "Orvex GPS receivers only.",
};

namespace {
// Character count passed to LoadString; the zeroed buffers hold one more char than this.
constexpr int kTextLimit = 100;
#ifdef GPS_HANDHELD
// Taken off the window height and the tab control so the menu bar at the bottom stays uncovered.
constexpr int kMenuBarHeight = 26;
#endif
}  // namespace

int GpsViewerWnd::InitInstance(HINSTANCE instance, int show) {
    g_hInstance = instance;
    char className[kTextLimit + 1] = {};
    char title[kTextLimit + 1] = {};
#ifdef GPS_HANDHELD
    LoadString(instance, IDS_CLASS_PPC, className, kTextLimit);
    LoadString(instance, IDS_TITLE_PPC, title, kTextLimit);
    // On the handheld a running copy must match both class and title.
    HWND running = FindWindow(className, title);
#else
    LoadString(instance, IDS_CLASS, className, kTextLimit);
    LoadString(instance, IDS_TITLE, title, kTextLimit);
    // On the desktop any window of this class counts as a running copy.
    HWND running = FindWindow(className, nullptr);
#endif
    if (running) {
        // Only one copy of the viewer runs: the first comes to the front instead.
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(running) | 1));
        // A 0 makes GpsViewerMain return at once, before any message loop.
        return 0;
    }
    WNDCLASSEX wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    // StaticWndProc binds this object at WM_CREATE from the last CreateWindowEx argument.
    wc.lpfnWndProc = GetWndProc();
    wc.hInstance = instance;
#ifdef GPS_HANDHELD
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_VIEWER_PPC));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
#else
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_VIEWER));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = MAKEINTRESOURCE(IDM_VIEWER);
#endif
    wc.lpszClassName = className;
    // If registration fails, no window is made and the program ends with 0.
    if (!RegisterClassEx(&wc)) return 0;
#ifdef GPS_HANDHELD
    // WM_CREATE is sent inside this call, so the panels already exist, sized to the first client
    // area, when it returns.
    HWND hwnd = CreateWindowEx(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (!hwnd) return 0;
    RECT r{};
    GetWindowRect(hwnd, &r);
    // The bottom is pulled up by kMenuBarHeight, but the window is only moved when
    // CreateToolsMenuBar succeeds.
    r.bottom -= kMenuBarHeight;
    if (CreateToolsMenuBar(hwnd, IDR_MENUBAR_PPC))
        MoveWindow(hwnd, r.left, r.top, r.right, r.bottom, FALSE);
#else
    // No sizing frame or maximize box, so the 500 by 360 size is fixed; CreateChildren's panel
    // rectangles reach x 485 inside it.
    HWND hwnd = CreateWindowEx(0, className, title, WS_CAPTION | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX,
                               CW_USEDEFAULT, CW_USEDEFAULT, 500, 360, nullptr, nullptr, instance, this);
    if (!hwnd) return 0;
#endif
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    return 1;
}

// The return value is ignored by MsgProc, so window creation goes on regardless.
int GpsViewerWnd::OnCreate() {
    g_gpsManager = new GpsManager();
    CreateChildren();
    return 1;
}

void GpsViewerWnd::CreateChildren() {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), 0x600};
    // Common control classes are registered before the tab control is created.
    InitCommonControlsEx(&init);
    RECT client{};
    GetClientRect(hwnd_, &client);
#ifdef GPS_HANDHELD
    // The tab control starts 3 pixels left of the client edge and is 3 pixels wider, and stops
    // kMenuBarHeight above the bottom.
    HWND tab = tabs_.Create(g_hInstance, hwnd_, IDC_TAB_PPC, client.left - 3, client.top, client.right - client.left + 3,
                            client.bottom - client.top - kMenuBarHeight);
    tabs_.InsertItem(0, "Setup");
    tabs_.InsertItem(1, "GPS Status");
    // CreatePanel reads this as left, top, right, bottom, so the page is as wide as the client
    // area. With a client bottom of 268 and a tab item height of 20, the page is 268 - (26 + 20 +
    // 2) = 220 high.
    RECT page{client.left + 3, client.top, client.right + 3,
              client.bottom - (kMenuBarHeight + tabs_.GetItemHeight() + 2)};
    // Both pages are children of the tab control, so they are drawn inside it.
    setup_.Create(g_hInstance, tab, page);
    status_.Create(g_hInstance, tab, page);
    // Tab 0, Setup, is selected at start, so the setup page shows and status is inactive.
    ShowWindow(setup_.GetHwnd(), SW_SHOW);
    status_.Activate(false);
#else
    // Side by side: setup spans x 1 to 241 and status x 245 to 485, each 240 wide.
    setup_.Create(g_hInstance, hwnd_, RECT{1, 0, 241, client.bottom});
    ShowWindow(setup_.GetHwnd(), SW_SHOW);
    status_.Create(g_hInstance, hwnd_, RECT{245, 15, 485, client.bottom});
    status_.Activate(true);
#endif
}

void GpsViewerWnd::OnDestroy() {
    // Destroy clears the handle, so these checks keep a panel from being destroyed twice.
    if (setup_.GetHwnd()) setup_.Destroy();
    if (status_.GetHwnd()) status_.Destroy();
    // The port is closed before the manager is deleted. The null pointer afterwards keeps later
    // code from reaching a freed manager.
    if (g_gpsManager && g_gpsManager->IsOpen()) g_gpsManager->Close();
    delete g_gpsManager;
    g_gpsManager = nullptr;
    // GetMessage then returns 0 and GpsViewerMain's loop ends.
    PostQuitMessage(0);
}

void GpsViewerWnd::OnCommand(int id) {
    GpsAboutDlg about;
    switch (id) {
#ifdef GPS_HANDHELD
    // DoModal blocks until the dialog ends.
    case IDM_ABOUT_PPC: about.DoModal(IDD_ABOUT_PPC, hwnd_); return;
    case IDM_QUIT_PPC:
    // Posting WM_CLOSE lets DefWindowProc destroy the window, which leads to OnDestroy.
    case IDM_EXIT_PPC: PostMessage(hwnd_, WM_CLOSE, 0, 0); return;
#else
    case IDM_ABOUT: about.DoModal(IDD_ABOUT, hwnd_); return;
    case IDM_EXIT:
        // Both messages are sent, so they are handled in this order before OnCommand returns.
        // DefWindowProc handles each one.
        SendMessage(hwnd_, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd_));
        SendMessage(hwnd_, WM_CLOSE, 0, 0);
        return;
#endif
    default: return;
    }
}

#ifdef GPS_HANDHELD
// Only selection changes of the viewer's tab control are handled, and the result is always 0.
LRESULT GpsViewerWnd::OnNotify(NMHDR* header) {
    if (header && header->idFrom == IDC_TAB_PPC && header->code == TCN_SELCHANGE) {
        // Index 1 is the "GPS Status" tab inserted in CreateChildren.
        if (tabs_.GetCurFocus() == 1) {
            status_.Activate(true);
            ShowWindow(setup_.GetHwnd(), SW_HIDE);
        } else {
            status_.Activate(false);
            ShowWindow(setup_.GetHwnd(), SW_SHOW);
        }
    }
    return 0;
}
#endif

LRESULT GpsViewerWnd::MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // WM_CREATE always returns 0, so creation continues whatever OnCreate gives.
    case WM_CREATE: OnCreate(); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint validate the area; without them WM_PAINT would keep arriving.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Menu items and accelerator keys both arrive here with their id in the low word.
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
#ifdef GPS_HANDHELD
    case WM_NOTIFY: return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_SETTINGCHANGE: HandleSettingChange(hwnd, wParam, lParam); return 0;
#else
    case WM_NOTIFY: return 0;
    case WM_GPS_OPENED:
        status_.Activate(true);
        // After the panel is switched, DefWindowProc still gets the message.
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GPS_CLOSED:
        status_.Activate(false);
        return DefWindowProc(hwnd, msg, wParam, lParam);
#endif
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

INT_PTR GpsAboutDlg::DoModal(int templateId, HWND parent) {
    // Passing this lets StaticDlgProc bind the dialog at WM_INITDIALOG. The result is the value
    // given to EndDialog.
    return DialogBoxParam(g_hInstance, MAKEINTRESOURCE(templateId), parent, GetDlgProc(),
                          reinterpret_cast<LPARAM>(this));
}

void GpsAboutDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    SetBkMode(dc, TRANSPARENT);
#ifdef GPS_HANDHELD
    const char* title = "Orvex Viewer_PPC V1.0 ";
    const char* build = "(Build 0819)";
#else
    const char* title = "Orvex viewer V1.0 ";
    const char* build = "(Build 0829)";
#endif
    RECT r{60, 10, 240, 35};
#ifdef GPS_HANDHELD
    // The title font is built to fit the 180-pixel width of r.
    HFONT big = MakeAboutTitleFont(dc, 14, title, r.right - r.left);
#else
    HFONT big = MakeFont(dc, 14, false);
#endif
    HGDIOBJ old = SelectObject(dc, big);
    DrawText(dc, title, -1, &r, DT_SINGLELINE);
#ifdef GPS_HANDHELD
    SelectObject(dc, old);  // the other lines keep the dialog's own font
    // There is no second font here, hence the null check before deleting.
    HFONT small = nullptr;
#else
    HFONT small = MakeFont(dc, 10, false);
    SelectObject(dc, small);
#endif
    // Each rectangle pairs with the text at the same index in texts. The build text sits under the
    // title, and the notice lines start below the rule drawn at y 61.
    const RECT lines[] = {{60, 35, 240, 55},   {20, 225, 100, 240}, {20, 65, 240, 80},   {20, 80, 240, 95},
                          {20, 95, 240, 110},  {20, 110, 240, 125}, {20, 125, 240, 140}};
    const char* texts[] = {build, "", "", kNotice[0], kNotice[1], kNotice[2], kNotice[3]};
    // Seven is the length of both lines and texts.
    for (size_t i = 0; i < 7; ++i) {
        RECT line = lines[i];
        DrawText(dc, texts[i], -1, &line, DT_SINGLELINE);
    }
    RECT rule{0, 61, 240, 62};
    FillRect(dc, &rule, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The original font is put back before the new fonts are deleted, since GDI must not delete a
    // font still selected.
    SelectObject(dc, old);
    DeleteObject(big);
    if (small) DeleteObject(small);
    EndPaint(hwnd_, &ps);
}

LRESULT GpsAboutDlg::MsgProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
#ifdef GPS_HANDHELD
    // Returning 1 from WM_INITDIALOG lets the dialog manager set the initial focus.
    case WM_INITDIALOG: MakeFullScreenAbout(hwnd_); return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // The handheld dialog closes only on IDOK, with result 1.
            EndDialog(hwnd_, 1);
            return 1;
        }
        return 0;
#else
    case WM_INITDIALOG: return 1;
    case WM_COMMAND:
        // The desktop dialog closes on OK or Cancel, with result 0.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd_, 0);
        return 0;
#endif
    case WM_PAINT: OnPaint(); return 0;
    default: return 0;
    }
}

int GpsViewerMain(HINSTANCE instance, int show) {
    // The viewer object lives on this stack for the whole loop, because the window's user data
    // points at it.
    GpsViewerWnd viewer;
    if (!viewer.InitInstance(instance, show)) return 0;
#ifdef GPS_HANDHELD
    HACCEL accelerators = LoadAccelerators(instance, MAKEINTRESOURCE(IDA_VIEWER_PPC));
#else
    HACCEL accelerators = LoadAccelerators(instance, MAKEINTRESOURCE(IDA_VIEWER));
#endif
    MSG msg;
    // The loop stops on WM_QUIT (0) or an error (-1).
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        // An accelerator key becomes a WM_COMMAND to the viewer window and skips the normal
        // translate and dispatch.
        if (TranslateAccelerator(viewer.GetHwnd(), accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // After PostQuitMessage(0) this is 0.
    return static_cast<int>(msg.wParam);
}

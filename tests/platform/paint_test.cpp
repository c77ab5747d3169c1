// Painting seams and colours: the recording of drawing calls, colours chosen through WM_CTLCOLORSTATIC and
// WM_CTLCOLORDLG, windows found by their object names, and which windows a repaint paints.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>
#include "platform/win/objectname.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"
#include "tests/support/DrawnLines.h"
#include "tests/support/TextInk.h"

namespace {

LRESULT DrawingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    TextOut(dc, 10, 20, "N 24.5", 6);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Ellipse(dc, 30, 40, 90, 100);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    POINT tri[3] = {{5, 5}, {15, 5}, {10, 12}};
    Polygon(dc, tri, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    RECT bar{100, 110, 120, 150};
    FillRect(dc, &bar, brush);
    MoveToEx(dc, 0, 60, nullptr);
    LineTo(dc, 160, 60);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 0));
    RECT box{0, 150, 160, 170};
    DrawText(dc, "Fix", -1, &box, DT_CENTER | DT_SINGLELINE);
    DeleteObject(pen);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
}

HWND MakeDrawingWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.lpfnWndProc = DrawingProc;
        wc.lpszClassName = "PaintTestWindow";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindowEx(0, "PaintTestWindow", "Drawing", WS_OVERLAPPED, 0, 0, 160, 180, nullptr, nullptr, nullptr,
                          nullptr);
}

}  // namespace

TEST(GdiRecording, ListsEachCallWithExactCoordinatesAndColours) {
    HWND w = MakeDrawingWindow();
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    zs::test::ProcessEvents();
    std::vector<std::string> lines;
    {
        zs::test::GdiRecording rec;
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        lines = rec.Lines(w);
    }
    std::vector<std::string> expected = {
        "TextOut 10,20 \"N 24.5\" text=#FF0000 bk=transparent",
        "Ellipse 30,40,90,100 pen=#0000FF:2 brush=#008000",
        "Polygon 5,5 15,5 10,12 pen=#0000FF:2 brush=null",
        "FillRect 100,110,120,150 brush=#008000",
        "LineTo 0,60-160,60 pen=#000000",
        "DrawText 0,150,160,170 \"Fix\" format=0x21 text=#FF0000 bk=#FFFF00",
    };
    EXPECT_EQ(lines, expected);
    // Nothing is recorded once the recording has ended.
    zs::test::GdiRecording later;
    later.Clear();
    DestroyWindow(w);
    EXPECT_TRUE(later.Lines(w).empty());
}

TEST(GdiRecording, MemoryDrawingAndBlitsAreListedToo) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 20, 10);
    HGDIOBJ old = SelectObject(mem, bmp);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP big = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ oldBig = SelectObject(target, big);
    zs::test::GdiRecording rec;
    Rectangle(mem, 0, 0, 20, 10);
    BitBlt(target, 5, 6, 20, 10, mem, 0, 0, SRCCOPY);
    std::vector<std::string> expected = {
        "Rectangle 0,0,20,10 pen=#000000 brush=#FFFFFF",
        "BitBlt 5,6,20,10 from 0,0 rop=0xCC0020",
    };
    EXPECT_EQ(rec.Lines(), expected);
    SelectObject(target, oldBig);
    SelectObject(mem, old);
    DeleteObject(big);
    DeleteObject(bmp);
    DeleteDC(target);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

namespace {

HBRUSH g_blue = nullptr;
HBRUSH g_dialogBrush = nullptr;
bool g_noFix = true;

INT_PTR ColourProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == 301 && g_noFix) {
            SetTextColor(dc, RGB(255, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        if (id == 303) {
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<INT_PTR>(g_blue);
        }
        return FALSE;   // the default colours
    }
    if (msg == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(g_dialogBrush);
    return FALSE;
}

}  // namespace

TEST(CtlColor, TheParentChoosesTextColourAndBackgroundOfStatics) {
    g_blue = CreateSolidBrush(RGB(0, 0, 255));
    g_dialogBrush = CreateSolidBrush(RGB(0, 255, 0));
    g_noFix = true;
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(300), nullptr, ColourProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    zs::test::ProcessEvents();
    auto rectOf = [&](int id) {
        RECT r;
        HWND c = GetDlgItem(dlg, id);
        GetClientRect(c, &r);
        MapWindowPoints(c, dlg, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    zs::test::Pixels px = zs::test::Grab(dlg);
    ASSERT_GT(px.width, 0);
    const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    // Text is antialiased: its pixels run from the text colour to the background's, so red text shows as pixels
    // where red clearly outweighs green and blue.
    auto reddish = [](const zs::test::Pixels& p, const RECT& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom && y < p.height; ++y)
            for (int x = r.left; x < r.right && x < p.width; ++x) {
                COLORREF c = p.At(x, y);
                n += GetRValue(c) > 160 && GetGValue(c) + 60 < GetRValue(c) && GetBValue(c) + 60 < GetRValue(c);
            }
        return n;
    };
    EXPECT_GT(reddish(px, rectOf(301)), 5);     // "No fix" in red
    EXPECT_EQ(reddish(px, rectOf(302)), 0);     // "Plain" keeps the system colours
    RECT boxed = rectOf(303);
    EXPECT_EQ(px.At(boxed.right - 2, boxed.bottom - 2), blue);  // the parent's brush fills the whole control
    EXPECT_EQ(px.At(2, px.height - 3), green);                  // and the dialog's brush its background
    // Once the condition ends, the next paint is in the system colours again.
    g_noFix = false;
    InvalidateRect(GetDlgItem(dlg, 301), nullptr, TRUE);
    zs::test::ProcessEvents();
    px = zs::test::Grab(dlg);
    EXPECT_EQ(reddish(px, rectOf(301)), 0);
    DestroyWindow(dlg);
    DeleteObject(g_blue);
    DeleteObject(g_dialogBrush);
}

TEST(ObjectNames, AControlIsFoundByItsNameWithinItsForm) {
    HWND first = CreateDialogParam(nullptr, MAKEINTRESOURCE(300), nullptr, nullptr, 0);
    HWND second = CreateDialogParam(nullptr, MAKEINTRESOURCE(300), nullptr, nullptr, 0);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(zs::win::SetObjectName(GetDlgItem(first, 301), "LabelLat"));
    ASSERT_TRUE(zs::win::SetObjectName(GetDlgItem(second, 301), "LabelLat"));
    zs::win::SetObjectName(GetDlgItem(second, 302), "CmbDatum");
    EXPECT_EQ(zs::win::ObjectName(GetDlgItem(first, 301)), "LabelLat");
    // The newest of the same name, or the one inside the form asked for.
    EXPECT_EQ(zs::test::FindControlByName("LabelLat"), GetDlgItem(second, 301));
    EXPECT_EQ(zs::test::FindControlByName("LabelLat", first), GetDlgItem(first, 301));
    EXPECT_EQ(zs::test::FindControlByName("CmbDatum", first), nullptr);
    EXPECT_EQ(zs::test::FindControlByName("CmbDatum"), GetDlgItem(second, 302));
    EXPECT_EQ(zs::test::FindControlByName("Nothing"), nullptr);
    EXPECT_EQ(zs::test::FindControlByName(""), nullptr);
    DestroyWindow(second);
    EXPECT_EQ(zs::test::FindControlByName("CmbDatum"), nullptr);
    EXPECT_EQ(zs::test::FindControlByName("LabelLat"), GetDlgItem(first, 301));
    DestroyWindow(first);
    EXPECT_EQ(zs::test::FindControlByName("LabelLat"), nullptr);
}

TEST(SetRedraw, PaintingWaitsWhileRedrawingIsOff) {
    HWND w = MakeDrawingWindow();
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    zs::test::ProcessEvents();
    zs::test::GdiRecording rec;
    SendMessage(w, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    zs::test::ProcessEvents();
    EXPECT_TRUE(rec.Lines(w).empty());
    SendMessage(w, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    zs::test::ProcessEvents();
    EXPECT_FALSE(rec.Lines(w).empty());
    DestroyWindow(w);
}

// What a program draws through a window's DC outside painting is on the window at once (its pixels), on a
// control as on a program's own window, from the GUI thread or a worker; it stays through repaints the program
// did not ask for and goes where the program invalidates the window.
TEST(WindowDc, DrawingOutsidePaintingStaysOnTheWindowUntilInvalidated) {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "PaintTestPlain";
        RegisterClass(&wc);
        registered = true;
    }
    HWND w = CreateWindowEx(0, "PaintTestPlain", "Plain", WS_OVERLAPPED, 0, 0, 160, 120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    HWND child = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 100, 60, 40, 40, w, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ShowWindow(w, SW_SHOW);
    zs::test::ProcessEvents();
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 160, 0);
    auto fill = [](HWND h, RECT r, COLORREF c) {
        HDC dc = GetDC(h);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(h, dc);
    };
    const RECT left{10, 10, 40, 40}, right{50, 10, 80, 40}, inChild{0, 0, 20, 20};
    EXPECT_EQ(zs::test::Grab(w).Count(red, left), 0);
    fill(w, left, red);
    fill(w, right, red);
    fill(child, inChild, green);
    std::thread worker([&] { fill(w, RECT{10, 50, 40, 80}, blue); });
    worker.join();
    ASSERT_TRUE(zs::test::WaitUntil([&] { return zs::test::Grab(w).Count(blue, RECT{10, 50, 40, 80}) == 900; }));
    zs::test::Pixels px = zs::test::Grab(w);
    EXPECT_EQ(px.Count(red, left), 900);
    EXPECT_EQ(px.Count(red, right), 900);
    EXPECT_EQ(px.Count(green, RECT{100, 60, 120, 80}), 400);   // the child's drawing, at the child's place
    // A repaint the program did not ask for (the child's text changes) keeps the drawing.
    SetWindowText(child, "x");
    zs::test::ProcessEvents();
    EXPECT_EQ(zs::test::Grab(w).Count(red, left), 900);
    // Invalidating a part repaints that part only.
    InvalidateRect(w, &left, TRUE);
    UpdateWindow(w);
    px = zs::test::Grab(w);
    EXPECT_EQ(px.Count(red, left), 0);
    EXPECT_EQ(px.Count(red, right), 900);
    InvalidateRect(w, nullptr, TRUE);
    InvalidateRect(child, nullptr, TRUE);
    zs::test::ProcessEvents();
    px = zs::test::Grab(w);
    EXPECT_EQ(px.Count(red, right), 0);
    EXPECT_EQ(px.Count(blue, RECT{10, 50, 40, 80}), 0);
    EXPECT_EQ(px.Count(green, RECT{100, 60, 120, 80}), 0);
    DestroyWindow(w);
}

namespace {

int g_parentPaints = 0, g_childPaints = 0;

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) ++g_parentPaints;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Its background from its class; a square of its ink (its user data) in its middle.
LRESULT InkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
    ++g_childPaints;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH ink = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(hwnd, GWLP_USERDATA)));
    RECT square{20, 10, 40, 30};
    FillRect(dc, &square, ink);
    DeleteObject(ink);
    EndPaint(hwnd, &ps);
    return 0;
}

void RegisterRepaintClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS parent{};
    parent.lpfnWndProc = ParentProc;
    parent.lpszClassName = "RepaintParent";
    parent.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&parent);
    WNDCLASS filled{};
    filled.lpfnWndProc = InkProc;
    filled.lpszClassName = "RepaintFilled";
    filled.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&filled);
    WNDCLASS glass{};
    glass.lpfnWndProc = InkProc;
    glass.lpszClassName = "RepaintGlass";   // no brush: what lies beneath shows around its drawing
    RegisterClass(&glass);
}

bool ShownAsDrawn(HWND w) {
    const zs::test::Pixels shown = zs::test::GrabShown(w), drawn = zs::test::Grab(w);
    return shown.width > 0 && shown.width == drawn.width && shown.height == drawn.height && shown.data == drawn.data;
}

}  // namespace

TEST(Repaint, AWindowThatFillsItselfIsRepaintedWithoutTheWindowsBeneath) {
    RegisterRepaintClasses();
    HWND parent = CreateWindowEx(0, "RepaintParent", "Beneath", WS_OVERLAPPED, 0, 0, 200, 120, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND filled = CreateWindowEx(0, "RepaintFilled", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, parent, nullptr,
                                 nullptr, nullptr);
    HWND glass = CreateWindowEx(0, "RepaintGlass", "", WS_CHILD | WS_VISIBLE, 100, 10, 60, 40, parent, nullptr,
                                nullptr, nullptr);
    ShowWindow(parent, SW_SHOW);
    zs::test::ProcessEvents();
    g_parentPaints = g_childPaints = 0;
    SetWindowLongPtr(filled, GWLP_USERDATA, RGB(0, 0, 255));
    InvalidateRect(filled, nullptr, TRUE);
    UpdateWindow(filled);
    zs::test::ProcessEvents();
    EXPECT_GE(g_childPaints, 1);
    EXPECT_EQ(g_parentPaints, 0) << "the white window covers what lies beneath it";
    EXPECT_EQ(zs::test::GrabShown(filled).At(30, 20), RGB(0, 0, 255));
    EXPECT_TRUE(ShownAsDrawn(parent));
    // A window without a brush shows its parent around its drawing: the parent is painted beneath it.
    g_parentPaints = g_childPaints = 0;
    SetWindowLongPtr(glass, GWLP_USERDATA, RGB(0, 0, 255));
    InvalidateRect(glass, nullptr, TRUE);
    UpdateWindow(glass);
    zs::test::ProcessEvents();
    EXPECT_GE(g_childPaints, 1);
    EXPECT_GE(g_parentPaints, 1);
    EXPECT_EQ(zs::test::GrabShown(glass).At(30, 20), RGB(0, 0, 255));
    EXPECT_TRUE(ShownAsDrawn(parent));
    DestroyWindow(parent);
}

namespace {

struct InkCase {
    const char* face;
    int pixels;
    LANGID interfaceLanguage;
    const char* text;
    UINT format;
};

using zs::test::Px;
using zs::test::TextCanvas;

}  // namespace

// A line drawn into a rectangle as tall as its glyphs' ink shows whole: the platform places it so that its ink lies
// inside, whatever the face's ascent and descent (a Type 1 narrow face reaches far below its glyphs, a CJK face's
// line far above them), and the clipping at the rectangle cuts nothing. One row less cuts it.
TEST(DrawTextInk, ALineShowsWholeInARectangleAsTallAsItsInk) {
    const LANGID english = 0x0409, chinese = 0x0404;
    const InkCase cases[] = {
        {"Arial Narrow", 13, english, "Acquiring: 3D", DT_SINGLELINE},
        {"Arial Narrow", 13, english, "08:59:58", DT_SINGLELINE},
        {"Arial Narrow", 11, english, "E 121'34'34.1\"", DT_SINGLELINE},
        {"Arial Narrow", 13, chinese, "Acquiring: 3D", DT_SINGLELINE | DT_VCENTER},
        {"MS Shell Dlg", 11, english, "Copyright gqy", DT_SINGLELINE},
        {"MS Shell Dlg", 11, english, "Tracking", DT_SINGLELINE | DT_BOTTOM | DT_RIGHT},
        {"MS Shell Dlg", 11, chinese, "航跡記錄 gqy", DT_SINGLELINE | DT_CENTER},
        {"MS Shell Dlg", 11, chinese, "Copyright", 0},
    };
    const LCID before = GetThreadLocale();
    for (const InkCase& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.pixels) + " \"" + c.text + "\" lang " +
                     std::to_string(c.interfaceLanguage));
        SetThreadLocale(MAKELCID(c.interfaceLanguage, SORT_DEFAULT));
        TextCanvas canvas(c.face, c.pixels);
        const RECT free = canvas.Draw(c.text, RECT{10, 10, 230, 70}, c.format | DT_NOCLIP);
        ASSERT_GT(free.bottom, free.top);
        const int height = free.bottom - free.top;
        const RECT tight{10, 30, 230, 30 + height}, shorter{10, 30, 230, 30 + height - 1};
        const RECT unclipped = canvas.Draw(c.text, tight, c.format | DT_NOCLIP);
        EXPECT_TRUE(unclipped.top >= tight.top && unclipped.bottom <= tight.bottom) << Px(unclipped) << " in " << Px(tight);
        EXPECT_EQ(unclipped.bottom - unclipped.top, height);
        const RECT clipped = canvas.Draw(c.text, tight, c.format);
        EXPECT_EQ(Px(clipped), Px(unclipped)) << Px(clipped) << " drawn, " << Px(unclipped) << " unclipped";
        const RECT cut = canvas.Draw(c.text, shorter, c.format);
        EXPECT_LT(cut.bottom - cut.top, height) << Px(cut);
    }
    SetThreadLocale(before);
}

namespace {

struct WrapCase {
    LANGID interfaceLanguage;
    const char* text;
    const char* widthOf;                 // the rectangle is as wide as this text and one pixel (none: the widest line)
    std::vector<const char*> lines;      // where Windows breaks it
};

// Texts that Windows breaks between words only: at spaces, and beside each East Asian character; a word wider
// than the line (a folder's path) stays whole on its line and is clipped at the right.
const WrapCase kWrapCases[] = {
    {0x0409, "Track Log File Saved Directory", nullptr, {"Track Log File", "Saved Directory"}},
    {0x0409, "/home/user/Documents/GPS/Tracks/2026", "/home/user/Documents", {"/home/user/Documents/GPS/Tracks/2026"}},
    {0x0409, "Folder: /home/user/Documents/GPS/Tracks is full", "Folder: /home/user",
     {"Folder:", "/home/user/Documents/GPS/Tracks", "is full"}},
    {0x0407, "Bitte wählen Sie das Verzeichnis", nullptr, {"Bitte wählen Sie", "das Verzeichnis"}},
    {0x0404, "航跡記錄檔案儲存目錄", nullptr, {"航跡記錄檔", "案儲存目錄"}},
};

int ExtentOf(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

int WidthFor(HDC dc, const WrapCase& c) {
    int width = 0;
    if (c.widthOf) width = ExtentOf(dc, c.widthOf);
    else
        for (const char* l : c.lines) width = std::max(width, ExtentOf(dc, l));
    return width + 1;
}

std::string Joined(const std::vector<const char*>& lines, const char* between) {
    std::string all;
    for (const char* l : lines) all += (all.empty() ? "" : between) + std::string(l);
    return all;
}

}  // namespace

// DT_WORDBREAK puts the lines where Windows puts them: the drawn pixels are those of the expected lines drawn as
// they are.
TEST(DrawTextWrap, LinesBreakBetweenWordsOnlyAndALongWordRunsOnClipped) {
    const LCID before = GetThreadLocale();
    for (const WrapCase& c : kWrapCases) {
        SCOPED_TRACE(c.text);
        SetThreadLocale(MAKELCID(c.interfaceLanguage, SORT_DEFAULT));
        TextCanvas canvas("MS Shell Dlg", 11);
        const int width = WidthFor(canvas.Dc(), c);
        const RECT r{10, 10, 10 + width, 110};
        const zs::test::Pixels wrapped = canvas.Drawn(c.text, r, DT_WORDBREAK | DT_NOPREFIX);
        const zs::test::Pixels lines = canvas.Drawn(Joined(c.lines, "\r\n"), r, DT_NOPREFIX);
        EXPECT_TRUE(wrapped.data == lines.data) << "ink " << Px(zs::test::InkBox(wrapped, r, RGB(255, 255, 255)))
                                                << ", expected lines' ink " << Px(zs::test::InkBox(lines, r, RGB(255, 255, 255)));
    }
    SetThreadLocale(before);
}

namespace {

HWND StaticOf(HWND parent, const std::string& text, DWORD style, int width, int height) {
    return CreateWindowEx(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, parent,
                          nullptr, nullptr, nullptr);
}

HWND StaticParent() {
    HWND parent = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(parent, SW_SHOW);
    return parent;
}

// The case's width in the control's font.
int ExtentIn(HWND control, const WrapCase& c) {
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const int w = WidthFor(dc, c);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return w;
}

}  // namespace

// A static text control wraps as DrawText does: it shows the pixels of a control that is given the expected lines.
TEST(StaticWrap, AStaticBreaksItsTextAsWindowsDoes) {
    const LCID before = GetThreadLocale();
    HWND parent = StaticParent();
    for (const WrapCase& c : kWrapCases) {
        SCOPED_TRACE(c.text);
        SetThreadLocale(MAKELCID(c.interfaceLanguage, SORT_DEFAULT));
        HWND probe = StaticOf(parent, "", SS_LEFT, 10, 10);
        const int width = ExtentIn(probe, c);
        DestroyWindow(probe);
        HWND wrapping = StaticOf(parent, c.text, SS_LEFT | SS_NOPREFIX, width, 90);
        HWND given = StaticOf(parent, Joined(c.lines, "\n"), SS_LEFTNOWORDWRAP | SS_NOPREFIX, width, 90);
        const zs::test::Pixels a = zs::test::Grab(wrapping), b = zs::test::Grab(given);
        const RECT all{0, 0, width, 90};
        EXPECT_TRUE(a.data == b.data) << "ink " << Px(zs::test::InkBox(a, all, zs::test::Background(a, all)))
                                      << ", expected lines' ink " << Px(zs::test::InkBox(b, all, zs::test::Background(b, all)));
        DestroyWindow(wrapping);
        DestroyWindow(given);
    }
    DestroyWindow(parent);
    SetThreadLocale(before);
}

// A static with SS_PATHELLIPSIS shows a path too long for it on one line inside it, its start and its end: a
// different first or last letter shows.
TEST(StaticWrap, APathEllipsisShowsThePathsStartAndEndOnOneLine) {
    const LCID before = GetThreadLocale();
    HWND parent = StaticParent();
    const std::string path = "/home/user/Documents/GPS/Track Logs/2026/December/Walks";
    for (LANGID lang : {LANGID(0x0409), LANGID(0x0407), LANGID(0x0404)}) {
        SCOPED_TRACE(lang);
        SetThreadLocale(MAKELCID(lang, SORT_DEFAULT));
        auto shown = [&](const std::string& text) {
            HWND s = StaticOf(parent, text, SS_LEFT | SS_PATHELLIPSIS | SS_SUNKEN, 170, 22);
            zs::test::Pixels px = zs::test::Grab(s);
            DestroyWindow(s);
            return px;
        };
        const zs::test::Pixels whole = shown(path);
        const RECT room{1, 1, 169, 21};   // inside the sunken frame
        const RECT ink = zs::test::InkBox(whole, room, zs::test::Background(whole, room));
        ASSERT_FALSE(IsRectEmpty(&ink));
        EXPECT_LT(ink.right, room.right) << "the last letter runs into the frame: " << Px(ink);
        EXPECT_GT(ink.bottom, ink.top);
        EXPECT_LT(ink.bottom, room.bottom) << "a second line is cut at the bottom: " << Px(ink);
        // One line: as tall as the path's letters on a line of their own.
        const zs::test::Pixels shortPath = shown("/Walks");
        const RECT shortInk = zs::test::InkBox(shortPath, room, zs::test::Background(shortPath, room));
        EXPECT_LE(ink.bottom - ink.top, shortInk.bottom - shortInk.top + 2) << Px(ink) << " against " << Px(shortInk);
        std::string otherEnd = path, otherStart = path;
        otherEnd.back() = 'x';
        otherStart[1] = 'x';
        EXPECT_FALSE(shown(otherEnd).data == whole.data) << "the path's last letter is not shown";
        EXPECT_FALSE(shown(otherStart).data == whole.data) << "the path's first letters are not shown";
    }
    DestroyWindow(parent);
    SetThreadLocale(before);
}

namespace {

// A static with SS_SUNKEN shows a one-pixel half-sunken edge, as Windows draws it: the shadow along its top and left,
// the highlight along its bottom and right, whatever it holds and in every language; its text lies inside the edge.
TEST(StaticWrap, ASunkenStaticShowsItsEdgeAroundItsText) {
    const LCID before = GetThreadLocale();
    HWND parent = StaticParent();
    const struct {
        LANGID lang;
        const char* text;
    } cases[] = {{0x0409, ""}, {0x0409, "/home/user/Documents/GPS/Tracks"}, {0x0407, "Konvertierung erfolgreich! gqy"},
                 {0x0404, "轉換成功!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" lang " + std::to_string(c.lang));
        SetThreadLocale(MAKELCID(c.lang, SORT_DEFAULT));
        const int width = 173, height = 21;   // 115 x 14 units of the folder lines
        HWND s = StaticOf(parent, c.text, SS_LEFT | SS_SUNKEN, width, height);
        const zs::test::Pixels px = zs::test::Grab(s);
        DestroyWindow(s);
        ASSERT_EQ(px.width, width);
        EXPECT_EQ(zs::test::OffSunkenEdge(px), 0) << "top-left " << std::hex << px.At(1, 0) << ", bottom-right "
                                                   << px.At(1, height - 1);
        const RECT room{1, 1, width - 1, height - 1};
        const RECT ink = zs::test::InkBox(px, room, zs::test::Background(px, room));
        EXPECT_EQ(IsRectEmpty(&ink), *c.text == 0) << Px(ink);
    }
    DestroyWindow(parent);
    SetThreadLocale(before);
}

}  // namespace

// The GDI subset: device contexts over the host painter, fonts, pens, brushes, bitmaps and text.
// Antialiasing is off and the logical resolution is fixed at 96 DPI, so metrics are the same everywhere.
#pragma once
#include "platform/win/winuser.h"

// LF_FACESIZE is the byte size of lfFaceName, so a face name used as a C string holds at most 31
// characters plus its terminating null.
#define LF_FACESIZE 32
// Font description passed by pointer to CreateFontIndirect. Every field starts at zero, so a
// caller can set only the fields it needs, such as height, weight and face, and leave the rest at
// their defaults.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    // Takes FW_NORMAL (400) or FW_BOLD (700) below; the default stays 0.
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
// Filled by GetTextMetrics. It has no default initialisers, so a local instance holds
// indeterminate values until that call returns TRUE.
struct TEXTMETRIC { LONG tmHeight; LONG tmAscent; LONG tmDescent; LONG tmInternalLeading; LONG tmExternalLeading;
                    LONG tmAveCharWidth; LONG tmMaxCharWidth; LONG tmWeight; };
// Filled by GetObject for a bitmap handle; the caller passes sizeof(BITMAP) as the size and a
// pointer to this structure as the out argument.
struct BITMAP { LONG bmType; LONG bmWidth; LONG bmHeight; LONG bmWidthBytes; WORD bmPlanes; WORD bmBitsPixel; LPVOID bmBits; };

#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define TRANSPARENT 1
#define OPAQUE 2
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
// Indices for GetStockObject share one number range: brushes 0 to 5, pens 6 to 8, fonts 13 and 17.
// The HGDIOBJ returned must be cast to the handle type that matches the index.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
// Same index as NULL_BRUSH, so both names yield the same stock brush.
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
// The only raster operation defined here for BitBlt and StretchBlt.
#define SRCCOPY 0x00CC0020
// DT_TOP and DT_LEFT are zero, so they are what you get when no vertical or horizontal flag is
// given. Testing them with & is always false, so compare the masked value instead.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_DISABLED 0x0020
#define BF_RECT 0x000F
#define EDGE_RAISED 0x0005
#define EDGE_SUNKEN 0x000A
#define CLR_INVALID 0xFFFFFFFF

// BeginPaint and EndPaint work as a pair on the same window and the same PAINTSTRUCT. BeginPaint
// returns the device context and also stores it in ps->hdc.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A context from GetDC goes back through ReleaseDC with the same window.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// Memory contexts from CreateCompatibleDC are freed with DeleteDC, and bitmaps and other created
// objects with DeleteObject. SelectObject returns the previously selected object, so a caller can
// select it back before deleting its own.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int cx, int cy);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObject(HGDIOBJ object, int size, LPVOID out);
HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
COLORREF GetBkColor(HDC dc);
int GetBkMode(HDC dc);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length);
int DrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, LPSIZE size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, DWORD rop);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawState(HDC dc, HBRUSH brush, void* callback, LPARAM data, WPARAM wData, int x, int y, int cx, int cy, UINT flags);
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
BOOL DestroyIcon(HICON icon);
// Because the logical resolution is fixed, LOGPIXELSX and LOGPIXELSY give 96. A point size
// converts with MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72): 9 pt gives 9 * 96 / 72 = 12
// pixels.
int GetDeviceCaps(HDC dc, int index);
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// The MFC-style class library: application, windows, dialogs with data exchange, controls, GDI wrappers,
// message maps and worker threads, on the Win32-style core.
#pragma once
#include <functional>
#include <memory>
#include <thread>
#include <atomic>
#include "platform/mfc/CString.h"
#include "platform/win/windows.h"

// Forward declarations let the macros and classes below name these types before their definitions;
// for example, the message-map thunks call CWnd::FromHandle and CDC::FromHandle.
class CWnd;
class CCmdTarget;
class CDataExchange;
class CDC;
class CFont;
class CBitmap;
class CMenu;
class CScrollBar;
class CImageList;

// ---- small value types ----
class CPoint : public POINT {
public:
    CPoint() { x = 0, y = 0; }
    CPoint(int ix, int iy) { x = ix, y = iy; }
    CPoint(POINT p) { x = p.x, y = p.y; }
    // Splits a packed coordinate pair: the low word becomes x and the high word becomes y. Each is
    // cast through short, so negative coordinates survive; for example, 0xFFFF0005 gives x = 5, y
    // = -1.
    explicit CPoint(DWORD packed) { x = static_cast<short>(LOWORD(packed)), y = static_cast<short>(HIWORD(packed)); }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CSize : public SIZE {
public:
    CSize() { cx = 0, cy = 0; }
    CSize(int w, int h) { cx = w, cy = h; }
    CSize(SIZE s) { cx = s.cx, cy = s.cy; }
};

// Derives from RECT, so it can be passed straight to the Win32 rectangle calls through the LPRECT
// and LPCRECT conversions below. No member ever reorders left/right or top/bottom.
class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    CRect(const RECT& r) { left = r.left, top = r.top, right = r.right, bottom = r.bottom; }
    // Right and bottom are the point plus the size. For example, point (10,20) with size (30,40)
    // gives the rectangle (10,20,40,60).
    CRect(POINT p, SIZE s) { left = p.x, top = p.y, right = p.x + s.cx, bottom = p.y + s.cy; }
    // Plain subtraction with no normalising, so a rectangle whose right is less than its left
    // reports a negative width.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division truncates. For example, (0,0,5,5) has its centre at (2,2), not (2.5,2.5).
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Win32 counts a rectangle as empty when its width or height is zero or negative. A rectangle
    // with a negative width is therefore empty here even though Width() is nonzero.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // The left and top edges are inside and the right and bottom edges are outside. In
    // (0,0,10,10), point (9,9) is inside and (10,10) is not.
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    // Inflates by the negated amounts, so each side moves inward. DeflateRect(2,3) on (0,0,10,10)
    // gives (2,3,8,7): the width shrinks by twice dx.
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    bool operator==(const CRect& o) const { return left == o.left && top == o.top && right == o.right && bottom == o.bottom; }
};

// ---- message maps ----
// A message map is a static table per class: each entry names a message (and for commands and notifications the
// code and control id range) and a small thunk that calls the handler with the message's arguments.
struct AFX_MSGMAP_ENTRY {
    // The message the entry answers, such as WM_COMMAND, or a reflected message offset by
    // WM_REFLECT_BASE. The all-zero entry with a null pfn written by END_MESSAGE_MAP ends the
    // table.
    UINT nMessage;
    // The notification code for control and WM_NOTIFY entries. ON_COMMAND and the plain
    // window-message entries leave it 0.
    UINT nCode;
    // The first control or command id of the inclusive range nID..nLastID. Single-id entries
    // repeat the same id in both fields. Window-message and reflected entries use 0 for both.
    UINT nID;
    UINT nLastID;
    // Returns TRUE when handled; *result is the message's result.
    BOOL (*pfn)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

// Links one class's table to its base's table, so the lookup can move from the most derived map up
// toward CCmdTarget's.
struct AFX_MSGMAP {
    // A function rather than a pointer to the base map. Each class's table is a function-local
    // static, so it can only be reached by calling that class's GetThisMessageMap.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Notifications a parent reflects back to the control that sent them (ON_NOTIFY_REFLECT, ON_CONTROL_REFLECT).
#define WM_REFLECT_BASE 0xBC00

// Ends with private:, so any member written after it without an access label is private; CWnd and
// the other classes therefore write public: next. Because GetMessageMap is declared override, the
// class must derive from CCmdTarget.
#define DECLARE_MESSAGE_MAP()                          \
public:                                                \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;  \
private:

// Opens GetThisMessageMap and the entry array; the ON_ macros that follow become the array's
// initialisers. ThisClass is used by every AFX_THUNK cast, and TheBaseClass is used by
// END_MESSAGE_MAP to chain to the base map. Every BEGIN_MESSAGE_MAP must be closed by
// END_MESSAGE_MAP, or the braces do not balance.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
        typedef theClass ThisClass;                                                     \
        typedef baseClass TheBaseClass;                                                 \
        static_assert(sizeof(ThisClass) > 0);                                           \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Appends the terminating entry and builds the class's map, whose base link is the base class's
// GetThisMessageMap. Both are function-local statics, so they are initialised on the first call
// and shared by every later call.
#define END_MESSAGE_MAP()                                                               \
            {0, 0, 0, 0, nullptr}};                                                     \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                                             \
    }

// A lambda with no captures, so it converts to the pfn function pointer. It casts the target down
// to ThisClass, runs the body, and returns TRUE unconditionally, so an entry built with it always
// counts as handled. The void casts only silence unused-parameter warnings when the body ignores
// an argument.
#define AFX_THUNK(body) [](CCmdTarget* _t, WPARAM wParam, LPARAM lParam, LRESULT* _r) -> BOOL { \
        ThisClass* _self = static_cast<ThisClass*>(_t); (void)_self; (void)wParam; (void)lParam; (void)_r; body; return TRUE; }

// Commands and control notifications: the handler is `&CClass::Handler`, taking no arguments.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), AFX_THUNK((_self->*(fn))())},
// The handler receives the command id from the low word of wParam, so one handler can tell which
// id of the range fired. For example, an entry for 100..105 called with wParam low word 103 calls
// the handler with 103.
#define ON_COMMAND_RANGE(id, idLast, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), AFX_THUNK((_self->*(fn))(LOWORD(wParam)))},
// Unlike ON_COMMAND, it stores the notification code, so only that code for that control id takes
// this entry. Other notifications from the same control fall through to later entries or base
// maps.
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AFX_THUNK((_self->*(fn))())},
#define ON_CONTROL_RANGE(code, id, idLast, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(idLast), AFX_THUNK((_self->*(fn))(LOWORD(wParam)))},
// These shorthand macros are all ON_CONTROL with a fixed notification code, so each handler takes
// no arguments, like an ON_COMMAND handler.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
// The message is offset by WM_REFLECT_BASE, so reflected entries never collide with the parent's
// own WM_COMMAND entries. The id is 0 because the control is handling its own notifications.
#define ON_CONTROL_REFLECT(code, fn) {WM_COMMAND + WM_REFLECT_BASE, (UINT)(code), 0, 0, AFX_THUNK((_self->*(fn))())},

// Notifications: void Handler(NMHDR* pNMHDR, LRESULT* pResult).
#define ON_NOTIFY(code, id, fn) {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), \
    AFX_THUNK((_self->*(fn))(reinterpret_cast<NMHDR*>(lParam), _r))},
// The handler's first argument is wParam, which for WM_NOTIFY carries the sending control's id.
// This lets one handler serve the whole id range.
#define ON_NOTIFY_RANGE(code, id, idLast, fn) {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(idLast), \
    AFX_THUNK((_self->*(fn))(static_cast<UINT>(wParam), reinterpret_cast<NMHDR*>(lParam), _r))},
// Built on AFX_THUNK, so a reflected notification handled here always counts as handled. Use
// ON_NOTIFY_REFLECT_EX when the handler must decide.
#define ON_NOTIFY_REFLECT(code, fn) {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(code), 0, 0, \
    AFX_THUNK((_self->*(fn))(reinterpret_cast<NMHDR*>(lParam), _r))},
// The handler returns TRUE to keep the notification from the parent.
#define ON_NOTIFY_REFLECT_EX(code, fn) {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(code), 0, 0, \
    [](CCmdTarget* _t, WPARAM, LPARAM lParam, LRESULT* _r) -> BOOL { \
        return (static_cast<ThisClass*>(_t)->*(fn))(reinterpret_cast<NMHDR*>(lParam), _r); }},

// Any message: LRESULT Handler(WPARAM, LPARAM).
#define ON_MESSAGE(msg, fn) {(UINT)(msg), 0, 0, 0, AFX_THUNK(*_r = (_self->*(fn))(wParam, lParam))},

// Window messages with their usual handler names.
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, AFX_THUNK(_self->OnSysCommand(static_cast<UINT>(wParam), lParam))},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_THUNK(_self->OnPaint())},
// The icon handle the handler returns becomes the message result through _r. Handlers that return
// nothing leave the result untouched.
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, AFX_THUNK(*_r = reinterpret_cast<LRESULT>(_self->OnQueryDragIcon()))},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AFX_THUNK(_self->OnClose())},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AFX_THUNK(_self->OnDestroy())},
// The timer id arrives in wParam, so one OnTimer can serve several timers by comparing ids.
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AFX_THUNK(_self->OnTimer(static_cast<UINT_PTR>(wParam)))},
// The size type is in wParam, the width in the low word of lParam and the height in the high word.
// LOWORD and HIWORD are unsigned, so there is no sign extension. For example, lParam 0x01E00280
// gives cx 640, cy 480.
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AFX_THUNK(_self->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, AFX_THUNK(_self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))},
// The scroll code is the low word of wParam. The position is the high word, cast through short to
// sign-extend it. The control that sent the message is found from the handle in lParam through
// CWnd::FromHandle.
#define ON_WM_HSCROLL() {WM_HSCROLL, 0, 0, 0, AFX_THUNK(_self->OnHScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))},
#define ON_WM_VSCROLL() {WM_VSCROLL, 0, 0, 0, AFX_THUNK(_self->OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))},
// The mouse position is unpacked by CPoint's DWORD constructor, so coordinates left of or above
// the client area arrive negative rather than near 65535.
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, 0, AFX_THUNK(_self->OnLButtonDown(static_cast<UINT>(wParam), CPoint(static_cast<DWORD>(lParam))))},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, AFX_THUNK(_self->OnLButtonUp(static_cast<UINT>(wParam), CPoint(static_cast<DWORD>(lParam))))},
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, 0, AFX_THUNK(_self->OnMouseMove(static_cast<UINT>(wParam), CPoint(static_cast<DWORD>(lParam))))},
// The virtual key is in wParam, the repeat count in the low word of lParam and the key flags in
// its high word.
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, AFX_THUNK(_self->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))},
// The control id is in wParam and the DRAWITEMSTRUCT pointer is in lParam. The pointer is only
// valid during the call.
#define ON_WM_DRAWITEM() {WM_DRAWITEM, 0, 0, 0, AFX_THUNK(_self->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))},
// These kinds are the third argument of OnCtlColor. ON_WM_CTLCOLOR maps each WM_CTLCOLOR* message
// to exactly one of them.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
// Builds one colour entry. The DC comes from wParam and the child control from lParam, each
// wrapped by its FromHandle. The brush the handler returns is stored as the message result, which
// is how the control gets its background brush.
#define AFX_CTLCOLOR_ENTRY(msg, kind) {(UINT)(msg), 0, 0, 0, AFX_THUNK(*_r = reinterpret_cast<LRESULT>(_self->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), kind)))},
// Every WM_CTLCOLOR* message reaches OnCtlColor with its CTLCOLOR_* kind.
#define ON_WM_CTLCOLOR() AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC, CTLCOLOR_STATIC) AFX_CTLCOLOR_ENTRY(WM_CTLCOLORDLG, CTLCOLOR_DLG) \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORBTN, CTLCOLOR_BTN) AFX_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT, CTLCOLOR_EDIT) \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX) AFX_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX) \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR)
// Whatever OnEraseBkgnd returns becomes the message result. By Win32 convention, nonzero tells the
// system the background is already erased.
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, AFX_THUNK(*_r = _self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))))},
// OnCreate's return becomes the result of WM_CREATE. By Win32 convention, -1 makes the window
// creation fail.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AFX_THUNK(*_r = _self->OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam)))},

// ---- command targets ----
class CCmdTarget {
public:
    // The virtual destructor lets windows and applications be deleted through a CCmdTarget
    // pointer.
    virtual ~CCmdTarget() = default;
    // The root of every map chain: the base link of each first-level map derived from CCmdTarget
    // points here.
    static const AFX_MSGMAP* GetThisMessageMap();
    // Returns the most derived class's map, because each DECLARE_MESSAGE_MAP overrides it. This is
    // why lookup begins at the real class even when it is called through a base pointer.
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // Finds the handler of a message in this class's map and its bases'; true when one handled it.
    BOOL DispatchFromMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

// ---- GDI wrappers ----
class CGdiObject {
public:
    // Owns one GDI handle in m_hObject. Copying is deleted so that two wrappers never hold the
    // same handle, and the destructor calls DeleteObject.
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    BOOL DeleteObject();
    // Stores h over any handle already held without freeing that one, so release or detach the old
    // handle before reusing a wrapper. It returns whether h is non-null, which is how
    // CreateSolidBrush and CreatePen report success.
    BOOL Attach(HGDIOBJ h) { m_hObject = h; return h != nullptr; }
    // Hands the handle back and clears the member, so the handle is no longer the wrapper's to
    // delete.
    HGDIOBJ Detach() { HGDIOBJ h = m_hObject; m_hObject = nullptr; return h; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    HGDIOBJ m_hObject = nullptr;
    bool m_bOwned = true;
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lf);
    // The size is in tenths of a point: 90 asks for a 9-point font and 120 for a 12-point font.
    BOOL CreatePointFont(int tenthsOfPoint, LPCTSTR face, CDC* dc = nullptr);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCTSTR face);
    // Fills *lf through GetObject. It returns the number of bytes written, which is 0 when the
    // handle is not a valid font.
    int GetLogFont(LOGFONT* lf) { return ::GetObject(m_hObject, sizeof(LOGFONT), lf); }
    // Lets a CFont be passed wherever an HFONT is expected, such as to SelectObject or to
    // WM_SETFONT.
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT h);
};

class CBitmap : public CGdiObject {
public:
    BOOL LoadBitmap(UINT id);
    BOOL CreateCompatibleBitmap(CDC* dc, int cx, int cy);
    // Fills *bm with the bitmap's size and format through GetObject. It returns 0 on failure.
    int GetBitmap(BITMAP* bm) { return ::GetObject(m_hObject, sizeof(BITMAP), bm); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP h);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Creates the brush at construction. A failed creation leaves m_hObject null, and HBRUSH()
    // then yields null.
    explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
    BOOL CreateSolidBrush(COLORREF c) { return Attach(::CreateSolidBrush(c)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF c) { CreatePen(style, width, c); }
    BOOL CreatePen(int style, int width, COLORREF c) { return Attach(::CreatePen(style, width, c)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

// Wraps an HDC without deriving from CGdiObject. Attach and Detach only set or clear m_hDC;
// copying is deleted so two wrappers never share the handle.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc) { m_hDC = dc; return dc != nullptr; }
    HDC Detach() { HDC d = m_hDC; m_hDC = nullptr; return d; }
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Returns the object that was selected before. By GDI rule, select it back before deleting an
    // object that is still selected into the DC.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    CGdiObject* SelectStockObject(int index);
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    // Passes the string's length explicitly, so the whole CString is drawn, including any embedded
    // characters past a terminator.
    BOOL TextOut(int x, int y, const CString& s) { return ::TextOut(m_hDC, x, y, s, s.GetLength()); }
    BOOL TextOut(int x, int y, LPCTSTR s, int n) { return ::TextOut(m_hDC, x, y, s, n); }
    // With DT_CALCRECT in the format, Win32 writes the measured size into *r instead of drawing,
    // so r must point to writable storage.
    int DrawText(const CString& s, LPRECT r, UINT format) { return ::DrawText(m_hDC, s, s.GetLength(), r, format); }
    int DrawText(LPCTSTR s, int n, LPRECT r, UINT format) { return ::DrawText(m_hDC, s, n, r, format); }
    CSize GetTextExtent(const CString& s) const;
    CSize GetTextExtent(LPCTSTR s, int n) const;
    BOOL GetTextMetrics(TEXTMETRIC* tm) const { return ::GetTextMetrics(m_hDC, tm); }
    void FillSolidRect(LPCRECT r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    // A null CBrush pointer passes a null brush handle straight to ::FillRect.
    void FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, b ? static_cast<HBRUSH>(*b) : nullptr); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }
    // DST_ICON is always added to flags, so callers pass only the state bits such as DSS_DISABLED.
    // The icon travels in the lParam slot, and the size is used as given.
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr) {
        return ::DrawState(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, pt.x, pt.y, size.cx, size.cy, flags | DST_ICON);
    }
    // Returns the previous current position that MoveToEx reports, wrapped as a CPoint.
    CPoint MoveTo(int x, int y) { POINT p; ::MoveToEx(m_hDC, x, y, &p); return CPoint(p); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    // Reads all four edges from r, so r must not be null.
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    // A null src sends a null source DC. This only suits raster operations that read no source,
    // such as PATCOPY or BLACKNESS.
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    HDC m_hDC = nullptr;
protected:
    bool m_temporary = false;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // Filled during painting. Its rcPaint member holds the area that needs drawing, in client
    // coordinates.
    PAINTSTRUCT m_ps;
private:
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;
private:
    HWND m_hWnd;
};

// The destructor is the default and does not destroy m_hMenu, so a CMenu never frees the menu it
// wraps.
class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu() = default;
    static CMenu* FromHandle(HMENU menu);
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr) { return ::AppendMenu(m_hMenu, flags, id, text); }
    // Returns the item's previous enabled state. When the item does not exist, Win32 returns -1,
    // which becomes 0xFFFFFFFF after the cast to UINT.
    UINT EnableMenuItem(UINT id, UINT flags) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, id, flags)); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    HMENU m_hMenu = nullptr;
};

// ---- windows ----
class CWnd : public CCmdTarget {
    DECLARE_MESSAGE_MAP()
public:
    CWnd() = default;
    ~CWnd() override;
    // Copying is deleted because each object stands for one window binding. A copy would hand the
    // same HWND and subclass state to two objects.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The permanent object bound to a handle, or a temporary one that lives until the window is destroyed.
    static CWnd* FromHandle(HWND hwnd);
    // Declared beside FromHandle. Only FromHandle's declaration comments on temporaries, and
    // nothing here says this one makes any.
    static CWnd* FromHandlePermanent(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Routes the window's messages through this object's WindowProc (and message map) first.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Called once the object is bound to its window, before the window's messages go through it (also for
    // windows the object creates): the place to adjust the new window's style.
    virtual void PreSubclassWindow() {}
    HWND UnsubclassWindow();

    // The virtual Create and CreateEx let control and dialog classes add overloads. CButton shows
    // the pattern of keeping the base forms visible with a using-declaration.
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    // Messages.
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessage(m_hWnd, msg, wParam, lParam); }
    // Queues the message and returns at once with whether it was queued. SendMessage runs the
    // target's procedure and returns its result before returning.
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessage(m_hWnd, msg, wParam, lParam); }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendDlgItemMessage(m_hWnd, id, msg, wParam, lParam); }
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Reports through its return whether the message was handled, and writes the message's result
    // to *result. CDialog overrides it.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification reflected from this control's parent; TRUE when this control handled it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The default returns FALSE, reporting the message as not consumed. Overrides return TRUE for
    // messages they fully handled.
    virtual BOOL PreTranslateMessage(MSG* msg) { return FALSE; }
    virtual void PostNcDestroy() {}
    // Empty by default, so a class that does not override it exchanges no data with its controls.
    virtual void DoDataExchange(CDataExchange* dx) {}
    // Runs the default handling of the message being handled.
    LRESULT Default();

    // State and text.
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
    // size counts the terminator. The text is cut to size-1 characters, and the number of
    // characters copied is returned.
    int GetWindowText(LPTSTR buffer, int size) const { return ::GetWindowText(m_hWnd, buffer, size); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    // GetWindowLongPtr returns a LONG_PTR, and only its low 32 bits are kept as the style.
    // GetExStyle does the same for the extended style.
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    // WM_SETICON returns the icon that was set before for that size. big chooses ICON_BIG or
    // ICON_SMALL.
    HICON SetIcon(HICON icon, BOOL big) { return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon))); }
    CMenu* GetSystemMenu(BOOL revert) const;

    // Geometry.
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    // Converts the rectangle's edges to a position and size. For example, (10,10,110,60) moves the
    // window to (10,10) with width 100 and height 50.
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    // Win32 always reports the client rectangle with left and top at 0, so right and bottom are
    // the width and height.
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT r) const;
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT r) const;
    void CenterWindow(CWnd* alternateOwner = nullptr) {}
    // A null rectangle invalidates the whole client area. erase decides whether WM_ERASEBKGND
    // comes before the next WM_PAINT.
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
    // Win32 sends WM_PAINT straight to the window when its update region is not empty. Otherwise
    // the call does nothing.
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // Each DC obtained from GetDC must be handed back to ReleaseDC on the same window.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // Family.
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    // Goes through FromHandle, so for a control not bound to a permanent object the pointer may be
    // a temporary. Do not keep it past the window's destruction.
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    // The raw-handle form creates no CWnd wrapper at all.
    void GetDlgItem(int id, HWND* out) const { *out = ::GetDlgItem(m_hWnd, id); }
    // Returns the window that had the focus before, wrapped through FromHandle.
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }

    // Dialog-item helpers.
    void SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
    int GetDlgItemText(int id, LPTSTR buffer, int size) const { return static_cast<int>(::GetDlgItemText(m_hWnd, id, buffer, size)); }
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
    // When the text is not a number in range, Win32 sets *translated to FALSE and returns 0. Pass
    // translated to tell a typed 0 from bad input.
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, id, translated, isSigned); }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    // Win32 checks the button check and unchecks every other button in first..last.
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    // The id of the first checked button of the range, 0 when none is checked.
    int GetCheckedRadioButton(int first, int last) const {
        // Scans the ids in order, and only BST_CHECKED counts, not indeterminate. For example,
        // with 1001..1003 and 1002 checked it returns 1002. When several are checked, the lowest
        // id wins.
        for (int id = first; id <= last; ++id)
            if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
        return 0;
    }
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Timers and boxes.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

    // Default message handlers (each runs the default handling).
    void OnSysCommand(UINT id, LPARAM lParam) { Default(); }
    void OnPaint() { Default(); }
    // Passes the default handling's result through, so without an override the window gets
    // whatever icon the default processing returns.
    HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
    void OnClose() { Default(); }
    void OnDestroy() { Default(); }
    void OnTimer(UINT_PTR id) { Default(); }
    void OnSize(UINT type, int cx, int cy) { Default(); }
    void OnShowWindow(BOOL show, UINT status) { Default(); }
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { Default(); }
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) { Default(); }
    void OnLButtonDown(UINT flags, CPoint p) { Default(); }
    void OnLButtonUp(UINT flags, CPoint p) { Default(); }
    void OnMouseMove(UINT flags, CPoint p) { Default(); }
    void OnKeyDown(UINT ch, UINT rep, UINT flags) { Default(); }
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) { Default(); }
    // Returns the brush the default handling chose. Overrides usually set colours on dc and return
    // their own brush, which must outlive the paint.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) { return reinterpret_cast<HBRUSH>(Default()); }
    BOOL OnEraseBkgnd(CDC* dc) { return static_cast<BOOL>(Default()); }
    int OnCreate(CREATESTRUCT* cs) { return static_cast<int>(Default()); }

protected:
    // Owner-drawn controls draw themselves when the parent reflects WM_DRAWITEM.
    virtual BOOL OnReflectDrawItem(LPDRAWITEMSTRUCT dis) { return FALSE; }
    // Returns FALSE here; CDialog overrides it to return TRUE.
    virtual BOOL IsDialogWindow() const { return FALSE; }
    WNDPROC m_pfnSuper = nullptr;
    // AfxWndProc needs the protected members, such as m_pfnSuper, to route a window's messages
    // through its object.
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;
};

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- data exchange ----
class CDataExchange {
public:
    // Binds the exchange to one window and one direction. The DDX and DDV functions read both from
    // the object they are given.
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    bool m_bEditLastControl = false;
    // Set when a validation failed: the user was told, the rest of the exchange is skipped.
    bool m_bFailed = false;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    void Fail();
};

// Binds the control object to the dialog item with that id. Later calls on the object then act on
// the control.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The value is an index into a group of radio buttons rather than a control id.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// Validates the value given, so it belongs right after the DDX_Text call that filled that value.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);

// ---- dialogs ----
class CDialog : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    CDialog() = default;
    // Stores the template id and the parent. DoModal and the default Create can then run without
    // repeating them.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
    ~CDialog() override;
    // Modeless: creates the dialog from its template as a child (or owned window) of parent.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Modal: runs the dialog until EndDialog and returns its result (-1 when it could not be created).
    virtual INT_PTR DoModal();
    // The result passed here is what DoModal returns.
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
protected:
    // Marks the object as a dialog window by overriding CWnd's FALSE.
    BOOL IsDialogWindow() const override { return TRUE; }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HWND CreateFromTemplate(UINT templateId, HWND parent);
};

// ---- controls ----
class CButton : public CWnd {
public:
    using CWnd::Create;
    // Creates a window of the fixed "Button" class. The using-declaration above keeps CWnd's
    // Create overloads callable, since declaring this one would otherwise hide them.
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("Button", caption, style, rect, parent, id, nullptr);
    }
    // Returns BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
    // Keeps only the low 8 bits of the window style, dropping the general window-style bits from
    // the upper bits.
    UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // BM_SETIMAGE returns the image that was set before, which stays the caller's to free.
    HBITMAP SetBitmap(HBITMAP bm) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm))); }
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon))); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis) {}
protected:
    // Calls DrawItem and returns TRUE, so a reflected WM_DRAWITEM counts as handled even when
    // DrawItem is left empty.
    BOOL OnReflectDrawItem(LPDRAWITEMSTRUCT dis) override { DrawItem(dis); return TRUE; }
};

class CStatic : public CWnd {
public:
    HBITMAP SetBitmap(HBITMAP bm) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm))); }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
    // Unlike SetBitmap, STM_SETICON takes the icon in wParam with no image type.
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

class CEdit : public CWnd {
public:
    // Sends the same limit message as LimitText. In Win32, 0 means the control's largest limit.
    void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    // Start and end are character positions: (0,-1) selects all, and a start of -1 removes the
    // selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void GetSel(int& start, int& end) const;
    // canUndo travels in wParam, and the new text replaces the current selection at the caret.
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
};

class CComboBox : public CWnd {
public:
    // In a sorted combo box the string goes to its sorted place. The returned index, or CB_ERR or
    // CB_ERRSPACE on failure, says where.
    int AddString(LPCTSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
    // Does not sort, and index -1 appends at the end.
    int InsertString(int index, LPCTSTR s) { return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s))); }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // The buffer must hold GetLBTextLen(index)+1 characters for the terminator.
    int GetLBText(int index, LPTSTR buffer) const { return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer))); }
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }
    // Matches a prefix, ignoring case, searching from the item after start and wrapping round.
    // Pass -1 to search from the top.
    int FindString(int start, LPCTSTR s) const { return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s))); }
    int FindStringExact(int start, LPCTSTR s) const { return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s))); }
    int SelectString(int start, LPCTSTR s) { return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s))); }
    int SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data))); }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
    BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis) {}
};

class CListBox : public CWnd {
public:
    // Virtual, so derived list boxes can change how items are added. ResetContent is virtual for
    // the same reason.
    virtual int AddString(LPCTSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
    int InsertString(int index, LPCTSTR s) { return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s))); }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    virtual void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    // The buffer must hold GetTextLen(index)+1 characters for the terminator.
    int GetText(int index, LPTSTR buffer) const { return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer))); }
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
    int FindString(int start, LPCTSTR s) const { return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s))); }
    int FindStringExact(int start, LPCTSTR s) const { return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s))); }
    int SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data))); }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index))); }
    // The extent is in pixels. A horizontal scroll bar appears only when the extent is wider than
    // the list box.
    void SetHorizontalExtent(int extent) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent)); }
    int GetHorizontalExtent() const { return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis) {}
};

class CScrollBar : public CWnd {};

// The destructor is the default and does not destroy m_hImageList. Only DeleteImageList frees it,
// and it also clears the handle.
class CImageList {
public:
    CImageList() = default;
    // Wraps an existing image list handle without taking anything else from it.
    explicit CImageList(HIMAGELIST h) : m_hImageList(h) {}
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow) { m_hImageList = ImageList_Create(cx, cy, flags, initial, grow); return m_hImageList != nullptr; }
    // A null mask is allowed. Returns the index of the first image added, or -1 on failure.
    int Add(CBitmap* bm, CBitmap* mask) { return ImageList_Add(m_hImageList, bm ? static_cast<HBITMAP>(*bm) : nullptr, mask ? static_cast<HBITMAP>(*mask) : nullptr); }
    BOOL Draw(CDC* dc, int image, POINT pt, UINT style) { return ImageList_Draw(m_hImageList, image, dc ? dc->m_hDC : nullptr, pt.x, pt.y, style); }
    // The icon returned belongs to the caller, who must free it with DestroyIcon.
    HICON ExtractIcon(int image) { return ImageList_GetIcon(m_hImageList, image, 0); }
    BOOL GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }
    BOOL DeleteImageList() { BOOL r = ImageList_Destroy(m_hImageList); m_hImageList = nullptr; return r; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    HIMAGELIST m_hImageList = nullptr;
};

class CTabCtrl : public CWnd {
public:
    ~CTabCtrl() override;
    LONG InsertItem(int index, LPCTSTR text);
    LONG InsertItem(int index, TCITEM* item) { return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item))); }
    LONG InsertItem(UINT mask, int index, LPCTSTR text, int image, LPARAM param);
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
    BOOL GetItem(int index, TCITEM* item) const { return static_cast<BOOL>(SendMessage(TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(int index, TCITEM* item) { return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item))); }
    BOOL GetItemRect(int index, LPRECT r) const { return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(r))); }
    // Returns the index of the tab under the point in info, or -1 when there is none.
    int HitTest(TCHITTESTINFO* info) const { return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
    // With larger TRUE, turns a display rectangle into the window rectangle that holds it; with
    // FALSE, it does the reverse.
    void AdjustRect(BOOL larger, LPRECT r) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(r)); }
    // The image list the control draws from; nullptr when it has none.
    CImageList* GetImageList() const;
    CImageList* SetImageList(CImageList* list);
    virtual void DrawItem(LPDRAWITEMSTRUCT dis) {}
protected:
    BOOL OnReflectDrawItem(LPDRAWITEMSTRUCT dis) override { DrawItem(dis); return TRUE; }
private:
    // mutable, so const members such as GetImageList can change it.
    mutable CImageList m_imageListView;
};

class CProgressCtrl : public CWnd {
public:
    // The lower bound goes in the low word and the upper in the high word, so each must fit in 16
    // bits. SetRange(0,100) sends 100 in the high word.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    // The 32-bit form passes the bounds separately, so ranges beyond 16 bits work.
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void GetRange(int& lower, int& upper) const;
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    // Moves the bar by delta and returns the position before the move.
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    // Advances by the step set with SetStep and returns the previous position.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class CSpinButtonCtrl : public CWnd {
public:
    // Unlike the progress bar, the up-down control wants the maximum in the low word and the
    // minimum in the high word. SetRange(0,100) sends 100 in the low word and 0 in the high word.
    void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower)); }
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    DWORD GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
    // Writes the bounds through the pointers passed in wParam and lParam.
    void GetRange32(int& lower, int& upper) const { SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper)); }
    // Only the low 16 bits of pos are sent. Use SetPos32 for values beyond that range.
    int SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(pos, 0))); }
    int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
    int SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
    // When error is given, it is set nonzero if the position could not be read from the buddy.
    int GetPos32(BOOL* error = nullptr) const { return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error))); }
    // A null buddy passes a null handle. Returns the previous buddy, wrapped through FromHandle.
    CWnd* SetBuddy(CWnd* buddy) { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr)))); }
    CWnd* GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
    // The base is 10 or 16 and sets how the buddy shows the position.
    int SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
};

// ---- application ----
class CWinApp : public CCmdTarget {
    DECLARE_MESSAGE_MAP()
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;
    // Returning FALSE ends the program after ExitInstance without entering the message loop, as
    // described at Run.
    virtual BOOL InitInstance() { return TRUE; }
    // The returned value is the program's exit code.
    virtual int ExitInstance() { return 0; }
    // The program's life: InitInstance, and when it returns TRUE the message loop until WM_QUIT; then ExitInstance.
    virtual int Run();
    void OnHelp() {}
    void Enable3dControlsStatic() {}
    void Enable3dControls() {}  // the shared-library form's name; the controls are drawn alike here
    HICON LoadIcon(UINT id) const { return ::LoadIcon(nullptr, MAKEINTRESOURCE(id)); }
    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
};

CWinApp* AfxGetApp();
// Hosting other components in dialogs needs nothing here.
inline void AfxEnableControlContainer() {}
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// main() of a program on this library: starts the GUI, runs the application object, shuts the GUI down.
int AfxWinMain(int argc, char** argv);

// Message boxes with the application's name as caption.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = -1);

// ---- worker threads ----
typedef UINT (*AFX_THREADPROC)(LPVOID);
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_LOWEST (-2)
// Passed in AfxBeginThread's flags to create the thread without starting its procedure until
// ResumeThread.
#define CREATE_SUSPENDED 0x00000004

class CWinThread {
public:
    ~CWinThread();
    // Reads only m_finished, which starts false. A thread created suspended and never resumed
    // therefore still reports running.
    BOOL IsRunning() const { return !m_finished.load(); }
    DWORD ResumeThread();
    BOOL SetThreadPriority(int) { return TRUE; }
    UINT m_exitCode = 0;
    BOOL m_bAutoDelete = FALSE;   // threads are freed by their joiner (AfxJoinThread), never by themselves
    DWORD m_nThreadID = 0;
private:
    // The friend functions reach Start and the private state that only AfxBeginThread and
    // AfxJoinThread should touch.
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, void*);
    friend void AfxJoinThread(CWinThread*&);
    void Start();
    AFX_THREADPROC m_proc = nullptr;
    LPVOID m_param = nullptr;
    // A std::thread that is still joinable when destroyed calls std::terminate. This is why every
    // thread must be joined with AfxJoinThread before it is freed.
    std::thread m_thread;
    // Atomic because the worker writes it and other threads read it through IsRunning.
    std::atomic<bool> m_finished{false};
    // Atomic because it is read and written from more than one thread.
    std::atomic<bool> m_started{false};
    // Atomic for the same reason, since it is read across threads.
    std::atomic<DWORD> m_ownerThreadId{0};
};

// Starts a worker thread running proc(param). The starter owns the thread: it must join it with AfxJoinThread.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, void* security = nullptr);
// Ends the calling worker thread with an exit code (returns from its procedure).
[[noreturn]] void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);
// Waits for the thread to end, serving messages sent to the waiting thread meanwhile (so a worker blocked in a
// SendMessage or a message box to this thread can finish), then frees it and sets the pointer to null.
void AfxJoinThread(CWinThread*& thread);
// Joins every thread started by AfxBeginThread that nobody has joined yet.
void AfxJoinAllThreads();
// Threads started by AfxBeginThread and not yet joined (running or ended).
int AfxThreadCount();

// The library's string for a help or prompt id, as an empty CString when missing.
CString AfxLoadString(UINT id);

// The MFC-style class library on the window core.
#include "platform/mfc/afxwin.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>
#include "platform/win/app.h"
#include "platform/win/wincore.h"

namespace {

// One recursive lock guards both handle maps. It must be recursive because FromHandle holds it
// while calling FromHandlePermanent, which takes it again.
std::recursive_mutex g_mapLock;
// Handles bound by Attach to their long-lived objects. The map does not own them, and Detach
// removes an entry only while it still points at the detaching object.
std::map<HWND, CWnd*> g_permanent;
// Wrapper objects that FromHandle makes for handles with no bound object. This map owns them, and
// DropTemporary frees each one when its window is destroyed.
std::map<HWND, std::unique_ptr<CWnd>> g_temporary;
// The single application object. The CWinApp constructor sets it and its destructor clears it;
// AfxGetApp and AfxGetMainWnd read it.
CWinApp* g_app = nullptr;

// The message AfxWndProc is handling, kept so that Default can pass it on without being given its
// arguments.
struct CurrentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// A per-thread stack, because window procedures nest: a handler that sends another message pushes
// a second entry, and Default uses the innermost one.
thread_local std::vector<CurrentMessage> t_messages;

// Given to the window core as its destroy listener; frees the temporary wrapper for the handle and
// does nothing for handles that have none.
void DropTemporary(HWND hwnd) {
    // Moved out while the lock is held, so the wrapper's destructor runs only after the lock is
    // released.
    std::unique_ptr<CWnd> temp;
    {
        std::lock_guard<std::recursive_mutex> g(g_mapLock);
        auto it = g_temporary.find(hwnd);
        if (it == g_temporary.end()) return;
        temp = std::move(it->second);
        g_temporary.erase(it);
    }
    // Cleared before the unique_ptr frees the wrapper, so the CWnd destructor sees no handle and
    // neither destroys the window again nor touches the permanent map.
    temp->m_hWnd = nullptr;
}

// A namespace-scope object whose constructor registers DropTemporary when this file's statics are
// initialized.
struct DestroyListenerInstaller {
    DestroyListenerInstaller() { zs::win::SetDestroyListener(DropTemporary); }
} g_installDestroyListener;

// The dialog procedure passed to template creation handles nothing; messages reach the dialog
// object through AfxWndProc once the create hook has subclassed the window.
INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

// ---------------- CCmdTarget ----------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // Holds only the terminating entry (null pfn) and no base map, so the walk in DispatchFromMap
    // stops here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks this class's map and then each base map, and takes the first entry that matches. Command
// and notify messages and their reflected forms also compare the notification code; only the
// unreflected ones compare the id range. Example: a WM_COMMAND with id 5 matches an entry with nID
// 3 and nLastID 7 whose code equals the given one.
BOOL CCmdTarget::DispatchFromMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    bool matchCode = message == WM_COMMAND || message == WM_NOTIFY || message == WM_COMMAND + WM_REFLECT_BASE ||
                     message == WM_NOTIFY + WM_REFLECT_BASE;
    bool matchId = message == WM_COMMAND || message == WM_NOTIFY;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        // Entry arrays end with an entry whose pfn is null.
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage != message) continue;
            if (matchCode && e->nCode != code) continue;
            if (matchId && (id < e->nID || id > e->nLastID)) continue;
            LRESULT r = 0;
            // The handler reports whether it took the message, and only then is its result copied
            // out. The first matching entry decides even when it declines: later entries and base
            // maps are not tried.
            if (e->pfn(this, wParam, lParam, &r)) {
                if (result) *result = r;
                return TRUE;
            }
            return FALSE;
        }
        if (!map->pfnGetBaseMap) break;
    }
    return FALSE;
}

// Routes the command to the message map as a WM_COMMAND with the given code and id.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return DispatchFromMap(WM_COMMAND, static_cast<UINT>(code), id, wParam, lParam, result);
}

// ---------------- CWnd ----------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
    // Only a bound object has anything to unbind.
    if (m_hWnd) {
        HWND h = m_hWnd;
        // A window still open when its object goes: close it first, so no message reaches a dead object.
        if (IsWindow(h) && FromHandlePermanent(h) == this) ::DestroyWindow(h);
        // Runs even when the window was already gone or bound to another object; Detach clears the
        // permanent entry only if it names this object.
        Detach();
    }
}

// Looks only at objects bound by Attach and never creates one, so windows made outside the library
// give nullptr.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(g_mapLock);
    auto it = g_permanent.find(hwnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

// Returns the bound object when there is one. Otherwise it returns a temporary wrapper made once
// per handle and reused until the window is destroyed. Null or dead handles give nullptr. The map
// owns the temporary, so callers must not delete it.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    std::lock_guard<std::recursive_mutex> g(g_mapLock);
    if (CWnd* p = FromHandlePermanent(hwnd)) return p;
    // operator[] inserts an empty slot on the first lookup, which is filled just below.
    auto& temp = g_temporary[hwnd];
    if (!temp) {
        temp = std::make_unique<CWnd>();
        temp->m_hWnd = hwnd;
    }
    return temp.get();
}

// Binds the handle to this object and silently replaces any object already bound to it. The window
// procedure is left alone; SubclassWindow changes it.
BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd) return FALSE;
    std::lock_guard<std::recursive_mutex> g(g_mapLock);
    g_permanent[hwnd] = this;
    m_hWnd = hwnd;
    return TRUE;
}

// Returns the handle it held, or nullptr if none, and always leaves the object unbound.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::recursive_mutex> g(g_mapLock);
        auto it = g_permanent.find(h);
        // Another object may have been attached to the same handle since; its entry is left in
        // place.
        if (it != g_permanent.end() && it->second == this) g_permanent.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

// The object is bound before the window procedure changes, so the first message AfxWndProc
// receives finds it. The replaced procedure is kept for DefWindowProc.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    // If the procedure already was AfxWndProc, m_pfnSuper stays unset. DefWindowProc then falls
    // back to ::DefWindowProc instead of calling AfxWndProc again in a loop.
    if (old != AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

// Fails without a parent, or when the parent has no child with that id.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    HWND item = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return item ? SubclassWindow(item) : FALSE;
}

// Puts back the saved procedure only if one was saved, then unbinds.
HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// Create always adds WS_CHILD.
BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
    // The hook hands the new handle to SubclassWindow. It is set only for this one CreateWindowEx
    // call and cleared afterwards, so it applies only to the window made here.
    zs::win::SetCreateHook([this](HWND h) { SubclassWindow(h); });
    HWND h = ::CreateWindowEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, param);
    zs::win::SetCreateHook(nullptr);
    return h != nullptr;
}

// Returns FALSE when nothing is bound. The object itself survives; AfxWndProc unbinds it at
// WM_NCDESTROY.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// Windows with no bound object go straight to the system default. For the others, the message is
// pushed for Default, routed through the object's WindowProc, then popped.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd) return ::DefWindowProc(hwnd, message, wParam, lParam);
    t_messages.push_back({hwnd, message, wParam, lParam});
    LRESULT r = wnd->WindowProc(message, wParam, lParam);
    t_messages.pop_back();
    // Checked after WindowProc, because the WM_NCDESTROY handler may already have detached or
    // replaced the object; only the object still bound is unbound here.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        // The window is gone: unbind the object, then let it clean up (it may delete itself).
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        // Called last because PostNcDestroy may delete wnd, and nothing touches wnd afterwards.
        wnd->PostNcDestroy();
    }
    return r;
}

// Messages the object's handlers do not take fall through to DefWindowProc, which reaches the
// original procedure of a subclassed window.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Passes on the message this thread is handling now, as pushed by AfxWndProc. Outside any message
// it returns 0.
LRESULT CWnd::Default() {
    if (t_messages.empty()) return 0;
    CurrentMessage m = t_messages.back();
    return DefWindowProc(m.msg, m.wParam, m.lParam);
}

// Command, notify and owner-draw messages get their special routing first. Everything else, and
// owner-draw messages the child did not take, goes to the message map with code and id 0.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_COMMAND:
        // A handled command always yields a result of 0.
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) {
            *result = r;
            return TRUE;
        }
        return FALSE;
    }
    // Owner-draw is reflected to the control being drawn. TRUE is the result Windows takes to mean
    // the item was drawn.
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        if (dis) {
            CWnd* child = FromHandlePermanent(dis->hwndItem);
            LRESULT r = 0;
            if (child && child->OnChildNotify(message, wParam, lParam, &r)) {
                *result = TRUE;
                return TRUE;
            }
        }
        break;
    }
    }
    return DispatchFromMap(message, 0, 0, wParam, lParam, result);
}

// The low word of wParam is the id and the high word the notification code; lParam is the sending
// control, or null. Example: wParam 0x00010005 gives id 5 and code 1.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control) {
        // The control may handle its own notification first (ON_CONTROL_REFLECT).
        CWnd* child = FromHandlePermanent(control);
        LRESULT r = 0;
        // The child != this test keeps a window from reflecting its own command to itself.
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    LRESULT r = 0;
    return OnCmdMsg(id, code, wParam, lParam, &r);
}

// Uses the same order as OnCommand: first the sending control's reflected handler, then this
// window's map keyed by the header's code and id. A null header returns FALSE.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (!nm) return FALSE;
    CWnd* child = FromHandlePermanent(nm->hwndFrom);
    if (child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
    return DispatchFromMap(WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom), wParam, lParam, result);
}

// Turns a parent's message into its reflected form and looks it up in this control's map with id
// 0. DispatchFromMap does not compare ids for reflected messages.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    // Owner-draw goes to OnReflectDrawItem rather than to the map.
    case WM_DRAWITEM: return OnReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        return DispatchFromMap(WM_NOTIFY + WM_REFLECT_BASE, nm->code, 0, wParam, lParam, result);
    }
    case WM_COMMAND:
        return DispatchFromMap(WM_COMMAND + WM_REFLECT_BASE, HIWORD(wParam), 0, wParam, lParam, result);
    }
    return FALSE;
}

// Asks for the length first and gives the buffer one more character for the terminator.
void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLength(m_hWnd);
    char* buf = text.GetBuffer(n + 1);
    ::GetWindowText(m_hWnd, buf, n + 1);
    text.ReleaseBuffer();
}

// A missing control empties the text and returns 0; otherwise the text's length is returned.
int CWnd::GetDlgItemText(int id, CString& text) const {
    CWnd* item = GetDlgItem(id);
    if (!item) {
        text.Empty();
        return 0;
    }
    item->GetWindowText(text);
    return text.GetLength();
}

// Returns FALSE and changes nothing when the style would stay the same. Non-zero flags also call
// SetWindowPos, which never moves, sizes, reorders or activates the window. Example: style 0x50
// with remove 0x10 and add 0x20 becomes 0x60.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    DWORD style = GetStyle();
    DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
    if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Works like ModifyStyle on the extended style, but the flags are ignored.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    DWORD style = GetExStyle();
    DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(next));
    return TRUE;
}

// A null font sends a null handle.
void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

// The result is a temporary wrapper that does not own the font; no font gives nullptr.
CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

// Also a shared wrapper from CMenu::FromHandle; nullptr when the call returns no menu.
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

// A null after passes a null insert-after handle.
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    HWND a = after == nullptr ? nullptr : after->m_hWnd;
    return ::SetWindowPos(m_hWnd, a, x, y, cx, cy, flags);
}

// The API converts points, so the two corners are converted separately.
void CWnd::ScreenToClient(LPRECT r) const {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ClientToScreen(LPRECT r) const {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ::ClientToScreen(m_hWnd, &a);
    ::ClientToScreen(m_hWnd, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

// Hands out a new CDC that the caller owns and must return through ReleaseDC.
CDC* CWnd::GetDC() {
    auto* dc = new CDC;
    dc->Attach(::GetDC(m_hWnd));
    return dc;
}

// Releases the handle taken from the object, then deletes the object. A null dc does nothing and
// returns 0.
int CWnd::ReleaseDC(CDC* dc) {
    if (!dc) return 0;
    int r = ::ReleaseDC(m_hWnd, dc->Detach());
    delete dc;
    return r;
}

// TRUE reads the controls into the variables and validates them; FALSE writes the variables into
// the controls. The result is FALSE once any exchange routine has called Fail.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return ::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// ---------------- data exchange ----------------

HWND CDataExchange::PrepareCtrl(int id) {
    // Each exchange routine calls this first, so that Fail and DDV_MaxChars know which control
    // came last.
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    m_hWndLastControl = h;
    m_bEditLastControl = false;
    return h;
}

// Marks the control as an edit, so Fail can select its text and DDV_MaxChars can limit its length.
HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    m_bEditLastControl = true;
    return h;
}

// Focus moves only while saving, since that is when the user has input to correct.
void CDataExchange::Fail() {
    m_bFailed = true;
    if (m_hWndLastControl && m_bSaveAndValidate) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Skipped after a failure and for a control that is already bound, so a second UpdateData does
    // not subclass twice.
    if (dx->m_bFailed || control.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    if (h) control.SubclassWindow(h);
}

// The same length-plus-terminator read as CWnd::GetWindowText, but for a raw handle.
static CString ItemText(HWND h) {
    CString s;
    int n = ::GetWindowTextLength(h);
    char* buf = s.GetBuffer(n + 1);
    ::GetWindowText(h, buf, n + 1);
    s.ReleaseBuffer();
    return s;
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    if (dx->m_bFailed) return;
    HWND h = dx->PrepareEditCtrl(id);
    // Loading sets the text; saving reads it back untrimmed.
    if (dx->m_bSaveAndValidate) value = ItemText(h);
    else ::SetWindowText(h, value);
}

template <class T>
static void DDX_Number(CDataExchange* dx, int id, T& value, bool isSigned, const char* format) {
    if (dx->m_bFailed) return;
    HWND h = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        CString s;
        s.Format(format, value);
        ::SetWindowText(h, s);
        return;
    }
    CString s = ItemText(h);
    s.Trim();
    const char* p = s;
    char* end = nullptr;
    // Cleared so that only a range error from this strtoll or strtoull call is seen.
    errno = 0;
    long long v = isSigned ? std::strtoll(p, &end, 10) : static_cast<long long>(std::strtoull(p, &end, 10));
    // The minus test is needed because strtoull accepts "-5" and wraps it to a huge value instead
    // of failing.
    if (s.IsEmpty() || *end || errno || (!isSigned && p[0] == '-')) {
        AfxMessageBox(isSigned ? "Please enter an integer." : "Please enter a positive integer.", MB_ICONEXCLAMATION);
        dx->Fail();
        return;
    }
    // The variable changes only after a successful parse; on failure it keeps its old value.
    value = static_cast<T>(v);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { DDX_Number(dx, id, value, true, "%d"); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { DDX_Number(dx, id, value, false, "%u"); }
void DDX_Text(CDataExchange* dx, int id, long& value) { DDX_Number(dx, id, value, true, "%ld"); }

void DDX_Text(CDataExchange* dx, int id, double& value) {
    if (dx->m_bFailed) return;
    HWND h = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        CString s;
        // Keeps up to 15 significant digits, so 0.1 shows as 0.1 rather than 0.10000000000000001.
        s.Format("%.15g", value);
        ::SetWindowText(h, s);
        return;
    }
    CString s = ItemText(h);
    s.Trim();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    // Fails on empty text and on anything left after the number: "2.5kg" stops at 'k'.
    if (s.IsEmpty() || *end) {
        AfxMessageBox("Please enter a number.", MB_ICONEXCLAMATION);
        dx->Fail();
        return;
    }
    value = v;
}

// Saving stores what BM_GETCHECK returns; loading sends the value as the new check state.
void DDX_Check(CDataExchange* dx, int id, int& value) {
    if (dx->m_bFailed) return;
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// value is the zero-based index among the group's radio buttons. Saving gives -1 when none is
// checked; loading unchecks every button except the one at that index.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    if (dx->m_bFailed) return;
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    // The group runs from this radio button to the next control with WS_GROUP.
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    // Walks the siblings in window order from the first button. The first button's own WS_GROUP
    // does not end the walk.
    for (HWND c = h; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (c != h && (::GetWindowLongPtr(c, GWL_STYLE) & WS_GROUP)) break;
        DWORD type = static_cast<DWORD>(::GetWindowLongPtr(c, GWL_STYLE)) & BS_TYPEMASK;
        char cls[32];
        ::GetClassName(c, cls, sizeof cls);
        // Controls in the group that are not radio buttons are skipped and not counted, so the
        // index counts radio buttons only.
        if (std::string(cls) != "Button" || (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)) continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessage(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// Saving stores the selected index, CB_ERR when nothing is selected; loading selects the given
// index.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    if (dx->m_bFailed) return;
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Saving reads the edit text. Loading selects the first item that begins with the value; if no
// item matches, the value goes into the edit field.
void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    if (dx->m_bFailed) return;
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = ItemText(h);
    } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == CB_ERR) {
        ::SetWindowText(h, value);
    }
}

// Works like DDX_CBIndex, but for a list box.
void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    if (dx->m_bFailed) return;
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Must follow the DDX_Text of the same control, because it works on the last prepared control.
// Saving fails when the string is longer than maxChars.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    if (dx->m_bFailed) return;
    if (!dx->m_bSaveAndValidate) {
        // Loading: the edit refuses longer input from the start.
        if (dx->m_hWndLastControl && dx->m_bEditLastControl)
            ::SendMessage(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
        return;
    }
    if (value.GetLength() > maxChars) {
        CString msg;
        msg.Format("Enter no more than %d characters.", maxChars);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

// Checks only while saving and includes both ends: a range of 0 to 10 accepts 10 and rejects 11.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal) {
    if (dx->m_bFailed || !dx->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) {
        CString msg;
        msg.Format("Enter an integer between %d and %d.", minVal, maxVal);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

// Works like DDV_MinMaxInt on unsigned values.
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal) {
    if (dx->m_bFailed || !dx->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) {
        CString msg;
        msg.Format("Enter a positive integer between %u and %u.", minVal, maxVal);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

// ---------------- CDialog ----------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::~CDialog() {
    // Destroys a dialog window that is still open when the object goes.
    if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

// Looks the template up by id and returns nullptr when there is none. The hook binds the dialog
// during creation, as in CreateEx.
HWND CDialog::CreateFromTemplate(UINT templateId, HWND parent) {
    const zs::win::DialogTemplate* tmpl = zs::win::FindDialogTemplate(templateId);
    if (!tmpl) return nullptr;
    zs::win::SetCreateHook([this](HWND h) { SubclassWindow(h); });
    HWND h = zs::win::CreateDialogFromTemplate(tmpl, parent, AfxDlgProc, 0);
    zs::win::SetCreateHook(nullptr);
    return h;
}

// Stores the id and parent, which DoModal reuses later.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    HWND parentHwnd = parent ? parent->m_hWnd : nullptr;
    return CreateFromTemplate(templateId, parentHwnd) != nullptr;
}

// Without an explicit parent, the main window owns the dialog, unless this dialog is the main
// window. Returns -1 when the template is missing or creation fails, otherwise what RunModalLoop
// returns.
INT_PTR CDialog::DoModal() {
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent && AfxGetMainWnd() && AfxGetMainWnd() != this) parent = AfxGetMainWnd()->m_hWnd;
    HWND h = CreateFromTemplate(m_nIDTemplate, parent);
    if (!h) return -1;
    INT_PTR result = zs::win::RunModalLoop(h);
    // Ended by EndDialog, the dialog is destroyed through its own DestroyWindow, so a dialog that shuts
    // things down there (threads, files) does so before DoModal returns.
    if (IsWindow(h)) {
        // Uses the object's own DestroyWindow while it is still bound, otherwise the raw handle.
        if (m_hWnd == h) DestroyWindow();
        else ::DestroyWindow(h);
    }
    return result;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

// Loads the member variables into the controls. Returning TRUE lets Windows set the default focus.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// A failed validation keeps the dialog open, and Fail has already focused the offending control.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// WM_INITDIALOG is answered with OnInitDialog's result and never reaches the message map.
BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

// ---------------- controls ----------------

void CEdit::GetSel(int& start, int& end) const {
    // EM_GETSEL writes the start and end through the two pointers.
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

// Gets the length first; a negative length (CB_ERR) empties the text.
void CComboBox::GetLBText(int index, CString& text) const {
    int n = GetLBTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    char* buf = text.GetBuffer(n + 1);
    GetLBText(index, buf);
    text.ReleaseBuffer();
}

// Gets the length first; a negative length empties the text.
void CListBox::GetText(int index, CString& text) const {
    int n = GetTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    char* buf = text.GetBuffer(n + 1);
    GetText(index, buf);
    text.ReleaseBuffer();
}

CTabCtrl::~CTabCtrl() = default;

LONG CTabCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(TCIF_TEXT, index, text, 0, 0); }

// Builds the item from the arguments; mask says which of its fields the control reads.
LONG CTabCtrl::InsertItem(UINT mask, int index, LPCTSTR text, int image, LPARAM param) {
    TCITEM item;
    item.mask = mask;
    item.pszText = const_cast<LPSTR>(text);
    item.iImage = image;
    item.lParam = param;
    return InsertItem(index, &item);
}

// Returns a view held in one member, which the next GetImageList or SetImageList overwrites.
// Returns nullptr when the tab control has no image list.
CImageList* CTabCtrl::GetImageList() const {
    HIMAGELIST h = reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST));
    if (!h) return nullptr;
    m_imageListView.m_hImageList = h;
    return &m_imageListView;
}

// Returns the previous list in that same view, or nullptr when there was none.
CImageList* CTabCtrl::SetImageList(CImageList* list) {
    HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
    if (!old) return nullptr;
    m_imageListView.m_hImageList = old;
    return &m_imageListView;
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    PBRANGE r{0, 0};
    // The struct receives both limits.
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
    lower = r.iLow;
    upper = r.iHigh;
}

// ---------------- GDI wrappers ----------------

BOOL CGdiObject::DeleteObject() {
    // Only owned handles are deleted. A wrapper of a borrowed handle just forgets it and reports
    // success.
    if (!m_hObject) return FALSE;
    BOOL r = m_bOwned ? ::DeleteObject(m_hObject) : TRUE;
    m_hObject = nullptr;
    return r;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }

// Converts tenths of a point to pixels at 96 per inch, where 720 tenths make an inch. For 100
// tenths (10 pt): 100 * 96 / 720 = 13 in integer division, negated to request character height.
BOOL CFont::CreatePointFont(int tenthsOfPoint, LPCTSTR face, CDC*) {
    LOGFONT lf;
    lf.lfHeight = -(tenthsOfPoint * 96 / 720);
    lf.lfWeight = FW_NORMAL;
    // Copies at most LF_FACESIZE - 1 characters.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR face) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

namespace {
// Temporary wrappers of GDI handles the library hands out (GetFont, SelectObject); they never own the handle.
template <class T>
T* TemporaryFor(HGDIOBJ h) {
    // Each wrapper type has its own map and lock. A handle always gets the same wrapper, and
    // wrappers live until the program ends.
    static std::mutex lock;
    static std::map<HGDIOBJ, std::unique_ptr<T>> objects;
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(lock);
    auto& o = objects[h];
    if (!o) {
        o = std::make_unique<T>();
        o->m_hObject = h;
        o->m_bOwned = false;
    }
    return o.get();
}
}  // namespace

CFont* CFont::FromHandle(HFONT h) { return TemporaryFor<CFont>(h); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return TemporaryFor<CBitmap>(h); }

BOOL CBitmap::LoadBitmap(UINT id) {
    // Releases any bitmap held before loading the new one.
    DeleteObject();
    return Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(id)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int cx, int cy) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, cx, cy));
}

CDC::~CDC() {
    // Temporary wrappers never delete their DC.
    if (!m_temporary && m_hDC) DeleteDC();
}

// Keeps one wrapper per DC handle per thread, reused and never freed. Its handle is set again on
// every call.
CDC* CDC::FromHandle(HDC dc) {
    static thread_local std::map<HDC, std::unique_ptr<CDC>> temps;
    if (!dc) return nullptr;
    auto& o = temps[dc];
    if (!o) {
        o = std::make_unique<CDC>();
        o->m_temporary = true;
    }
    o->m_hDC = dc;
    return o.get();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

// Clears the handle even when DeleteDC fails.
BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    BOOL r = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    return r;
}

// Returns the previously selected font as a temporary wrapper, or nullptr when no font came back.
CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}

// The old object comes back as a plain, non-owning CGdiObject wrapper.
CGdiObject* CDC::SelectStockObject(int index) {
    HGDIOBJ old = ::SelectObject(m_hDC, ::GetStockObject(index));
    return TemporaryFor<CGdiObject>(old);
}

CSize CDC::GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }

CSize CDC::GetTextExtent(LPCTSTR s, int n) const {
    SIZE size;
    ::GetTextExtentPoint32(m_hDC, s, n, &size);
    return CSize(size);
}

// Creates and deletes a brush on every call.
void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(m_hDC, r, b);
    ::DeleteObject(b);
}

// Turns width and height into corners: 10, 20, 30, 40 fills from (10,20) to (40,60).
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, c);
}

// BeginPaint owns the DC, so it is marked temporary to keep ~CDC from deleting it. The destructor
// hands it back through EndPaint.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
    m_temporary = true;
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // Cleared so the CDC destructor sees no handle.
    m_hDC = nullptr;
}

// GetDC owns the DC, so it is marked temporary; the destructor releases it with ReleaseDC.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::GetDC(m_hWnd);
    m_temporary = true;
}

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

// Keeps one shared wrapper per menu handle until the program ends, and sets its handle again on
// every call.
CMenu* CMenu::FromHandle(HMENU menu) {
    static std::mutex lock;
    static std::map<HMENU, std::unique_ptr<CMenu>> menus;
    if (!menu) return nullptr;
    std::lock_guard<std::mutex> g(lock);
    auto& m = menus[menu];
    if (!m) m = std::make_unique<CMenu>();
    m->m_hMenu = menu;
    return m.get();
}

// ---------------- application ----------------

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

// Pumps messages until GetMessage returns 0, then returns ExitInstance's code.
int CWinApp::Run() {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return GetModuleHandle(nullptr); }
HINSTANCE AfxGetResourceHandle() { return GetModuleHandle(nullptr); }

// Tries the resource string first, then the application name, then the executable name, then an
// empty string. The thread_local string keeps the returned pointer valid until the next call on
// the same thread.
LPCTSTR AfxGetAppName() {
    static thread_local std::string title;
    // The application's title string, as the class library takes it from the resources.
    if (zs::win::LoadResourceString(0xE000, &title)) return title.c_str();
    if (g_app && g_app->m_pszAppName) return g_app->m_pszAppName;
    if (g_app && g_app->m_pszExeName) return g_app->m_pszExeName;
    return "";
}

// Starts the GUI, then calls InitInstance. Run follows only if that succeeds; otherwise
// ExitInstance supplies the code. Every thread is joined before the GUI shuts down.
int AfxWinMain(int argc, char** argv) {
    zs::win::InitGui(argc, argv);
    int code = 0;
    if (CWinApp* app = AfxGetApp()) {
        if (!app->m_pszExeName && argc > 0) {
            // Static, so the pointer stored in m_pszExeName stays valid after return.
            static std::string exe;
            exe = argv[0];
            // Keeps what follows the last '/': "/usr/bin/app" gives "app".
            exe = exe.substr(exe.find_last_of('/') == std::string::npos ? 0 : exe.find_last_of('/') + 1);
            app->m_pszExeName = exe.c_str();
        }
        code = app->InitInstance() ? app->Run() : app->ExitInstance();
    }
    AfxJoinAllThreads();
    zs::win::ShutdownGui();
    return code;
}

// The main window owns the box when there is one, and the caption is the application name. The
// help id is ignored.
int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    return ::MessageBox(main ? main->m_hWnd : nullptr, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
    CString s = AfxLoadString(promptId);
    return AfxMessageBox(s, type, helpId);
}

// Ignores whether the load succeeded.
CString AfxLoadString(UINT id) {
    std::string s;
    zs::win::LoadResourceString(id, &s);
    return CString(s);
}

// ---------------- threads ----------------

namespace {
// Guards g_threads, which lists each thread begun by AfxBeginThread until it is joined.
std::mutex g_threadsLock;
std::vector<CWinThread*> g_threads;

// Thrown by AfxEndThread and caught in the thread body, so the exit code leaves the procedure by
// unwinding its stack.
struct EndThread {
    UINT code;
};
}  // namespace

CWinThread::~CWinThread() {
    // Joins a thread that is still running, so deleting a CWinThread blocks until its procedure
    // returns.
    if (m_thread.joinable()) m_thread.join();
}

void CWinThread::Start() {
    // The exchange makes Start launch the thread at most once, even when called from two threads.
    if (m_started.exchange(true)) return;
    m_thread = std::thread([this] {
        m_nThreadID = GetCurrentThreadId();
        UINT code = 0;
        try {
            code = m_proc(m_param);
        } catch (const EndThread& e) {
            code = e.code;
        }
        // Written before m_finished is set, so whoever sees the thread finished also sees its
        // code.
        m_exitCode = code;
        m_finished = true;
        // The owner may be waiting for this end while serving its queue.
        if (auto q = zs::win::QueueOf(m_ownerThreadId)) zs::win::Wake(*q);
    });
}

// Starts a suspended thread; later calls do nothing. Always returns 1.
DWORD CWinThread::ResumeThread() {
    Start();
    return 1;
}

// Uses only the procedure, its argument and CREATE_SUSPENDED; the other arguments are ignored. The
// object is listed for joining, and AfxJoinThread deletes it.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT, DWORD flags, void*) {
    if (!proc) return nullptr;
    auto* t = new CWinThread;
    t->m_proc = proc;
    t->m_param = param;
    // The creator is recorded so the finished thread wakes the creator's queue.
    t->m_ownerThreadId = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> g(g_threadsLock);
        g_threads.push_back(t);
    }
    if (!(flags & CREATE_SUSPENDED)) t->Start();
    return t;
}

// Only for threads begun by AfxBeginThread, whose body catches the throw.
void AfxEndThread(UINT exitCode, BOOL) { throw EndThread{exitCode}; }

// Nulls the caller's pointer first. Only the first of several joins of one thread does anything; a
// thread no longer listed is left alone.
void AfxJoinThread(CWinThread*& thread) {
    if (!thread) return;
    CWinThread* t = thread;
    thread = nullptr;
    {
        std::lock_guard<std::mutex> g(g_threadsLock);
        auto it = std::find(g_threads.begin(), g_threads.end(), t);
        if (it == g_threads.end()) return;  // joined elsewhere already
        g_threads.erase(it);
    }
    if (t->m_started) {
        // The joining thread becomes the owner, so the thread's end wakes this thread's queue
        // while it waits.
        t->m_ownerThreadId = GetCurrentThreadId();
        if (auto q = zs::win::CurrentQueue()) zs::win::Wake(*q);
        zs::win::WaitServing([t] { return t->m_finished.load(); });
    }
    // A thread that never started is deleted without waiting.
    delete t;
}

// Counts threads begun and not yet joined, whether or not they have finished.
int AfxThreadCount() {
    std::lock_guard<std::mutex> g(g_threadsLock);
    return static_cast<int>(g_threads.size());
}

// Takes threads one at a time from the front and releases the lock before each join, so finishing
// threads and other joiners can use the list. Returns once the list is empty.
void AfxJoinAllThreads() {
    for (;;) {
        CWinThread* t = nullptr;
        {
            std::lock_guard<std::mutex> g(g_threadsLock);
            if (g_threads.empty()) return;
            t = g_threads.front();
        }
        AfxJoinThread(t);
    }
}

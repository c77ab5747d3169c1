// Dialogs from templates, the default dialog procedure, modal loops, message boxes and common dialogs.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include "platform/sys/profile.h"
#include "platform/win/dialogs.h"
#include "platform/win/wincore.h"

namespace zs::host {
HWND FocusInWindowOf(HWND hwnd);   // the focus the top-level window of hwnd keeps, active or not
void GiveFocusBack(HWND control);   // the focus to control, or kept for it while it is disabled
}  // namespace zs::host

namespace zs::win {
namespace {

// Fixed dialog base units per font size, as a 96 DPI system with the dialog font would report them.
void BaseUnitsForFont(int pointSize, int* bx, int* by) {
    switch (pointSize) {
    case 9: *bx = 7, *by = 15; break;
    case 10: *bx = 7, *by = 16; break;
    default: *bx = 6, *by = 13; break;
    }
}

// a * b / c rounded to the nearest integer, as Windows maps dialog units.
int MulDivRound(int a, int b, int c) {
    long long p = static_cast<long long>(a) * b;
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

RECT DluToPixels(int bx, int by, int x, int y, int cx, int cy) {
    return RECT{MulDivRound(x, bx, 4), MulDivRound(y, by, 8), MulDivRound(x + cx, bx, 4), MulDivRound(y + cy, by, 8)};
}

// Dialog fonts, one per size, face and interface language (which picks the written form's face), shared by every
// dialog for the life of the program.
class DialogFonts {
public:
    ~DialogFonts() {
        for (auto& [key, font] : m_fonts) DeleteObject(font);
    }
    HFONT Get(int size, const char* face) {
        std::lock_guard<std::mutex> g(m_lock);
        auto key = std::make_tuple(size, std::string(face ? face : "MS Shell Dlg"), LANGIDFROMLCID(GetThreadLocale()));
        auto it = m_fonts.find(key);
        if (it != m_fonts.end()) return it->second;
        LOGFONT lf;
        lf.lfHeight = -(size * 96 / 72);
        lf.lfWeight = FW_NORMAL;
        std::strncpy(lf.lfFaceName, std::get<1>(key).c_str(), LF_FACESIZE - 1);
        return m_fonts[key] = CreateFontIndirect(&lf);
    }
private:
    std::mutex m_lock;
    std::map<std::tuple<int, std::string, LANGID>, HFONT> m_fonts;
};
DialogFonts g_dialogFonts;

std::mutex g_scriptLock;
DialogScript g_script;
std::vector<DialogRequest> g_log;

bool IsStaticLabel(const DialogItem& item) {
    return std::strcmp(item.className, "Static") == 0 && (item.style & SS_TYPEMASK) <= SS_RIGHT && item.text &&
           item.text[0];
}

bool TakesLabel(const DialogItem& item) {
    return std::strcmp(item.className, "Edit") == 0 || std::strcmp(item.className, "ComboBox") == 0 ||
           std::strcmp(item.className, "ListBox") == 0 || std::strcmp(item.className, "msctls_progress32") == 0;
}

std::string StripMnemonic(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            r += s[++i];
            continue;
        }
        r += s[i];
    }
    return r;
}

// The control of the owner's window that held the keyboard when a modal dialog, box or chooser began gets it back when
// it ends, as the dialog manager gives it back: the owner's keys (a program's accelerators) work at once. A control
// disabled by then keeps it and has it again once it is enabled; one gone or hidden leaves the keyboard with the
// owner's window itself. Widgets and their focus live on the GUI thread only.
class OwnerFocus {
public:
    OwnerFocus() = default;
    explicit OwnerFocus(HWND owner) {
        if (!zs::host::IsHostThread()) return;
        for (HWND h = owner; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr) m_top = h;
        m_focus = zs::host::FocusInWindowOf(m_top);
        if (m_focus != m_top && !IsChild(m_top, m_focus)) m_focus = nullptr;
    }
    void Restore() const {
        if (!m_top || !IsWindow(m_top) || !IsWindowVisible(m_top) || !IsWindowEnabled(m_top)) return;
        const bool usable = m_focus && IsWindow(m_focus) && IsWindowVisible(m_focus) &&
                            (m_focus == m_top || IsChild(m_top, m_focus));
        if (usable) zs::host::GiveFocusBack(m_focus);
        else SetFocus(m_top);
    }

    bool Kept() const { return m_top != nullptr; }

private:
    HWND m_top = nullptr;
    HWND m_focus = nullptr;
};

// What a pop-up dialog's owner had before the dialog was made (making it gives the dialog's first control the focus,
// which on the device's screen is the owner's screen too), until its modal loop takes it.
thread_local std::map<HWND, OwnerFocus> t_ownerFocus;

void KeepOwnerFocus(HWND dialog, const OwnerFocus& focus) {
    for (auto it = t_ownerFocus.begin(); it != t_ownerFocus.end();) it = IsWindow(it->first) ? std::next(it) : t_ownerFocus.erase(it);
    if (focus.Kept()) t_ownerFocus[dialog] = focus;
}

OwnerFocus TakeOwnerFocus(HWND dialog, HWND owner) {
    auto it = t_ownerFocus.find(dialog);
    if (it == t_ownerFocus.end()) return OwnerFocus(owner);
    OwnerFocus kept = it->second;
    t_ownerFocus.erase(it);
    return kept;
}

}  // namespace

HWND CreateDialogFromTemplate(const DialogTemplate* tmpl, HWND parent, DLGPROC proc, LPARAM param) {
    if (!tmpl) return nullptr;
    int bx, by;
    BaseUnitsForFont(tmpl->fontSize, &bx, &by);
    DWORD style = tmpl->style;
    bool child = (style & WS_CHILD) != 0;
    RECT r = DluToPixels(bx, by, tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
    // A pop-up dialog's place is measured from its owner: the top-level window of the parent it was given.
    HWND owner = parent;
    while (!child && owner && (GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD) && GetParent(owner)) owner = GetParent(owner);
    if (!child && ((style & DS_CENTER) || (tmpl->x == 0 && tmpl->y == 0))) {
        // No position of its own: centred on the owner, or on the screen without one (a window at (0, 0) would
        // put its title bar off the screen under a window manager).
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
        int w = r.right - r.left, h = r.bottom - r.top;
        int left = area.left + (area.right - area.left - w) / 2;
        int top = area.top + (area.bottom - area.top - h) / 2;
        // Centred on an owner near an edge, the dialog still stays on the screen with its title bar.
        const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
        const int caption = zs::sys::IsHandheld() ? 0 : GetSystemMetrics(SM_CYCAPTION);   // the device has no title bars above its windows
        left = std::max(0, std::min(left, screenW - w));
        top = std::max(std::min(caption, std::max(0, screenH - h)), std::min(top, screenH - h));
        r = RECT{left, top, left + w, top + h};
    } else if (!child && owner) {
        POINT o{};
        ClientToScreen(owner, &o);
        OffsetRect(&r, o.x, o.y);
    }
    const OwnerFocus ownerFocus(child ? nullptr : owner);
    // The dialog is shown after WM_INITDIALOG, as Windows does.
    HWND dlg = CreateWindowRecord(tmpl->exStyle, "#32770", tmpl->caption ? tmpl->caption : "",
                                  style & ~static_cast<DWORD>(WS_VISIBLE), r, parent, 0, nullptr);
    if (!dlg) return nullptr;
    WithWindow(dlg, [&](Window& w) {
        w.isDialog = true;
        w.templateId = tmpl->id;
        w.baseX = bx;
        w.baseY = by;
        w.extra[DWLP_DLGPROC] = reinterpret_cast<LONG_PTR>(proc);
    });
    KeepOwnerFocus(dlg, ownerFocus);
    HFONT font = nullptr;
    if (tmpl->fontSize > 0) {
        font = g_dialogFonts.Get(tmpl->fontSize, tmpl->fontName);
        SendMessage(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    HWND firstTab = nullptr;
    HWND pendingLabel = nullptr;
    for (int i = 0; i < tmpl->itemCount; ++i) {
        const DialogItem& it = tmpl->items[i];
        RECT cr = DluToPixels(bx, by, it.x, it.y, it.cx, it.cy);
        HWND c = CreateWindowRecord(it.exStyle, it.className, it.text ? it.text : "",
                                    it.style | WS_CHILD, cr, dlg, it.id, nullptr);
        if (!c) continue;
        if (font) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (!firstTab && (it.style & WS_TABSTOP)) firstTab = c;
        if (IsStaticLabel(it)) {
            pendingLabel = c;
            continue;
        }
        if (pendingLabel && TakesLabel(it)) {
            WithWindow(pendingLabel, [&](Window& w) { w.labelFor = c; });
            WithWindow(c, [&](Window& w) { w.label = pendingLabel; });
            zs::host::SyncAccessibleName(c, StripMnemonic(tmpl->items[i - 1].text));
        }
        pendingLabel = nullptr;
    }
    if (!IsWindow(dlg)) return nullptr;
    LRESULT focus = SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param);
    if (!IsWindow(dlg)) return nullptr;
    if (focus && firstTab) SetFocus(firstTab);
    if (style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

void PressDialogKey(HWND from, int vk) {
    // The key belongs to the outermost dialog: a page inside a dialog passes Enter and Escape on to it.
    HWND dialog = nullptr;
    for (HWND h = from; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr) {
        bool isDialog = false;
        WithWindow(h, [&](Window& w) { isDialog = w.isDialog; });
        if (isDialog) dialog = h;
    }
    if (!dialog) return;
    int id = vk == VK_ESCAPE ? IDCANCEL : vk == VK_RETURN ? IDOK : 0;
    if (!id) return;
    // As the dialog manager does: a disabled default or Cancel button is not pressed by its key.
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) return;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

thread_local std::function<void(HWND)> t_modalHook;

void SetModalLoopHook(std::function<void(HWND)> fn) { t_modalHook = std::move(fn); }

INT_PTR RunModalLoop(HWND dialog) {
    HWND owner = GetParent(dialog);
    const OwnerFocus focus = TakeOwnerFocus(dialog, owner);
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    if (t_modalHook) {
        auto hook = std::move(t_modalHook);
        t_modalHook = nullptr;
        zs::host::PostTask([hook, dialog] { hook(dialog); });
    }
    auto ended = [&] {
        bool e = true;
        WithWindow(dialog, [&](Window& w) { e = w.modalEnded; });
        return e;
    };
    WaitServing(ended);
    INT_PTR result = -1;
    WithWindow(dialog, [&](Window& w) { result = w.modalResult; });
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    focus.Restore();
    return result;
}

void SetDialogScript(DialogScript script) {
    std::lock_guard<std::mutex> g(g_scriptLock);
    g_script = std::move(script);
}

std::vector<DialogRequest> TakeDialogLog() {
    std::lock_guard<std::mutex> g(g_scriptLock);
    auto r = std::move(g_log);
    g_log.clear();
    return r;
}

const char* MessageBoxIconName(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return "stop";
    case MB_ICONQUESTION: return "question";
    case MB_ICONEXCLAMATION: return "exclamation";
    case MB_ICONASTERISK: return "information";
    default: return "";
    }
}

DialogAnswer HostRunDialog(const DialogRequest& request, HWND owner);

DialogAnswer RunDialog(const DialogRequest& request, HWND owner) {
    DialogRequest req = request;
    req.threadId = GetCurrentThreadId();
    DialogAnswer answer;
    RunOnOwnerThread(nullptr, [&]() -> LRESULT {
        DialogScript script;
        {
            std::lock_guard<std::mutex> g(g_scriptLock);
            g_log.push_back(req);
            script = g_script;
        }
        if (script) {
            answer = script(req);
            return 0;
        }
        const OwnerFocus focus(IsWindow(owner) ? owner : nullptr);
        answer = HostRunDialog(req, IsWindow(owner) ? owner : nullptr);
        focus.Restore();
        return 0;
    });
    return answer;
}

struct ScriptedDialogs::Impl {
    std::mutex lock;
    std::deque<DialogAnswer> answers;
    std::vector<DialogRequest> requests;
};

ScriptedDialogs::ScriptedDialogs() : m_impl(new Impl) {
    Impl* impl = m_impl;
    SetDialogScript([impl](const DialogRequest& r) {
        std::lock_guard<std::mutex> g(impl->lock);
        impl->requests.push_back(r);
        DialogAnswer a;
        a.result = IDOK;
        if (r.kind == DialogRequest::kMessageBox) {
            UINT buttons = r.type & MB_TYPEMASK;
            if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) a.result = IDYES;
        }
        if (!impl->answers.empty()) {
            a = impl->answers.front();
            impl->answers.pop_front();
        }
        return a;
    });
}

ScriptedDialogs::~ScriptedDialogs() {
    SetDialogScript(nullptr);
    delete m_impl;
}

void ScriptedDialogs::Answer(int result) {
    std::lock_guard<std::mutex> g(m_impl->lock);
    DialogAnswer a;
    a.result = result;
    m_impl->answers.push_back(a);
}

void ScriptedDialogs::AnswerPath(const std::string& path) { AnswerPaths({path}); }

void ScriptedDialogs::AnswerPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> g(m_impl->lock);
    DialogAnswer a;
    a.result = IDOK;
    a.paths = paths;
    m_impl->answers.push_back(a);
}

void ScriptedDialogs::Cancel() { Answer(IDCANCEL); }

std::vector<DialogRequest> ScriptedDialogs::Requests() const {
    std::lock_guard<std::mutex> g(m_impl->lock);
    return m_impl->requests;
}

}  // namespace zs::win

using namespace zs::win;

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
    if (proc) {
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, msg, wParam, lParam);
        // These few answer with the procedure's own return value (a brush for the colour messages).
        if (msg == WM_INITDIALOG || msg == WM_QUERYDRAGICON || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)) {
            if (msg != WM_INITDIALOG && !handled) return DefWindowProc(dialog, msg, wParam, lParam);
            return handled;
        }
        if (handled) return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
    }
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_CLOSE: {
        // A disabled Cancel button is not pressed by closing either.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) return 0;
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(dialog, msg, wParam, lParam);
    }
}

static LRESULT DialogClassProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(dialog, msg, wParam, lParam);
}

namespace zs::win {
void RegisterDialogClass() {
    WNDCLASS wc;
    wc.lpfnWndProc = DialogClassProc;
    wc.lpszClassName = "#32770";
    RegisterClass(&wc);
}
}  // namespace zs::win

HWND CreateDialogParam(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    if (!IS_INTRESOURCE(templateName)) return nullptr;
    return CreateDialogFromTemplate(FindDialogTemplate(static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName))),
                                    parent, proc, param);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    HWND dlg = CreateDialogParam(instance, templateName, parent, proc, param);
    if (!dlg) return -1;
    INT_PTR r = RunModalLoop(dlg);
    DestroyWindow(dlg);
    return r;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    std::shared_ptr<ThreadQueue> q;
    bool ok = WithWindow(dialog, [&](Window& w) {
        w.modalEnded = true;
        w.modalResult = result;
        q = w.queue;
    });
    if (!ok) return FALSE;
    ShowWindow(dialog, SW_HIDE);
    Wake(*q);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect) return FALSE;
    return WithWindow(dialog, [&](Window& w) {
        rect->left = MulDivRound(rect->left, w.baseX, 4);
        rect->right = MulDivRound(rect->right, w.baseX, 4);
        rect->top = MulDivRound(rect->top, w.baseY, 8);
        rect->bottom = MulDivRound(rect->bottom, w.baseY, 8);
    }) ? TRUE : FALSE;
}

LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    DialogRequest r;
    r.kind = DialogRequest::kMessageBox;
    r.text = text ? text : "";
    r.caption = caption ? caption : "Error";
    r.type = type;
    return RunDialog(r, owner).result;
}

static std::string FilterText(const char* filter) {
    // "Text\0*.txt\0All\0*.*\0\0" -> "Text|*.txt|All|*.*"
    std::string r;
    if (!filter) return r;
    while (*filter) {
        if (!r.empty()) r += '|';
        r += filter;
        filter += std::strlen(filter) + 1;
    }
    return r;
}

static BOOL FileDialog(LPOPENFILENAME ofn, bool save) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    DialogRequest r;
    r.kind = save ? DialogRequest::kSaveFile : DialogRequest::kOpenFile;
    r.text = ofn->lpstrFile;
    // Without a title of the program's the chooser is named by the toolkit, in the desktop's language as the rest
    // of it ("Open", "Save As" in English).
    r.caption = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    r.filter = FilterText(ofn->lpstrFilter);
    r.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    r.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    r.multiSelect = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
    r.overwritePrompt = save && (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;
    DialogAnswer a = RunDialog(r, ofn->hwndOwner);
    if (a.result != IDOK || a.paths.empty()) return FALSE;
    std::string out;
    if (a.paths.size() == 1 || !r.multiSelect) {
        out = a.paths.front();
        out.push_back('\0');
    } else {
        // Several files: the folder, then each name, each ended by a zero, and a final zero.
        std::string first = a.paths.front();
        std::string dir = first.substr(0, first.find_last_of('/') == std::string::npos ? 0 : first.find_last_of('/'));
        out = dir;
        out.push_back('\0');
        for (auto& p : a.paths) {
            out += p.substr(p.find_last_of('/') + 1);
            out.push_back('\0');
        }
    }
    out.push_back('\0');
    if (out.size() > ofn->nMaxFile) return FALSE;
    std::memcpy(ofn->lpstrFile, out.data(), out.size());
    std::string first = a.paths.front();
    size_t slash = first.find_last_of('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    ofn->nFileOffset = static_cast<WORD>(r.multiSelect && a.paths.size() > 1 ? std::strlen(ofn->lpstrFile) + 1 : name);
    size_t dot = first.find_last_of('.');
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > name ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        std::string t = first.substr(name);
        std::strncpy(ofn->lpstrFileTitle, t.c_str(), ofn->nMaxFileTitle - 1);
        ofn->lpstrFileTitle[ofn->nMaxFileTitle - 1] = 0;
    }
    return TRUE;
}

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return FileDialog(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return FileDialog(ofn, true); }

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info) {
    DialogRequest r;
    r.kind = DialogRequest::kFolder;
    r.text = info && info->lpszTitle ? info->lpszTitle : "";
    // As for the file choosers, no caption: the chooser is named in the desktop's language.
    DialogAnswer a = RunDialog(r, info ? info->hwndOwner : nullptr);
    if (a.result != IDOK || a.paths.empty()) return nullptr;
    const std::string& p = a.paths.front();
    char* copy = static_cast<char*>(std::malloc(p.size() + 1));
    std::memcpy(copy, p.c_str(), p.size() + 1);
    if (info && info->pszDisplayName) {
        std::string name = p.substr(p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/') + 1);
        std::strncpy(info->pszDisplayName, name.c_str(), MAX_PATH - 1);
        info->pszDisplayName[MAX_PATH - 1] = 0;
    }
    return reinterpret_cast<LPITEMIDLIST>(copy);
}

BOOL SHGetPathFromIDListEx(LPCITEMIDLIST list, LPSTR path, DWORD size, int) {
    if (!list || !path || size == 0) return FALSE;
    const char* p = reinterpret_cast<const char*>(list);
    size_t n = std::strlen(p);
    // A cut path would name another folder: refuse rather than cut.
    if (n + 1 > size) {
        path[0] = 0;
        return FALSE;
    }
    std::memcpy(path, p, n + 1);
    return TRUE;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path) { return SHGetPathFromIDListEx(list, path, MAX_PATH, 0); }

void CoTaskMemFree(void* p) { std::free(p); }

/*
 * Checks that windows and dialog templates lay out cleanly. Each control must lie in its parent's
 * client area, its text and a combo box's widest item must fit, drawn ink must stay inside its
 * rectangle, and controls must not overlap unless one frames the other or both share one place.
 * Every check appends a Finding with a key and a detail rather than failing at once. ExpectOnly
 * then compares the keys both ways against the open list and the exceptions. CheckTree walks
 * nested windows, and CheckEveryTemplate creates a plain dialog for each template not already
 * shown, checks it, then destroys it. UseLocale is meant to run before windows are built.
 */
#include "tests/shell/fit_check.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "platform/win/objectname.h"
#include "platform/win/resources.h"
#include "platform/win/testing.h"

namespace fit {
namespace {

std::string ClassOf(HWND w) {
    char name[64] = {};
    // The class name goes into a zeroed 64-character buffer, so a longer name is cut short.
    GetClassName(w, name, sizeof name);
    return name;
}

// The comparison ignores case, so a class registered as "button" still matches "Button".
bool Is(HWND w, const char* cls) { return strcasecmp(ClassOf(w).c_str(), cls) == 0; }

DWORD StyleOf(HWND w) { return static_cast<DWORD>(GetWindowLongPtr(w, GWL_STYLE)); }

// The control's rectangle in its parent's client coordinates.
RECT RectInParent(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    // Both corners are converted separately, so the result is in the parent's client coordinates,
    // as later checks against GetClientRect need.
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(GetParent(control), &tl);
    ScreenToClient(GetParent(control), &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

std::string Px(const RECT& r) {
    // Gives left,top-right,bottom, for example 10,20-110,45.
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Controls drawn as a frame or a picture behind others: a group box, a static frame or rectangle, a picture, a tab
// control (its pages lie on it). What lies wholly inside them is meant to.
bool Holder(HWND w) {
    // Among buttons, only group boxes hold other controls. Push buttons, check boxes and radio
    // buttons never do.
    if (Is(w, "Button")) return (StyleOf(w) & BS_TYPEMASK) == BS_GROUPBOX;
    if (Is(w, "Static")) {
        const DWORD type = StyleOf(w) & SS_TYPEMASK;
        return type == SS_BITMAP || type == SS_ICON || type == SS_ETCHEDFRAME || type == SS_BLACKFRAME ||
               type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_BLACKRECT || type == SS_GRAYRECT ||
               type == SS_WHITERECT;
    }
    return Is(w, "SysTabControl32");
}

bool Inside(const RECT& in, const RECT& out) {
    // Edges count as inside, so two equal rectangles are each inside the other.
    return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

// The pages of a tab control or a property sheet lie on one another; one shows at a time.
bool Page(HWND w) { return Is(w, "#32770") || GetWindow(w, GW_CHILD) != nullptr; }

}  // namespace

// Every item is measured with the combo box's own font, and the text that needs the most width is
// kept. On a tie the first such item stays, empty items are skipped, and an empty list gives "".
std::string WidestItem(HWND box) {
    std::string widest;
    int need = 0;
    const LRESULT count = SendMessage(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT len = SendMessage(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (len <= 0) continue;
        // One extra byte holds the terminating NUL. The string is then cut back to its real
        // length.
        std::string text(static_cast<size_t>(len) + 1, '\0');
        SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(strlen(text.c_str()));
        const int w = zs::test::MeasureTextFit(box, text).needWidth;
        if (w > need) need = w, widest = text;
    }
    return widest;
}

// A control counts as gone only if it is both hidden and disabled. One that is merely hidden may
// still be shown, so it is checked.
bool HiddenForGood(HWND control) { return !(StyleOf(control) & WS_VISIBLE) && !IsWindowEnabled(control); }

std::string ControlName(HWND control) {
    const int id = GetDlgCtrlID(control);
    // The ids 0, -1 and 0xFFFF are not used as names. The name then falls back to the object name,
    // and after that to the class plus quoted text.
    if (id != 0 && id != -1 && id != 0xFFFF) return std::to_string(id);
    const std::string name = zs::win::ObjectName(control);
    if (!name.empty()) return name;
    const std::string text = zs::test::Text(control);
    return ClassOf(control) + (text.empty() ? "" : " \"" + text + "\"");
}

void CheckText(HWND control, const std::string& where, const std::string& text, std::vector<Finding>* out) {
    if (text.empty()) return;
    const zs::test::TextFit fit = zs::test::MeasureTextFit(control, text);
    // Empty text, and text the measurement could not handle, produce no finding. The detail reads,
    // for example, needs 120x16 px, has 100x16.
    if (!fit.measured || fit.Fits()) return;
    out->push_back({where + "/" + ControlName(control) + ": \"" + text + "\" does not fit",
                    "needs " + std::to_string(fit.needWidth) + "x" + std::to_string(fit.needHeight) + " px, has " +
                        std::to_string(fit.haveWidth) + "x" + std::to_string(fit.haveHeight)});
}

void CheckDrawnTexts(HWND window, const std::string& where, std::vector<Finding>* out) {
    zs::test::TextInkRecording drawn;
    zs::test::Grab(window);
    for (const zs::test::DrawnText& t : drawn.Texts()) {
        if (IsRectEmpty(&t.ink)) continue;
        if (Inside(t.ink, t.rect)) continue;
        // A text drawn by the window itself, or by no window, is reported under where alone. Text
        // drawn by a child is reported under that child's name.
        const std::string who = t.hwnd == window || !t.hwnd ? where : where + "/" + ControlName(t.hwnd);
        out->push_back({who + ": drawn \"" + t.text + "\" does not show whole",
                        "ink " + Px(t.ink) + ", rectangle " + Px(t.rect)});
    }
}

void CheckWindow(HWND window, const std::string& where, std::vector<Finding>* out, bool holderToo) {
    CheckDrawnTexts(window, where, out);
    RECT client{};
    GetClientRect(window, &client);
    // Only a child window is checked against its parent, and only when holderToo is set. A
    // top-level dialog has no holder to fit inside.
    if (HWND parent = holderToo && (StyleOf(window) & WS_CHILD) ? GetParent(window) : nullptr) {
        // A page lies inside the control or window that holds it.
        RECT room{};
        GetClientRect(parent, &room);
        const RECT r = RectInParent(window);
        if (!Inside(r, room)) out->push_back({where + ": outside the window holding it", "at " + Px(r) + ", room " + Px(room)});
    }
    std::vector<HWND> controls;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (!HiddenForGood(c)) controls.push_back(c);
    for (HWND c : controls) {
        const RECT r = RectInParent(c);
        // A control with no width or height is skipped before any check.
        if (r.right <= r.left || r.bottom <= r.top) continue;   // no room at all: nothing to see
        if (!Inside(r, client))
            out->push_back({where + "/" + ControlName(c) + ": outside the client area",
                            "at " + Px(r) + ", client " + Px(client)});
        CheckText(c, where, zs::test::Text(c), out);
        // A combo box shows whichever item of its list is chosen where it shows its text: its widest item too.
        if (Is(c, "ComboBox")) CheckText(c, where, WidestItem(c), out);
    }
    // Each pair is tried once: with 4 controls that is 6 pairs.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            HWND a = controls[i], b = controls[j];
            // Two pages where at least one is hidden are allowed to lie on each other, because
            // only one shows at a time.
            if (Page(a) && Page(b) && (!(StyleOf(a) & WS_VISIBLE) || !(StyleOf(b) & WS_VISIBLE))) continue;
            RECT ra = RectInParent(a), rb = RectInParent(b), both{};
            if (!IntersectRect(&both, &ra, &rb)) continue;
            // A frame, picture or tab control may contain the other control wholly. Partial
            // overlap with it is still reported.
            if ((Holder(a) && Inside(rb, ra)) || (Holder(b) && Inside(ra, rb))) continue;
            // Two controls in the very same place: alternatives the program shows one at a time, or one above the
            // other on purpose.
            if (ra.left == rb.left && ra.top == rb.top && ra.right == rb.right && ra.bottom == rb.bottom) continue;
            out->push_back({where + "/" + ControlName(a) + " and " + ControlName(b) + " overlap",
                            Px(ra) + " and " + Px(rb)});
        }
}

void CheckTree(HWND root, const std::string& prefix, std::vector<Finding>* out) {
    // Each level is labelled with the prefix and its own name. Recursion enters only children that
    // themselves have children and are not hidden for good.
    CheckWindow(root, prefix + " " + ControlName(root), out);
    for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindow(c, GW_CHILD) && !HiddenForGood(c)) CheckTree(c, prefix, out);
}

namespace {
// The procedure returns TRUE only for WM_INITDIALOG, which lets the dialog manager set the initial
// focus. Everything else is left to default dialog handling.
INT_PTR PlainDialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

std::string Where(UINT dialog) { return "dialog " + std::to_string(dialog); }

int CheckEveryTemplate(HWND owner, std::vector<Finding>* out, const std::vector<UINT>& elsewhere) {
    std::vector<HWND> own;
    for (UINT id : zs::win::DialogTemplateIds()) {
        // Templates listed in elsewhere are checked by other tests and are skipped here.
        if (std::find(elsewhere.begin(), elsewhere.end(), id) != elsewhere.end()) continue;
        HWND dlg = zs::test::FindDialog(id);
        const bool alone = !dlg;
        if (alone) {
            // A template that is not already open is created as a modeless dialog with this
            // do-nothing procedure. It is checked without the holder test, because it has no
            // holding window.
            dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(id), owner, PlainDialog, 0);
            own.push_back(dlg);
        }
        EXPECT_NE(dlg, nullptr) << "dialog " << id;
        if (dlg) CheckWindow(dlg, Where(id), out, !alone);
    }
    // Created dialogs stay alive until every template has been checked, and are then destroyed.
    // The return value counts the templates this call tried to create itself.
    for (HWND d : own)
        if (d) DestroyWindow(d);
    return static_cast<int>(own.size());
}

std::string LocaleName(const char* locale) {
    const std::string n = locale;
    // "de_DE.UTF-8" gives "de_DE"; a name with no dot is returned whole.
    return n.substr(0, n.find('.'));
}

void UseLocale(const char* locale) {
    // LC_ALL and LC_MESSAGES would override LANG, so both are removed. A null locale removes LANG
    // too, and the thread locale is then set from the system default language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    if (locale) setenv("LANG", locale, 1);
    else unsetenv("LANG");
    SetThreadLocale(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT));
}

void ExpectOnly(const std::vector<Finding>& found, const std::vector<std::string>& open,
                const std::vector<Exception>& exceptions) {
    // Every finding must be listed as open or as an exception. Every listed key must still be
    // found, so an entry that no longer matches any finding also fails.
    std::vector<std::string> known = open, seen;
    for (const Exception& e : exceptions) known.push_back(e.key);
    for (const Finding& f : found) {
        seen.push_back(f.key);
        EXPECT_TRUE(std::find(known.begin(), known.end(), f.key) != known.end()) << f.key << " (" << f.detail << ")";
    }
    for (const std::string& o : known)
        EXPECT_TRUE(std::find(seen.begin(), seen.end(), o) != seen.end())
            << "listed as open but no longer found (delete the line): " << o;
}

}  // namespace fit

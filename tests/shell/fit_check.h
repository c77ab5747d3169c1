// The checks every program's windows go through, as the platform lays them out and draws them: each control lies
// inside its window's client area, controls do not overlap (a group box, a frame or a backdrop picture holds the
// controls inside it), and every text a control can show fits it. What a check finds is a line of text, so that
// a program's test can list the findings still open, one per line, and compare.
#pragma once
#include <string>
#include <vector>
#include "platform/win/windows.h"

namespace fit {

struct Finding {
    std::string key;      // stable: where, which control, what ("... does not fit", "... outside", "... overlap")
    std::string detail;   // the pixels, for the reader of a failure
};

// `where` names the window in the keys, e.g. "dialog 131" or "form Status page".
// The texts the window draws itself (CheckDrawnTexts); containment and overlap of the window's children; then every
// child's own text (CheckText), and for a combo box
// also the widest item of its list, which it shows in the same place once chosen.
// A child window (a page) must also lie inside the window holding it, unless `holderToo` is false (a page made
// alone, which its program would place).
void CheckWindow(HWND window, const std::string& where, std::vector<Finding>* out, bool holderToo = true);
// CheckWindow for `root` and, below it, every window holding controls of its own (a form's panels, group boxes and
// tab sheets), each named "<prefix> <its name>".
void CheckTree(HWND root, const std::string& prefix, std::vector<Finding>* out);
// The item of a combo box's list that needs the most width where the box shows it ("" without items).
std::string WidestItem(HWND box);
// What the window and its children draw themselves with DrawText as they paint: each text's ink lies inside the
// rectangle it is drawn into (the platform clips it there).
void CheckDrawnTexts(HWND window, const std::string& where, std::vector<Finding>* out);
// One text in one control, as the platform would draw it there.
void CheckText(HWND control, const std::string& where, const std::string& text, std::vector<Finding>* out);
// Whether the template keeps the control out of sight for good (hidden and disabled): nobody sees it.
bool HiddenForGood(HWND control);
// The control's id as a name in keys: its dialog id, or its object name when it has none.
std::string ControlName(HWND control);

// Every dialog template of the program: the newest live dialog made from it, as the program has laid it out, or
// (when the program has made none yet) one made from the template alone, owned by `owner`; each is checked with
// CheckWindow as "dialog <id>". Templates in `elsewhere` are left out (another screen's, checked there). Returns
// how many templates were made alone.
int CheckEveryTemplate(HWND owner, std::vector<Finding>* out, const std::vector<UINT>& elsewhere = {});
std::string Where(UINT dialog);

// The desktop languages every program's windows are checked in (its string tables or not: the desktop's language
// chooses the faces the toolkit falls back on), and a locale's name for a test ("zh_TW").
inline constexpr const char* kDesktopLocales[] = {"en_US.UTF-8", "de_DE.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"};
std::string LocaleName(const char* locale);
// Runs the program in a locale ("de_DE.UTF-8"; nullptr: none) and the matching thread language.
void UseLocale(const char* locale);

// A finding the program means, with the reason it stays.
struct Exception {
    std::string key;
    std::string reason;
};

// Every finding is in `open` (the findings known and still open) or is an exception, and every line of `open` and
// every exception is still found (a line whose finding is mended must go). Reports both through gtest.
void ExpectOnly(const std::vector<Finding>& found, const std::vector<std::string>& open,
                const std::vector<Exception>& exceptions = {});

}  // namespace fit

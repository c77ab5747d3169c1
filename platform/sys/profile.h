// The screen profile the programs see: the desktop's own screen, or a Pocket PC handheld's (240 x 320, with the
// shell's caption, task bar and menu bar heights). Chosen once at start, before the first window.
#pragma once

namespace zs::sys {

enum class ScreenProfile { kDesktop, kHandheld };

void SetScreenProfile(ScreenProfile profile);
ScreenProfile CurrentScreenProfile();
inline bool IsHandheld() { return CurrentScreenProfile() == ScreenProfile::kHandheld; }

// The handheld's fixed measures, in pixels.
constexpr int kHandheldWidth = 240;
constexpr int kHandheldHeight = 320;
constexpr int kHandheldCaption = 26;    // SM_CYCAPTION
constexpr int kHandheldTaskBar = 26;    // the shell's task bar across the top of the screen
constexpr int kHandheldMenuBar = 26;    // the menu bar a program puts across the bottom

}  // namespace zs::sys

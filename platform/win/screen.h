// Screen profiles for the window core: under the handheld profile every top-level window lives in one fixed-size
// window that stands for the device's screen (240 x 320), positions are device coordinates, the shell's task bar
// is a window of class "HHTaskBar" across the top, and the CE queries answer as a Pocket PC does.
#pragma once
#include "platform/sys/profile.h"
#include "platform/win/windef.h"

namespace zs::win {
// Chooses the profile; call it before the program's first window (after InitGui when the GUI runs already).
void UseScreenProfile(zs::sys::ScreenProfile profile);
}  // namespace zs::win

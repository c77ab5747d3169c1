// Screen profiles for the window core: under the handheld profile every top-level window lives in one fixed-size
// window that stands for the device's screen (240 x 320), positions are device coordinates, the shell's task bar
// is a window of class "HHTaskBar" across the top, and the CE queries answer as a Pocket PC does.
#pragma once
#include <string>

#include "platform/sys/profile.h"
#include "platform/win/windef.h"

namespace zs::win {
// Chooses the profile; call it before the program's first window (after InitGui when the GUI runs already).
void UseScreenProfile(zs::sys::ScreenProfile profile);
// With ZS_TRACE_CLOSE set in the environment, one line on the standard error stream ("close: <step>") for each step
// a close takes through the device screen and the program, so a close that did not end a program shows where it
// stopped. Without it, nothing.
void TraceClose(const std::string& step);
}  // namespace zs::win

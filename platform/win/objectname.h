// Object names: the component names a class library gives its windows (a form's LabelLat, CmbDatum, ...).
// The name changes nothing a window does; tests find windows by it and the toolkit widget carries it too.
#pragma once
#include <string>
#include "platform/win/windef.h"

namespace zs::win {
BOOL SetObjectName(HWND hwnd, const std::string& name);
std::string ObjectName(HWND hwnd);   // "" for an unnamed or unknown window
}  // namespace zs::win

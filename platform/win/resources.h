// Resource lookup shared by the Win32-style calls and the class libraries.
#pragma once
#include <string>
#include "platform/win/windef.h"

namespace zs::win {
// String `id` of the calling thread's language (falling back as Windows does); false when absent.
bool LoadResourceString(UINT id, std::string* out);
}

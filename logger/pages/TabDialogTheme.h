// Gives a dialog the tab-page texture of the visual styles where the system has them.
#pragma once
#include "platform/win/windef.h"

void EnableTabDialogTheme(HWND window);

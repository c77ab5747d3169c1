// Inside the window core: the top-level windows this process shows to the user's other programs of ours, and
// handles for theirs (FindWindow across processes, SetForegroundWindow on what it found).
#pragma once
#include <string>
#include "platform/win/windows.h"

namespace zs::win {
// Posted to a window whose process was asked (by another of our programs) to bring it to the front.
const UINT kForegroundRequest = 0x03FE;
void PublishWindow(HWND hwnd, const std::string& className, const std::string& title);
void UnpublishWindow(HWND hwnd);
void StopPublishing();
// A handle standing for another process's window; nullptr when none matches (class/title null: any).
HWND FindForeignWindow(const char* className, const char* title);
bool IsForeignHandle(HWND hwnd);
bool BringForeignToFront(HWND hwnd);
}  // namespace zs::win

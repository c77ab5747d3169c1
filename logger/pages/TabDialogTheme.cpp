#include "logger/pages/TabDialogTheme.h"

// The texture comes from a theme library loaded at run time; without one (as here) the dialog stays as it is.
void EnableTabDialogTheme(HWND) {}

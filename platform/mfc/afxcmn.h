// Common controls of the class library (tab control, progress bar, spin button, image list) live in afxwin.h.
#pragma once
#include "platform/mfc/afxwin.h"

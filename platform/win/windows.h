// Everything of the Win32-style API in one include, as the programs expect.
#pragma once
#include "platform/win/windef.h"
#include "platform/win/winbase.h"
#include "platform/win/winuser.h"
#include "platform/win/wingdi.h"
#include "platform/win/winnls.h"
#include "platform/win/commctrl.h"
#include "platform/win/commdlg.h"
#include "platform/win/resources.h"
#include "platform/win/winver.h"
#include "platform/sys/clock.h"

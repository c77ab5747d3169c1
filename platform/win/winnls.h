// Language and locale: the system default language comes from the process locale (LC_ALL, LC_MESSAGES, LANG).
#pragma once
#include "platform/win/windef.h"

#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(l) ((WORD)(l) & 0x3ff)
#define SUBLANGID(l) ((WORD)(l) >> 10)
#define MAKELCID(l, sort) ((DWORD)((((DWORD)((WORD)(sort))) << 16) | ((DWORD)((WORD)(l)))))
#define LANGIDFROMLCID(l) ((WORD)(l))
#define SORT_DEFAULT 0
#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_CHINESE_TRADITIONAL 0x01
#define SUBLANG_CHINESE_SIMPLIFIED 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_GERMAN 0x01

LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

namespace zs::win {
// Windows language id of a POSIX locale name such as "de_AT.UTF-8"; 0x0409 for C, POSIX, empty or unknown names.
LANGID LangIdFromLocaleName(const char* name);
}

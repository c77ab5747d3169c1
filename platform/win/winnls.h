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
#define LANG_JAPANESE 0x11
#define LANG_KOREAN 0x12
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_CHINESE_TRADITIONAL 0x01
#define SUBLANG_CHINESE_SIMPLIFIED 0x02
#define SUBLANG_CHINESE_SINGAPORE 0x04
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

// Code pages. Text is UTF-8 on Linux whatever the locale, so the ANSI and OEM code pages are both
// 65001; the programs' wide text is UTF-16 (WCHAR). Only the UTF-8 code pages convert: any other
// number fails with ERROR_INVALID_PARAMETER. Invalid UTF-8, and a lone surrogate in UTF-16, become
// U+FFFD unless the *_ERR_INVALID_CHARS flag asks for failure (ERROR_NO_UNICODE_TRANSLATION).
// Flags that mean nothing for UTF-8 (precomposed, composite check, separate characters) are ignored,
// and a default character is never needed: *usedDefaultChar is set FALSE.
#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

UINT GetACP();
UINT GetOEMCP();
// Lengths -1 mean "up to and including the terminator"; an output size of 0 asks for the size needed.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int outChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int chars, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

// Locale information: only the code-page entries are answered ("65001"); the result counts the terminator.
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_IDEFAULTCODEPAGE 0x0000000Bu
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004u
int GetLocaleInfo(LCID locale, DWORD type, LPSTR out, int outChars);

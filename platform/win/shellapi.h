// ShellExecute: an executable file is started directly with its arguments as an argument vector; any other
// file or a folder is handed to xdg-open. Nothing goes through a shell, so no character of a name or an
// argument is ever read as shell syntax. The result follows Windows: above 32 when started, else an error.
#pragma once
#include "platform/win/windef.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif

// verb nullptr, "open" or "explore"; parameters (for executables) split as a Windows command line;
// directory: the program's working folder (nullptr: the current one). The show state is not used.
HINSTANCE ShellExecute(HWND parent, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

// ShellExecuteEx: the same start. With SEE_MASK_NOCLOSEPROCESS, hProcess is the started process: the program
// itself, or for a document the xdg-open that hands it on, whose exit status says whether a handler took it.
// The caller closes hProcess with CloseHandle. On failure FALSE, and hInstApp holds the ShellExecute error.
#define SEE_MASK_NOCLOSEPROCESS 0x00000040

typedef struct _SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    HANDLE hProcess;
} SHELLEXECUTEINFO, *LPSHELLEXECUTEINFO;

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);

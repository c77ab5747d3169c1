// Kernel calls of the programs: handles and event objects, the program's own path, file search,
// run-time libraries, and system time. All of it is plain C++ (zs_sys); nothing here needs a window.
#pragma once
#include "platform/win/windef.h"

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#endif

// Handles and waits.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

BOOL CloseHandle(HANDLE h);
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);

// Event objects. A named event is shared: creating a name that exists opens the same event
// (last error ERROR_ALREADY_EXISTS) and ignores the reset mode and state given.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// The program's own file. Truncates to `size` characters with a terminator (last error
// ERROR_INSUFFICIENT_BUFFER) as Windows does; returns the characters copied without the terminator.
// Only the program itself (module nullptr) is known.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

// File search. Names match the pattern's last part ('*' and '?') without regard to case, as on
// the Windows file systems, and come in name order; '/' and '\' both end the folder part.
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#endif

struct FILETIME {
    DWORD dwLowDateTime;    // 100-ns units since 1601-01-01 UTC, low and high half
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];   // a longer name is not listed: the caller could not hold it
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data);
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);

// Run-time libraries over dlopen. A name without a folder is looked for in the program's folder,
// as given and with ".dll" read as ".so" (also with a "lib" prefix). An ELF library has no ordinals:
// a library of ours exports `zs_ordinal_table` (see libexport.h), which GetProcAddress by ordinal reads.
// The generic function pointer: GCC lets it be cast to and from any function type without a warning.
typedef void (*FARPROC)();
HMODULE LoadLibrary(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR nameOrOrdinal);
BOOL FreeLibrary(HMODULE module);

// System time: 16-bit fields, month 1-12, day of week 0 = Sunday.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// Both read the current clock (zs::sys::CurrentClock); local time is in the export zone.
void GetSystemTime(LPSYSTEMTIME out);
void GetLocalTime(LPSYSTEMTIME out);
void GetSystemTimeAsFileTime(LPFILETIME out);
// Years 1601 to 30827; other fields out of range fail with ERROR_INVALID_PARAMETER.
BOOL SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME out);
BOOL FileTimeToSystemTime(const FILETIME* in, LPSYSTEMTIME out);
// Between UTC and the export zone's local time.
BOOL FileTimeToLocalFileTime(const FILETIME* in, LPFILETIME out);
BOOL LocalFileTimeToFileTime(const FILETIME* in, LPFILETIME out);

// Processes. CreateProcess starts an executable file directly (never through a shell) with the command
// line split by the Windows rules; both returned handles stand for the process (wait on either, close both).
#define STILL_ACTIVE 259u
struct STARTUPINFO {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
typedef STARTUPINFO* LPSTARTUPINFO;
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

BOOL CreateProcess(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

// Basic Win32 value types shared by every layer of the platform and by the programs.
#pragma once
#include <cstdint>
#include <cstddef>

// BOOL is a plain int, so any nonzero value counts as true; the core tests it against FALSE (for
// example `enable != FALSE`) rather than comparing with TRUE.
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int16_t SHORT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
// TCHAR and the T pointer types are narrow chars, so LPCTSTR and LPCSTR are one type and text goes
// through the byte-string calls.
typedef char TCHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
// WPARAM and LPARAM are pointer-wide, so a message can carry a pointer: the core passes text
// buffers and CREATESTRUCT pointers in lParam.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD LANGID;
typedef DWORD LCID;
typedef DWORD COLORREF;
typedef uint64_t ULONGLONG;
typedef int64_t LONGLONG;

// Wide text is UTF-16 as on Windows (wchar_t is 32-bit on Linux).
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

// Opaque handles. HANDLE values for kernel objects come from the platform's own tables,
// never raw file descriptors.
typedef void* HANDLE;
// All bits set, so it differs from a null handle; a test for one of them does not catch the other.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// An incomplete struct makes HWND a pointer type of its own that does not mix with HINSTANCE; the
// core builds these values from integers and never dereferences them.
struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define MAXDWORD 0xffffffffu
#define INFINITE 0xffffffffu

// `a` is the low byte and `b` the high byte: MAKEWORD(0x34, 0x12) is 0x1234. DWORD_PTR_ is defined
// on the next line, which works because a macro expands only where it is used.
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR_(a)) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR_(b)) & 0xff))) << 8))
#define DWORD_PTR_(x) ((uintptr_t)(x))
// Takes the 16-bit halves: 0x00050003 gives LOWORD 3 and HIWORD 5. A negative coordinate comes
// back as a large WORD, so callers cast it to short.
#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
// `a` is the low half and `b` the high half, each cut to 16 bits: MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b) ((LONG)(((WORD)(((uintptr_t)(a)) & 0xffff)) | ((DWORD)((WORD)(((uintptr_t)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// Red is the lowest byte: RGB(1, 2, 3) is 0x00030201, and GetRValue, GetGValue and GetBValue take
// those bytes back out.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// Last-error values the programs test.
#define ERROR_SUCCESS 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_INVALID_DATA 13L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_GEN_FAILURE 31L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_DISK_FULL 112L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_OPERATION_ABORTED 995L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

DWORD GetLastError();
void SetLastError(DWORD code);

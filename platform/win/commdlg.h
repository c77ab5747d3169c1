// Common dialogs: open and save file names, and the shell's folder browser.
#pragma once
#include "platform/win/winuser.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR lpstrFilter = nullptr;      // pairs "Text\0*.txt\0" ended by an empty string
    LPSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    LPSTR lpstrFile = nullptr;         // in: initial name; out: chosen path (multi-select: folder\0name\0name\0\0)
    DWORD nMaxFile = 0;
    LPSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCSTR lpstrDefExt = nullptr;
};
typedef OPENFILENAME* LPOPENFILENAME;
BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);

// Folder browser. The item list is the chosen path, freed with CoTaskMemFree.
struct ITEMIDLIST__;
typedef ITEMIDLIST__* LPITEMIDLIST;
typedef const ITEMIDLIST__* LPCITEMIDLIST;
#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_EDITBOX 0x0010
#define BIF_NEWDIALOGSTYLE 0x0040
typedef int (*BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFO {
    HWND hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr;
    LPSTR pszDisplayName = nullptr;
    LPCSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info);
// Copies the path into a MAX_PATH buffer; a longer path is not cut but refused (FALSE, empty text).
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path);
// The same into a buffer of `size` characters; FALSE when the path does not fit.
BOOL SHGetPathFromIDListEx(LPCITEMIDLIST list, LPSTR path, DWORD size, int flags);
void CoTaskMemFree(void* p);
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

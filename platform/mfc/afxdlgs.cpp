/*
 * CFileDialog keeps its own copies of the filter, the default extension and a 64 KB file-name
 * buffer, and points m_ofn at them when it is built. DoModal hands m_ofn to the open or save
 * dialog service. The getters then parse the buffer that the service filled. Under
 * OFN_ALLOWMULTISELECT it can hold a folder followed by zero-separated names ending in an empty
 * name; otherwise it holds one full path.
 */
#include "platform/mfc/afxdlgs.h"
#include <cstring>
#include <vector>

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : m_open(openFileDialog), m_file(64 * 1024, '\0'), m_parent(parent) {
    if (filter) {
        // "A|*.a|B|*.b||" -> "A\0*.a\0B\0*.b\0\0"
        m_filter = filter;
        for (auto& c : m_filter)
            if (c == '|') c = '\0';
        // The extra zero makes the list end in two zeros, with c_str supplying one more beyond it.
        m_filter.push_back('\0');
    }
    if (defExt) m_defExt = defExt;
    // The vector is zero-filled and strncpy leaves its last byte alone, so even a name that is cut
    // stays terminated.
    if (fileName) std::strncpy(m_file.data(), fileName, m_file.size() - 1);
    m_ofn.Flags = flags | OFN_EXPLORER;
    // m_ofn points into this object's own strings, so they must not be reassigned afterwards.
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
    m_ofn.lpstrFile = m_file.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_file.size());
}

INT_PTR CFileDialog::DoModal() {
    // The owner is the given parent, else the main window, else none.
    m_ofn.hwndOwner = m_parent ? m_parent->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    m_ofn.lpstrFile = m_file.data();
    BOOL ok = m_open ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    // A zero byte just before nFileOffset means the buffer holds folder, zero, then names, so the
    // first chosen file is joined to the folder.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0 && m_file[m_ofn.nFileOffset - 1] == '\0') {
        void* pos = GetStartPosition();
        return GetNextPathName(pos);
    }
    return CString(m_file.data());
}

CString CFileDialog::GetFileName() const {
    CString p = GetPathName();
    // Only '/' is taken as a separator.
    int slash = p.ReverseFind('/');
    return slash < 0 ? p : p.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString n = GetFileName();
    int dot = n.ReverseFind('.');
    return dot < 0 ? CString() : n.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString n = GetFileName();
    int dot = n.ReverseFind('.');
    // The title ends at the last dot, so "a.b.trl" gives "a.b".
    return dot < 0 ? n : n.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    CString p = GetPathName();
    int slash = p.ReverseFind('/');
    return slash < 0 ? CString() : p.Left(slash);
}

void* CFileDialog::GetStartPosition() const {
    // nullptr when nothing was chosen.
    return m_file[0] ? const_cast<char*>(m_file.data()) : nullptr;
}

CString CFileDialog::GetNextPathName(void*& pos) const {
    const char* p = static_cast<const char*>(pos);
    if (!p) return CString();
    const char* base = m_file.data();
    size_t firstLen = std::strlen(base);
    const char* second = base + firstLen + 1;
    if (!*second) {  // a single file
        pos = nullptr;
        return CString(base);
    }
    // A position at the buffer base stands for the first file and is moved past the folder: "/d",
    // zero, "a", zero, "b", two zeros gives "/d/a", then "/d/b", then a null position.
    if (p == base) p = second;
    CString result = CString(base) + "/" + p;
    const char* next = p + std::strlen(p) + 1;
    pos = *next ? const_cast<char*>(next) : nullptr;
    return result;
}

BOOL AfxBrowseForFolder(HWND owner, LPCTSTR title, CString* path) {
    BROWSEINFO bi;
    bi.hwndOwner = owner;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST list = SHBrowseForFolder(&bi);
    if (!list) return FALSE;
    // The buffer takes the whole path, however long (a fixed one would cut it and name another folder).
    std::vector<char> buf(std::strlen(reinterpret_cast<const char*>(list)) + 1);
    BOOL ok = SHGetPathFromIDListEx(list, buf.data(), static_cast<DWORD>(buf.size()), 0);
    // The item list is freed on both paths, and *path changes only when the path was read.
    CoTaskMemFree(list);
    if (ok && path) *path = buf.data();
    return ok;
}

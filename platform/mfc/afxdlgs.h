// The class library's common dialogs: file open/save and folder browsing over the dialog service.
#pragma once
#include <vector>
#include "platform/mfc/afxwin.h"

class CFileDialog {
public:
    // filter: "Track Files (*.trl)|*.trl|All Files (*.*)|*.*||", as the class library takes it.
    CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;
    virtual INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    // Multiple selection: positions run over the chosen files.
    void* GetStartPosition() const;
    CString GetNextPathName(void*& pos) const;
    OPENFILENAME m_ofn;
private:
    BOOL m_open;
    std::string m_filter;
    std::string m_defExt;
    std::string m_title;
    std::vector<char> m_file;
    CWnd* m_parent;
};

// Folder chooser: true with the chosen folder in *path.
BOOL AfxBrowseForFolder(HWND owner, LPCTSTR title, CString* path);

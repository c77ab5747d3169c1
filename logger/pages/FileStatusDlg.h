// "Track Log File Status": one line for every file a download creates.
#pragma once
#include <string>
#include "logger/pages/HExtentListBox.h"
#include "logger/tracks/TrackFiles.h"
#include "platform/mfc/afxwin.h"

class CFileStatusDlg : public CDialog, public TrackFileStatus {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 146 };
    explicit CFileStatusDlg(CWnd* parent = nullptr);
    ~CFileStatusDlg() override;

    // The window told (WM_USER+200) when the user closes the dialog with "OK".
    void SetOwnerWindow(CWnd* owner) { m_pOwner = owner; }
    // Appends a line while the list exists; the list's result, or 0 without a window.
    int AddLine(LPCTSTR text);

    // TrackFileStatus: what the track-file writer and the conversions report.
    void Show() override;
    void AddLine(const std::string& text) override { AddLine(text.c_str()); }

    CButton m_okButton;
    CHExtentListBox m_list;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void SetTexts();
    CWnd* m_pOwner = nullptr;
};

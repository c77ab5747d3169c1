// The main dialog: fills the screen beside the task bar and holds the tab view with the pages; closing it
// shuts the link down.
#pragma once
#include "receiver/handheld/TabView.h"

// The main dialog's style on a CE device: captioned on the older versions, without a caption on a Pocket PC
// or Smartphone of version 5 or later; `style` itself where the version asks for nothing.
constexpr DWORD kCaptionedDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;   // 0x90C80080
constexpr DWORD kFullScreenDialogStyle = WS_POPUP | WS_VISIBLE | DS_CONTROL | DS_MODALFRAME;              // 0x90000480
DWORD CeDialogStyle(DWORD major, DWORD minor, const char* platformType, DWORD style);

class CReceiverToolDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 102 };
    explicit CReceiverToolDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnSelchangeTab(NMHDR* nm, LRESULT* result);
    void OnSize(UINT, int, int) {}
    CTabView m_tab;
    HICON m_hIcon = nullptr;
};

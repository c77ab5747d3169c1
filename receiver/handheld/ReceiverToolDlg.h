// The main dialog: fills the screen beside the task bar and holds the tab view with the pages; closing it
// shuts the link down.
#pragma once
#include "receiver/handheld/TabView.h"

class CReceiverToolDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 102 };
    explicit CReceiverToolDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnSelchangeTab(NMHDR* nm, LRESULT* result);
    void OnSize(UINT, int, int) {}
    CTabView m_tab;
    HICON m_hIcon = nullptr;
};

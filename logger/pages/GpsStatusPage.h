// The GPS status page of the older loggers: a position readout, a time-zone choice and a reset panel,
// filled with fixed sample values when it opens; nothing updates them afterwards.
#pragma once
#include "platform/mfc/afxwin.h"

class CGpsStatusPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 129 };
    static constexpr int kZoneCount = 25;
    static constexpr int kSampleZone = 4;   // "+8", the offset between the two sample times

    explicit CGpsStatusPage(CWnd* parent = nullptr);
    ~CGpsStatusPage() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

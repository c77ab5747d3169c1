// The track conversion page.
#pragma once
#include "platform/mfc/afxwin.h"

class CConvertPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 136 };
    explicit CConvertPage(CWnd* parent = nullptr);
    ~CConvertPage() override;
    // Shows the logger's time zone after a connection changed (the page's own work comes later).
    void RefreshTimeZone() {}

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

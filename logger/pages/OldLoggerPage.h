// The older loggers' track-log page.
#pragma once
#include "platform/mfc/afxwin.h"

class COldLoggerPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 130 };
    explicit COldLoggerPage(CWnd* parent = nullptr);
    ~COldLoggerPage() override;

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

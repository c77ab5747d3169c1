// The waypoint page of the older loggers.
#pragma once
#include "platform/mfc/afxwin.h"

class CWaypointPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 134 };
    explicit CWaypointPage(CWnd* parent = nullptr);
    ~CWaypointPage() override;

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

// The connection page: port choice, identification, user name, baud switch.
#pragma once
#include "platform/mfc/afxwin.h"

class CConnectPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 133 };
    explicit CConnectPage(CWnd* parent = nullptr);
    ~CConnectPage() override;
    // The port handle; 0 while no port is open.
    HANDLE m_hPort = nullptr;
    void RestoreBaudRate() {}
    void PurgePort() {}
    void ReleasePort() { m_hPort = nullptr; }

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

// The firmware update page.
#pragma once
#include "platform/mfc/afxwin.h"

class CFirmwarePage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 147 };
    explicit CFirmwarePage(CWnd* parent = nullptr);
    ~CFirmwarePage() override;
    // True while the firmware is being written (closing the program is refused then).
    BOOL IsUpdateRunning() const { return m_updateRunning; }
    BOOL m_updateRunning = FALSE;

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

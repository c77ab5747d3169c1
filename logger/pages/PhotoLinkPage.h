// The photo link page.
#pragma once
#include "platform/mfc/afxwin.h"

class CPhotoLinkPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 135 };
    explicit CPhotoLinkPage(CWnd* parent = nullptr);
    ~CPhotoLinkPage() override;
    // Puts the photo time zone back to its default after a connection changed (the page's own work comes later).
    void ResetTimeZoneDefault() {}

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

// The track-log page: logging settings, erase and log-memory download.
#pragma once
#include "platform/mfc/afxwin.h"

class CTrackLogPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 143 };
    explicit CTrackLogPage(CWnd* parent = nullptr);
    ~CTrackLogPage() override;
    // Receive buffer of the logger link; null while no logger is connected.
    char* m_pReplyBuffer = nullptr;
    // The download's abort and reader-stop flags.
    int m_abort = 0;
    int m_readerStop = 0;
    // One $ZARVO580 command; the reply text, or null when none came.
    char* SendZarvoCommand(int n, const char* text) { return nullptr; }
    // One $PQZR182 command; the reply text, or null when none came.
    char* SendLogCommand(int type, int first, int second) { return nullptr; }

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

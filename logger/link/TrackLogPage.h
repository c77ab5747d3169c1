// The track-log page: logging settings, erase and log-memory download.
#pragma once
#include "logger/link/LoggerSender.h"
#include "platform/mfc/afxwin.h"

// The command senders and the receive buffer come from LoggerSender.
class CTrackLogPage : public CDialog, public LoggerSender {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 143 };
    explicit CTrackLogPage(CWnd* parent = nullptr);
    ~CTrackLogPage() override;
    // The download's abort and reader-stop flags.
    int m_abort = 0;
    int m_readerStop = 0;
    // Shows the logging settings read from the logger (the settings part of the page comes later).
    void ShowDeviceSettings() {}

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
};

// The viewer's main window: the single-instance start, the menu, the GPS manager's lifetime, the
// setup panel and the status panel (on the handheld: two tab pages), and the About dialog.
#pragma once

#include "viewer/app/GpsSetup.h"
#include "viewer/app/GpsStatus.h"
#include "viewer/app/GpsWnd.h"
#ifdef GPS_HANDHELD
#include "viewer/handheld/GpsShell.h"
#endif

class GpsViewerWnd : public GpsWndObject {
public:
    int InitInstance(HINSTANCE instance, int show);
    LRESULT MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    GpsSetupPanel& Setup() { return setup_; }
    GpsStatusPanel& Status() { return status_; }

private:
    int OnCreate();
    void OnDestroy();
    void OnCommand(int id);
    void CreateChildren();
#ifdef GPS_HANDHELD
    LRESULT OnNotify(NMHDR* header);
    GpsTabCtrl tabs_;
#endif
    GpsSetupPanel setup_;
    GpsStatusPanel status_;
};

class GpsAboutDlg : public GpsWndObject {
public:
    INT_PTR DoModal(int templateId, HWND parent);
    LRESULT MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Our wording of the ownership notice shown under the title lines.
    static const char* const kNotice[4];

private:
    void OnPaint();
};

// The program: window, accelerators and message loop; gives the exit code.
int GpsViewerMain(HINSTANCE instance, int show);

// What a page may ask of the window that holds it: the other pages, the tabs, the four shared buttons
// and the keep-alive loop. The main dialog is the one host; pages know it only through this class.
#pragma once
#include "platform/mfc/afxwin.h"

class CConnectPage;
class CGpsStatusPage;
class COldLoggerPage;
class CConvertPage;
class CPhotoLinkPage;
class CWaypointPage;
class CTrackLogPage;
class CFirmwarePage;

class CPageHost : public CDialog {
public:
    // Pages in their creation order; also the index of the per-page flags.
    enum Page { kConnect, kGpsStatus, kOldLogger, kConvert, kPhoto, kWaypoint, kTrackLog, kFirmware, kPageCount };

    CPageHost(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

    virtual void SelectPage(int index) = 0;
    virtual void ShowCurrentPage() = 0;
    virtual void ShowDeviceModel() = 0;
    // Sets the keep-alive flag; a non-zero flag starts the loop unless one runs. Zero stops the loop and waits for it.
    virtual void EnableKeepAlive(int flag) = 0;
    // "Default All", "OK", "Cancel" and "Apply All" together: pages lock them while they talk to the logger.
    virtual void EnableDialogButtons(BOOL enable) = 0;
    // Enables or greys the tab at `index` (a tab position, as the settings keep it).
    virtual BOOL EnableTab(int index, BOOL enable) = 0;
    // While a page talks to the logger on the window's thread (LinkWait), the four buttons stay off whatever the
    // page asks, the tabs keep the page, and a close request waits for the exchange's end.
    virtual void LockForExchange(BOOL lock) = 0;

    CConnectPage* m_pConnectPage = nullptr;
    CGpsStatusPage* m_pGpsStatusPage = nullptr;
    COldLoggerPage* m_pOldLoggerPage = nullptr;
    CConvertPage* m_pConvertPage = nullptr;
    CPhotoLinkPage* m_pPhotoLinkPage = nullptr;
    CWaypointPage* m_pWaypointPage = nullptr;
    CTrackLogPage* m_pTrackLogPage = nullptr;
    CFirmwarePage* m_pFirmwarePage = nullptr;

    int m_tabEnabled[kPageCount] = {};
};

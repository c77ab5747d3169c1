// The utility's main dialog: banner, the four buttons and the tab control in which the eight pages live.
#pragma once
#include <atomic>
#include <mutex>
#include "logger/app/PageTabCtrl.h"
#include "logger/pages/PageHost.h"
#include "platform/mfc/afxwin.h"

// The page command message: wParam 0 OK, 1 Cancel, 2 apply, 3 defaults; lParam 0.
#define WM_PAGE_COMMAND (WM_USER + 100)
#define PAGE_COMMAND_OK 0
#define PAGE_COMMAND_CANCEL 1
#define PAGE_COMMAND_APPLY 2
#define PAGE_COMMAND_DEFAULTS 3

class CLoggerUtilityDlg : public CPageHost {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 102 };
    explicit CLoggerUtilityDlg(CWnd* parent = nullptr);
    ~CLoggerUtilityDlg() override;

    void SelectPage(int index) override;
    void ShowCurrentPage() override;
    void ShowDeviceModel() override;
    void EnableKeepAlive(int flag) override;
    void EnableDialogButtons(BOOL enable) override;
    BOOL EnableTab(int index, BOOL enable) override { return m_tab.EnableTab(index, enable); }
    void LockForExchange(BOOL lock) override;
    int PumpMessages();

    CStatic m_banner;
    CStatic m_smallPicture;
    CButton m_defaultAllButton;
    CButton m_okButton;
    CButton m_cancelButton;
    CButton m_applyAllButton;
    CPageTabCtrl m_tab;

    std::atomic<int> m_keepAlive{0};
    HICON m_hIcon = nullptr;
    int m_currentTab = 0;
    int m_pagePresent[kPageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
    CDialog* m_pageByTab[kPageCount] = {};

    CBitmap m_bannerNone;     // 129
    CBitmap m_bannerT580;     // 141
    CBitmap m_bannerVn412;    // 133
    CBitmap m_bannerSpare;    // 135
    CBitmap m_smallLogo;      // 132

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnSelchangeTab(NMHDR* nmhdr, LRESULT* result);
    void OnClose();
    void OnApplyAll();
    void OnDefaultAll();
    void OnDestroy();
    void OnTimer(UINT_PTR id);

private:
    void SetTexts();
    void CreatePages();
    void BuildTabs(bool rebuild);
    void SendToPages(WPARAM code);
    void CloseProgram();
    void ReleaseLink();
    void RestoreLoggerSpeed();
    // The older loggers' pages: their transfers stop and their threads are joined, without a message.
    void EndOlderTransfers();
    void StopKeepAlive();
    CDialog* PageAt(int page) const;
    static UINT KeepAliveThread(LPVOID param);

    bool m_exchangeLocked = false;        // a page talks to the logger on this thread (LockForExchange)
    BOOL m_buttonsWanted = TRUE;          // what the pages last asked of the four buttons
    bool m_closeWanted = false;           // the close box was pressed during an exchange

    std::mutex m_keepAliveLock;           // guards m_keepAliveThread
    CWinThread* m_keepAliveThread = nullptr;
};

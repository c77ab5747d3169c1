// The connection page: port choice, identification, user name, baud switch.
// It owns the utility's serial port (the LoggerPort members) and, while connected, the track-log page's
// receive buffer that every command sender uses.
#pragma once
#include <ctime>
#include "logger/link/LoggerPort.h"
#include "platform/mfc/afxwin.h"

class CPageHost;

class CConnectPage : public CDialog, public LoggerPort {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 133 };
    static constexpr int kListedPorts = 22;          // "COM1" to "COM22"
    static constexpr int kDefaultBaudIndex = 4;      // 38400
    static constexpr int kDefaultBaud = 38400;
    static constexpr int kVersionTries = 20;
    static constexpr int kAddressSendings = 20;      // identification step 6
    static constexpr DWORD kAddressPauseMs = 100;
    static constexpr int kUserNameTries = 80;
    static constexpr DWORD kUserNamePauseMs = 500;
    static constexpr int kMaxUserName = 17;
    static constexpr int kQuietAddressTries = 2;
    static constexpr DWORD kGoodbyePauseMs = 1000;
    static constexpr DWORD kWriteNamePauseMs = 500;
    static constexpr int kCompleteSearch = 256;      // IsReplyComplete range of the identification

    explicit CConnectPage(CWnd* parent = nullptr);
    ~CConnectPage() override;

    // Connects or disconnects without the identification and its messages (the download's worker thread).
    void ToggleConnectQuiet();
    void ResetDefaults();
    void SetTexts();

    int m_connectOnClick = 1;       // 1: the button connects, 0: it disconnects
    CString m_selectedPort;         // the port list's choice, handed to theSettings
    BOOL m_bridgeFound = FALSE;
    CString m_bridgePort;
    int m_bridgePortIndex = 0;
    time_t m_connectTime = 0;       // seconds since 1970 of the last connection

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void Pause(DWORD ms) override;

    void OnConnect();
    void OnSelchangePort();
    void OnSelchangeBaud();
    void OnWriteName();
    void OnAutoDetect();
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);

private:
    CPageHost* MainDialog() const { return m_mainDialog; }
    void FillLists();
    void DetectBridge();
    int SelectPortEntry(const CString& name);
    CString PortNameAt(int position) const;
    int BaudAt(int position) const;
    void OpenSelectedPort();
    bool PortOpen() const { return m_hPort != nullptr && m_hPort != INVALID_HANDLE_VALUE; }
    bool LineLost();
    void EnableButtons(BOOL enable);

    void ConnectDevice();
    bool ReadSettings();
    bool EndSettings();
    void IdentifyDevice();
    bool ReadFreeMemory();
    void ReadUserName();
    void FailConnection();
    void ReportLinkTimeout();
    void DisconnectDevice();
    void QueryDeviceFlags();
    void RefreshPages();
    void ConnectQuiet();
    void SetLight(bool connected);
    void SetStatus(UINT id);
    void ClearDeviceFields(bool userName);

    CPageHost* m_mainDialog = nullptr;
    CBitmap m_lightOff;             // 131
    CBitmap m_lightOn;              // 130
    HWND m_light = nullptr;         // the template's unnamed picture
};

// The track-log page: logging settings, erase and log-memory download.
#pragma once
#include <atomic>
#include <functional>
#include "logger/link/DownloadView.h"
#include "logger/link/TrackLogDownload.h"
#include "platform/mfc/afxwin.h"

class CPageHost;
class CFileStatusDlg;

// Sent by the status dialog's "OK" to its owner: the page deletes the dialog.
#define WM_STATUS_DLG_CLOSED (WM_USER + 200)

// The command senders, the receive buffer and the log-memory download come from TrackLogDownload; the page
// is the download's view.
class CTrackLogPage : public CDialog, public TrackLogDownload, public DownloadView {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 143 };
    // Distances the logger takes, in tenths of a metre, by list position.
    static constexpr int kMetreDistances[6] = {500, 1000, 1500, 3000, 5000, 10000};
    static constexpr int kFeetDistances[6] = {152, 304, 457, 914, 1524, 3048};
    static constexpr int kIntervals[7] = {1, 5, 10, 15, 30, 60, 120};
    // A memory with fewer free records takes no settings changes.
    static constexpr int kMinRecordsForSettings = 4;
    // Bounds of the waits on the logger that the page repeats itself.
    static constexpr int kByDistanceTries = 6;
    static constexpr int kEraseSendings = 3;
    static constexpr int kAddressPolls = 50;
    static constexpr DWORD kAddressPollMs = 100;

    explicit CTrackLogPage(CWnd* parent = nullptr);
    ~CTrackLogPage() override;

    // Shows the logger's settings from theSettings; the connection page calls it after every Connect/Disconnect.
    void ShowDeviceSettings();
    void ApplySettings();
    void OnDefaults();
    void ResetDefaults();

    // The download's status dialog: a new hidden one replaces the last one; its "OK" is enabled at the end.
    CFileStatusDlg* CreateStatusDialog();
    void EnableStatusDialogOk();
    CFileStatusDlg* m_pStatusDlg = nullptr;

    int m_combinePhotos = 0;

    // Settings as the page shows them.
    int m_recordMethod = 2;   // 1 overwrite, 2 full and stop
    int m_interval = 5;       // seconds
    int m_distance = 1000;    // tenths of a metre
    int m_byDistance = 0;
    int m_feet = 0;
    int m_enable = 1;
    int m_recordRadio = 1;    // 0 "Overwrite", 1 "Full and Stop"
    int m_byRadio = 0;        // 0 "By Second", 1 "By Distance"

    CPageHost* m_pMainDlg = nullptr;
    CComboBox m_intervalList;
    CComboBox m_distanceList;
    CProgressCtrl m_progress;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnEnableLog();
    void OnRead();
    void OnClear();
    void OnPaint();
    void OnFullAndStop();
    void OnOverwrite();
    void OnSelchangeSeconds();
    void OnSelchangeDistance();
    void OnByDistance();
    void OnBySecond();
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);

private:
    void SetTexts();
    void FillLists();
    void EnableSettingControls(BOOL enable);
    void EnableButtons(BOOL enable);
    void SetSettingStatus(const CString& text);
    void SetStatus(const CString& text);
    // A set command's reply: true when the logger acknowledged it and did not report a failure.
    bool SetCommandApplied(const char* reply) const;
    void ApplyChangedSettings();
    void ReadSettingsAgain();
    bool EraseMemory();
    bool ReadWriteAddress(DWORD* address);
    void ShowFreeRecords(DWORD writeAddress);
    int ReadLogSettings(int item);
    const int* DistanceTable() const { return m_feet ? kFeetDistances : kMetreDistances; }

    // ---- Log-memory download (TrackLogUpload.cpp) ----
public:
    // The main dialog is closing: stop flags set, the download and reader threads joined (serving the
    // messages the download sends meanwhile), no message box. False when the bound passed first.
    bool EndDownloadForClose(DWORD milliseconds);
    static constexpr DWORD kCloseJoinMs = 30000;
    static constexpr UINT kRunOnUiThreadMessage = WM_USER + 201;      // lParam: the task to run
    static constexpr UINT kDeleteRetiredStatusMessage = WM_USER + 202;

    // DownloadView (called on the download thread; carried out on the user-interface thread).
    void PrepareUpload() override;
    void LockInterface() override;
    void UnlockInterface() override;
    void SetProgress(int percent) override;
    void SetStatusLine(const std::string& text) override;
    bool RunTransformDialog(TransformOptions* options) override;
    void ShowMessage(const std::string& text, const std::string& caption, UINT type) override;
    void EnableKeepAlive(int enable) override;
    void DisconnectQuiet() override;
    void ShowConnectionPage() override;
    TrackFileStatus& FileStatus() override { return m_statusRelay; }
    void EnableFileStatusOk() override;
    BOOL SetWatchdogTimer(UINT id, UINT milliseconds) override;
    BOOL KillWatchdogTimer(UINT id) override;
    zs::photos::PhotoLinkOutcome CombineTrackWithPhotos(const std::string& trackPath, const std::string& kmlPath,
                                                        const std::string& photoFolder,
                                                        zs::photos::PhotoFolderCache* cache,
                                                        std::vector<std::string>* failedCopies) override;

protected:
    void OnUpload();
    void OnTimer(UINT_PTR id);
    LRESULT OnStatusDlgClosed(WPARAM, LPARAM);
    LRESULT OnRunOnUiThread(WPARAM, LPARAM task);
    LRESULT OnDeleteRetiredStatusDlg(WPARAM, LPARAM);

private:
    // Lines and showing of the status dialog, carried to the user-interface thread.
    class StatusRelay : public TrackFileStatus {
    public:
        explicit StatusRelay(CTrackLogPage* page) : m_page(page) {}
        void Show() override;
        void AddLine(const std::string& text) override;
    private:
        CTrackLogPage* m_page;
    };
    // Runs task on the thread that owns the page's window (directly when already there).
    void OnUiThread(const std::function<void()>& task);
    void Pause(DWORD ms) override;
    CPageHost* MainDlg() const;
    void EnableConnectButtons(BOOL enable);
    void EnableTabs(BOOL enable, bool firmwareToo);
    void DeleteStatusDialog();

    StatusRelay m_statusRelay{this};
    CFileStatusDlg* m_pRetiredStatusDlg = nullptr;   // closed by its "OK", deleted after its handler returned
    std::atomic<bool> m_closing{false};
    // ---- end of the log-memory download ----
};

// The result field of an acknowledgement "$PQZR001,<command>,<result>": 3 done, 2 failed; -1 when the reply
// holds no acknowledgement or its result has not arrived.
int AcknowledgementResult(const char* reply);

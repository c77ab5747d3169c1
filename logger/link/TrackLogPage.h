// The track-log page: logging settings, erase and log-memory download.
#pragma once
#include <functional>
#include "logger/link/DownloadView.h"
#include "logger/link/TrackLogDownload.h"
#include "platform/mfc/afxwin.h"

class CLoggerUtilityDlg;
class CFileStatusDlg;

// Sent by the status dialog's "OK" to its owner: the page deletes the dialog.
#ifndef WM_STATUS_DLG_CLOSED
#define WM_STATUS_DLG_CLOSED (WM_USER + 200)
#endif

// The command senders, the receive buffer and the log-memory download come from TrackLogDownload; the page
// is the download's view.
class CTrackLogPage : public CDialog, public TrackLogDownload, public DownloadView {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 143 };
    explicit CTrackLogPage(CWnd* parent = nullptr);
    ~CTrackLogPage() override;
    // Shows the logging settings read from the logger (the settings part of the page comes later).
    void ShowDeviceSettings() {}

protected:
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);

    // ---- Log-memory download (TrackLogUpload.cpp) ----
public:
    // The main dialog is closing: stop flags set, the download and reader threads joined (serving the
    // messages the download sends meanwhile), no message box. False when the bound passed first.
    bool EndDownloadForClose(DWORD milliseconds);
    static constexpr DWORD kCloseJoinMs = 30000;
    static constexpr UINT kRunOnUiThreadMessage = WM_USER + 201;      // lParam: the task to run
    static constexpr UINT kDeleteRetiredStatusMessage = WM_USER + 202;
    CFileStatusDlg* m_pStatusDlg = nullptr;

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
    CLoggerUtilityDlg* MainDlg() const;
    void EnableMainButtons(BOOL enable);
    void EnableConnectButtons(BOOL enable);
    void EnableTabs(BOOL enable, bool firmwareToo);
    void DeleteStatusDialog();

    StatusRelay m_statusRelay{this};
    CFileStatusDlg* m_pRetiredStatusDlg = nullptr;   // closed by its "OK", deleted after its handler returned
    std::atomic<bool> m_closing{false};
    // ---- end of the log-memory download ----
};

// The older loggers' track-log page (VN-413): recording settings read and changed with $PQZR182
// commands, the track memory uploaded over the block transfer into a raw, text or KML file, and the
// clear button. Every exchange with the logger runs on the page's worker, one at a time.
#pragma once
#include <string>
#include "logger/link/OldBlockTransfer.h"
#include "logger/pages/OldPageWorker.h"
#include "logger/tracks/OldTrackOutput.h"
#include "platform/mfc/afxwin.h"

class CPageHost;

class COldLoggerPage : public CDialog, public OldTransferView {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 130 };
    static constexpr int kReplySize = 80;
    static constexpr int kReplyReads = 10;
    static constexpr DWORD kReplyPollMs = 100;
    static constexpr int kMaxRepeats = 50;      // a command without a reply is sent this often at most
    static constexpr int kUploadWakeType = 5;
    static constexpr int kReadWakeType = 2;
    static constexpr int kReplyValueOffset = 13;   // "$PQZR182,3,n," before a read value
    // Texts of our own.
    static constexpr UINT kNotClearedText = 450;
    static constexpr UINT kFileWriteText = 451;

    enum Item { kLogging, kRecordBy, kInterval, kDistance, kRecordMode, kProgress };

    struct Setting {
        int current = 0;
        int value = 0;
    };

    explicit COldLoggerPage(CWnd* parent = nullptr);
    ~COldLoggerPage() override;

    // $PQZR182 type, first and second field (0: left out): the reply, kNotConnected, or null.
    const char* SendLogCommand(int type, int first, int second);
    const char* SendLogCommandRetry(int type, int first, int second);
    const char* SendEnableCommand(bool on);
    // The number behind the reply's first 13 characters, up to its "*" (-1 when there is none).
    static int ReplyValue(const char* reply);

    void ApplySettings();
    void ResetDefaults();

    // The program is closing: a transfer stops, a settings exchange ends, the thread is joined; no message.
    bool EndTransferForClose(DWORD milliseconds = COldPageWorker::kCloseJoinMs);
    bool IsBusy() const { return m_worker.IsRunning(); }

    int m_outputMode = OldTrackWriter::kRaw;
    Setting m_logging, m_recordBy, m_interval, m_distance, m_recordMode;
    int m_distanceFeet = 0;
    bool m_feetDisplay = false;

    // OldTransferView (worker thread; carried to the page's thread).
    void SetTransferStatus(const std::string& text) override;
    void SetTransferProgress(int percent) override;
    void ShowTransferMessage(const std::string& text, bool error) override;
    void CloseMainDialog() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnEnable();
    void OnRecordBy();
    void OnUnits();
    void OnRecordMode();
    void OnRead();
    void OnUpload();
    void OnClear();
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
    LRESULT OnRunOnUiThread(WPARAM w, LPARAM l) { return COldPageWorker::RunTask(w, l); }

private:
    struct Change {
        int type, first, second;
    };

    void SetDefaults();
    void ShowSettings(Item item);
    void ShowAll();
    void EnableSettingControls(BOOL enable);
    void EnableActions(BOOL enable);
    // Sends the enable command on the worker (at once when no port is open).
    void SendEnableLater(bool on);
    bool StartJob(std::function<void()> job);
    bool ParseSettingsReply();
    void ReadSettings();
    void UploadLog();
    bool RunUpload(const std::string& path);
    void ClearLog();
    void SetText(int id, const std::string& text);
    int EditNumber(int id) const;
    CPageHost* MainDlg() const;

    CPageHost* m_pMainDlg = nullptr;
    int m_wakeType = kUploadWakeType;
    char m_reply[kReplySize + 1] = {};
    OldTrackWriter m_writer;
    COldPageWorker m_worker;
};

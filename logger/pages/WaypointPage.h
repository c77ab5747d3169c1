// The waypoint page of the older loggers: sends a waypoint file (.mpt) to the logger over the block
// transfer as type "$WRT", showing the file's name and date. The page does not look into the file.
#pragma once
#include <string>
#include <vector>
#include "logger/link/OldBlockTransfer.h"
#include "logger/pages/OldPageWorker.h"
#include "platform/mfc/afxwin.h"

class CPageHost;

class CWaypointPage : public CDialog, public OldTransferView {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 134 };
    static constexpr const char* kDateFormat = "%Y/%m/%d %I:%M %p";

    explicit CWaypointPage(CWnd* parent = nullptr);
    ~CWaypointPage() override;

    // The file length raised to the next multiple of 512.
    static uint64_t PaddedLength(uint64_t length) { return OldBlockTransfer::PaddedLength(length); }
    // A file's last-write time as the page shows it (local time); empty when it cannot be read.
    static std::string FileDateText(const std::string& path);
    enum class FileRead { Good, Unreadable, TooLarge };
    // The whole file, when it is a plain file that can be read and whose padded length fits the header.
    static FileRead ReadWaypointFile(const std::string& path, std::vector<BYTE>* file);

    // The program is closing: a running transfer stops and its thread is joined, without a message.
    bool EndTransferForClose(DWORD milliseconds = COldPageWorker::kCloseJoinMs);
    bool IsTransferRunning() const { return m_worker.IsRunning(); }

    // OldTransferView (worker thread; carried to the page's thread).
    void SetTransferStatus(const std::string& text) override;
    void SetTransferProgress(int percent) override;
    void ShowTransferMessage(const std::string& text, bool error) override;
    void CloseMainDialog() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDownload();
    // The main dialog's page command (WM_USER+100): every code does nothing on this page.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
    LRESULT OnRunOnUiThread(WPARAM w, LPARAM l) { return COldPageWorker::RunTask(w, l); }

private:
    void SendWaypointFile();
    bool RunSend(const std::vector<BYTE>& file);
    void SetText(int id, const std::string& text);
    void EnableDownload(BOOL enable);
    CPageHost* MainDlg() const;

    CPageHost* m_pMainDlg = nullptr;
    int m_startFlag = 1;   // start sentence "$BEG"
    std::string m_fileTitle;
    COldPageWorker m_worker;
};

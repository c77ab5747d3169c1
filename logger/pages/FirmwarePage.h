// The "Download and Update Firmware" page: the image chosen with "...", "Download", the status line, the
// progress bar and its percentage. The update itself (FirmwareUpdate) runs on a flash thread and calls
// the page as its view; every call that touches a window is carried out by the thread that owns the page.
#pragma once
#include <functional>
#include "logger/link/FirmwareUpdate.h"
#include "logger/link/FirmwareView.h"
#include "platform/mfc/afxwin.h"

class CPageHost;

class CFirmwarePage : public CDialog, public FirmwareView {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 147 };
    static constexpr UINT kRunOnUiThreadMessage = WM_USER + 211;   // lParam: the task to run

    explicit CFirmwarePage(CWnd* parent = nullptr);
    ~CFirmwarePage() override;
    // True while the firmware is being written (closing the program is refused then).
    BOOL IsUpdateRunning() const { return m_update.IsUpdateRunning() ? TRUE : FALSE; }
    FirmwareUpdate& Update() { return m_update; }

    // FirmwareView.
    void ShowMessage(const std::string& text, const std::string& caption, UINT type) override;
    void LockInterface() override;
    void UnlockInterface() override;
    void SetStatusLine(const std::string& text) override;
    void SetProgress(int percent) override;

protected:
    BOOL OnInitDialog() override;
    void OnBrowse();
    void OnDownload();
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);
    LRESULT OnRunOnUiThread(WPARAM, LPARAM task);

private:
    void SetTexts();
    void EnableControls(BOOL enable);
    void OnUiThread(const std::function<void()>& task);
    CPageHost* MainDlg() const;

    FirmwareUpdate m_update{this};
    CPageHost* m_pMainDlg = nullptr;
};

// The launcher on the distribution medium: a picture with three picture buttons that start the
// utility's installer, start the USB bridge driver's installer, or close the launcher.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/afxext.h"
#include "platform/mfc/afxwin.h"

class CSetupApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
public:
    CSetupApp();
    BOOL InitInstance() override;
};

class CSetupAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    explicit CSetupAboutDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
};

class CSetupDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 102 };
    static constexpr UINT kAboutCommand = 0x10;
    static const char* const kUtilityInstaller;
    static const char* const kDriverInstaller;

    explicit CSetupDlg(CWnd* parent = nullptr);

    // The installer's path: the Data folder beside the launcher itself.
    static std::string InstallerPath(const char* name);
    // Starts it; false (after telling the user) when it is missing or cannot be started. An installer that
    // is no program of its own goes to the desktop's handler, whose answer comes later: the launcher watches
    // it on a timer and tells the user then when no handler took the installer.
    bool StartInstaller(const char* name);
    static constexpr UINT_PTR kWatchTimer = 1;
    static constexpr UINT kWatchMs = 100;

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnButtonUtility();
    void OnButtonDriver();
    void OnClose();
    void OnTimer(UINT_PTR id);
    void OnDestroy();

private:
    // A start handed to the desktop's handler, until that says whether it took the installer.
    struct HandedOn {
        HANDLE process;
        std::string path;
    };
    void Complain(UINT message, const std::string& path);
    std::vector<HandedOn> m_handedOn;
    void AddPictureButton(CBitmapButton& button, UINT id, const RECT& rect, UINT normal, UINT pressed, UINT focus,
                          const char* name);
    HICON m_hIcon = nullptr;
    std::unique_ptr<CBitmapButton> m_driver, m_utility, m_exit;
};

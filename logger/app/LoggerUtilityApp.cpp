#include "logger/app/LoggerUtilityApp.h"
#include "logger/app/LoggerUtilityDlg.h"

BEGIN_MESSAGE_MAP(CLoggerUtilityApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CLoggerUtilityApp::CLoggerUtilityApp() : CWinApp("ZarvoLoggerUtility") {}
CLoggerUtilityApp::~CLoggerUtilityApp() = default;

BOOL CLoggerUtilityApp::InitInstance() {
    Enable3dControlsStatic();
    CLoggerUtilityDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The dialog is the program: when it closes, the program ends.
    return FALSE;
}

/*
 * Dialog page whose page-command handler (WM_USER + 100) accepts every command and returns 0
 * without acting.
 */
#include "logger/link/ConnectPage.h"

BEGIN_MESSAGE_MAP(CConnectPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CConnectPage::OnPageCommand)
END_MESSAGE_MAP()

CConnectPage::CConnectPage(CWnd* parent) : CDialog(IDD, parent) {}

CConnectPage::~CConnectPage() = default;

LRESULT CConnectPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

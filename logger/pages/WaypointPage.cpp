#include "logger/pages/WaypointPage.h"

BEGIN_MESSAGE_MAP(CWaypointPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CWaypointPage::OnPageCommand)
END_MESSAGE_MAP()

CWaypointPage::CWaypointPage(CWnd* parent) : CDialog(IDD, parent) {}

CWaypointPage::~CWaypointPage() = default;

LRESULT CWaypointPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

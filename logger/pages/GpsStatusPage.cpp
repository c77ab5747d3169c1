#include "logger/pages/GpsStatusPage.h"

BEGIN_MESSAGE_MAP(CGpsStatusPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CGpsStatusPage::OnPageCommand)
END_MESSAGE_MAP()

CGpsStatusPage::CGpsStatusPage(CWnd* parent) : CDialog(IDD, parent) {}

CGpsStatusPage::~CGpsStatusPage() = default;

LRESULT CGpsStatusPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

#include "logger/pages/OldLoggerPage.h"

BEGIN_MESSAGE_MAP(COldLoggerPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &COldLoggerPage::OnPageCommand)
END_MESSAGE_MAP()

COldLoggerPage::COldLoggerPage(CWnd* parent) : CDialog(IDD, parent) {}

COldLoggerPage::~COldLoggerPage() = default;

LRESULT COldLoggerPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

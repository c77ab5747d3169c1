#include "logger/pages/FirmwarePage.h"

BEGIN_MESSAGE_MAP(CFirmwarePage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CFirmwarePage::OnPageCommand)
END_MESSAGE_MAP()

CFirmwarePage::CFirmwarePage(CWnd* parent) : CDialog(IDD, parent) {}

CFirmwarePage::~CFirmwarePage() = default;

LRESULT CFirmwarePage::OnPageCommand(WPARAM, LPARAM) { return 0; }

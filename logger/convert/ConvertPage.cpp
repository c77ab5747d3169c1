/*
 * A dialog for the track conversion page whose page-command handler does nothing and returns 0.
 */
#include "logger/convert/ConvertPage.h"

BEGIN_MESSAGE_MAP(CConvertPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CConvertPage::OnPageCommand)
END_MESSAGE_MAP()

CConvertPage::CConvertPage(CWnd* parent) : CDialog(IDD, parent) {}

CConvertPage::~CConvertPage() = default;

LRESULT CConvertPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

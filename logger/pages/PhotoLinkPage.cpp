#include "logger/pages/PhotoLinkPage.h"

BEGIN_MESSAGE_MAP(CPhotoLinkPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CPhotoLinkPage::OnPageCommand)
END_MESSAGE_MAP()

CPhotoLinkPage::CPhotoLinkPage(CWnd* parent) : CDialog(IDD, parent) {}

CPhotoLinkPage::~CPhotoLinkPage() = default;

LRESULT CPhotoLinkPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

#include "logger/link/TrackLogPage.h"

BEGIN_MESSAGE_MAP(CTrackLogPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CTrackLogPage::OnPageCommand)
END_MESSAGE_MAP()

CTrackLogPage::CTrackLogPage(CWnd* parent) : CDialog(IDD, parent) {}

CTrackLogPage::~CTrackLogPage() = default;

LRESULT CTrackLogPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

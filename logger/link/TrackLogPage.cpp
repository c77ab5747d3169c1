/*
 * Maps the track-log page's messages to their handlers and makes the page its own download view.
 * The destructor waits up to kCloseJoinMs for the download and reader threads before deleting the
 * status dialog; page commands are accepted and ignored.
 */
#include "logger/link/TrackLogPage.h"
#include "logger/res/resource.h"

BEGIN_MESSAGE_MAP(CTrackLogPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CTrackLogPage::OnPageCommand)
    ON_BN_CLICKED(IDC_TRK_UPLOAD, &CTrackLogPage::OnUpload)
    ON_WM_TIMER()
    ON_MESSAGE(WM_STATUS_DLG_CLOSED, &CTrackLogPage::OnStatusDlgClosed)
    ON_MESSAGE(CTrackLogPage::kRunOnUiThreadMessage, &CTrackLogPage::OnRunOnUiThread)
    ON_MESSAGE(CTrackLogPage::kDeleteRetiredStatusMessage, &CTrackLogPage::OnDeleteRetiredStatusDlg)
END_MESSAGE_MAP()

CTrackLogPage::CTrackLogPage(CWnd* parent) : CDialog(IDD, parent) { SetView(this); }

CTrackLogPage::~CTrackLogPage() {
    // The download thread uses the page: it ends before the page does.
    EndDownloadForClose(kCloseJoinMs);
    DeleteStatusDialog();
}

LRESULT CTrackLogPage::OnPageCommand(WPARAM, LPARAM) { return 0; }

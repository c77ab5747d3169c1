/*
 * Sets up the channel page's list when the dialog is created: four headed columns and 32 rows
 * labelled 1 to 32, with the other cells left empty.
 */
#include "receiver/handheld/CnlView.h"

#include <string>

#include "receiver/handheld/res/resource.h"

CCnlView theCnlView;

BEGIN_MESSAGE_MAP(CCnlView, CHVScrollDlg)
END_MESSAGE_MAP()

std::array<int, 4> ChannelColumnWidths(int w) { return {w / 5 + 10, w / 5, w / 5, w}; }

void CCnlView::DoDataExchange(CDataExchange* dx) {
    CHVScrollDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_CHANNEL_LIST, m_list);
}

BOOL CCnlView::OnInitDialog() {
    CHVScrollDlg::OnInitDialog();
    RECT r;
    m_list.GetWindowRect(&r);
    std::array<int, 4> widths = ChannelColumnWidths(r.right - r.left);
    const char* headings[4] = {"Channel", "SVid", "SNR", "Status"};
    for (int c = 0; c < 4; ++c) m_list.InsertColumn(c, headings[c], LVCFMT_LEFT, widths[c]);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // Rows are numbered from 1 while row indices start at 0.
    for (int row = 0; row < kChannelRows; ++row) m_list.InsertItem(row, std::to_string(row + 1).c_str());
    return TRUE;
}

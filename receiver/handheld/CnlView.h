// The channel page: a four-column list of the receiver's 32 channels, numbered; nothing writes channel
// values into it (the status page shows them as bars).
#pragma once
#include <array>

#include "platform/mfc/afxcmn.h"
#include "receiver/handheld/HVScrollDlg.h"

constexpr int kChannelRows = 32;

// Widths of the columns "Channel", "SVid", "SNR" and "Status" for a list `w` pixels wide.
std::array<int, 4> ChannelColumnWidths(int w);

class CCnlView : public CHVScrollDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 132, IDD_LANDSCAPE = 135 };
    CCnlView() : CHVScrollDlg(IDD) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL GetHorzExtent(int* available, int* needed) override { return ReferenceExtents(1059, true, available, needed); }
    BOOL GetVertExtent(int* available, int* needed) override { return ReferenceExtents(1059, false, available, needed); }
    CListCtrl m_list;
};

extern CCnlView theCnlView;

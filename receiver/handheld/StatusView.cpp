/*
 * Runs the status page: opening and closing the port, the restart commands, and the display drawn
 * from each frame that arrives through WM_DISPLAY_FRAME. UpdateDisplay writes the statics through
 * ShowText and counts seconds to first fix while armed. It redraws the sky plot after a GSV cycle,
 * and the SNR chart as the radio buttons choose. m_skyCycleDone and m_channelsReady carry
 * readiness between frames, and chart drawing clears them.
 */
#include "receiver/handheld/StatusView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "receiver/handheld/NemaView.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/TestView.h"
#include "receiver/handheld/res/resource.h"
#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/ReceiverCommands.h"

CStatusView theStatusView;

BEGIN_MESSAGE_MAP(CStatusView, CHVScrollDlg)
    ON_BN_CLICKED(IDC_OPEN, &CStatusView::OnButtonOpen)
    ON_BN_CLICKED(IDC_CLOSE, &CStatusView::OnButtonClose)
    ON_BN_CLICKED(IDC_COLD, &CStatusView::OnButtonCold)
    ON_BN_CLICKED(IDC_WARM, &CStatusView::OnButtonWarm)
    ON_BN_CLICKED(IDC_HOT, &CStatusView::OnButtonHot)
    ON_BN_CLICKED(IDC_VALID_SV, &CStatusView::OnRadioValidSv)
    ON_BN_CLICKED(IDC_CH_LOW, &CStatusView::OnRadioCh1To16)
    ON_BN_CLICKED(IDC_CH_HIGH, &CStatusView::OnRadioCh17To32)
    ON_STN_CLICKED(IDC_SKYPLOT, &CStatusView::OnClickedSkyPlot)
    ON_BN_CLICKED(IDC_SNR_GROUP, &CStatusView::OnClickedSnrGroup)
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_DISPLAY_FRAME, &CStatusView::OnDisplayFrame)
    ON_MESSAGE(WM_LINK_LOST, &CStatusView::OnLinkLost)
END_MESSAGE_MAP()

BOOL CStatusView::OnInitDialog() {
    // Set before the base class's OnInitDialog runs, so that call already sees it.
    m_excludeId = IDC_SKYPLOT;
    CHVScrollDlg::OnInitDialog();
    m_noFix = false;
    CheckRadioButton(IDC_VALID_SV, IDC_CH_HIGH, IDC_VALID_SV);
    for (int i = 1; i <= 20; ++i) {
        std::string name = "COM" + std::to_string(i);
        SendDlgItemMessage(IDC_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    for (const char* b : {"4800", "9600", "14400", "19200", "38400", "57600", "115200"})
        SendDlgItemMessage(IDC_BAUD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b));
    SetDlgItemText(IDC_PORT, "COM1");
    SetDlgItemText(IDC_BAUD, "9600");
    GetDlgItem(IDC_CLOSE)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_OPEN)->ShowWindow(SW_SHOW);
    for (int id : {IDC_COLD, IDC_WARM, IDC_HOT}) GetDlgItem(id)->EnableWindow(FALSE);
    return TRUE;
}

BOOL CStatusView::GetHorzExtent(int* available, int* needed) {
    RECT group, open;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SNR_GROUP), &group);
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_OPEN), &open);
    *needed = group.right;
    *available = AvailableWidth(m_hWnd, open.bottom);
    // Only the width asks for scrolling: the SNR group's right edge is set against the width
    // available at the Open button's bottom.
    return *needed > *available;
}

BOOL CStatusView::GetVertExtent(int* available, int* needed) {
    RECT group, open;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SNR_GROUP), &group);
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_OPEN), &open);
    *needed = open.bottom;
    *available = AvailableHeight(group.right);
    // Never asks for a vertical scroll bar, though the extents are still reported.
    return FALSE;
}

void CStatusView::OnButtonOpen() {
    CString port, baud;
    GetDlgItemText(IDC_PORT, port);
    GetDlgItemText(IDC_BAUD, baud);
    // State and timer are reset before the open, so a failed open still leaves a fresh state with
    // the buttons unchanged.
    theLink.ResetReceiverState();
    ResetTimerState();
    if (!theLink.OpenComPort(static_cast<LPCTSTR>(port), static_cast<LPCTSTR>(baud))) return;
    theLink.StartReaderThread();
    GetDlgItem(IDC_PORT)->EnableWindow(FALSE);
    GetDlgItem(IDC_BAUD)->EnableWindow(FALSE);
    GetDlgItem(IDC_OPEN)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_CLOSE)->ShowWindow(SW_SHOW);
    for (int id : {IDC_COLD, IDC_WARM, IDC_HOT}) GetDlgItem(id)->EnableWindow(TRUE);
}

void CStatusView::OnButtonClose() {
    theLink.Close();
    // The NMEA page exists only at times; when it does, its display returns to not logging.
    if (theNemaView.m_hWnd) theNemaView.LogClosed();
    // Frames the reader queued before it stopped belong to the closed link.
    theLinkView.ShowQueuedFrames();
    GetDlgItem(IDC_PORT)->EnableWindow(TRUE);
    GetDlgItem(IDC_BAUD)->EnableWindow(TRUE);
    GetDlgItem(IDC_CLOSE)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_OPEN)->ShowWindow(SW_SHOW);
    for (int id : {IDC_COLD, IDC_WARM, IDC_HOT}) GetDlgItem(id)->EnableWindow(FALSE);
    ResetDisplay();
}

void CStatusView::ResetDisplay() {
    GetDlgItem(IDC_SKYPLOT)->Invalidate(TRUE);
    GetDlgItem(IDC_SKYPLOT)->UpdateWindow();
    Invalidate(TRUE);
    UpdateWindow();
    for (int id : {IDC_DATE, IDC_TIME, IDC_LAT, IDC_LON, IDC_ALT, IDC_FIX}) SetDlgItemText(id, "");
}

void CStatusView::Restart(const char* command) {
    theLink.SendCommand(command);
    // -1 matches no whole second WholeSecond returns, so the first frame after a restart counts 1.
    m_lastSecond = -1;
    m_ttffArmed = true;
    m_ttffSeconds = 0;
    SetDlgItemText(IDC_TTFF, "0");
}

void CStatusView::OnButtonCold() { Restart(rx::kCmdColdStart); }
void CStatusView::OnButtonWarm() { Restart(rx::kCmdWarmStart); }
void CStatusView::OnButtonHot() { Restart(rx::kCmdHotStart); }

void CStatusView::OnRadioValidSv() { InvalidateSnrArea(); }
void CStatusView::OnRadioCh1To16() { InvalidateSnrArea(); }
void CStatusView::OnRadioCh17To32() { InvalidateSnrArea(); }

void CStatusView::OnClickedSnrGroup() { MessageBox("ff"); }

HBRUSH CStatusView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = CHVScrollDlg::OnCtlColor(dc, wnd, ctlColor);
    // Only the fix static turns red, and only while m_noFix is set; the base class's brush is
    // kept.
    if (wnd && wnd->GetDlgCtrlID() == IDC_FIX && m_noFix) dc->SetTextColor(RGB(255, 0, 0));
    return brush;
}

LRESULT CStatusView::OnDisplayFrame(WPARAM, LPARAM) {
    theLinkView.ShowQueuedFrames();
    return 0;
}

LRESULT CStatusView::OnLinkLost(WPARAM, LPARAM) {
    // A link closed or reopened since is not the one that was lost.
    if (!theLink.IsOpen() || !theLink.Lost()) return 0;
    OnButtonClose();
    AfxMessageBox(IDS_LINK_LOST);
    return 0;
}

void CStatusView::InvalidateSnrArea() {
    RECT r;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SNR_GROUP), &r);
    // The group box is measured in screen coordinates and converted. It is then widened 10 px up
    // and 15 px down to cover the SNR labels above the bars and the PRN labels below.
    ScreenToClient(&r);
    r.top -= 10;
    r.bottom += 15;
    InvalidateRect(&r, TRUE);
    UpdateWindow();
}

void CStatusView::ShowText(int id, const std::string& text) {
    // A value the static already shows is not set again: it would repaint the static for nothing.
    char shown[64] = "";
    ::GetDlgItemText(m_hWnd, id, shown, sizeof shown);
    // The size check keeps a text too long for the 64-byte read from being compared with a
    // truncated copy; such a text is always set.
    if (text.size() + 1 < sizeof shown && text == shown) return;
    SetDlgItemText(id, text.c_str());
}

void CStatusView::UpdateDisplay(rx::TSentenceState& state) {
    rx::TPositionInfo& p = state.FPosition;
    // These flags latch: they stay set until a chart drawing clears them, even when later frames
    // do not repeat them.
    if (state.FGsvDone) m_skyCycleDone = true;
    if (state.FChannelsReady) m_channelsReady = true;
    if (state.FGsvDone) {
        rx::SortSatsByPrn(state);
        DrawSkyPlot(state);
    }
    ShowText(IDC_DATE, DateText(p));
    ShowText(IDC_TIME, TimeText(p));
    // While armed, each new whole second adds one: a frame at 12.4 s after one at 11.9 s adds 1,
    // and a later one at 12.8 s adds nothing.
    if (m_ttffArmed) {
        int whole = WholeSecond(p.Second);
        if (whole != m_lastSecond) {
            ++m_ttffSeconds;
            SetDlgItemText(IDC_TTFF, std::to_string(m_ttffSeconds).c_str());
        }
        m_lastSecond = whole;
        // Counting stops on the first frame whose quality is nonzero after one whose quality was
        // zero.
        if (m_lastMode == 0 && p.Quality != 0) m_ttffArmed = false;
    }
    m_lastMode = p.Quality;
    ShowText(IDC_LAT, LatitudeText(p.Latitude));
    ShowText(IDC_LON, LongitudeText(p.Longitude));
    ShowText(IDC_ALT, AltitudeText(p.Altitude));
    bool noFix = p.FixType == 0;
    // The static is invalidated only when the fix state changes, so OnCtlColor applies or drops
    // the red text.
    if (noFix != m_noFix) {
        m_noFix = noFix;
        GetDlgItem(IDC_FIX)->Invalidate(TRUE);
    }
    ShowText(IDC_FIX, FixText(p.FixType, p.Quality));
    if (IsDlgButtonChecked(IDC_CH_LOW)) DrawSnrChart(state, true, true);
    else if (IsDlgButtonChecked(IDC_CH_HIGH)) DrawSnrChart(state, true, false);
    else DrawSnrChart(state, false, false);
}

void CStatusView::DrawSkyPlot(const rx::TSentenceState& state) {
    CWnd* picture = GetDlgItem(IDC_SKYPLOT);
    RECT rc;
    picture->GetClientRect(&rc);
    int w = rc.right, h = rc.bottom;
    // Repainting the picture first wipes the earlier marks before drawing through a client DC.
    picture->Invalidate(TRUE);
    picture->UpdateWindow();
    m_plotted.clear();
    CClientDC dc(picture);
    dc.SetTextColor(RGB(200, 200, 0));
    dc.SetBkMode(TRANSPARENT);
    CBrush heard(RGB(0, 0, 250)), silent(RGB(150, 200, 250));
    HGDIOBJ old = dc.SelectObject(static_cast<HGDIOBJ>(static_cast<HBRUSH>(heard)));
    int n = rx::SatCount(state.FPosition);
    for (int i = 0; i < n; ++i) {
        const rx::TSatInfo& s = state.FSats[i];
        // Entries without a PRN are skipped, and those with SNR 0 get the pale brush.
        if (s.Prn <= 0) continue;
        POINT pt = SkyPlotPoint(w, h, s.Elevation, s.Azimuth);
        m_plotted.push_back(pt);
        dc.SelectObject(static_cast<HGDIOBJ>(s.Snr > 0 ? static_cast<HBRUSH>(heard) : static_cast<HBRUSH>(silent)));
        dc.Ellipse(pt.x - 8, pt.y - 8, pt.x + 8, pt.y + 8);
        RECT label{pt.x - 6, pt.y - 7, pt.x + 6, pt.y + 5};
        std::string prn = std::to_string(s.Prn);
        dc.DrawText(prn.c_str(), static_cast<int>(prn.size()), &label, DT_CENTER);
    }
    dc.SelectObject(old);
}

void CStatusView::DrawSnrChart(rx::TSentenceState& state, bool channels, bool firstHalf) {
    RECT area;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SNR_GROUP), &area);
    ScreenToClient(&area);
    const rx::TPositionInfo& p = state.FPosition;
    int n = 0;
    int count = rx::SatCount(p);
    if (!channels) {
        // Satellite bars wait for a finished GSV cycle and at least one satellite with a signal;
        // that also keeps the width division below from dividing by zero.
        if (!m_skyCycleDone) return;
        for (int i = 0; i < count; ++i) n += state.FSats[i].Prn > 0 && state.FSats[i].Snr > 0;
        if (n == 0) return;
    } else if (!m_channelsReady) {
        // While channels are not ready the GSV flag is dropped too, so switching to satellite bars
        // waits for a fresh cycle.
        if (channels) m_skyCycleDone = false;
        return;
    }
    CClientDC dc(this);
    CBrush blue(RGB(0, 0, 250)), grey(RGB(200, 200, 200)), red(RGB(250, 0, 0)), teal(RGB(0, 200, 200));
    // The channel bars are narrower: their labels take a copy of the surface's font 10 pixels high.
    CFont small;
    CFont* oldFont = nullptr;
    if (channels) {
        LOGFONT lf{};
        if (CFont* font = GetFont()) font->GetLogFont(&lf);
        lf.lfHeight = -10;
        lf.lfWidth = 0;
        // If the font cannot be created, the labels use the DC's font and nothing needs restoring.
        if (small.CreateFontIndirect(&lf)) oldFont = dc.SelectObject(&small);
    }
    dc.SetBkMode(TRANSPARENT);
    RECT erase{area.left, area.top - 10, area.right, area.bottom + 15};
    // The erased band uses the same margins as InvalidateSnrArea.
    dc.FillSolidRect(&erase, GetSysColor(COLOR_BTNFACE));
    m_bars.clear();
    auto bar = [&](int k, int w, int prn, int snr, CBrush& brush) {
        RECT r = SnrBarRect(area, k, w, snr);
        int x = r.left;
        dc.FillRect(&r, &brush);
        m_bars.push_back(r);
        std::string t = std::to_string(prn);
        RECT pr{x, area.bottom - 2, x + w + 8, area.bottom + 10};
        dc.DrawText(t.c_str(), static_cast<int>(t.size()), &pr, DT_LEFT);
        t = std::to_string(snr);
        RECT sr{x, r.top - 13, x + w + 8, r.top - 1};
        dc.DrawText(t.c_str(), static_cast<int>(t.size()), &sr, DT_LEFT);
    };
    if (channels) {
        // Sixteen bars 2w apart span the area: width 320 gives w = 10, with bars starting at 0, 20
        // and so on up to 300.
        int w = (area.right - area.left) / 32;
        int first = firstHalf ? 0 : 16;
        for (int k = 0; k < 16; ++k) {
            const rx::TChannelInfo& c = state.FChannels[first + k];
            bar(k, w, c.Prn, c.Snr, c.Status == 0 ? grey : c.Status == 1 ? teal : red);
        }
        // Both flags clear, so the next chart waits for fresh data.
        m_channelsReady = false;
        m_skyCycleDone = false;
    } else {
        // Example: 5 satellites heard in an area 300 wide give w = 300 / 10 = 30.
        int w = (area.right - area.left) / (2 * n);
        int k = 0;
        for (int i = 0; i < count; ++i) {
            const rx::TSatInfo& s = state.FSats[i];
            if (s.Prn <= 0 || s.Snr <= 0) continue;
            bar(k++, w, s.Prn, s.Snr, s.Used ? blue : grey);
        }
        m_skyCycleDone = false;
    }
    if (oldFont) dc.SelectObject(oldFont);
}

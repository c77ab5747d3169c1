// The status page: port and baud, open and close, the three restarts with the seconds to the first fix,
// date, time, position and fix, the sky plot and the signal bars.
#pragma once
#include <string>

#include "receiver/handheld/HVScrollDlg.h"
#include "receiver/handheld/StatusValues.h"
#include "receiver/nmea/ReceiverState.h"

class CStatusView : public CHVScrollDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 129, IDD_LANDSCAPE = 138 };
    CStatusView() : CHVScrollDlg(IDD) {}
    BOOL OnInitDialog() override;
    BOOL GetHorzExtent(int* available, int* needed) override;
    BOOL GetVertExtent(int* available, int* needed) override;

    void OnButtonOpen();
    void OnButtonClose();
    void OnButtonCold();
    void OnButtonWarm();
    void OnButtonHot();
    void OnRadioValidSv();
    void OnRadioCh1To16();
    void OnRadioCh17To32();
    void OnClickedSkyPlot() {}
    void OnClickedSnrGroup();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    LRESULT OnDisplayFrame(WPARAM, LPARAM);
    // The reader ended on a lost port: the page closes the link and says so.
    LRESULT OnLinkLost(WPARAM, LPARAM);

    // After each frame the reader hands over, on the interface thread, with the state its pieces left.
    void UpdateDisplay(rx::TSentenceState& state);
    void ResetDisplay();

    // For tests: what the last sky plot and bars drew.
    std::vector<POINT> m_plotted;
    std::vector<RECT> m_bars;
    int m_ttffSeconds = 0;
    bool m_noFix = false;

private:
    void Restart(const char* command);
    void ShowText(int id, const std::string& text);
    void DrawSkyPlot(const rx::TSentenceState& state);
    void DrawSnrChart(rx::TSentenceState& state, bool channels, bool firstHalf);
    void InvalidateSnrArea();
    bool m_ttffArmed = false;
    int m_lastSecond = -1;
    int m_lastMode = 0;
    // The flags of the reader that the display consumes.
    bool m_skyCycleDone = false;
    bool m_channelsReady = false;
};

extern CStatusView theStatusView;

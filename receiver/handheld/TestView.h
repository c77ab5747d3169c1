// The test page: wake-up, SBAS mode, flash write, TCXO and the timed restarts; its timer refreshes and
// clears the NMEA page, reopens the port after a baud change, repeats the test-mode command and turns the
// receiver's acknowledgements into messages. The page table leaves it out.
#pragma once
#include <cstdint>

#include "platform/mfc/afxcmn.h"
#include "receiver/handheld/HVScrollDlg.h"

// Posted to the NMEA page when its text is to be shown again.
constexpr UINT WM_UPDATE_NMEA = WM_USER + 1000;

// The timer's values (interface thread only).
extern int g_TimerInterval;      // ms; the timer's period is always set with it
extern int g_RefreshTicks, g_ClearTicks, g_ReopenTicks;
extern uint8_t g_ReopenPending;  // a baud change was sent: the port follows about 3 s later
extern uint8_t g_TestModeAcked;

// The timer's part of the receiver-state reset before a port opens: interval 1000 ms (a running timer is
// set to it as well), no reopen pending, the test mode not yet acknowledged.
void ResetTimerState();

class CTestView : public CHVScrollDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 133, IDD_LANDSCAPE = 139, kTimerId = 1 };
    CTestView() : CHVScrollDlg(IDD) {}
    BOOL OnInitDialog() override;
    BOOL GetHorzExtent(int* available, int* needed) override { return ReferenceExtents(1078, true, available, needed); }
    BOOL GetVertExtent(int* available, int* needed) override { return ReferenceExtents(1078, false, available, needed); }

    void OnButtonWakeUp();
    void OnButtonSbasSet();
    void OnButtonSbasQuery();
    void OnButtonFlashSet();
    void OnButtonFlashQuery();
    void OnButtonHotStart();
    void OnButtonWarmStart();
    void OnButtonColdStart();
    void OnButtonTcxoQuery();
    void OnTimer(UINT_PTR id);

    // Replies of the receiver, on the interface thread.
    void ShowSbasMode(int32_t mode);
    void ShowTcxo(uint8_t fixType, double fraction);
    void ShowFlashRemain(const std::string& count);   // the reply's field as it came

    // Sets the interval the timer's counts use and the timer's period together.
    void SetTickPeriod(UINT ms);

    CStatusBarCtrl m_statusBar;
    int m_startType = 0;        // 0 none, 1 hot, 2 warm, 3 cold
    uint64_t m_startTime = 0;   // monotonic clock, ms
    int m_waitForLoss = 0;
    UINT m_tickPeriod = 0;      // the timer's period; 0 until the first timed start
    // Tests deliver the ticks themselves (WM_TIMER) instead of a running timer.
    bool m_manualTicks = false;

private:
    void TimedStart(const char* command, int type);
    void Tick();
    void RefreshNmeaPage();
    void ReopenAfterBaudChange();
    void ShowStartTiming();
    void ShowAcknowledgement();
    void ShowFailure();
    void SetBarText(int part, const char* text);
};

extern CTestView theTestView;

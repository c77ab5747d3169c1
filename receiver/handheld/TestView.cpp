/*
 * Runs the test page and the one timer that drives the periodic work of the program. Each tick
 * refreshes the NMEA page at the fix rate, clears the NMEA text every ten seconds, reopens the
 * port after a baud change, times restarts to the first fix, sends the current-test command, and
 * shows what the receiver acknowledged or refused. Shared globals carry the tick period, tick
 * counters and flags between this page, the setup page and the acknowledgement handling. The timed
 * restarts shorten the tick to 100 ms, and a fix or a timeout brings it back to 1000 ms.
 */
#include "receiver/handheld/TestView.h"

#include <string>

#include "platform/sys/clock.h"
#include "receiver/handheld/NemaView.h"
#include "receiver/handheld/PageValues.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/StpView.h"
#include "receiver/handheld/res/resource.h"
#include "receiver/nmea/ReceiverCommands.h"

CTestView theTestView;

// Mirrors the current tick period; every tick counter below is turned into milliseconds with it.
int g_TimerInterval = 1000;
int g_RefreshTicks = 0;
int g_ClearTicks = 0;
int g_ReopenTicks = 0;
// Set by the setup page once a baud command goes out; ReopenAfterBaudChange and a refused baud
// change clear it.
uint8_t g_ReopenPending = 0;
// Stays 1 after the receiver acknowledges the current-test command, which stops it from being
// resent each tick.
uint8_t g_TestModeAcked = 0;

namespace {
constexpr uint32_t kStartPauseMs = 500;     // after a restart command, before the timing starts
constexpr uint32_t kReopenPauseMs = 500;    // between closing and opening the port
constexpr int kClearPeriodMs = 10000;       // the NMEA text is emptied this often
constexpr int kReopenDelayMs = 3000;        // the receiver has switched its rate by then
// Seconds, compared with elapsed milliseconds divided by 1000.
constexpr uint64_t kStartTimeoutS = 1000;
}  // namespace

void ResetTimerState() {
    // Once a period has been set, the timer is restarted at one second; before that, only the
    // shared period is reset.
    if (theTestView.m_tickPeriod != 0) theTestView.SetTickPeriod(1000);
    else g_TimerInterval = 1000;
    g_ReopenPending = 0;
    g_TestModeAcked = 0;
}

BEGIN_MESSAGE_MAP(CTestView, CHVScrollDlg)
    ON_BN_CLICKED(IDC_TST_WAKE_UP, &CTestView::OnButtonWakeUp)
    ON_BN_CLICKED(IDC_TST_SBAS_SET, &CTestView::OnButtonSbasSet)
    ON_BN_CLICKED(IDC_TST_SBAS_QUERY, &CTestView::OnButtonSbasQuery)
    ON_BN_CLICKED(IDC_TST_FLASH_SET, &CTestView::OnButtonFlashSet)
    ON_BN_CLICKED(IDC_TST_FLASH_QUERY, &CTestView::OnButtonFlashQuery)
    ON_BN_CLICKED(IDC_TST_HOT, &CTestView::OnButtonHotStart)
    ON_BN_CLICKED(IDC_TST_WARM, &CTestView::OnButtonWarmStart)
    ON_BN_CLICKED(IDC_TST_COLD, &CTestView::OnButtonColdStart)
    ON_BN_CLICKED(IDC_TST_TCXO_QUERY, &CTestView::OnButtonTcxoQuery)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CTestView::OnInitDialog() {
    CHVScrollDlg::OnInitDialog();
    // The SBAS mode radios start on Integrity, and no restart is being timed.
    CheckRadioButton(IDC_TST_INTEGRITY, IDC_TST_TEST, IDC_TST_INTEGRITY);
    m_startType = 0;
    RECT place;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_TST_BAR_PLACE), &place);
    ScreenToClient(&place);
    if (!m_statusBar.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, IDC_TST_STATUS_BAR)) {
        MessageBox("Status Bar not created!");
        return TRUE;
    }
    int cx = GetSystemMetrics(SM_CXSCREEN);
    // The first part ends at half the screen width and the second at its last pixel, whatever the
    // page's own width.
    int rights[2] = {cx / 2, cx - 1};
    m_statusBar.SetParts(2, rights);
    m_statusBar.SetText("Start type", 0, 0);
    m_statusBar.SetText("Time", 1, 0);
    // The bar moves to the left edge, just below the top of the placeholder control, and keeps its
    // size.
    m_statusBar.SetWindowPos(nullptr, 0, place.top + 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
}

void CTestView::SetBarText(int part, const char* text) {
    // Without a status bar the texts meant for it go nowhere.
    if (m_statusBar.m_hWnd) m_statusBar.SetText(text, part, 0);
}

void CTestView::SetTickPeriod(UINT ms) {
    g_TimerInterval = static_cast<int>(ms);
    m_tickPeriod = ms;
    // With m_manualTicks set, or before the window exists, only the stored period changes and Tick
    // must be driven from outside.
    if (!m_manualTicks && m_hWnd) SetTimer(kTimerId, ms, nullptr);
}

void CTestView::OnButtonWakeUp() { theLink.SendCommand(rx::kCmdWakeUp); }

void CTestView::OnButtonSbasSet() {
    // GetCheckedRadioButton answers 0 when neither radio is checked.
    switch (GetCheckedRadioButton(IDC_TST_INTEGRITY, IDC_TST_TEST)) {
    case IDC_TST_INTEGRITY: theLink.SendCommand(rx::kCmdSbasIntegrity); break;
    case IDC_TST_TEST: theLink.SendCommand(rx::kCmdSbasTest); break;
    case 0: theLinkView.ShowMessage("No Option Select!"); break;
    default: theLinkView.ShowMessage("Something Error!"); break;
    }
}

void CTestView::OnButtonSbasQuery() { theLink.SendCommand(rx::kCmdQuerySbasMode); }

void CTestView::OnButtonFlashSet() {
    // Every value comes from the setup page's boxes and goes out only as a checked number.
    rx::FlashSettings s;
    // The checks run in this order: fix rate, then both baud rates, then the eight rates; the
    // first failure shows its warning and nothing is sent.
    s.writeProtect = IsDlgButtonChecked(IDC_TST_WRITE_PROTECT) == BST_CHECKED;
    if (!orvexce::ParseFixRateText(theStpView.BoxText(IDC_STP_FIX_RATE), &s.fixRateHz)) {
        theLinkView.ShowMessage(kTextFixRateWrong);
        return;
    }
    if (!orvexce::ParseBaudText(theStpView.BoxText(IDC_STP_BAUD), &s.baud) ||
        !orvexce::ParseBaudText(theStpView.BoxText(IDC_STP_RTCM_BAUD), &s.rtcmBaud)) {
        theLinkView.ShowMessage(kTextBaudWrong);
        return;
    }
    std::array<std::string, 8> texts = theStpView.RateTexts();
    int32_t* rates[8] = {&s.rates.gll, &s.rates.rmc, &s.rates.vtg, &s.rates.gsa,
                         &s.rates.gsv, &s.rates.gga, &s.rates.zda, &s.rates.mchn};
    for (int i = 0; i < 8; ++i) {
        if (!orvexce::ParseRateText(texts[i], rates[i])) {
            theLinkView.ShowMessage(kTextRateWarning);
            return;
        }
    }
    // With the setup page closed, the datum goes out as -1 and the correction as 0.
    s.datum = theStpView.DatumPosition();
    s.correction = theStpView.DgpsMode();
    std::string framed = rx::BuildFlashCommand(s);
    // Unlike the setup page's Confirm, an oversized flash command shows the send-failure message.
    if (framed.size() + 1 > orvexce::kCommandBuffer) {
        theLinkView.ShowMessage(orvexce::kTextCommandSendFail);
        return;
    }
    theLink.SendCommand(framed);
}

void CTestView::OnButtonFlashQuery() { theLink.SendCommand(rx::kCmdQueryFlash); }
void CTestView::OnButtonTcxoQuery() { theLink.SendCommand(rx::kCmdQueryTcxo); }

void CTestView::TimedStart(const char* command, int type) {
    // Armed even when the command could not go out: the timing then simply finds no fix. The clock counts from the
    // command going out: the receiver restarts then, so the send's hold and the pause here are part of its time to
    // the first fix (counted from after them, the page showed a second less than the receiver took).
    const uint64_t sentAt = zs::sys::CurrentClock().NowMs();
    theLink.SendCommand(command);
    Sleep(kStartPauseMs);
    // The 100 ms tick gives the elapsed-time display a finer step until the fix returns.
    SetTickPeriod(100);
    m_startTime = sentAt;
    m_startType = type;
    m_waitForLoss = 1;
}

void CTestView::OnButtonHotStart() { TimedStart(rx::kCmdHotStart, 1); }
void CTestView::OnButtonWarmStart() { TimedStart(rx::kCmdWarmStart, 2); }
void CTestView::OnButtonColdStart() { TimedStart(rx::kCmdColdStart, 3); }

void CTestView::OnTimer(UINT_PTR id) {
    // The base handler still runs for every timer, including this page's own.
    if (id == kTimerId) Tick();
    CHVScrollDlg::OnTimer(id);
}

void CTestView::Tick() {
    RefreshNmeaPage();
    // At a 1000 ms tick the text is cleared on the 11th tick (11000 > 10000); at 100 ms, on the
    // 101st.
    if (++g_ClearTicks * g_TimerInterval > kClearPeriodMs) {
        g_ClearTicks = 0;
        theNmeaText.Clear();
    }
    ReopenAfterBaudChange();
    // While the receiver's problem report (-1) holds, restart timing is not updated.
    if (theLink.Replies().ackDone != -1) ShowStartTiming();
    // Sent on every one-second tick while the box is checked and unacknowledged; the 100 ms
    // restart ticks skip it.
    if (g_TestModeAcked == 0 && g_TimerInterval >= 1000 && IsDlgButtonChecked(IDC_TST_TEST_MODE) == BST_CHECKED)
        theLink.SendCommand(rx::kCmdCurrentTest);
    ShowAcknowledgement();
    ShowFailure();
}

void CTestView::RefreshNmeaPage() {
    // No fix rate (the setup page missing, or a rate of 0): no refresh rather than a division by zero.
    int32_t period = orvexce::RefreshPeriodMs(theStpView.BoxText(IDC_STP_FIX_RATE));
    if (period <= 0) return;
    // With a 100 ms tick and a 200 ms period, ticks 1 and 2 give 100 and 200, and the third (300 >
    // 200) posts the refresh.
    if (++g_RefreshTicks * g_TimerInterval > period) {
        if (theNemaView.m_hWnd) ::PostMessage(theNemaView.m_hWnd, WM_UPDATE_NMEA, 0, 0);
        g_RefreshTicks = 0;
    }
}

void CTestView::ReopenAfterBaudChange() {
    if (!g_ReopenPending) {
        g_ReopenTicks = 0;
        return;
    }
    // At a 1000 ms tick, the counter goes 0, 1, 2 and the reopen runs on the fourth tick, when 3 ×
    // 1000 is no longer under 3000.
    if (g_TimerInterval * g_ReopenTicks < kReopenDelayMs) {
        ++g_ReopenTicks;
        return;
    }
    g_ReopenTicks = 0;
    g_ReopenPending = 0;
    // Without a status page the request is dropped; the flag is already clear.
    if (!theStatusView.m_hWnd) return;
    // The status page's baud box takes the new rate first, so the reopen uses it.
    theStatusView.SetDlgItemText(IDC_BAUD, theStpView.BoxText(IDC_STP_BAUD).c_str());
    theStatusView.OnButtonClose();
    Sleep(kReopenPauseMs);
    theStatusView.OnButtonOpen();
}

void CTestView::ShowStartTiming() {
    static const char* const kTypes[] = {"", "Hot Start", "Warm Start", "Cold Start"};
    // The bar names the start type on every tick while a type is set.
    if (m_startType >= 1 && m_startType <= 3) SetBarText(0, kTypes[m_startType]);
    if (m_startType == 0) return;
    uint8_t fixType = theLink.State().FPosition.FixType;
    uint64_t now = zs::sys::CurrentClock().NowMs();
    if (fixType != 0 && m_waitForLoss) {
        // The fix from before the restart is still reported: timing starts once it is gone.
        SetBarText(1, ".....");
        m_startTime = now;
    } else if (fixType != 0) {
        SetTickPeriod(1000);
        m_startType = 0;
    } else {
        m_waitForLoss = 0;
        // Unsigned ms since the later of the send time and the last tick that still saw the old
        // fix.
        uint64_t elapsed = now - m_startTime;
        // The timeout ends the timing the same way a fix does, but without one.
        if (elapsed / 1000 >= kStartTimeoutS) {
            SetBarText(1, "TimeOut 1000 sec(s)");
            SetTickPeriod(1000);
            m_startType = 0;
        } else {
            SetBarText(1, orvexce::ElapsedText(elapsed).c_str());
        }
    }
}

void CTestView::ShowAcknowledgement() {
    // Each number is taken (set back to 0) before its message, so a tick inside the message's own loop
    // does not show it again. The problem report (-1) has no message: it holds, and shows on every tick.
    int32_t done = theLink.Replies().ackDone;
    // Numbers other than -1 are taken (cleared to 0), so each acknowledgement shows once.
    if (done != -1) done = theLink.TakeAckDone();
    auto dgpsText = [] {
        if (theStpView.m_hWnd && theStpView.IsDlgButtonChecked(IDC_STP_SBAS)) return "WAAS Enable!!";
        if (theStpView.m_hWnd && theStpView.IsDlgButtonChecked(IDC_STP_RTCM)) return "RTCM Enable!!";
        return "Disable All DGPS Correction!!";
    };
    switch (done) {
    case 0: break;
    case 160:
        g_TestModeAcked = 1;
        SetDlgItemText(IDC_TST_CURRENT, "Enable");
        break;
    case 188: theLinkView.ShowMessage("Wake UP!!"); break;
    case 220: theLinkView.ShowMessage("Fix Update Rate Change!!"); break;
    case 301: theLinkView.ShowMessage(dgpsText()); break;
    case 314: theLinkView.ShowMessage("NMEA Setting OK!!"); break;
    case 319:
        theLinkView.ShowMessage(IsDlgButtonChecked(IDC_TST_INTEGRITY) ? "WAAS Integrity Mode Enable!!"
                                                                      : "WAAS Test Mode Enable!!");
        break;
    case 330: theLinkView.ShowMessage("Datum Change!!"); break;
    case 390: theLinkView.ShowMessage("Write Settings into Flash OK!!"); break;
    case -1:
        // The problem texts blank on ticks where g_ClearTicks % 3 is 1, so they blink while -1
        // holds.
        if (g_ClearTicks % 3 == 1) {
            SetBarText(0, "");
            SetBarText(1, "");
        } else {
            SetBarText(0, "Problem   IC");
            SetBarText(1, "Please   Contact   QZR");
        }
        // The restart buttons are disabled and nothing here enables them again.
        for (int id : {IDC_TST_HOT, IDC_TST_WARM, IDC_TST_COLD}) GetDlgItem(id)->EnableWindow(FALSE);
        break;
    default: theLinkView.ShowMessage("Unknown Cmd!!"); break;
    }
}

void CTestView::ShowFailure() {
    // Taking the refusal clears it, so each refusal shows once.
    int32_t failed = theLink.TakeAckFailed();
    switch (failed) {
    case 0: break;
    case 220: theLinkView.ShowMessage("Change Fix Update Rate Fail!!"); break;
    case 251:
        // A refused baud change cancels the pending reopen, so the port stays at its old rate.
        g_ReopenPending = 0;
        theLinkView.ShowMessage("Change Baudrate Fail!!");
        break;
    case 314: theLinkView.ShowMessage("NMEA Setting Fail!!"); break;
    case 390: theLinkView.ShowMessage("Write Settings into Flash Fail!!"); break;
    default: theLinkView.ShowMessage("Unknown Cmd!!"); break;
    }
}

void CTestView::ShowSbasMode(int32_t mode) {
    // Mode 0 checks Test; any other value checks Integrity.
    CheckRadioButton(IDC_TST_INTEGRITY, IDC_TST_TEST, mode == 0 ? IDC_TST_TEST : IDC_TST_INTEGRITY);
}

void CTestView::ShowTcxo(uint8_t fixType, double fraction) {
    SetDlgItemText(IDC_TST_TCXO, orvexce::TcxoAccuracyText(fixType, fraction).c_str());
}

void CTestView::ShowFlashRemain(const std::string& count) {
    // The count is shown as the reply gave it, between "Remain" and "times".
    SetDlgItemText(IDC_TST_REMAIN, ("Remain " + count + " times").c_str());
}

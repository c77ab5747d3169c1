/*
 * Runs the setup page, which turns its combo boxes into receiver commands and shows the receiver's
 * replies in them. Button handlers read box texts, check them with the parse helpers, and send
 * each command through theLink, framed to fit the command buffer. Replies arrive through the Show
 * methods, which select list items and then recompute the serial-load estimate. UpdateBandwidth
 * keeps m_overLimit current; OnCtlColor reads it to paint the load label red, and the same value
 * disables Confirm. The test page also reads these boxes, so the readers answer empty, 0 or -1
 * while the page has no window.
 */
#include "receiver/handheld/StpView.h"

#include <iterator>

#include "receiver/handheld/PageValues.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/TestView.h"
#include "receiver/handheld/res/resource.h"
#include "receiver/nmea/ReceiverCommands.h"

// The single setup page; the test page and the tab table reach it by this name.
CStpView theStpView;

const char kTextRateWarning[] = "Warning!! The NMEA frequency must less than 255.";
const char kTextFixRateWrong[] = "Warning!! The Fix Update Rate must be 1 to 5.";
const char kTextBaudWrong[] = "Warning!! The Baudrate must be a positive number.";

BEGIN_MESSAGE_MAP(CStpView, CHVScrollDlg)
    ON_BN_CLICKED(IDC_STP_DEFAULT, &CStpView::OnButtonDefault)
    ON_BN_CLICKED(IDC_STP_NMEA_QUERY, &CStpView::OnButtonNmeaQuery)
    ON_BN_CLICKED(IDC_STP_CONFIRM, &CStpView::OnButtonConfirm)
    ON_CBN_SELCHANGE(IDC_STP_GLL, &CStpView::OnSelchangeComboGLL)
    ON_CBN_SELCHANGE(IDC_STP_RMC, &CStpView::OnSelchangeComboRMC)
    ON_CBN_SELCHANGE(IDC_STP_VTG, &CStpView::OnSelchangeComboVTG)
    ON_CBN_SELCHANGE(IDC_STP_GSA, &CStpView::OnSelchangeComboGSA)
    ON_CBN_SELCHANGE(IDC_STP_GSV, &CStpView::OnSelchangeComboGSV)
    ON_CBN_SELCHANGE(IDC_STP_GGA, &CStpView::OnSelchangeComboGGA)
    ON_CBN_SELCHANGE(IDC_STP_ZDA, &CStpView::OnSelchangeComboZDA)
    ON_CBN_SELCHANGE(IDC_STP_MCHN, &CStpView::OnSelchangeComboMCHN)
    ON_CBN_SELCHANGE(IDC_STP_FIX_RATE, &CStpView::OnSelchangeComboFixRate)
    ON_CBN_SELCHANGE(IDC_STP_BAUD, &CStpView::OnSelchangeComboBaud)
    ON_BN_CLICKED(IDC_STP_FIX_SET, &CStpView::OnButtonFixRateSet)
    ON_BN_CLICKED(IDC_STP_FIX_QUERY, &CStpView::OnButtonFixRateQuery)
    ON_BN_CLICKED(IDC_STP_BAUD_SET, &CStpView::OnButtonBaudSet)
    ON_BN_CLICKED(IDC_STP_DGPS_SET, &CStpView::OnButtonDgpsSet)
    ON_BN_CLICKED(IDC_STP_DGPS_QUERY, &CStpView::OnButtonDgpsQuery)
    ON_BN_CLICKED(IDC_STP_DATUM_QUERY, &CStpView::OnButtonDatumQuery)
    ON_BN_CLICKED(IDC_STP_DATUM_SET, &CStpView::OnButtonDatumSet)
    ON_BN_CLICKED(IDC_STP_UNUSED, &CStpView::OnButtonUnused)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {
// The rate boxes in the order of their ids: GLL, RMC, VTG, GSA, GSV, GGA, ZDA, MCHN.
constexpr int kRateBoxes[8] = {IDC_STP_GLL, IDC_STP_RMC, IDC_STP_VTG, IDC_STP_GSA,
                               IDC_STP_GSV, IDC_STP_GGA, IDC_STP_ZDA, IDC_STP_MCHN};
// The same list fills both the port baud box and the RTCM baud box, so index 1 selects "9600" in
// each.
const char* const kBaudList[] = {"4800", "9600", "14400", "19200", "38400", "57600", "115200"};
// Item r of every rate box holds the text of r, so a list index and a rate are the same number.
constexpr int kRateItems = 11;   // "0" to "10"

void AddItems(HWND box, const char* const* items, size_t count) {
    for (size_t i = 0; i < count; ++i) ::SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
}
}  // namespace

BOOL CStpView::OnInitDialog() {
    CHVScrollDlg::OnInitDialog();
    // Only the first six boxes (GLL to GGA) start at rate 1; ZDA and MCHN start at 0, the same
    // split OnButtonDefault writes.
    for (int i = 0; i < 8; ++i) {
        HWND box = ::GetDlgItem(m_hWnd, kRateBoxes[i]);
        for (int r = 0; r < kRateItems; ++r) {
            std::string t = std::to_string(r);
            ::SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        }
        ::SendMessage(box, CB_SETCURSEL, i < 6 ? 1 : 0, 0);
    }
    HWND fix = ::GetDlgItem(m_hWnd, IDC_STP_FIX_RATE);
    for (const char* hz : {"1", "2", "3", "4", "5"}) ::SendMessage(fix, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(hz));
    ::SendMessage(fix, CB_SETCURSEL, 0, 0);
    // Both baud boxes start on "9600".
    for (int id : {IDC_STP_BAUD, IDC_STP_RTCM_BAUD}) {
        HWND box = ::GetDlgItem(m_hWnd, id);
        AddItems(box, kBaudList, std::size(kBaudList));
        ::SendMessage(box, CB_SETCURSEL, 1, 0);
    }
    HWND datum = ::GetDlgItem(m_hWnd, IDC_STP_DATUM);
    for (int i = 0; i < orvexce::kHandheldDatumCount; ++i) {
        std::string item = orvexce::HandheldDatumItem(i);
        ::SendMessage(datum, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    ::SendMessage(datum, CB_SETCURSEL, 0, 0);
    // The correction radios start on Disable, which DgpsMode reports as 0.
    CheckRadioButton(IDC_STP_SBAS, IDC_STP_DISABLE, IDC_STP_DISABLE);
    // The load label starts black until UpdateBandwidth finds the estimate over the limit.
    m_overLimit = false;
    return TRUE;
}

std::string CStpView::BoxText(int id) {
    // The test page can ask before this page has a window; it then gets an empty text, which the
    // parse helpers refuse.
    if (!m_hWnd) return {};
    CString text;
    GetDlgItemText(id, text);
    return static_cast<LPCTSTR>(text);
}

// This order matches kRateBoxes and the flash command, not the field order of the rate reply (see
// ShowNmeaRates).
std::array<std::string, 8> CStpView::RateTexts() {
    std::array<std::string, 8> texts;
    for (int i = 0; i < 8; ++i) texts[i] = BoxText(kRateBoxes[i]);
    return texts;
}

// When both radios read checked, SBAS wins.
int CStpView::DgpsMode() {
    if (!m_hWnd) return 0;
    if (IsDlgButtonChecked(IDC_STP_SBAS)) return 2;
    if (IsDlgButtonChecked(IDC_STP_RTCM)) return 1;
    return 0;
}

int CStpView::DatumPosition() {
    if (!m_hWnd) return -1;
    // A combo with no selection answers CB_ERR, -1, which the datum command and the flash command
    // then carry.
    return static_cast<int>(SendDlgItemMessage(IDC_STP_DATUM, CB_GETCURSEL, 0, 0));
}

void CStpView::UpdateBandwidth() {
    // The estimate uses the box texts, so a typed rate counts the same as a selected one.
    float load = orvexce::BandwidthLoad(RateTexts(), BoxText(IDC_STP_BAUD), BoxText(IDC_STP_FIX_RATE));
    bool over = orvexce::OverLimit(load);
    // The label is repainted only when the limit is crossed, so that OnCtlColor changes the colour
    // without redrawing on every selection.
    if (over != m_overLimit) {
        m_overLimit = over;
        GetDlgItem(IDC_STP_LOAD)->Invalidate(TRUE);
    }
    // Confirm is enabled or disabled on every call, so it always follows the latest estimate.
    GetDlgItem(IDC_STP_CONFIRM)->EnableWindow(!over);
    SetDlgItemText(IDC_STP_LOAD, orvexce::BandwidthText(load).c_str());
}

HBRUSH CStpView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = CHVScrollDlg::OnCtlColor(dc, wnd, ctlColor);
    // Only the load label turns red, and only while m_overLimit is set; other controls keep the
    // base class colours.
    if (wnd && wnd->GetDlgCtrlID() == IDC_STP_LOAD && m_overLimit) dc->SetTextColor(RGB(255, 0, 0));
    return brush;
}

void CStpView::OnSelchangeComboFixRate() {
    SetDlgItemText(IDC_STP_FIX_HZ, BoxText(IDC_STP_FIX_RATE).c_str());
    UpdateBandwidth();
}

void CStpView::OnSelchangeComboBaud() { UpdateBandwidth(); }

void CStpView::OnButtonDefault() {
    // The texts "1" and "0" are list items, so each box ends on a matching selection.
    for (int i = 0; i < 8; ++i) SetDlgItemText(kRateBoxes[i], i < 6 ? "1" : "0");
    UpdateBandwidth();
}

// Used for commands whose numeric part comes from the user; FrameInBuffer returns an empty string
// when the frame would not fit.
void CStpView::SendFramed(const std::string& body) {
    // Every composed command fits the command buffer; one that does not is refused, never cut.
    std::string framed = orvexce::FrameInBuffer(body);
    if (framed.empty()) {
        theLinkView.ShowMessage(orvexce::kTextCommandSendFail);
        return;
    }
    theLink.SendCommand(framed);
}

// All eight texts are checked before anything is sent, so one bad box sends nothing.
void CStpView::OnButtonConfirm() {
    std::array<std::string, 8> texts = RateTexts();
    int32_t v[8];
    // A typed rate goes out only as a plain number 0 to 255; anything else is refused with the warning.
    for (int i = 0; i < 8; ++i) {
        if (!orvexce::ParseRateText(texts[i], &v[i])) {
            theLinkView.ShowMessage(kTextRateWarning);
            return;
        }
    }
    rx::NmeaRates rates;
    rates.gll = v[0];
    rates.rmc = v[1];
    rates.vtg = v[2];
    rates.gsa = v[3];
    rates.gsv = v[4];
    rates.gga = v[5];
    rates.zda = v[6];
    rates.mchn = v[7];
    std::string framed = rx::BuildOutputRatesCommand(rates);
    // A command that would not fit the buffer with its terminator is not sent, and no message is
    // shown.
    if (framed.size() + 1 > orvexce::kCommandBuffer) return;
    theLink.SendCommand(framed);
    // Clears the status page, if it exists, after the new rates go out.
    if (theStatusView.m_hWnd) theStatusView.ResetDisplay();
}

void CStpView::OnButtonNmeaQuery() { theLink.SendCommand(rx::kCmdQueryNmeaRates); }

void CStpView::OnButtonFixRateSet() {
    int32_t hz = 0;
    if (!orvexce::ParseFixRateText(BoxText(IDC_STP_FIX_RATE), &hz)) {
        theLinkView.ShowMessage(kTextFixRateWrong);
        return;
    }
    // The receiver takes an interval in milliseconds: a parsed rate of 4 Hz sends 250 and 3 Hz
    // sends 333, because the division is integer.
    SendFramed("$PQZR220," + std::to_string(1000 / hz));
}

void CStpView::OnButtonFixRateQuery() { theLink.SendCommand(rx::kCmdQueryFixRate); }

void CStpView::OnButtonBaudSet() {
    int32_t baud = 0;
    if (!orvexce::ParseBaudText(BoxText(IDC_STP_BAUD), &baud)) {
        theLinkView.ShowMessage(kTextBaudWrong);
        return;
    }
    std::string framed = orvexce::FrameInBuffer("$PQZR251," + std::to_string(baud));
    // The port follows the receiver to the new rate only when the command went out.
    if (!framed.empty() && theLink.SendCommand(framed)) g_ReopenPending = 1;
}

void CStpView::OnButtonDgpsSet() {
    // GetCheckedRadioButton answers 0 when no radio in the range is checked; that is the case-0
    // message.
    int checked = GetCheckedRadioButton(IDC_STP_SBAS, IDC_STP_DISABLE);
    switch (checked) {
    case IDC_STP_SBAS:
        theLink.SendCommand(rx::kCmdSbasSearchOn);
        theLink.SendCommand(rx::kCmdCorrectionSbas);
        break;
    case IDC_STP_RTCM: {
        int32_t baud = 0;
        if (!orvexce::ParseBaudText(BoxText(IDC_STP_RTCM_BAUD), &baud)) {
            theLinkView.ShowMessage(kTextBaudWrong);
            return;
        }
        // RTCM first sets the correction port's baud and then selects RTCM as the correction
        // source; a bad baud text stops both.
        SendFramed("$PQZR250,1,0," + std::to_string(baud));
        theLink.SendCommand(rx::kCmdCorrectionRtcm);
        break;
    }
    case IDC_STP_DISABLE:
        theLink.SendCommand(rx::kCmdSbasSearchOff);
        theLink.SendCommand(rx::kCmdCorrectionNone);
        break;
    case 0:
        theLinkView.ShowMessage("No radio option select!");
        break;
    default:
        theLinkView.ShowMessage("Something error!");
        break;
    }
}

void CStpView::OnButtonDgpsQuery() {
    // Two queries go out; their replies come back through ShowRtcmBaud and ShowCorrection.
    theLink.SendCommand(rx::kCmdQueryRtcmPort);
    theLink.SendCommand(rx::kCmdQueryCorrection);
}

void CStpView::OnButtonDatumQuery() { theLink.SendCommand(rx::kCmdQueryDatum); }

// With no datum selected the position is -1 and goes out as such.
void CStpView::OnButtonDatumSet() { SendFramed("$PQZR330," + std::to_string(DatumPosition())); }

void CStpView::ShowNmeaRates(const rx::ProprietaryReply& reply) {
    // Reply fields: GLL, RMC, VTG, GGA, GSA, GSV, eleven others, ZDA, MCHN.
    struct Slot { size_t field; int box; };
    const Slot slots[8] = {{0, IDC_STP_GLL}, {1, IDC_STP_RMC}, {2, IDC_STP_VTG}, {3, IDC_STP_GGA},
                           {4, IDC_STP_GSA}, {5, IDC_STP_GSV}, {17, IDC_STP_ZDA}, {18, IDC_STP_MCHN}};
    for (const Slot& s : slots) {
        // A reply with fewer fields leaves the boxes for the missing fields unchanged.
        if (s.field >= reply.rateCount) continue;
        int32_t rate = reply.rates[s.field];
        // A rate the list does not hold keeps the box's earlier choice rather than emptying it.
        if (rate < 0 || rate >= kRateItems) continue;
        // Because item r reads r, selecting index rate shows that rate.
        SendDlgItemMessage(s.box, CB_SETCURSEL, static_cast<WPARAM>(rate), 0);
    }
    UpdateBandwidth();
}

void CStpView::ShowFixRate(int32_t intervalMs) {
    int32_t hz = 0;
    // An interval the helper cannot turn into a rate leaves both fix boxes and the estimate as
    // they were.
    if (!orvexce::FixRateFromInterval(intervalMs, &hz)) return;
    std::string text = std::to_string(hz);
    SetDlgItemText(IDC_STP_FIX_RATE, text.c_str());
    SetDlgItemText(IDC_STP_FIX_HZ, text.c_str());
    UpdateBandwidth();
}

void CStpView::ShowCorrection(int32_t mode, int32_t rtcmBaud) {
    // RTCM is shown only with a positive baud: mode 1 with baud 0 checks Disable, and any mode
    // other than 1 or 2 checks Disable too.
    int id = mode == 2 ? IDC_STP_SBAS : (mode == 1 && rtcmBaud > 0 ? IDC_STP_RTCM : IDC_STP_DISABLE);
    CheckRadioButton(IDC_STP_SBAS, IDC_STP_DISABLE, id);
}

void CStpView::ShowDatum(int32_t datum) {
    // A datum number outside the list keeps the earlier choice.
    if (datum < 0 || datum >= orvexce::kHandheldDatumCount) return;
    SendDlgItemMessage(IDC_STP_DATUM, CB_SETCURSEL, static_cast<WPARAM>(datum), 0);
}

// The text is written into the box as is, even when it is not one of the list's baud rates.
void CStpView::ShowRtcmBaud(int32_t baud) { SetDlgItemText(IDC_STP_RTCM_BAUD, std::to_string(baud).c_str()); }

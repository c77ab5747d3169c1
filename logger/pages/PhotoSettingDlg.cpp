/*
 * Edits the photo settings kept in theSettings: a 26-entry zone list, a day/hour/minute/second
 * camera-clock calibration and the write-GPS check. OnInitDialog loads the stored values and picks
 * the zone from the reset mark, the first-time preset or the stored zone. It fills the edits with
 * m_filling set, so their change notifications are ignored. After that, each edit change goes
 * through ReadCalibration, which stores the zone and the calibration together. The zone pick and
 * the GPS check stay in members until an edit changes or OK runs. m_calibrationSeconds is computed
 * only in ReadCalibration, so GetCalibrationSeconds gives 0 until then.
 */
#include "logger/pages/PhotoSettingDlg.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "logger/link/AppSettings.h"
#include "logger/pages/TabDialogTheme.h"
#include "logger/res/resource.h"
#include "platform/sys/timezone.h"

namespace {

// Index i holds zone 13 - i, so index kZeroZoneIndex (13) is "0", +8 sits at 5 and -12 at 25;
// OnInitDialog and OnSelchangeTimeZone both depend on this order.
const char* const kZoneTexts[CPhotoSettingDlg::kZoneCount] = {
    "+13", "+12", "+11", "+10", "+9", "+8", "+7", "+6", "+5", "+4", "+3", "+2", "+1",
    "0",   "-1",  "-2",  "-3",  "-4", "-5", "-6", "-7", "-8", "-9", "-10", "-11", "-12",
};

const int kCalibrationEdits[4] = {IDC_PS_DAYS, IDC_PS_HOURS, IDC_PS_MINUTES, IDC_PS_SECONDS};
const int kCalibrationSpins[4] = {IDC_PS_DAYS_SPIN, IDC_PS_HOURS_SPIN, IDC_PS_MINUTES_SPIN, IDC_PS_SECONDS_SPIN};
// Each spin runs from minus to plus its limit, because OnInitDialog passes the limit as the
// maximum and its negative as the minimum, so a calibration can go backwards, down to -30 days.
const int kSpinLimits[4] = {30, 23, 59, 59};
// Three characters are enough for "-30" or "-59"; ReadCalibration also cuts each edit's text to
// this length.
constexpr int kEditLimit = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CPhotoSettingDlg, CDialog)
    ON_EN_CHANGE(IDC_PS_DAYS, &CPhotoSettingDlg::OnChangeCalibration)
    ON_EN_CHANGE(IDC_PS_HOURS, &CPhotoSettingDlg::OnChangeCalibration)
    ON_EN_CHANGE(IDC_PS_MINUTES, &CPhotoSettingDlg::OnChangeCalibration)
    ON_EN_CHANGE(IDC_PS_SECONDS, &CPhotoSettingDlg::OnChangeCalibration)
    ON_CBN_SELCHANGE(IDC_PS_TIME_ZONE, &CPhotoSettingDlg::OnSelchangeTimeZone)
    ON_BN_CLICKED(IDC_PS_WRITE_GPS, &CPhotoSettingDlg::OnWriteGpsCheck)
END_MESSAGE_MAP()

CPhotoSettingDlg::CPhotoSettingDlg(CWnd* parent) : CDialog(IDD, parent) {}

const char* CPhotoSettingDlg::ZoneText(int index) {
    // An index outside the table gives an empty text instead of reading past the table.
    return index >= 0 && index < kZoneCount ? kZoneTexts[index] : "";
}

void CPhotoSettingDlg::SetTexts() {
    static const struct {
        int control;
        UINT string;
    } kTexts[] = {
        {IDC_PS_TIME_ZONE_LABEL, 371}, {IDC_PS_CALIBRATE_LABEL, 372}, {IDC_PS_DAY_LABEL, 373},
        {IDC_PS_HOUR_LABEL, 374},      {IDC_PS_MIN_LABEL, 375},       {IDC_PS_SEC_LABEL, 376},
        {IDC_PS_WRITE_GPS_GROUP, 398}, {IDC_PS_WRITE_GPS, 399},       {IDCANCEL, 302},
        {IDOK, 301},
    };
    SetWindowText(LoadText(365));
    for (const auto& t : kTexts) SetDlgItemText(t.control, LoadText(t.string));
    std::string threshold = LoadText(393).str() + "\r\n(1) " + LoadText(394).str() + "\r\n(2) " +
                            LoadText(395).str() + "\r\n";
    // The text is cut to kThresholdSize - 1 characters, so at most 1023 reach the control.
    if (threshold.size() >= kThresholdSize) threshold.resize(kThresholdSize - 1);
    SetDlgItemText(IDC_PS_THRESHOLD, threshold.c_str());
}

void CPhotoSettingDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PS_TIME_ZONE, m_zoneList);
}

BOOL CPhotoSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableTabDialogTheme(m_hWnd);
    SetTexts();
    theSettings.GetTimeZone(&m_timeZone);
    theSettings.GetCalibration(&m_days, &m_hours, &m_minutes, &m_seconds);
    for (int i = 0; i < kZoneCount; ++i) m_zoneList.InsertString(i, kZoneTexts[i]);
    // The reset mark forces zone 0 and is used up here, so the next opening presets or keeps the
    // stored zone instead.
    if (theSettings.m_photoSettingsReset) {
        m_zoneList.SetCurSel(kZeroZoneIndex);
        m_timeZone = 0;
        theSettings.m_photoSettingsReset = 0;
    } else {
        PresetTimeZone();
    }
    // This runs on every path, so the shown zone always follows m_timeZone and replaces any pick
    // made above.
    m_zoneList.SetCurSel(kZeroZoneIndex - m_timeZone);

    // Filling the spins and edits fires EN_CHANGE: without the guard those changes would store zeros.
    m_filling = true;
    const int values[4] = {m_days, m_hours, m_minutes, m_seconds};
    for (int i = 0; i < 4; ++i) {
        SendDlgItemMessage(kCalibrationSpins[i], UDM_SETRANGE, 0, MAKELPARAM(kSpinLimits[i], -kSpinLimits[i]));
        SendDlgItemMessage(kCalibrationSpins[i], UDM_SETPOS, 0, MAKELPARAM(0, 0));
        SetDlgItemText(kCalibrationEdits[i], std::to_string(values[i]).c_str());
        SendDlgItemMessage(kCalibrationEdits[i], EM_LIMITTEXT, kEditLimit, 0);
    }
    m_filling = false;
    m_writeGps = theSettings.m_writeGpsToPhoto;
    CheckDlgButton(IDC_PS_WRITE_GPS, m_writeGps ? BST_CHECKED : BST_UNCHECKED);
    // Set last: until this point ReadCalibration ignores every change, so nothing half-loaded is
    // stored.
    m_ready = true;
    return TRUE;
}

// The zone is derived only the first time. It comes from the device zone text (up to 3 characters,
// "+8" gives 8) or from the system standard bias negated in whole hours (bias -480 minutes gives
// +8 and text "+8"). Either way the result is stored.
void CPhotoSettingDlg::PresetTimeZone() {
    if (theSettings.m_photoZonePreset == 0) {
        std::string zone;
        if (theSettings.m_deviceTimeZoneKnown) {
            zone = std::string(theSettings.m_deviceTimeZone, strnlen(theSettings.m_deviceTimeZone, 3));
            m_timeZone = std::atoi(zone.c_str());
        } else {
            m_timeZone = -(zs::sys::StandardZoneBiasMinutes() / 60);
            zone = m_timeZone > 0 ? "+" + std::to_string(m_timeZone) : std::to_string(m_timeZone);
        }
        for (int i = 0; i < kZoneCount; ++i)
            if (zone == kZoneTexts[i]) m_zoneList.SetCurSel(i);
        theSettings.m_photoZonePreset = 1;
    }
    theSettings.SetTimeZone(m_timeZone);
}

void CPhotoSettingDlg::ReadCalibration() {
    if (!m_ready || m_filling) return;
    int* parts[4] = {&m_days, &m_hours, &m_minutes, &m_seconds};
    for (int i = 0; i < 4; ++i) {
        CString text;
        GetDlgItemText(kCalibrationEdits[i], text);
        std::string s = text.str().substr(0, kEditLimit);
        *parts[i] = std::atoi(s.c_str());
    }
    // Example: 1 day, 2 hours, 3 minutes and 4 seconds give 4 + 180 + 7200 + 86400 = 93784
    // seconds.
    m_calibrationSeconds = m_seconds + 60 * m_minutes + 3600 * m_hours + 86400 * m_days;
    theSettings.SetTimeZone(m_timeZone);
    theSettings.SetCalibration(m_days, m_hours, m_minutes, m_seconds);
}

void CPhotoSettingDlg::OnChangeCalibration() { ReadCalibration(); }

void CPhotoSettingDlg::OnSelchangeTimeZone() {
    const int index = m_zoneList.GetCurSel();
    // Index 5 gives 13 - 5 = +8; the zone is stored only when ReadCalibration runs next.
    if (index >= 0) m_timeZone = kZeroZoneIndex - index;
}

void CPhotoSettingDlg::OnWriteGpsCheck() { m_writeGps = IsDlgButtonChecked(IDC_PS_WRITE_GPS) == BST_CHECKED ? 1 : 0; }

void CPhotoSettingDlg::OnOK() {
    // The edits are read once more so m_calibrationSeconds is set and the zone stored even when no
    // edit changed. The GPS choice is stored only here, so Cancel drops it, while calibration
    // edits made before Cancel are already stored.
    ReadCalibration();
    theSettings.m_writeGpsToPhoto = m_writeGps;
    CDialog::OnOK();
}

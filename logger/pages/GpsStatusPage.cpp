/*
 * Fills the GPS status page of the older loggers with fixed sample values when it opens, and
 * handles only the OK and Cancel page commands, both of which do nothing.
 */
#include "logger/pages/GpsStatusPage.h"

#include "logger/res/resource.h"

BEGIN_MESSAGE_MAP(CGpsStatusPage, CDialog)
    ON_MESSAGE(WM_USER + 100, &CGpsStatusPage::OnPageCommand)
END_MESSAGE_MAP()

namespace {
// Twenty-five zones from "+12" at index 0 to "-12" at index 24, so index i shows 12 - i hours.
constexpr const char* kZones[CGpsStatusPage::kZoneCount] = {"+12", "+11", "+10", "+9", "+8", "+7", "+6", "+5", "+4",
                                                            "+3",  "+2",  "+1",  "0",  "-1", "-2", "-3", "-4", "-5",
                                                            "-6",  "-7",  "-8",  "-9", "-10", "-11", "-12"};
}  // namespace

CGpsStatusPage::CGpsStatusPage(CWnd* parent) : CDialog(IDD, parent) {}

CGpsStatusPage::~CGpsStatusPage() = default;

BOOL CGpsStatusPage::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_GPS_UTC, "2006/12/04 04:00:00");
    SetDlgItemText(IDC_GPS_LOCAL_TIME, "2006/12/04 12:00:00");
    SetDlgItemText(IDC_GPS_LATITUDE, "24.997132 N");
    SetDlgItemText(IDC_GPS_LONGITUDE, "121.485058 E");
    SetDlgItemText(IDC_GPS_ALTITUDE, "127.9 m");
    SetDlgItemText(IDC_GPS_SPEED, "0.00 km/h");
    HWND zone = ::GetDlgItem(m_hWnd, IDC_GPS_TIME_ZONE);
    for (int i = 0; i < kZoneCount; ++i)
        ::SendMessage(zone, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(kZones[i]));
    ::SendMessage(zone, CB_SETCURSEL, kSampleZone, 0);
    // Hot start is preselected among the radios from hot to cold start, and the factory reset box
    // starts cleared.
    CheckRadioButton(IDC_GPS_HOT_START, IDC_GPS_COLD_START, IDC_GPS_HOT_START);
    CheckDlgButton(IDC_GPS_FACTORY_RESET, BST_UNCHECKED);
    return TRUE;
}

LRESULT CGpsStatusPage::OnPageCommand(WPARAM code, LPARAM) {
    if (code == 0) OnOK();
    else if (code == 1) OnCancel();
    return 0;
}

/*
 * Runs the settings half of the track-log page: it shows the logger's settings, sends the changed
 * ones, reads them back and erases the log memory. The download itself comes from
 * TrackLogDownload, with this page as its view. Every exchange started by a button follows one
 * pattern. It refuses while a LinkWait is active, holds a LinkSession, checks g_PortOpen, waits
 * through a LinkWait on the main dialog, and disables the buttons for the exchange before enabling
 * them again. Page members hold the shown choices. theSettings holds what the logger is known to
 * have and changes only after the logger accepts a value. Intervals are whole seconds on the page
 * and tenths of a second on the wire.
 */
#include "logger/pages/TrackLogPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logger/pages/TransformDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/FileStatusDlg.h"
#include "logger/pages/LinkWait.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/pages/PageHost.h"
#include "logger/res/resource.h"
#include "platform/sys/clock.h"

namespace {

// Texts the page shows in every language.
const char kConnectionFailed[] = "Connection to Device Failed";
const char kClearFailed[] = "Clear Failed! No Device Connected! ";

// Returns the first index whose entry equals value, or -1; with -1, ShowDeviceSettings keeps the
// current distance when the logger's value is not in the table.
int IndexOf(const int* table, int count, int value) {
    for (int i = 0; i < count; ++i)
        if (table[i] == value) return i;
    return -1;
}

}  // namespace

// Finds the head anywhere in the reply, skips the command field up to its comma and parses the
// digits after it. "$PQZR001,6,3" gives 3, while "$PQZR001,6," gives -1 because the result has not
// arrived yet.
int AcknowledgementResult(const char* reply) {
    static const char kHead[] = "$PQZR001,";
    // "Not Connected" holds no acknowledgement, so strstr alone tells it apart.
    if (!reply) return -1;
    const char* p = std::strstr(reply, kHead);
    if (!p) return -1;
    p += sizeof kHead - 1;
    const char* comma = std::strchr(p, ',');
    if (!comma) return -1;
    const char* result = comma + 1;
    if (*result < '0' || *result > '9') return -1;
    return std::atoi(result);
}

BEGIN_MESSAGE_MAP(CTrackLogPage, CDialog)
    ON_BN_CLICKED(IDC_TRK_ENABLE, &CTrackLogPage::OnEnableLog)
    ON_BN_CLICKED(IDC_TRK_READ, &CTrackLogPage::OnRead)
    ON_BN_CLICKED(IDC_TRK_CLEAR, &CTrackLogPage::OnClear)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_TRK_FULL_AND_STOP, &CTrackLogPage::OnFullAndStop)
    ON_BN_CLICKED(IDC_TRK_OVERWRITE, &CTrackLogPage::OnOverwrite)
    ON_BN_CLICKED(IDC_TRK_UPLOAD, &CTrackLogPage::OnUpload)
    ON_CBN_SELCHANGE(IDC_TRK_INTERVAL, &CTrackLogPage::OnSelchangeSeconds)
    ON_CBN_SELCHANGE(IDC_TRK_DISTANCE, &CTrackLogPage::OnSelchangeDistance)
    ON_WM_TIMER()
    ON_MESSAGE(WM_USER + 100, &CTrackLogPage::OnPageCommand)
    ON_MESSAGE(WM_STATUS_DLG_CLOSED, &CTrackLogPage::OnStatusDlgClosed)
    ON_BN_CLICKED(IDC_TRK_BY_DISTANCE, &CTrackLogPage::OnByDistance)
    ON_BN_CLICKED(IDC_TRK_BY_SECOND, &CTrackLogPage::OnBySecond)
    ON_MESSAGE(CTrackLogPage::kRunOnUiThreadMessage, &CTrackLogPage::OnRunOnUiThread)
    ON_MESSAGE(CTrackLogPage::kDeleteRetiredStatusMessage, &CTrackLogPage::OnDeleteRetiredStatusDlg)
END_MESSAGE_MAP()

CTrackLogPage::CTrackLogPage(CWnd* parent) : CDialog(IDD, parent) { SetView(this); }

CTrackLogPage::~CTrackLogPage() {
    // The download thread uses the page: it ends before the page does.
    EndDownloadForClose(kCloseJoinMs);
    // This comes after the join, so the status dialog is deleted only once the download that fills
    // it has stopped.
    DeleteStatusDialog();
}

void CTrackLogPage::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TRK_INTERVAL, m_intervalList);
    DDX_Control(dx, IDC_TRK_DISTANCE, m_distanceList);
    DDX_Control(dx, IDC_TRK_PROGRESS, m_progress);
    DDX_Check(dx, IDC_TRK_ENABLE, m_enable);
    // DDX_Radio counts from the first button of each group: 0 overwrite and 1 full and stop; 0 by
    // second and 1 by distance.
    DDX_Radio(dx, IDC_TRK_OVERWRITE, m_recordRadio);
    DDX_Radio(dx, IDC_TRK_BY_SECOND, m_byRadio);
}

BOOL CTrackLogPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // The page lives in the tab control, whose parent is the main dialog.
    CWnd* tab = GetParent();
    // This is null when the grandparent is not a CPageHost; EnableButtons then leaves the main
    // dialog's buttons alone.
    m_pMainDlg = tab ? dynamic_cast<CPageHost*>(tab->GetParent()) : nullptr;
    // The lists are filled before ResetDefaults because it selects index 1 in each.
    FillLists();
    ResetDefaults();
    SetTexts();
    m_combinePhotos = 0;
    return TRUE;
}

void CTrackLogPage::FillLists() {
    // The interval texts match kIntervals; the distance texts are the metre table in metres, so
    // 500 tenths shows as 50.
    static const char* const kIntervalTexts[] = {"1", "5", "10", "15", "30", "60", "120"};
    static const char* const kDistanceTexts[] = {"50", "100", "150", "300", "500", "1000"};
    // Each list is emptied first, so a second fill does not repeat its entries.
    m_intervalList.ResetContent();
    for (const char* t : kIntervalTexts) m_intervalList.AddString(t);
    m_distanceList.ResetContent();
    for (const char* t : kDistanceTexts) m_distanceList.AddString(t);
}

void CTrackLogPage::SetTexts() {
    static const struct {
        int control;
        UINT string;
    } kTexts[] = {
        {IDC_TRK_SETTING_GROUP, 324}, {IDC_TRK_PROCESS_GROUP, 377}, {IDC_TRK_RECORD_GROUP, 378},
        {IDC_TRK_OVERWRITE, 325},     {IDC_TRK_FULL_AND_STOP, 326}, {IDC_TRK_BY_SECOND, 327},
        {IDC_TRK_BY_DISTANCE, 329},   {IDC_TRK_INTERVAL_UNIT, 328}, {IDC_TRK_UPLOAD_LABEL, 343},
        {IDC_TRK_CLEAR_LABEL, 344},   {IDC_TRK_SETTING_STATUS, 331}, {IDC_TRK_STATUS, 338},
        {IDC_TRK_UPLOAD, 345},        {IDC_TRK_CLEAR, 346},
    };
    for (const auto& t : kTexts) SetDlgItemText(t.control, LoadText(t.string));
}

void CTrackLogPage::SetSettingStatus(const CString& text) {
    SetDlgItemText(IDC_TRK_SETTING_STATUS, text);
    UpdateWindow();
    // The text is painted now rather than at the next message pass, so it shows while the window's
    // thread waits on the logger.
    LinkWait::ShowNow(::GetDlgItem(m_hWnd, IDC_TRK_SETTING_STATUS));
}

void CTrackLogPage::SetStatus(const CString& text) {
    SetDlgItemText(IDC_TRK_STATUS, text);
    UpdateWindow();
    LinkWait::ShowNow(::GetDlgItem(m_hWnd, IDC_TRK_STATUS));
}

// On the window's thread inside an exchange the pause serves the window; elsewhere (the download's threads,
// the keep-alive) it only sleeps.
void CTrackLogPage::Pause(DWORD ms) { LinkWait::Pause(ms); }

void CTrackLogPage::EnableSettingControls(BOOL enable) {
    static const int kControls[] = {IDC_TRK_OVERWRITE, IDC_TRK_FULL_AND_STOP, IDC_TRK_BY_SECOND,
                                    IDC_TRK_BY_DISTANCE, IDC_TRK_INTERVAL,      IDC_TRK_DISTANCE};
    for (int id : kControls)
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(enable);
}

// The main dialog's four buttons, "Clear" and "Upload" are off while the page waits on the logger.
void CTrackLogPage::EnableButtons(BOOL enable) {
    if (m_pMainDlg) m_pMainDlg->EnableDialogButtons(enable);
    if (CWnd* clear = GetDlgItem(IDC_TRK_CLEAR)) clear->EnableWindow(enable);
    if (CWnd* upload = GetDlgItem(IDC_TRK_UPLOAD)) upload->EnableWindow(enable);
}

void CTrackLogPage::ResetDefaults() {
    m_enable = 1;
    CheckDlgButton(IDC_TRK_ENABLE, BST_CHECKED);
    // Index 1 in each list means 5 seconds, and 1000 tenths of a metre or 304 from the feet table.
    m_interval = 5;
    m_intervalList.SetCurSel(1);
    m_distance = theSettings.m_distanceUnit == 1 ? kFeetDistances[1] : kMetreDistances[1];
    m_distanceList.SetCurSel(1);
    m_recordMethod = 2;
    CheckDlgButton(IDC_TRK_FULL_AND_STOP, BST_CHECKED);
    CheckDlgButton(IDC_TRK_OVERWRITE, BST_UNCHECKED);
    CheckDlgButton(IDC_TRK_BY_SECOND, BST_CHECKED);
    CheckDlgButton(IDC_TRK_BY_DISTANCE, BST_UNCHECKED);
    m_byDistance = 0;
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    SetDlgItemText(IDC_TRK_PERCENT, "0%");
    // Pulls the checked buttons into m_enable, m_recordRadio and m_byRadio; with full and stop
    // checked, m_recordRadio becomes 1.
    UpdateData(TRUE);
}

void CTrackLogPage::OnDefaults() { ResetDefaults(); }

void CTrackLogPage::ShowDeviceSettings() {
    SetDlgItemText(IDC_TRK_PERCENT, "100%");
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    // A memory too full for settings changes disables them; one with room enables them again.
    const bool room = theSettings.m_recordsLeft >= kMinRecordsForSettings;
    EnableSettingControls(room);
    if (room) {
        if (theSettings.m_recordMethod == 2) {
            m_recordMethod = 2;
            CheckDlgButton(IDC_TRK_FULL_AND_STOP, BST_CHECKED);
            CheckDlgButton(IDC_TRK_OVERWRITE, BST_UNCHECKED);
        } else {
            // Any method other than 2 is taken as overwrite and written back to theSettings as 1.
            theSettings.m_recordMethod = 1;
            m_recordMethod = 1;
            CheckDlgButton(IDC_TRK_OVERWRITE, BST_CHECKED);
            CheckDlgButton(IDC_TRK_FULL_AND_STOP, BST_UNCHECKED);
        }
        // theSettings keeps the interval in tenths of a second, so 50 shows as 5 seconds.
        m_interval = theSettings.m_logInterval / 10;
        m_intervalList.SetCurSel(ValueToIndex(0, m_interval));
        // Set before DistanceTable is used below, so the lookup uses the unit's table: 1524 in
        // feet gives index 4.
        m_feet = theSettings.m_distanceUnit == 1 ? 1 : 0;
        int index = IndexOf(DistanceTable(), 6, theSettings.m_logDistance);
        if (index >= 0) {
            m_distanceList.SetCurSel(index);
            m_distance = theSettings.m_logDistance;
        }
        m_byDistance = theSettings.m_logByDistance ? 1 : 0;
        CheckDlgButton(IDC_TRK_BY_DISTANCE, m_byDistance ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_TRK_BY_SECOND, m_byDistance ? BST_UNCHECKED : BST_CHECKED);
    }
    // The unit label follows theSettings even when the setting controls were left disabled.
    SetDlgItemText(IDC_TRK_DISTANCE_UNIT, LoadText(theSettings.m_distanceUnit == 1 ? 396 : 330));
    SetDlgItemText(IDC_TRK_SETTING_STATUS, LoadText(331));
    SetDlgItemText(IDC_TRK_STATUS, LoadText(338));
    UpdateData(TRUE);
}

void CTrackLogPage::OnSelchangeSeconds() {
    int index = m_intervalList.GetCurSel();
    // The bounds match the seven entries of kIntervals; no selection (-1) keeps the current value.
    if (index >= 0 && index < 7) m_interval = kIntervals[index];
}

void CTrackLogPage::OnSelchangeDistance() {
    int index = m_distanceList.GetCurSel();
    // The lookup uses the table of the current unit, in metres or feet.
    if (index >= 0 && index < 6) m_distance = DistanceTable()[index];
}

void CTrackLogPage::OnFullAndStop() {
    m_recordMethod = 2;
    CheckDlgButton(IDC_TRK_OVERWRITE, BST_UNCHECKED);
    CheckDlgButton(IDC_TRK_FULL_AND_STOP, BST_CHECKED);
}

void CTrackLogPage::OnOverwrite() {
    m_recordMethod = 1;
    CheckDlgButton(IDC_TRK_FULL_AND_STOP, BST_UNCHECKED);
    CheckDlgButton(IDC_TRK_OVERWRITE, BST_CHECKED);
}

void CTrackLogPage::OnByDistance() {
    CheckDlgButton(IDC_TRK_BY_DISTANCE, BST_CHECKED);
    CheckDlgButton(IDC_TRK_BY_SECOND, BST_UNCHECKED);
    m_byDistance = 1;
}

void CTrackLogPage::OnBySecond() {
    CheckDlgButton(IDC_TRK_BY_SECOND, BST_CHECKED);
    CheckDlgButton(IDC_TRK_BY_DISTANCE, BST_UNCHECKED);
    m_byDistance = 0;
}

void CTrackLogPage::OnEnableLog() {
    const bool on = IsDlgButtonChecked(IDC_TRK_ENABLE) == BST_CHECKED;
    // Turning logging off sets the interval and the distance to zero, and ApplyChangedSettings
    // treats zero as nothing to send.
    m_interval = on ? kIntervals[1] : 0;
    m_distance = on ? 50 : 0;
    if (on) {
        m_intervalList.SetCurSel(0);
        m_distanceList.SetCurSel(0);
    }
    m_intervalList.EnableWindow(on);
    m_distanceList.EnableWindow(on);
    UpdateData(TRUE);
}

void CTrackLogPage::OnPaint() {
    // Constructing the paint DC begins and ends the paint, which validates the window so WM_PAINT
    // is not sent again.
    CPaintDC dc(this);   // the page's controls paint themselves
}

LRESULT CTrackLogPage::OnPageCommand(WPARAM code, LPARAM) {
    switch (code) {
    case 0: CDialog::OnOK(); break;
    case 1: CDialog::OnCancel(); break;
    case 2: ApplySettings(); break;
    case 3: OnDefaults(); break;
    // Any other code does nothing; the handler always returns 0.
    default: break;
    }
    return 0;
}

bool CTrackLogPage::SetCommandApplied(const char* reply) const {
    // A failure acknowledgement ends the wait like any other, but the setting did not take.
    return AcknowledgementResult(reply) >= 0 && AcknowledgementResult(reply) != 2;
}

void CTrackLogPage::ApplySettings() {
    // An active wait means this click arrived while another exchange was serving messages; the
    // click is dropped rather than nested.
    if (LinkWait::Active()) return;
    LinkSession link;   // no keep-alive in the middle of this exchange
    if (!g_PortOpen) return;
    LinkWait wait(MainDlg());   // the window answers while the logger is waited for
    EnableButtons(FALSE);
    ApplyChangedSettings();
    EnableButtons(TRUE);
}

void CTrackLogPage::ApplyChangedSettings() {
    // Steps run in the order interval, distance, record method, by-distance. A failed step ends
    // the rest. Only the values the logger took are copied into theSettings, so the next apply
    // sends the others again.
    auto fail = [this] {
        SetSettingStatus(kConnectionFailed);
        UpdateData(TRUE);
    };

    SetSettingStatus(LoadText(335));
    // The wire takes tenths of a second: 5 seconds is sent as 50; zero, from disabled logging, is
    // skipped.
    const int interval = m_interval * 10;
    if (interval != theSettings.m_logInterval && interval != 0) {
        if (!SetCommandApplied(SendLogCommandRetry(1, 3, interval))) return fail();
        theSettings.m_logInterval = interval;
    }

    SetSettingStatus(LoadText(336));
    if (m_distance != theSettings.m_logDistance && m_distance != 0) {
        if (!SetCommandApplied(SendLogCommandRetry(1, 4, m_distance))) return fail();
        theSettings.m_logDistance = m_distance;
    }

    SetSettingStatus(LoadText(379));
    if (m_recordMethod != theSettings.m_recordMethod) {
        if (!SetCommandApplied(SendLogCommandRetry(1, 6, m_recordMethod))) return fail();
        theSettings.m_recordMethod = m_recordMethod;
    }

    // Sent only when the logger's flag was read before. Up to kByDistanceTries sendings are made,
    // stopping early on a "Not Connected" reply. Any other non-null reply counts as answered, with
    // no acknowledgement check.
    if (theSettings.m_logByDistanceKnown && m_byDistance != theSettings.m_logByDistance) {
        const char* flag = m_byDistance ? "1" : "0";
        bool answered = false;
        for (int tries = 0; tries < kByDistanceTries && !answered; ++tries) {
            const char* reply = SendZarvoCommand(9, flag);
            if (reply && IsNotConnected(reply)) break;
            answered = reply != nullptr;
        }
        if (!answered) return fail();
        theSettings.m_logByDistance = m_byDistance;
    }

    SetSettingStatus(LoadText(337));
    UpdateData(TRUE);
}

// One sending waits its 1,000 polls; a silent logger gets two more, then the erase has failed.
bool CTrackLogPage::EraseMemory() {
    // A null reply means that sending got no answer. The first reply decides, so a failure
    // acknowledgement gets no further sending.
    for (int sending = 0; sending < kEraseSendings; ++sending) {
        const char* reply = SendLogCommand(6, 1, 0);
        if (!reply) continue;
        return SetCommandApplied(reply);
    }
    return false;
}

bool CTrackLogPage::ReadWriteAddress(DWORD* address) {
    // Each poll is followed by a 100 ms pause, even on the poll that succeeds, so 50 polls add up
    // to 5 seconds of pauses on top of the command waits.
    for (int poll = 0; poll < kAddressPolls; ++poll) {
        char* reply = SendLogCommand(2, 8, 0);
        Pause(kAddressPollMs);
        if (!reply || IsNotConnected(reply)) continue;
        // The 14 characters read past are "$PQZR182,3,8," and the address's first digit, always 0 here.
        if (char* digits = CutLogReply(reply, 14, 8)) {
            *address = HexToInt(digits);
            return true;
        }
    }
    return false;
}

void CTrackLogPage::ShowFreeRecords(DWORD writeAddress) {
    const DWORD left = FreeRecordsForAddress(writeAddress);
    CString text("0");
    // Counts of 0 and 1 both show "0", while theSettings keeps the exact count.
    if (left > 1) text.Format("%d", static_cast<int>(left));
    // The connection page's label is written only when that page's window exists.
    if (m_pMainDlg && m_pMainDlg->m_pConnectPage && m_pMainDlg->m_pConnectPage->m_hWnd)
        m_pMainDlg->m_pConnectPage->SetDlgItemText(IDC_CONN_MEMORY_USAGE, text);
    theSettings.m_recordsLeft = static_cast<int>(left);
    EnableSettingControls(theSettings.m_recordsLeft >= kMinRecordsForSettings);
}

void CTrackLogPage::OnClear() {
    if (LinkWait::Active()) return;
    LinkSession link;   // no keep-alive in the middle of this exchange
    LinkWait wait(MainDlg());   // the erase may be waited for nearly two minutes
    if (!g_PortOpen) {
        SetStatus(kClearFailed);
        return;
    }
    EnableButtons(FALSE);
    SetStatus(LoadText(341));
    if (!EraseMemory()) {
        SetStatus(kClearFailed);
        EnableButtons(TRUE);
        return;
    }
    SetStatus(LoadText(342));
    // The buttons come back after the address is read too: a click meanwhile would start a second exchange.
    DWORD address = 0;
    // A failed address read leaves the free count and the setting controls as they were, but the
    // buttons still come back.
    if (ReadWriteAddress(&address)) ShowFreeRecords(address);
    EnableButtons(TRUE);
}

// Reads item 3 (interval) or item 4 (distance). A null reply or a value of 0 returns 0, so
// ReadSettingsAgain shows no success text. A value below the minimum (5 tenths of a second, or 50
// tenths of a metre) selects the first entry without storing anything.
int CTrackLogPage::ReadLogSettings(int item) {
    char* reply = SendLogCommandRetry(2, item, 0);
    if (!reply || IsNotConnected(reply)) {
        SetSettingStatus(kConnectionFailed);
        return reply ? 1 : 0;
    }
    SetSettingStatus(LoadText(item == 3 ? 335 : 336));
    const int value = ParseReplyValue(reply, 0);
    if (value == 0) return 0;
    if (item == 3) {
        if (value >= 5) {
            theSettings.m_logInterval = value;
            m_interval = value / 10;
            m_intervalList.SetCurSel(ValueToIndex(0, m_interval));
        } else {
            m_intervalList.SetCurSel(0);
        }
    } else {
        if (value >= 50) {
            theSettings.m_logDistance = value;
            m_distance = value;
            // ValueToIndex gets the distance divided by ten, so 1000 tenths is passed as 100.
            m_distanceList.SetCurSel(ValueToIndex(1, value / 10));
        } else {
            m_distanceList.SetCurSel(0);
        }
    }
    return 1;
}

void CTrackLogPage::OnRead() {
    if (LinkWait::Active()) return;
    LinkSession link;   // no keep-alive in the middle of this exchange
    if (!g_PortOpen) {
        SetSettingStatus(kConnectionFailed);
        return;
    }
    LinkWait wait(MainDlg());
    EnableButtons(FALSE);
    ReadSettingsAgain();
    EnableButtons(TRUE);
}

void CTrackLogPage::ReadSettingsAgain() {
    SetSettingStatus("Reading Record Mode Settings....");
    char* reply = SendLogCommandRetry(2, 6, 0);
    if (!reply || IsNotConnected(reply)) {
        SetSettingStatus(kConnectionFailed);
        return;
    }
    SetSettingStatus("Updating Record Mode Settings....");
    const int method = ParseReplyValue(reply, 0);
    // Anything but 2, including a reply that does not parse, selects overwrite; the click handlers
    // keep m_recordMethod and both buttons in step.
    if (method == 2) {
        OnFullAndStop();
        theSettings.m_recordMethod = 2;
    } else {
        OnOverwrite();
        theSettings.m_recordMethod = 1;
    }
    // The && stops at the first failure, so the distance is read only after the interval read
    // returned 1.
    if (ReadLogSettings(3) && ReadLogSettings(4)) SetSettingStatus("Update Setting Successfully.");
    UpdateData(TRUE);
}

CFileStatusDlg* CTrackLogPage::CreateStatusDialog() {
    // Any earlier dialog is deleted first, so only one status dialog exists at a time.
    if (m_pStatusDlg) {
        delete m_pStatusDlg;
        m_pStatusDlg = nullptr;
    }
    auto* dlg = new CFileStatusDlg(m_pMainDlg);
    // On a failed Create the page keeps no dialog and returns null.
    if (!dlg->Create(CFileStatusDlg::IDD, m_pMainDlg)) {
        delete dlg;
        return nullptr;
    }
    // The page is told through WM_STATUS_DLG_CLOSED when OK is clicked; OK stays disabled until
    // EnableStatusDialogOk runs.
    dlg->SetOwnerWindow(this);
    if (CWnd* ok = dlg->GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
    m_pStatusDlg = dlg;
    return dlg;
}

void CTrackLogPage::EnableStatusDialogOk() {
    // Does nothing when no dialog exists or its window is gone.
    if (m_pStatusDlg && m_pStatusDlg->m_hWnd)
        if (CWnd* ok = m_pStatusDlg->GetDlgItem(IDOK)) ok->EnableWindow(TRUE);
}


/*
 * Drives the settings and track-memory page for the older loggers. Control handlers update pairs
 * of a wanted value and the value the logger is known to hold, and ShowSettings mirrors those
 * pairs onto the dialog. Every exchange with the logger goes through SendLogCommand, which writes
 * one sentence over the connect page's port and polls for a reply that starts with the expected
 * header; SendLogCommandRetry repeats that exchange. Apply, read, enable, upload and clear each
 * start a job on m_worker through StartJob, which greys the action buttons until the job ends.
 * Window updates from a job are carried to the page's thread with COldPageWorker::OnUiThread, and
 * the upload registers its transfer with the worker so that closing the program can stop it.
 */
#include "logger/pages/OldLoggerPage.h"

#include <cstdlib>
#include <cstring>

#include "logger/link/AppSettings.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/PageHost.h"
#include "logger/res/resource.h"
#include "platform/mfc/afxdlgs.h"
#include "platform/sys/clock.h"

// The record-by, unit and record-mode radio pairs each share one handler, which reads which button
// of its pair is checked.
BEGIN_MESSAGE_MAP(COldLoggerPage, CDialog)
    ON_BN_CLICKED(IDC_OLD_ENABLE, &COldLoggerPage::OnEnable)
    ON_BN_CLICKED(IDC_OLD_BY_TIME, &COldLoggerPage::OnRecordBy)
    ON_BN_CLICKED(IDC_OLD_BY_DISTANCE, &COldLoggerPage::OnRecordBy)
    ON_BN_CLICKED(IDC_OLD_METER, &COldLoggerPage::OnUnits)
    ON_BN_CLICKED(IDC_OLD_FOOT, &COldLoggerPage::OnUnits)
    ON_BN_CLICKED(IDC_OLD_RECORD_ONCE, &COldLoggerPage::OnRecordMode)
    ON_BN_CLICKED(IDC_OLD_RECORD_CYCLE, &COldLoggerPage::OnRecordMode)
    ON_BN_CLICKED(IDC_OLD_READ, &COldLoggerPage::OnRead)
    ON_BN_CLICKED(IDC_OLD_UPLOAD, &COldLoggerPage::OnUpload)
    ON_BN_CLICKED(IDC_OLD_CLEAR, &COldLoggerPage::OnClear)
    ON_MESSAGE(WM_USER + 100, &COldLoggerPage::OnPageCommand)
    ON_MESSAGE(COldPageWorker::kRunOnUiThreadMessage, &COldLoggerPage::OnRunOnUiThread)
END_MESSAGE_MAP()

namespace {

// These are the values the settings hold; record-by and record-mode values are sent as they are in
// the apply commands.
constexpr int kLoggingOn = 1, kLoggingOff = 2;
constexpr int kByTime = 2, kByDistance = 3;
constexpr int kModeCycle = 1, kModeOnce = 2;
constexpr int kDefaultInterval = 10;
constexpr int kDefaultDistance = 100;
constexpr const char* kWaitingText = "Waiting for Starting...";
constexpr const char* kUploadDoneText = "Upload Successfully. Please power off and then power on device.";
constexpr const char* kUpdatingText = "Update Setting...";
constexpr const char* kUpdatedText = "Update Setting Successfully.";
constexpr UINT kNotConnectedText = 384;   // "Device not connected!"

// The ten controls that follow the logging switch.
constexpr int kSettingControls[] = {IDC_OLD_BY_TIME,   IDC_OLD_BY_DISTANCE,   IDC_OLD_INTERVAL, IDC_OLD_INTERVAL_UNIT,
                                    IDC_OLD_DISTANCE,  IDC_OLD_DISTANCE_UNIT, IDC_OLD_METER,    IDC_OLD_FOOT,
                                    IDC_OLD_RECORD_ONCE, IDC_OLD_RECORD_CYCLE};
// Greyed while recording goes by time.
constexpr int kDistanceControls[] = {IDC_OLD_DISTANCE, IDC_OLD_METER, IDC_OLD_FOOT, IDC_OLD_DISTANCE_UNIT};
// Greyed by StartJob while a job runs, the logging switch included.
constexpr int kActionControls[] = {IDC_OLD_READ, IDC_OLD_UPLOAD, IDC_OLD_CLEAR, IDC_OLD_ENABLE};

// The save dialog's choice for each output mode: the string-table filter, the default extension
// and the initial file name.
struct OutputFormat {
    UINT filter;
    const char* extension;
    const char* name;
};
// Indexed by m_outputMode, which UploadLog limits to 0 to 2.
constexpr OutputFormat kOutputFormats[] = {{108, "trl", "*.trl"}, {110, "txt", "*.txt"}, {111, "kml", "*.kml"}};

}  // namespace

COldLoggerPage::COldLoggerPage(CWnd* parent) : CDialog(IDD, parent) {}

// Asks any running job or transfer to stop, then waits up to the worker's default close time
// before the members are destroyed.
COldLoggerPage::~COldLoggerPage() { m_worker.EndForClose(); }

// Returns the host cached by OnInitDialog when there is one. Otherwise it walks up two parents
// (page, tab control, main dialog) and accepts that window only if MFC holds a permanent object
// for it that is a CPageHost; in every other case it returns null.
CPageHost* COldLoggerPage::MainDlg() const {
    if (m_pMainDlg) return m_pMainDlg;
    HWND tab = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    HWND main = tab ? ::GetParent(tab) : nullptr;
    return main ? dynamic_cast<CPageHost*>(CWnd::FromHandlePermanent(main)) : nullptr;
}

// ---- Command sender ----

const char* COldLoggerPage::SendLogCommand(int type, int first, int second) {
    // Set on every call, even a call that ends at once as not connected.
    theSettings.m_commandSent = 1;
    // Every call reuses the same reply buffer, so a returned pointer stays valid only until the
    // next command.
    std::memset(m_reply, 0, sizeof m_reply);
    CPageHost* host = MainDlg();
    CConnectPage* port = host ? host->m_pConnectPage : nullptr;
    // With no open port, a port handle that is still held is purged and released before the call
    // reports not connected.
    if (!g_PortOpen || !port) {
        if (port && port->m_hPort && port->m_hPort != INVALID_HANDLE_VALUE) {
            port->PurgePort();
            port->ReleasePort();
        }
        return kNotConnected;
    }
    std::string sentence = BuildShortLogSentence(type, first, second);
    DWORD written = 0;
    port->WritePort(sentence.data(), static_cast<DWORD>(sentence.size()), &written);
    // Types 2 and 7 are answered with a $PQZR182 sentence and every other type with $PQZR001; only
    // a reply carrying that header is accepted.
    const char* head = (type == 2 || type == 7) ? "$PQZR182" : "$PQZR001";
    int fill = 0;
    // The loop makes nine reads, each after a 100 ms sleep, so one attempt waits about 900 ms
    // before giving up. A stop request ends the attempt with null before the next read.
    for (int i = 0; i < kReplyReads - 1; ++i) {
        if (m_worker.Stopping()) return nullptr;
        Sleep(kReplyPollMs);
        if (fill >= kReplySize) fill = 0;   // full of something else: start over
        DWORD got = 0;
        // The read is limited to the space left in the buffer. Because m_reply holds kReplySize+1
        // bytes, the terminator written at index fill stays in bounds even when fill reaches
        // kReplySize.
        port->ReadPort(m_reply + fill, static_cast<DWORD>(kReplySize - fill), &got);
        fill += static_cast<int>(got);
        m_reply[fill] = '\0';
        // The reply counts once it has arrived up to its checksum star.
        if (char* at = std::strstr(m_reply, head); at && std::strchr(at, '*')) {
            // The accepted sentence is moved to the start of the buffer, dropping any bytes read
            // before it, so a success always returns m_reply.
            std::memmove(m_reply, at, std::strlen(at) + 1);
            return m_reply;
        }
    }
    return nullptr;
}

// Makes up to kMaxRepeats attempts. At about 900 ms per attempt, a silent logger holds the worker
// for roughly 45 seconds. A not-connected answer is not null, so it is returned at once without a
// repeat.
const char* COldLoggerPage::SendLogCommandRetry(int type, int first, int second) {
    for (int i = 0; i < kMaxRepeats && !m_worker.Stopping(); ++i) {
        const char* reply = SendLogCommand(type, first, second);
        if (reply) return reply;
    }
    return nullptr;
}

// Type 10 turns logging on and type 11 turns it off; ApplySettings uses the same two types.
const char* COldLoggerPage::SendEnableCommand(bool on) { return SendLogCommandRetry(on ? 10 : 11, 0, 0); }

// Example: for "$PQZR182,3,3,10*" followed by its checksum, the digits at offset 13 are "10" and
// the next character is '*', so the result is 10. Reading stops once the value reaches 100000000,
// so a tenth digit leaves p on a digit and gives -1, and the int never overflows.
int COldLoggerPage::ReplyValue(const char* reply) {
    // A null reply, a reply too short to reach the offset, or a non-digit at the offset gives -1.
    if (!reply || std::strlen(reply) <= static_cast<size_t>(kReplyValueOffset)) return -1;
    const char* p = reply + kReplyValueOffset;
    if (*p < '0' || *p > '9') return -1;
    int value = 0;
    for (; *p >= '0' && *p <= '9' && value < 100000000; ++p) value = value * 10 + (*p - '0');
    return *p == '*' ? value : -1;
}

// ---- Showing the settings ----

void COldLoggerPage::SetDefaults() {
    // Both the wanted value and the held value take the default, so right after start-up
    // ApplySettings finds nothing to send.
    m_logging = {kLoggingOn, kLoggingOn};
    m_recordBy = {kByTime, kByTime};
    m_interval = {kDefaultInterval, kDefaultInterval};
    m_distance = {kDefaultDistance, kDefaultDistance};
    m_distanceFeet = MetresToFeet(kDefaultDistance);
    m_recordMode = {kModeCycle, kModeCycle};
}

void COldLoggerPage::EnableSettingControls(BOOL enable) {
    for (int id : kSettingControls)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

// Mirrors one setting's wanted value onto its controls, including which controls are enabled.
// kProgress only resets the two progress bars and their labels.
void COldLoggerPage::ShowSettings(Item item) {
    switch (item) {
    case kLogging:
        // With logging on, all ten setting controls are enabled and then the distance controls are
        // greyed again when recording goes by time. With logging off, all ten are greyed.
        if (m_logging.value == kLoggingOn) {
            CheckDlgButton(IDC_OLD_ENABLE, BST_CHECKED);
            EnableSettingControls(TRUE);
            if (m_recordBy.value == kByTime)
                for (int id : kDistanceControls)
                    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
        } else {
            CheckDlgButton(IDC_OLD_ENABLE, BST_UNCHECKED);
            EnableSettingControls(FALSE);
        }
        break;
    case kRecordBy: {
        bool byTime = m_recordBy.value == kByTime;
        CheckRadioButton(IDC_OLD_BY_TIME, IDC_OLD_BY_DISTANCE, byTime ? IDC_OLD_BY_TIME : IDC_OLD_BY_DISTANCE);
        for (int id : {IDC_OLD_INTERVAL, IDC_OLD_INTERVAL_UNIT})
            if (CWnd* w = GetDlgItem(id)) w->EnableWindow(byTime);
        for (int id : kDistanceControls)
            if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!byTime);
        break;
    }
    case kInterval:
        SetDlgItemInt(IDC_OLD_INTERVAL, static_cast<UINT>(m_interval.value));
        break;
    case kDistance:
        // Always shown in metres: the display unit is reset to metre and m_feetDisplay is cleared,
        // whatever was shown before.
        m_feetDisplay = false;
        CheckRadioButton(IDC_OLD_METER, IDC_OLD_FOOT, IDC_OLD_METER);
        SetDlgItemText(IDC_OLD_DISTANCE_UNIT, "Meter");
        SetDlgItemInt(IDC_OLD_DISTANCE, static_cast<UINT>(m_distance.value));
        break;
    case kRecordMode:
        CheckRadioButton(IDC_OLD_RECORD_ONCE, IDC_OLD_RECORD_CYCLE,
                         m_recordMode.value == kModeOnce ? IDC_OLD_RECORD_ONCE : IDC_OLD_RECORD_CYCLE);
        break;
    case kProgress:
        // Both bars get a range of 0 to 100 and are set to position 0.
        for (int bar : {IDC_OLD_UPLOAD_PROGRESS, IDC_OLD_CLEAR_PROGRESS}) {
            ::SendDlgItemMessage(m_hWnd, bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
            ::SendDlgItemMessage(m_hWnd, bar, PBM_SETPOS, 0, 0);
        }
        SetDlgItemText(IDC_OLD_UPLOAD_PERCENT, "0%");
        SetDlgItemText(IDC_OLD_CLEAR_PERCENT, "0%");
        break;
    }
}

// kProgress is left out here; OnInitDialog shows it separately.
void COldLoggerPage::ShowAll() {
    for (Item item : {kLogging, kRecordBy, kInterval, kDistance, kRecordMode}) ShowSettings(item);
}

// The host is cached before anything is sent, and the defaults are shown before the enable command
// goes out on the worker.
BOOL COldLoggerPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pMainDlg = MainDlg();
    SetDefaults();
    ShowAll();
    ShowSettings(kProgress);
    // Turns logging on in the logger as soon as the page opens.
    SendEnableLater(true);
    m_outputMode = OldTrackWriter::kRaw;
    return TRUE;
}

void COldLoggerPage::EnableActions(BOOL enable) {
    for (int id : kActionControls)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

// Start refuses while another job runs. In that case the new job is dropped and the buttons keep
// their current state.
bool COldLoggerPage::StartJob(std::function<void()> job) {
    bool started = m_worker.Start([this, job = std::move(job)] {
        job();
        // The buttons come back on the page's thread after the job, however it ended. If the
        // window is already gone, this call does nothing.
        COldPageWorker::OnUiThread(m_hWnd, [this] { EnableActions(TRUE); });
    });
    // One exchange at a time: the page's buttons stay grey until it has ended.
    if (started) EnableActions(FALSE);
    return started;
}

void COldLoggerPage::SendEnableLater(bool on) {
    // Without a port the send only reports not connected, so it runs at once on the page's thread
    // rather than taking up the worker.
    if (!g_PortOpen) {
        SendEnableCommand(on);   // "Not Connected" at once
        return;
    }
    StartJob([this, on] { SendEnableCommand(on); });
}

// ---- Control handlers ----

void COldLoggerPage::OnEnable() {
    // The switch is sent to the logger at once. Its held value is not updated here, so the next
    // ApplySettings sends it again.
    m_logging.value = IsDlgButtonChecked(IDC_OLD_ENABLE) ? kLoggingOn : kLoggingOff;
    ShowSettings(kLogging);
    SendEnableLater(m_logging.value == kLoggingOn);
}

void COldLoggerPage::OnRecordBy() {
    m_recordBy.value = IsDlgButtonChecked(IDC_OLD_BY_DISTANCE) ? kByDistance : kByTime;
    ShowSettings(kRecordBy);
}

void COldLoggerPage::OnRecordMode() {
    // Only the wanted value changes; nothing is sent until apply.
    m_recordMode.value = IsDlgButtonChecked(IDC_OLD_RECORD_ONCE) ? kModeOnce : kModeCycle;
}

// Reads the edit as an unsigned number; an empty or unreadable edit gives 0.
int COldLoggerPage::EditNumber(int id) const { return static_cast<int>(GetDlgItemInt(id, nullptr, FALSE)); }

// Converts the edit's number when the unit radio changes. Switching to feet takes the shown number
// as metres and shows it in feet; switching back takes the shown number as feet and shows it in
// metres. Clicking the unit already shown does nothing.
void COldLoggerPage::OnUnits() {
    bool foot = IsDlgButtonChecked(IDC_OLD_FOOT) == BST_CHECKED;
    if (!foot && m_feetDisplay) {
        m_distanceFeet = EditNumber(IDC_OLD_DISTANCE);
        m_distance.value = FeetToMetres(m_distanceFeet);
        m_feetDisplay = false;
        SetDlgItemText(IDC_OLD_DISTANCE_UNIT, "Meter");
        SetDlgItemInt(IDC_OLD_DISTANCE, static_cast<UINT>(m_distance.value));
    } else if (foot && !m_feetDisplay) {
        m_distance.value = EditNumber(IDC_OLD_DISTANCE);
        m_distanceFeet = MetresToFeet(m_distance.value);
        m_feetDisplay = true;
        SetDlgItemText(IDC_OLD_DISTANCE_UNIT, "Foot");
        SetDlgItemInt(IDC_OLD_DISTANCE, static_cast<UINT>(m_distanceFeet));
    }
}

LRESULT COldLoggerPage::OnPageCommand(WPARAM code, LPARAM) {
    switch (code) {
    // Codes 0 and 1 go to the empty OnOK and OnCancel, so the page never closes itself.
    case 0: OnOK(); break;
    case 1: OnCancel(); break;
    case 2: ApplySettings(); break;
    case 3: ResetDefaults(); break;
    default: break;
    }
    return 0;
}

// ---- Apply and defaults ----

void COldLoggerPage::ApplySettings() {
    // The edits are read here; the commands go out on the worker.
    std::vector<Change> changes;
    // Interval and distance are taken from the edits at apply time, not while the user types.
    m_interval.value = EditNumber(IDC_OLD_INTERVAL);
    int shown = EditNumber(IDC_OLD_DISTANCE);
    bool distanceChanged;
    int distanceField;
    if (m_feetDisplay) {
        // In feet, the change test compares the shown number with the last feet value, not with
        // the metres the logger holds.
        distanceChanged = shown != m_distanceFeet;
        m_distanceFeet = shown;
        m_distance.value = FeetToMetres(shown);
        // Field 5 marks a distance entered in feet and field 4 one entered in metres; in both
        // cases the value sent is in metres.
        distanceField = 5;
    } else {
        m_distance.value = shown;
        distanceChanged = m_distance.value != m_distance.current;
        m_distanceFeet = MetresToFeet(shown);
        distanceField = 4;
    }
    // Changes are queued in a fixed order: logging switch, record-by (field 1), interval (3),
    // distance (4 or 5), record mode (6). Each held value is updated as its change is queued,
    // before the logger has answered.
    if (m_logging.value != m_logging.current) {
        m_logging.current = m_logging.value;
        changes.push_back({m_logging.value == kLoggingOn ? 10 : 11, 0, 0});
    }
    if (m_recordBy.value != m_recordBy.current) {
        m_recordBy.current = m_recordBy.value;
        changes.push_back({1, 1, m_recordBy.value});
    }
    if (m_interval.value != m_interval.current) {
        m_interval.current = m_interval.value;
        changes.push_back({1, 3, m_interval.value});
    }
    if (distanceChanged) {
        m_distance.current = m_distance.value;
        changes.push_back({1, distanceField, m_distance.value});
    }
    if (m_recordMode.value != m_recordMode.current) {
        m_recordMode.current = m_recordMode.value;
        changes.push_back({1, 6, m_recordMode.value});
    }
    // When nothing differs from what the logger holds, no job is started.
    if (changes.empty()) return;
    if (!g_PortOpen) {
        // Without a port, each command reports not connected at once, so the commands run here on
        // the page's thread.
        for (const Change& c : changes) SendLogCommandRetry(c.type, c.first, c.second);
        return;
    }
    // The change list is copied into the job, so the worker never reads the local vector after
    // ApplySettings returns.
    StartJob([this, changes] {
        for (const Change& c : changes) {
            const char* reply = SendLogCommandRetry(c.type, c.first, c.second);
            if (!reply || IsNotConnected(reply)) {
                // The logger did not take the change: the page says so rather than leaving it unsaid.
                if (!m_worker.Stopping()) SetText(IDC_OLD_READ_STATUS, LoadText(kNotConnectedText).str());
                // The first failed change ends the list, and the changes after it are not sent.
                break;
            }
        }
    });
}

void COldLoggerPage::ResetDefaults() {
    // Example: if the logger holds an interval of 30, after a reset the wanted interval is 10 and
    // the held value stays 30, so the next apply sends 10.
    Setting logging = m_logging, by = m_recordBy, interval = m_interval, distance = m_distance, mode = m_recordMode;
    SetDefaults();
    // Only the new values take the defaults; what the logger holds stays the current value.
    m_logging.current = logging.current;
    m_recordBy.current = by.current;
    m_interval.current = interval.current;
    m_distance.current = distance.current;
    m_recordMode.current = mode.current;
    ShowAll();
    // Logging defaults to on, so the logger is told to turn it on now.
    SendEnableLater(true);
}

// ---- Reading the settings ----

void COldLoggerPage::OnRead() {
    m_wakeType = kReadWakeType;
    theSettings.m_commandSent = 1;
    // Set directly because this handler runs on the page's thread; the job itself goes through
    // SetText.
    SetDlgItemText(IDC_OLD_READ_STATUS, kWaitingText);
    StartJob([this] { ReadSettings(); });
}

// Runs on the worker. A bare type-2 command first checks that the logger answers, then items 6, 3
// and 4 are requested one at a time. A missing, not-connected or unparsable reply leaves every
// setting untouched, because values are stored only after all three have been read.
bool COldLoggerPage::ParseSettingsReply() {
    const char* reply = SendLogCommandRetry(2, 0, 0);
    if (!reply || IsNotConnected(reply)) return false;
    int values[3] = {};
    const int items[3] = {6, 3, 4};
    for (int i = 0; i < 3; ++i) {
        reply = SendLogCommandRetry(2, items[i], 0);
        if (!reply || IsNotConnected(reply)) return false;
        values[i] = ReplyValue(reply);
        if (values[i] < 0) return false;
    }
    int mode = values[0], interval = values[1], distance = values[2];
    m_recordMode.current = m_recordMode.value = mode;
    m_interval.current = m_interval.value = interval;
    m_distance.current = m_distance.value = distance;
    m_distanceFeet = MetresToFeet(distance);
    // No record-by field is read: an interval of 0 means recording by distance, and any other
    // interval means by time. Example: interval 5 and distance 100 give by time.
    int by = interval != 0 ? kByTime : kByDistance;
    m_recordBy.current = m_recordBy.value = by;
    return true;
}

void COldLoggerPage::ReadSettings() {
    if (!ParseSettingsReply()) {
        // Nothing was read: the page keeps what it showed and says why.
        if (!m_worker.Stopping()) SetText(IDC_OLD_READ_STATUS, LoadText(kNotConnectedText).str());
        return;
    }
    SetText(IDC_OLD_READ_STATUS, kUpdatingText);
    // A successful read also marks logging as on, matching the enable command sent below.
    m_logging.current = m_logging.value = kLoggingOn;
    COldPageWorker::OnUiThread(m_hWnd, [this] {
        // kLogging is shown last, so its enabling of the setting controls, and its greying of the
        // distance controls when recording goes by time, is the final state.
        for (Item item : {kRecordBy, kInterval, kDistance, kRecordMode, kLogging}) ShowSettings(item);
    });
    const char* reply = SendEnableCommand(true);
    if (!reply || IsNotConnected(reply)) {
        if (!m_worker.Stopping()) SetText(IDC_OLD_READ_STATUS, LoadText(kNotConnectedText).str());
        return;
    }
    SetText(IDC_OLD_READ_STATUS, kUpdatedText);
}

// ---- Upload ----

void COldLoggerPage::OnUpload() {
    // Upload stores its own wake type, which RunUpload passes to the transfer.
    m_wakeType = kUploadWakeType;
    theSettings.m_commandSent = 1;
    StartJob([this] { UploadLog(); });
}

void COldLoggerPage::UploadLog() {
    // An out-of-range mode falls back to raw, keeping the table index within its three entries.
    int mode = m_outputMode >= 0 && m_outputMode <= 2 ? m_outputMode : OldTrackWriter::kRaw;
    const OutputFormat& format = kOutputFormats[mode];
    CFileDialog dialog(FALSE, format.extension, format.name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LoadText(format.filter), this);
    // A cancelled dialog, or a close begun while the dialog was open, ends the job with nothing
    // written.
    if (dialog.DoModal() != IDOK || m_worker.Stopping()) return;
    RunUpload(dialog.GetPathName().str());
}

bool COldLoggerPage::RunUpload(const std::string& path) {
    // A file that cannot be opened is reported before anything is sent to the logger.
    if (!m_writer.Open(path, m_outputMode)) {
        ShowTransferMessage(LoadText(kFileWriteText).str(), true);
        return false;
    }
    SetTransferStatus(kWaitingText);
    CPageHost* host = MainDlg();
    OldTransferResult result = OldTransferResult::Failed;
    if (host && host->m_pConnectPage) {
        LoggerPortLink link(*host->m_pConnectPage);
        OldBlockTransfer transfer(link, *this);
        // Registered so that EndForClose can stop the transfer; if a stop was already requested,
        // SetTransfer stops it at once. The registration is cleared before the stack object goes
        // out of scope.
        m_worker.SetTransfer(&transfer);
        // Each received block is stored at its byte offset in the file.
        result = transfer.Upload(m_wakeType, [this](const BYTE* data, DWORD size, uint64_t offset) {
            m_writer.StoreBlock(data, size, offset);
        });
        m_worker.SetTransfer(nullptr);
    }
    // KML is written only after a completed upload, and the file is closed in every case.
    if (result == OldTransferResult::Completed) m_writer.WriteKml();
    m_writer.Close();
    if (result != OldTransferResult::Completed) return false;   // the status stays as the message left it
    // The writer's state is checked after closing; a bad state shows the file-write message
    // instead of the success text.
    if (!m_writer.Good()) {
        ShowTransferMessage(LoadText(kFileWriteText).str(), true);
        return false;
    }
    SetTransferStatus(kUploadDoneText);
    return true;
}

// ---- Clear ----

void COldLoggerPage::OnClear() {
    theSettings.m_commandSent = 1;
    StartJob([this] { ClearLog(); });
}

void COldLoggerPage::ClearLog() {
    // These loggers take no erase command from the PC: the page says so instead of claiming a clear.
    SetTransferStatus(kWaitingText);
    SetTransferStatus(LoadText(kNotClearedText).str());
}

// ---- The transfer's view ----

void COldLoggerPage::SetText(int id, const std::string& text) {
    // OnUiThread waits until the task has run, so capturing id and text by reference holds for the
    // whole call. Called from the page's thread, the task runs directly.
    COldPageWorker::OnUiThread(m_hWnd, [&] { SetDlgItemText(id, text.c_str()); });
}

void COldLoggerPage::SetTransferStatus(const std::string& text) { SetText(IDC_OLD_STATUS, text); }

// Only the upload bar and its label move, and percent is passed to the bar as given.
void COldLoggerPage::SetTransferProgress(int percent) {
    COldPageWorker::OnUiThread(m_hWnd, [&] {
        ::SendDlgItemMessage(m_hWnd, IDC_OLD_UPLOAD_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
        CString label;
        label.Format("%d%%", percent);
        SetDlgItemText(IDC_OLD_UPLOAD_PERCENT, label);
    });
}

void COldLoggerPage::ShowTransferMessage(const std::string& text, bool error) {
    if (m_worker.Stopping()) return;   // no message box on the way out
    AfxMessageBox(text.c_str(), MB_OK | (error ? MB_ICONERROR : 0));
}

void COldLoggerPage::CloseMainDialog() {
    // Posted rather than sent, so the call returns without waiting for the main dialog to close.
    if (CPageHost* host = MainDlg()) host->PostMessage(WM_CLOSE);
}

// Returns false when the worker did not end within the given time.
bool COldLoggerPage::EndTransferForClose(DWORD milliseconds) { return m_worker.EndForClose(milliseconds); }

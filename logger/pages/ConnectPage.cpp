/*
 * Runs the connection page. It fills the port and baud lists, choosing a CP210x bridge's port when
 * one is found, and opens the chosen port. On Connect it asks the logger, through the track-log
 * page's senders, for a probe, the logging settings, the write address, version, hardware, free
 * memory and user name, then three flags. Results go into the shared theSettings and the page's
 * fields, and a step that finds the line gone ends in ReportLinkTimeout, which closes the port.
 * m_connectOnClick decides whether the button connects (1) or disconnects (0), and
 * ToggleConnectQuiet runs a shorter connect that reads only the write address.
 */
#include "logger/pages/ConnectPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logger/pages/ConvertPage.h"
#include "logger/pages/LinkWait.h"
#include "logger/pages/PhotoLinkPage.h"
#include "logger/link/AppSettings.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/pages/PageHost.h"
#include "logger/pages/TrackLogPage.h"
#include "platform/sys/clock.h"

namespace {

// A baud list position indexes this table directly: BaudAt maps a selection back through it, so
// FillLists must add the rates in this same order.
const int kBaudRates[] = {4800, 9600, 14400, 19200, 38400, 57600, 115200};
constexpr int kBaudCount = static_cast<int>(sizeof kBaudRates / sizeof kBaudRates[0]);
constexpr int kFirstPrefixedPort = 10;             // "COM10" and above are opened as "//.//COMn"
constexpr const char* kLongNamePrefix = "//.//";
constexpr int kZarvoPrefix = 12;                   // "$ZARVO001,n,"
constexpr int kZarvoLongPrefix = 13;               // "$ZARVO001,nn,"
constexpr int kAddressSkip = 14;                   // "$PQZR182,3,8," and the address's first digit
// Eight hexadecimal digits are cut after the skip; HexToInt turns them into the address behind the
// free-record count.
constexpr int kAddressKeep = 8;
// Each flag query is sent up to three times and the time-zone query up to six; the zone text is
// capped at three characters.
constexpr int kFlagTries = 3;
constexpr int kZoneTries = 6;
constexpr int kMaxZoneText = 3;
// Becomes the user-name edit's character limit in OnInitDialog.
constexpr int kMaxUserNameField = 16;
// Characters the logger cannot take in a file name part; refused with string 390.
constexpr const char kNameSpecials[] = {'*', ' ', '.', '\\', ':', '/', '"', '?', '<', '>', '|'};

// A reply the identification may cut a value from: present, not "Not Connected", and whole.
bool CompleteReply(const char* reply, int search) {
    // Null is tested first, so the other two checks never see a null reply.
    return reply && !IsNotConnected(reply) && IsReplyComplete(reply, search);
}

// The text after a $ZARVO001 prefix up to the checksum's "*" (the line's last one: a name may hold "*"),
// at most `max` characters.
std::string ZarvoText(const char* reply, int prefix, int max) {
    // Example: prefix 12 and "$ZARVO001,5,Ann*3A\r\n" give "Ann*3A\r\n", then "Ann*3A" after the
    // line end is cut, then "Ann" after the last "*" is cut; a longer result is cut to max.
    std::string s(reply + prefix);
    size_t lineEnd = s.find_first_of("\r\n");
    if (lineEnd != std::string::npos) s.erase(lineEnd);
    size_t star = s.rfind('*');
    if (star != std::string::npos) s.erase(star);
    if (s.size() > static_cast<size_t>(max)) s.erase(static_cast<size_t>(max));
    return s;
}

// Only the one character at prefix is read; atoi gives 0 for a non-digit, so an unexpected
// character reads as flag value 0.
int ZarvoDigit(const char* reply, int prefix) {
    char digit[2] = {reply[prefix], '\0'};
    return std::atoi(digit);
}

// "COMn" -> n, 0 when the name holds no number.
int PortNumber(const CString& name) {
    // Example: "COM12" gives 12, while a name that does not begin with "COM" gives 0.
    const char* s = name;
    if (std::strncmp(s, "COM", 3) != 0) return 0;
    return std::atoi(s + 3);
}

}  // namespace

BEGIN_MESSAGE_MAP(CConnectPage, CDialog)
    ON_BN_CLICKED(1002, &CConnectPage::OnConnect)
    ON_CBN_SELCHANGE(1116, &CConnectPage::OnSelchangePort)
    ON_CBN_SELCHANGE(1117, &CConnectPage::OnSelchangeBaud)
    ON_BN_CLICKED(1095, &CConnectPage::OnWriteName)
    ON_BN_CLICKED(1005, &CConnectPage::OnAutoDetect)
    ON_MESSAGE(WM_USER + 100, &CConnectPage::OnPageCommand)
END_MESSAGE_MAP()

CConnectPage::CConnectPage(CWnd* parent) : CDialog(IDD, parent) {}

CConnectPage::~CConnectPage() = default;

BOOL CConnectPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // Page, then tab control, then the main dialog.
    CWnd* tab = GetParent();
    // m_mainDialog stays null when the tab has no parent window known to MFC or that window is not
    // a CPageHost.
    m_mainDialog = tab ? dynamic_cast<CPageHost*>(CWnd::FromHandlePermanent(::GetParent(tab->m_hWnd))) : nullptr;
    FillLists();
    SetTexts();
    m_lightOff.LoadBitmap(131);
    m_lightOn.LoadBitmap(130);
    // The light is the first static bitmap child whose ID's low 16 bits are all ones (the
    // IDC_STATIC ID); if none matches, m_light keeps its value and SetLight works only through a
    // non-null m_light.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if ((::GetWindowLongPtr(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP && (::GetDlgCtrlID(child) & 0xFFFF) == 0xFFFF) {
            m_light = child;
            break;
        }
    }
    ::SendDlgItemMessage(m_hWnd, 1161, EM_LIMITTEXT, kMaxUserNameField, 0);
    // The page starts with device type 3 and the button in its connect role.
    theSettings.m_deviceType = 3;
    m_connectOnClick = 1;
    return TRUE;
}

void CConnectPage::SetTexts() {
    const struct {
        int control;
        UINT text;
    } texts[] = {{1171, 306}, {1005, 397}, {1002, 307}, {1003, 309}, {1004, 316}, {1009, 317},
                 {1010, 318}, {1012, 320}, {1014, 321}, {1170, 322}, {1095, 323}};
    for (const auto& t : texts) SetDlgItemText(t.control, LoadText(t.text));
}

// ---- port and baud lists ----

void CConnectPage::FillLists() {
    // The first kListedPorts entries are COM1 onward in order, so position p below kListedPorts
    // names COM(p+1); PortNameAt and SelectPortEntry rely on this.
    for (int i = 0; i < kListedPorts; ++i) {
        CString name;
        name.Format("COM%d", i + 1);
        SendDlgItemMessage(1116, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(name)));
    }
    for (int rate : kBaudRates) {
        CString text;
        text.Format("%d", rate);
        SendDlgItemMessage(1117, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(text)));
    }
    // DetectBridge settles m_selectedPort before it goes to the settings with the default baud.
    DetectBridge();
    SendDlgItemMessage(1117, CB_SETCURSEL, kDefaultBaudIndex);
    m_baudRate = kDefaultBaud;
    theSettings.SetPort(m_selectedPort, kDefaultBaud);
}

// Selects the CP210x bridge's port when one is plugged in, else COM1.
void CConnectPage::DetectBridge() {
    CString bridge;
    m_bridgeFound = SelectBridgePort(bridge);
    if (m_bridgeFound) {
        m_bridgePort = bridge;
        m_bridgePortIndex = SelectPortEntry(bridge);
        m_selectedPort = bridge;
    } else {
        SendDlgItemMessage(1116, CB_SETCURSEL, 0);
        m_selectedPort = "COM1";
    }
}

// Selects the list entry of a port; a port past the fixed entries gets an entry of its own.
int CConnectPage::SelectPortEntry(const CString& name) {
    // Example: "COM3" selects position 2 directly. A port at or past kListedPorts is looked up by
    // exact text and appended when absent. A name without a number gives -1, which CB_SETCURSEL
    // takes as no selection.
    int position = PortNumber(name) - 1;
    if (position >= kListedPorts) {
        int found = static_cast<int>(SendDlgItemMessage(1116, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(static_cast<const char*>(name))));
        position = found >= 0 ? found
                              : static_cast<int>(SendDlgItemMessage(1116, CB_ADDSTRING, 0,
                                                                    reinterpret_cast<LPARAM>(static_cast<const char*>(name))));
    }
    SendDlgItemMessage(1116, CB_SETCURSEL, static_cast<WPARAM>(position));
    return position;
}

CString CConnectPage::PortNameAt(int position) const {
    CString name;
    // Entries past the fixed ones carry their own text, read only when it fits the 64-byte buffer;
    // otherwise the name stays empty.
    if (position >= kListedPorts) {
        char text[64] = {};
        if (SendDlgItemMessage(1116, CB_GETLBTEXTLEN, static_cast<WPARAM>(position)) < static_cast<LRESULT>(sizeof text))
            SendDlgItemMessage(1116, CB_GETLBTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text));
        name = text;
    } else {
        name.Format("COM%d", static_cast<int>(static_cast<int8_t>(position)) + 1);
    }
    return name;
}

int CConnectPage::BaudAt(int position) const {
    // Out-of-range positions, including -1 for no selection, keep the current m_baudRate.
    return position >= 0 && position < kBaudCount ? kBaudRates[position] : m_baudRate;
}

void CConnectPage::OnAutoDetect() {
    if (LinkWait::Active()) return;   // the port may not change under an exchange
    DetectBridge();
    theSettings.SetPort(m_selectedPort, m_baudRate);
}

void CConnectPage::OnSelchangePort() {
    int position = static_cast<int>(SendDlgItemMessage(1116, CB_GETCURSEL));
    // -1 means nothing is selected; the port stays as it was.
    if (position < 0) return;
    m_selectedPort = PortNameAt(position);
    theSettings.SetPort(m_selectedPort, m_baudRate);
}

// The new rate reaches theSettings only at the next SetPort call (a port change or auto-detect);
// OpenSelectedPort reads the baud list itself.
void CConnectPage::OnSelchangeBaud() { m_baudRate = BaudAt(static_cast<int>(SendDlgItemMessage(1117, CB_GETCURSEL))); }

void CConnectPage::ResetDefaults() {
    // Only the lists and the page's fields change here, not theSettings.
    if (m_bridgeFound) {
        SendDlgItemMessage(1116, CB_SETCURSEL, static_cast<WPARAM>(m_bridgePortIndex));
        m_selectedPort = m_bridgePort;
    } else {
        SendDlgItemMessage(1116, CB_SETCURSEL, 0);
    }
    SendDlgItemMessage(1117, CB_SETCURSEL, kDefaultBaudIndex);
    m_baudRate = kDefaultBaud;
}

LRESULT CConnectPage::OnPageCommand(WPARAM code, LPARAM) {
    switch (code) {
    // Code 2 (apply) has nothing to do on this page.
    case 0: OnOK(); break;
    case 1: OnCancel(); break;
    case 3: ResetDefaults(); break;
    default: break;
    }
    return 0;
}

void CConnectPage::OpenSelectedPort() {
    int position = static_cast<int>(SendDlgItemMessage(1116, CB_GETCURSEL));
    CString name = PortNameAt(position);
    // Example: "COM12" is opened as "//.//COM12", while "COM9" is used unchanged.
    m_portName = PortNumber(name) >= kFirstPrefixedPort ? CString(kLongNamePrefix) + name : name;
    m_baudRate = BaudAt(static_cast<int>(SendDlgItemMessage(1117, CB_GETCURSEL)));
    // ConnectDevice and ConnectQuiet test g_PortOpen right after this call.
    g_PortOpen = EnsurePortOpen();
}

// A read fails only when the far end has gone (a bridge pulled out, the line hung up). Asked only after a
// query went unanswered, so a byte it may take is a leftover of that query.
bool CConnectPage::LineLost() {
    if (!PortOpen()) return true;
    char leftover = 0;
    DWORD got = 0;
    // A successful read, even one that got no byte, counts as the line still being there.
    return !ReadPort(&leftover, 1, &got);
}

// ---- the page's look ----

void CConnectPage::SetLight(bool connected) {
    if (m_light) ::SendMessage(m_light, STM_SETIMAGE, IMAGE_BITMAP,
                               reinterpret_cast<LPARAM>(static_cast<HBITMAP>(connected ? m_lightOn : m_lightOff)));
}

void CConnectPage::SetStatus(UINT id) {
    SetDlgItemText(1003, LoadText(id));
    LinkWait::ShowNow(::GetDlgItem(m_hWnd, 1003));
}

void CConnectPage::Pause(DWORD ms) { LinkWait::Pause(ms); }

void CConnectPage::ClearDeviceFields(bool userName) {
    SetDlgItemText(1011, "");
    SetDlgItemText(1013, "");
    SetDlgItemText(1007, "");
    // The user name is cleared on a user disconnect only; a link timeout passes false and keeps
    // it.
    if (userName) SetDlgItemText(1161, "");
}

void CConnectPage::EnableButtons(BOOL enable) {
    // Besides the main dialog's buttons, Write Name, Connect and Auto-detect follow the same
    // state.
    if (CPageHost* dlg = MainDialog()) dlg->EnableDialogButtons(enable);
    GetDlgItem(1095)->EnableWindow(enable);
    GetDlgItem(1002)->EnableWindow(enable);
    GetDlgItem(1005)->EnableWindow(enable);
}

void CConnectPage::RefreshPages() {
    CPageHost* dlg = MainDialog();
    if (!dlg) return;
    // Each page that exists refreshes what depends on the logger's settings; missing pages are
    // skipped.
    if (dlg->m_pTrackLogPage) dlg->m_pTrackLogPage->ShowDeviceSettings();
    if (dlg->m_pConvertPage) dlg->m_pConvertPage->RefreshTimeZone();
    if (dlg->m_pPhotoLinkPage) dlg->m_pPhotoLinkPage->ResetTimeZoneDefault();
}

// ---- Connect / Disconnect ----

void CConnectPage::OnConnect() {
    // A click while another exchange is waiting is dropped.
    if (LinkWait::Active()) return;
    LinkSession link;   // no keep-alive in the middle of this exchange
    LinkWait wait(MainDialog());   // the window answers while the logger is waited for
    CPageHost* dlg = MainDialog();
    CTrackLogPage* sender = dlg ? dlg->m_pTrackLogPage : nullptr;
    EnableButtons(FALSE);
    bool connected = false;
    if (m_connectOnClick == 1) {
        // The reply buffer exists only while a port is open: it is allocated before connecting and
        // freed on every path below that leaves the port closed.
        if (sender) sender->AllocReplyBuffer();
        ConnectDevice();
        if (PortOpen()) {
            // On success the button's text changes and m_connectOnClick becomes 0, so the next
            // click disconnects.
            SetDlgItemText(1002, LoadText(308));
            m_connectOnClick = 0;
            connected = true;
        } else if (sender) {
            // A keep-alive has nothing to send without the buffer; stop it before the buffer goes.
            if (dlg) dlg->EnableKeepAlive(0);
            sender->FreeReplyBuffer();
        }
    } else {
        DisconnectDevice();
        if (!PortOpen()) {
            SetDlgItemText(1002, LoadText(307));
            m_connectOnClick = 1;
            if (sender) sender->FreeReplyBuffer();
        }
        // After any disconnect attempt the logger's time zone counts as unknown until
        // QueryDeviceFlags reads it again.
        theSettings.m_deviceTimeZoneKnown = 0;
    }
    // The flags are asked before the buttons come back: a click meanwhile would start a second exchange.
    if (connected) QueryDeviceFlags();
    EnableButtons(TRUE);
    RefreshPages();
}

void CConnectPage::QueryDeviceFlags() {
    CTrackLogPage* sender = MainDialog() ? MainDialog()->m_pTrackLogPage : nullptr;
    if (!sender) return;
    const char* reply = nullptr;
    // Sends Zarvo query n up to `tries` times. reply keeps the last answer, and callers parse it
    // only when ask returned true.
    auto ask = [&](int n, int tries) {
        for (int i = 0; i < tries; ++i) {
            reply = sender->SendZarvoCommand(n, "");
            if (CompleteReply(reply, kCompleteSearch)) return true;
        }
        return false;
    };
    bool known = ask(8, kFlagTries);
    // Flag 8's digit follows the 12-character prefix. An unanswered flag reads as 0 with its Known
    // mark cleared.
    theSettings.m_logByDistance = known ? ZarvoDigit(reply, kZarvoPrefix) : 0;
    theSettings.m_logByDistanceKnown = known ? 1 : 0;

    if (ask(10, kZoneTries)) {
        // Query 10 has a two-digit number in its reply, hence the 13-character prefix; at most
        // three characters are kept.
        std::string zone = ZarvoText(reply, kZarvoLongPrefix, kMaxZoneText);
        // The field is zeroed first, so the copied characters are followed by zeros.
        std::memset(theSettings.m_deviceTimeZone, 0, sizeof theSettings.m_deviceTimeZone);
        std::memcpy(theSettings.m_deviceTimeZone, zone.data(), zone.size());
        theSettings.m_deviceTimeZoneKnown = 1;
    } else {
        theSettings.m_deviceTimeZoneKnown = 0;
    }

    known = ask(11, kFlagTries);
    theSettings.m_distanceUnit = known ? ZarvoDigit(reply, kZarvoLongPrefix) : 0;
    theSettings.m_distanceUnitKnown = known ? 1 : 0;
}

void CConnectPage::ConnectDevice() {
    SetStatus(310);
    // When a port handle already exists, opening and the settings reading are skipped and
    // identification starts at once.
    if (!m_hPort) {
        OpenSelectedPort();
        if (!g_PortOpen) return FailConnection();
        if (!ReadSettings()) return;
    }
    IdentifyDevice();
}

// Steps of a new link: the probe, then the logging settings. False when the identification ended here.
bool CConnectPage::ReadSettings() {
    CTrackLogPage* sender = MainDialog() ? MainDialog()->m_pTrackLogPage : nullptr;
    if (!sender) {
        FailConnection();
        return false;
    }
    // Only this probe's own outcome may judge the link, not a flag left by an earlier attempt.
    theSettings.m_linkFailed = 0;
    // The probe's outcome is judged only through m_linkFailed, which was cleared just above.
    sender->SendLogCommandRetry(2, 1, 0);
    if (theSettings.m_linkFailed) {
        ReportLinkTimeout();
        return false;
    }
    sender->SendLogCommand(400, 0, 0);
    // Items 3, 4 and 6 of query 2 fill interval, distance and record method in that order; the
    // first unanswered item ends the connect through EndSettings, with earlier values already
    // stored.
    int* targets[] = {&theSettings.m_logInterval, &theSettings.m_logDistance, &theSettings.m_recordMethod};
    const int items[] = {3, 4, 6};
    for (int i = 0; i < 3; ++i) {
        char* reply = sender->SendLogCommandRetry(2, items[i], 0);
        if (!reply || IsNotConnected(reply)) return EndSettings();
        *targets[i] = sender->ParseReplyValue(reply, 0);
    }
    char* reply = sender->SendLogCommandRetry(2, 8, 0);
    if (!reply || IsNotConnected(reply)) return EndSettings();
    // Past the memory's end means full: the download reads all of it and no more.
    DWORD address = static_cast<DWORD>(sender->ParseReplyValue(reply, 1));
    theSettings.m_writeAddress = address > kLogMemorySize ? kLogMemorySize : address;
    return true;
}

// A settings query went unanswered: the failure ending, or the link timeout when the line itself is gone.
bool CConnectPage::EndSettings() {
    if (LineLost()) ReportLinkTimeout();
    else FailConnection();
    return false;
}

void CConnectPage::IdentifyDevice() {
    CPageHost* dlg = MainDialog();
    CTrackLogPage* sender = dlg ? dlg->m_pTrackLogPage : nullptr;
    if (!sender) return FailConnection();
    theSettings.m_deviceType = 3;
    // Query 1's reply is not examined before the identification queries.
    sender->SendZarvoCommand(1, "");

    CString version;
    GetDlgItemText(1013, version);
    // Up to kVersionTries attempts, and a lost line after a failed one ends the connect. Example:
    // digits "123" give "V1.23". With no good reply the field keeps its earlier text.
    for (int i = 0; i < kVersionTries; ++i) {
        const char* reply = sender->SendZarvoCommand(3, "");
        if (CompleteReply(reply, kCompleteSearch)) {
            char digits[4] = {};
            // digits holds three characters plus a zero that strncpy does not overwrite.
            std::strncpy(digits, reply + kZarvoPrefix, 3);
            version.Format("V%1.2f", std::atoi(digits) * 0.01);
            SetDlgItemText(1013, version);
            break;
        }
        if (LineLost()) return ReportLinkTimeout();
    }
    const char* reply = sender->SendZarvoCommand(7, "");
    if (CompleteReply(reply, kCompleteSearch)) {
        // Two hardware characters; example: version "V1.23" and hardware "12" show as "[ V1.23 ][
        // V12]".
        char hardware[3] = {};
        std::strncpy(hardware, reply + kZarvoPrefix, 2);
        CString both;
        both.Format("[ %s ][ V%s]", static_cast<const char*>(version), hardware);
        SetDlgItemText(1013, both);
    }
    if (LineLost()) return ReportLinkTimeout();

    // A failed free-memory read ends the connect only when the line itself is gone; otherwise the
    // field stays empty and identification continues.
    if (!ReadFreeMemory() && LineLost()) return ReportLinkTimeout();
    ReadUserName();
    if (LineLost()) return ReportLinkTimeout();

    // Types 1 to 3 name a model; any other type shows string 319.
    const char* model = theSettings.m_deviceType == 1 ? "VN-412"
                        : theSettings.m_deviceType == 2 ? "VN-413"
                        : theSettings.m_deviceType == 3 ? "T-580"
                                                        : nullptr;
    SetDlgItemText(1011, model ? CString(model) : LoadText(319));
    if (dlg) dlg->ShowDeviceModel();
    SetLight(true);
    SetStatus(311);
    // The wrap probe and the connect time are recorded, and keep-alive is switched on only at the
    // end of a full identification.
    theSettings.m_memoryWrapped = sender->ProbeMemoryWrap();
    m_connectTime = std::time(nullptr);
    if (dlg) dlg->EnableKeepAlive(1);
}

// The write address once more through the page's own sender, for the free-memory field.
bool CConnectPage::ReadFreeMemory() {
    // Up to kAddressSendings sendings, with a pause before each one except the first, through the
    // page's own SendLogCommand rather than the track-log page's sender.
    for (int i = 0; i < kAddressSendings; ++i) {
        if (i) Pause(kAddressPauseMs);
        char* reply = SendLogCommand(2, 8, 0);
        if (!reply || IsNotConnected(reply)) continue;
        char* digits = CutLogReply(reply, kAddressSkip, kAddressKeep);
        // A reply too short to cut counts as a failed sending, and the loop tries again.
        if (!digits) continue;
        DWORD records = FreeRecordsForAddress(HexToInt(digits));
        theSettings.m_recordsLeft = static_cast<int>(records);
        CString text;
        // Counts of 0 and 1 both show "0".
        if (records > 1) text.Format("%u", static_cast<unsigned>(records));
        else text = "0";
        SetDlgItemText(1007, text);
        return true;
    }
    SetDlgItemText(1007, "");
    return false;
}

void CConnectPage::ReadUserName() {
    CTrackLogPage* sender = MainDialog()->m_pTrackLogPage;
    for (int i = 0; i < kUserNameTries; ++i) {
        const char* reply = sender->SendZarvoCommand(5, "");
        if (CompleteReply(reply, kCompleteSearch)) {
            // The name is cut at the last "*" and limited to kMaxUserName characters, then fills
            // both the field and theSettings.m_userName.
            Pause(kUserNamePauseMs);
            std::string name = ZarvoText(reply, kZarvoPrefix, kMaxUserName);
            SetDlgItemText(1161, name.c_str());
            theSettings.m_userName = name.c_str();
            return;
        }
        // A lost line ends the retries early and falls through to clearing the name.
        if (LineLost()) break;
    }
    // No name read: an older logger's name must not name this one's files.
    SetDlgItemText(1161, "");
    theSettings.m_userName = "";
}

void CConnectPage::FailConnection() {
    theSettings.m_deviceType = 0;
    SetStatus(319);
    SetDlgItemText(1013, "");
    // SetStatus is called twice in a row, so 312 is the status that stays shown.
    SetStatus(312);
    // Keep-alive is switched back on even after a failed connect.
    if (MainDialog()) MainDialog()->EnableKeepAlive(1);
}

void CConnectPage::ReportLinkTimeout() {
    // Clearing m_hPort makes the next connect open the port again; m_linkFailed is reset so a
    // later probe starts clean, and the user name field is kept.
    ClosePort();
    m_hPort = nullptr;
    SetStatus(315);
    SetLight(false);
    theSettings.m_deviceType = 0;
    ClearDeviceFields(false);
    theSettings.m_linkFailed = 0;
}

void CConnectPage::DisconnectDevice() {
    SetStatus(313);
    // Without a port handle only status 384 is shown; nothing is sent or closed.
    if (!m_hPort) return SetStatus(384);
    CPageHost* dlg = MainDialog();
    // Keep-alive stops first, then after a pause query 2 is sent, and only then is the port
    // closed.
    if (dlg) dlg->EnableKeepAlive(0);
    Pause(kGoodbyePauseMs);
    if (dlg && dlg->m_pTrackLogPage) dlg->m_pTrackLogPage->SendZarvoCommand(2, "");
    ClosePort();
    SetStatus(314);
    m_hPort = nullptr;
    SetLight(false);
    theSettings.m_deviceType = 0;
    ClearDeviceFields(true);
    if (!dlg) return;
    // After a disconnect the track-log tab is disabled and the firmware tab enabled, both in
    // m_tabEnabled and on the tab control.
    dlg->m_tabEnabled[CPageHost::kTrackLog] = 0;
    dlg->EnableTab(theSettings.m_trackLogTab, FALSE);
    dlg->m_tabEnabled[CPageHost::kFirmware] = 1;
    dlg->EnableTab(theSettings.m_firmwareTab, TRUE);
    dlg->ShowDeviceModel();
}

// ---- Write Name ----

void CConnectPage::OnWriteName() {
    if (LinkWait::Active()) return;
    LinkSession link;   // no keep-alive in the middle of this exchange
    LinkWait wait(MainDialog());
    EnableButtons(FALSE);
    CString name;
    GetDlgItemText(1161, name);
    const char* text = name;
    bool valid = true;
    bool special = false;
    // Every character is checked: control characters, bytes above 0x7F, "," and "$" make the name
    // invalid, and any of kNameSpecials marks it special; an invalid name is reported before a
    // special one.
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // "," and "$" would end the field or start a new sentence inside the command.
        if (c < 0x20 || c > 0x7F || c == ',' || c == '$') valid = false;
        for (char s : kNameSpecials)
            if (c == static_cast<unsigned char>(s)) special = true;
    }
    // Nothing is sent or reported unless the port is open.
    if (PortOpen() && g_PortOpen) {
        if (!valid) {
            MessageBox(LoadText(416), LoadText(300), MB_OK | MB_ICONSTOP);
        } else if (special) {
            MessageBox(LoadText(390), LoadText(300), MB_OK | MB_ICONSTOP);
        } else {
            // Write Name is disabled only briefly: EnableButtons(TRUE) below turns it back on.
            GetDlgItem(1095)->EnableWindow(FALSE);
            if (MainDialog() && MainDialog()->m_pTrackLogPage) MainDialog()->m_pTrackLogPage->SendZarvoCommand(4, text);
            Pause(kWriteNamePauseMs);
        }
    }
    EnableButtons(TRUE);
    // The typed name is stored in the settings whether or not it was valid or sent.
    theSettings.m_userName = name;
}

// ---- quiet connect for the download ----

void CConnectPage::ToggleConnectQuiet() {
    CTrackLogPage* sender = MainDialog() ? MainDialog()->m_pTrackLogPage : nullptr;
    // Same toggle as OnConnect but without the waiting window, status lines or flag queries, and
    // the button's text changes only on disconnect.
    if (m_connectOnClick == 1) {
        if (sender) sender->AllocReplyBuffer();
        ConnectQuiet();
        if (PortOpen()) m_connectOnClick = 0;
        else if (sender) sender->FreeReplyBuffer();
    } else {
        DisconnectDevice();
        if (!PortOpen()) {
            SetDlgItemText(1002, LoadText(307));
            m_connectOnClick = 1;
            if (sender) sender->FreeReplyBuffer();
        }
    }
}

void CConnectPage::ConnectQuiet() {
    CTrackLogPage* sender = MainDialog() ? MainDialog()->m_pTrackLogPage : nullptr;
    // No probe or identification here: after opening, only query 400 and the write address are
    // asked.
    if (!m_hPort) {
        OpenSelectedPort();
        if (!g_PortOpen) return;
    }
    if (!sender) return;
    sender->SendLogCommand(400, 0, 0);
    char* reply = nullptr;
    bool complete = false;
    // The write address is asked up to kQuietAddressTries times, stopping at the first complete
    // reply.
    for (int i = 0; i < kQuietAddressTries && !complete; ++i) {
        reply = sender->SendLogCommandRetry(2, 8, 0);
        complete = CompleteReply(reply, kCompleteSearch);
    }
    if (!complete) {
        AfxMessageBox("read Address: Timeout!");
        // Nothing to go on: leave the logger unconnected and the port free.
        ReleasePort();
        return;
    }
    DWORD address = static_cast<DWORD>(sender->ParseReplyValue(reply, 1));
    // As in ReadSettings, an address past the memory's size is clamped to kLogMemorySize.
    theSettings.m_writeAddress = address > kLogMemorySize ? kLogMemorySize : address;
    SetLight(true);
    // The device type is set to 3 without asking the logger.
    theSettings.m_deviceType = 3;
    m_connectTime = std::time(nullptr);
}

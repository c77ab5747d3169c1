/*
 * Builds and runs the receiver tool's main window: it lays out the Status, Setup, Channel, Test,
 * bench and About pages, sends receiver commands over a serial port or a TCP socket, and shows
 * what a background reader thread parses. TMainForm owns both links, the NMEA log and the reader,
 * and FUseSocket decides which link Write and the reader use. StartReader and StopReader bracket
 * every link change. The reader reaches the window through posted messages (link lost, log write
 * failed, wake-ups) and through Synchronize. Acknowledgements land in FAckOk and FAckFail, which
 * Timer1Timer turns into message boxes, start timing and delayed port reopening.
 */
#include "receiver/desktop/MainForm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>

#include "receiver/nmea/NmeaText.h"
#include "receiver/nmea/ReceiverCommands.h"

// The single form's global pointer: the constructor sets it, and the destructor clears it only
// while it still points at this form.
TMainForm* MainForm = nullptr;

// Box texts: the lost-link notice, the log that could not be created, and the prefix placed before
// a write failure's reason.
const char TMainForm::kTextLinkLost[] = "Connection to the receiver lost!!";
const char TMainForm::kTextLogNotCreated[] = "Can't Create Log File!!";
const char TMainForm::kTextLogWriteFailed[] = "Can't Write Log File!! Logging stopped:";

namespace {

// Baud rates offered by the port, set-baud and RTCM boxes. The constants below are indices into
// this list: kBaud38400 = 4 selects "38400" and kBaud9600 = 1 selects "9600", so reordering the
// list means changing them.
const std::vector<std::string> kBaudItems = {"4800", "9600", "14400", "19200", "38400", "57600", "115200"};
constexpr int kBaud38400 = 4;
constexpr int kBaud9600 = 1;

// Width of a text in the window's font.
int TextWidth(HWND hwnd, const std::string& text) {
    // A device context is fetched on each call and released before returning; size starts zeroed,
    // so the result never comes from an unset value.
    HDC dc = GetDC(hwnd);
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

// Decimal texts from `from` to `to`, both included: Numbers(0, 10) gives the 11 items "0" to "10",
// and a `from` above `to` gives an empty list.
std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

// What the panels of the first status bar show at their longest, and the room a panel's frame and margins take.
const char* const kStatusPanel0Texts[] = {"Hot Start", "Warm Start", "Cold Start", "Factory Reset", "Problem   IC"};
const char* const kStatusPanel1Texts[] = {"TimeOut 1000 sec(s)", "999.9 sec(s)", "Please   Contact   QZR"};
// kPanelMargin is added to each measured status text, and kListChrome to the widest datum name.
constexpr int kPanelMargin = 10;
constexpr int kListChrome = 24;   // a dropped list's frame, margins and scroll bar

// The sky bitmap is 177 pixels square and centred on (90, 90). The horizon ring's radius of 72 (90
// degrees times 0.8) plus a mark's 12-pixel radius still ends inside it, at 174.
constexpr int kSkyImageSize = 177;
constexpr int kChartTop = 70;          // the signal chart's value axis runs from 0 to this
// Sixteen bars a page, so the 32 placeholder or channel bars fill two pages, which ChartSNRClick
// flips between.
constexpr int kBarsPerPage = 16;
// Height of the placeholder bars FormCreate draws before any data arrives, within the 0 to 70
// axis.
constexpr int kPlaceholderBar = 55;
constexpr COLORREF kSkyRing = RGB(128, 128, 128);

// Characters each sentence adds to the line per output, for the bandwidth estimate.
constexpr int kRateWeights[8] = {59, 74, 40, 75, 64, 257, 49, 202};   // GLL RMC VTG GGA GSA GSV ZDA MCHN

}  // namespace

// ---------------- NMEA log ----------------

bool TNmeaLog::Open(const std::string& path) {
    // Any earlier log is closed first, so a second Open replaces it. m_reported is rearmed so that
    // the new file's first failure is reported again.
    m_file.Close();
    m_reported = false;
    return m_file.Open(path, zs::sys::FileMode::Binary, zs::sys::OpenHow::Append);
}

void TNmeaLog::Append(const char* bytes, size_t count) {
    // The reader hands every piece over, with a log or without: only an open log's failure is one.
    if (!m_file.IsOpen()) return;
    // A successful write returns at once; only a failed one goes on to the report.
    if (m_file.WriteRaw(std::string_view(bytes, count))) return;
    // exchange(true) lets only the first failure since Open through, whichever thread writes;
    // later ones stay silent until the log is reopened. An empty OnWriteFailed reports nothing.
    if (!m_reported.exchange(true) && OnWriteFailed) OnWriteFailed();
}

// Maps a write's errno to the sentence that ends the failure box. Any other code reads "error N."
// with its number.
std::string LogWriteFailureReason(int err) {
    switch (err) {
    case ENOSPC: return "the disk is full.";
    case EDQUOT: return "the disk quota is used up.";
    case EFBIG: return "the file has reached the largest size allowed.";
    case EROFS: return "the disk is read-only.";
    case EIO: return "the disk could not be written (input/output error).";
    default: return "error " + std::to_string(err) + ".";
    }
}

// ---------------- construction ----------------

TMainForm::TMainForm() : TForm("MainForm", "Orvex", 302, 438) {
    MainForm = this;
    // Components must exist before FormCreate, which fills the chart and grid they hold.
    CreateComponents();
    FormCreate();
    HWND form = Handle();
    // The callback captures the window handle, not this, and only posts WM_LOG_FAILED. The thread
    // that writes the log therefore never touches the form; OnLogFailed handles the failure on the
    // window's thread.
    FLogFile.OnWriteFailed = [form] { PostMessage(form, WM_LOG_FAILED, 0, 0); };
}

TMainForm::~TMainForm() {
    // The clean-up a closing form owes: the reader first, then what it reads and writes.
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    // With false, the data the reader kept is not shown, since the form is going away. The reader
    // stops before the serial port, socket and log it uses are closed below.
    StopReader(false);
    FComHandle.Close();
    ClientSocket1.Close();
    FLogFile.Close();
    if (FInstrumentHandle) CloseHandle(FInstrumentHandle);
    // Cleared only while it still names this form.
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::CreateComponents() {
    PageControl1 = Make<TPageControl>(this, "PageControl1", 0, 0, 302, 419);
    TabSheet1 = Make<TTabSheet>(PageControl1, "TabSheet1", "Status");
    TabSheet2 = Make<TTabSheet>(PageControl1, "TabSheet2", "Setup");
    TabSheet3 = Make<TTabSheet>(PageControl1, "TabSheet3", "Channel");
    TabSheet4 = Make<TTabSheet>(PageControl1, "TabSheet4", "Test");
    TabSheet5 = Make<TTabSheet>(PageControl1, "TabSheet5", "RFS-880");
    TabSheet6 = Make<TTabSheet>(PageControl1, "TabSheet6", "About");
    StatusBar1 = Make<TStatusBar>(this, "StatusBar1", 0, 419, 302, 19);
    // The panels are as wide as the longest text each shows (at least the 100 pixels of the first), side by side
    // within the form: the start's kind or the problem report, then the time to the first fix or the report's rest.
    int first = 100, second = 50;
    // If "Factory Reset" measures 80 pixels, the first panel becomes max(100, 90) = 100. A wider
    // text raises it the same way, and the second panel's minimum grows with its own texts.
    for (const char* text : kStatusPanel0Texts) first = std::max(first, TextWidth(StatusBar1->Handle(), text) + kPanelMargin);
    for (const char* text : kStatusPanel1Texts) second = std::max(second, TextWidth(StatusBar1->Handle(), text) + kPanelMargin);
    // Capping the first panel keeps the second at least as wide as its longest text plus margin.
    // Together the two panels always span the 302-pixel form.
    first = std::min(first, 302 - second);
    StatusBar1->AddPanel(first, TStatusBar::taCenter);
    StatusBar1->AddPanel(302 - first, TStatusBar::taCenter);
    // StatusBar2 sits at y 438, just below the form's initial 438-pixel height, so it shows only
    // once ShowVersionExecute grows the client area by its height.
    StatusBar2 = Make<TStatusBar>(this, "StatusBar2", 0, 438, 302, 19);
    StatusBar2->AddPanel(100);
    StatusBar2->AddPanel(202);

    // Status page: position labels, start buttons and the link group.
    Panel1 = Make<TPanel>(TabSheet1, "Panel1", 0, 0, 297, 193);
    auto* panel1 = Panel1;
    // The hidden ImgSVOrig holds the plot's empty background. ImgSV is the visible copy, which
    // DrawSkyPlot and ClearSkyAndChart reset from it.
    ImgSVOrig = Make<TImage>(panel1, "ImgSVOrig", 0, 8, kSkyImageSize, kSkyImageSize);
    ImgSVOrig->Hide();
    DrawSkyBackground();
    ImgSV = Make<TImage>(panel1, "ImgSV", 0, 8, kSkyImageSize, kSkyImageSize);
    ImgSV->AssignPicture(*ImgSVOrig);
    const char* captions[] = {"Date  : ", "Time  : ", "Lat    : ", "Lon   : ", "Alt     : ", "Fix Type : ",
                              "Spd (km/hr) : ", "Track  : ", "PDOP : ", "HDOP : ", "VDOP : "};
    const char* names[] = {"LabelDate", "LabelTime", "LabelLat", "LabelLon", "LabelAlt", "LabelFix",
                           "LabelSpeed", "LabelTrack", "LabelPDOP", "LabelHDOP", "LabelVDOP"};
    TLabel** values[] = {&LabelDate, &LabelTime, &LabelLat, &LabelLon, &LabelAlt, &LabelFix,
                         &LabelSpeed, &LabelTrack, &LabelPDOP, &LabelHDOP, &LabelVDOP};
    // Each value takes what its caption leaves of the row right of the sky plot.
    for (int i = 0; i < 11; ++i) {
        // A caption is made 80 wide, then measured and cut to its text's width; row i sits at y =
        // 8 + 16 i. With a 40-pixel caption, the value label starts at 177 + 40 = 217 and is 297 -
        // 177 - 40 = 80 wide, right-justified.
        auto* caption = Make<TLabel>(panel1, std::string("Caption") + names[i], captions[i], kSkyImageSize,
                                     8 + i * 16, 80, 14);
        int width = TextWidth(caption->Handle(), captions[i]);
        caption->SetBounds(kSkyImageSize, 8 + i * 16, width, 14);
        *values[i] = Make<TLabel>(panel1, names[i], "", kSkyImageSize + width, 8 + i * 16,
                                  297 - kSkyImageSize - width, 14, TLabel::taRightJustify);
    }
    ChartSNR = Make<TChart>(TabSheet1, "ChartSNR", 0, 193, 297, 113);
    ChartSNR->SetTitle("CNR");
    // The value axis is fixed at 0 to 70, so bar heights stay on one scale across updates.
    ChartSNR->SetLeftAxisRange(0, kChartTop);
    ChartSNR->SetMaxPointsPerPage(kBarsPerPage);
    ChartSNR->SetHint("『Double Click』could change mode ; 『Single Click』could see more channels, if exist");
    Series1 = ChartSNR->Series();
    BtnHot = Make<TButton>(TabSheet1, "BtnHot", "Hot Start", 2, 310, 62, 22);
    BtnWarm = Make<TButton>(TabSheet1, "BtnWarm", "Warm Start", 66, 310, 72, 22);
    BtnCold = Make<TButton>(TabSheet1, "BtnCold", "Cold Start", 140, 310, 69, 22);
    BtnFactory = Make<TButton>(TabSheet1, "BtnFactory", "Factory Reset", 211, 310, 85, 22);
    BtnFactory->Hide();
    GrpComport = Make<TGroupBox>(TabSheet1, "GrpComport", "Comport", 4, 336, 290, 50);
    CmbCom = Make<TComboBox>(GrpComport, "CmbCom", 8, 18, 80, 22, TComboBox::csDropDown);
    CmbCom->SetItems(Numbers(1, 100));
    for (int i = 0; i < CmbCom->Count(); ++i) {}
    {
        // The port box offers COM1 to COM100 and starts at COM1. The user may type into it, and
        // BtnOpenClick passes its text as it stands.
        std::vector<std::string> ports;
        for (int i = 1; i <= 100; ++i) ports.push_back("COM" + std::to_string(i));
        CmbCom->SetItems(ports);
        CmbCom->SetText("COM1");
    }
    // The connection baud box starts at 38400. BtnOpenClick copies its index into CmbSetBaud, so
    // the setup page starts from the rate in use.
    CmbBaud = Make<TComboBox>(GrpComport, "CmbBaud", 96, 18, 80, 22, TComboBox::csDropDown);
    CmbBaud->SetItems(kBaudItems);
    CmbBaud->SetItemIndex(kBaud38400);
    // Open and Close share one spot: Close is shown over Open while the port is open and hidden
    // when it closes. Connect and Disconnect below work the same way.
    BtnOpen = Make<TButton>(GrpComport, "BtnOpen", "Open", 200, 17, 80, 24);
    BtnClose = Make<TButton>(GrpComport, "BtnClose", "Close", 200, 17, 80, 24);
    BtnClose->Hide();
    // The socket group occupies the same place as the serial group and starts hidden;
    // SockConnectionExecute swaps which of the two is visible.
    GrpSocket = Make<TGroupBox>(TabSheet1, "GrpSocket", "Socket", 4, 336, 290, 50);
    EditIP = Make<TEdit>(GrpSocket, "EditIP", "127.0.0.1", 8, 18, 100, 22);
    EditSocket = Make<TEdit>(GrpSocket, "EditSocket", "7005", 112, 18, 60, 22);
    BtnConnect = Make<TButton>(GrpSocket, "BtnConnect", "Connect", 200, 17, 80, 24);
    BtnDisconnect = Make<TButton>(GrpSocket, "BtnDisconnect", "Disconnect", 200, 17, 80, 24);
    BtnDisconnect->Hide();
    GrpSocket->Hide();

    // Setup page.
    auto* grpNmea = Make<TGroupBox>(TabSheet2, "GroupBoxNmea", "NMEA Output Settings", 2, 2, 292, 96);
    const char* rateNames[] = {"GLL", "RMC", "VTG", "GSA", "GSV", "GGA", "ZDA", "MCHN"};
    TComboBox** rateBoxes[] = {&CmbGLL, &CmbRMC, &CmbVTG, &CmbGSA, &CmbGSV, &CmbGGA, &CmbZDA, &CmbMCHN};
    for (int i = 0; i < 8; ++i) {
        // Each rate box stands under its name, as wide as "10" needs beside the drop-down button (a row of four
        // names beside their boxes is wider than the page); the names stay below the group's frame line.
        int x = 6 + (i % 4) * 52, y = 19 + (i / 4) * 36;
        auto* label = Make<TLabel>(grpNmea, std::string("Label") + rateNames[i], rateNames[i], x, y, 46, 14);
        *rateBoxes[i] = Make<TComboBox>(grpNmea, std::string("Cmb") + rateNames[i], x, y + 14, 43, 22,
                                        TComboBox::csDropDown);
        (*rateBoxes[i])->SetLabel(label);
        (*rateBoxes[i])->SetItems(Numbers(0, 10));
        (*rateBoxes[i])->SetItemIndex(i < 6 ? 1 : 0);
    }
    BtnDefault = Make<TButton>(grpNmea, "BtnDefault", "Default", 214, 19, 72, 22);
    BtnConfirm = Make<TButton>(grpNmea, "BtnConfirm", "Confirm", 214, 44, 72, 22);
    BtnNMEAQuery = Make<TButton>(grpNmea, "BtnNMEAQuery", "Query", 214, 69, 72, 22);
    auto* grpBand = Make<TGroupBox>(TabSheet2, "GroupBoxBandwidth", "rs232 bandwith", 2, 100, 140, 50);
    LabelPercent = Make<TLabel>(grpBand, "LabelPercent", "0.0%", 4, 14, 78, 22);
    LabelPercent->SetFontSize(16, true);
    // LabelHz echoes the fix rate box; CmbFixRate's OnChange keeps it in step.
    LabelHz = Make<TLabel>(grpBand, "LabelHz", "1", 84, 18, 16, 14, TLabel::taRightJustify);
    Make<TLabel>(grpBand, "LabelHzUnit", "Hz", 104, 18, 20, 14);
    auto* grpBaud = Make<TGroupBox>(TabSheet2, "GroupBoxBaud", "Baudrate", 146, 100, 150, 50);
    // CmbSetBaud holds the rate to request from the receiver. The bandwidth estimate divides by
    // this box, not by the connection's CmbBaud.
    CmbSetBaud = Make<TComboBox>(grpBaud, "CmbSetBaud", 4, 18, 76, 22, TComboBox::csDropDown);
    CmbSetBaud->SetItems(kBaudItems);
    CmbSetBaud->SetItemIndex(kBaud38400);
    BtnSetBaud = Make<TButton>(grpBaud, "BtnSetBaud", "Set", 86, 18, 56, 22);
    auto* grpFix = Make<TGroupBox>(TabSheet2, "GroupBoxFixRate", "Fix Update Rate", 2, 152, 160, 50);
    CmbFixRate = Make<TComboBox>(grpFix, "CmbFixRate", 4, 18, 40, 22, TComboBox::csDropDown);
    CmbFixRate->SetItems(Numbers(1, 5));
    CmbFixRate->SetItemIndex(0);
    BtnSetFixRate = Make<TButton>(grpFix, "BtnSetFixRate", "Set", 48, 18, 50, 22);
    BtnQueryFixRate = Make<TButton>(grpFix, "BtnQueryFixRate", "Query", 102, 18, 54, 22);
    MemoNMEA = Make<TMemo>(TabSheet2, "MemoNMEA", 2, 204, 292, 78);
    // The log buttons stand one above the other: "Logging ..." shows below "NMEA Log" while a log is written.
    BtnLog = Make<TButton>(TabSheet2, "BtnLog", "NMEA Log", 170, 156, 80, 22);
    BtnLogging = Make<TButton>(TabSheet2, "BtnLogging", "Logging ...", 170, 180, 80, 22);
    BtnLogging->Hide();
    auto* grpDgps = Make<TGroupBox>(TabSheet2, "GroupBoxDGPS", "DGPS", 1, 284, 296, 64);
    RadioWAASEnable = Make<TRadioButton>(grpDgps, "RadioWAASEnable", "SBAS(WAAS/EGNOS/MSAS)", 2, 14, 172, 16);
    RadioRTCMEnable = Make<TRadioButton>(grpDgps, "RadioRTCMEnable", "RTCM", 175, 14, 54, 16);
    RadioBothDisable = Make<TRadioButton>(grpDgps, "RadioBothDisable", "Disable", 230, 14, 64, 16);
    // Disable stays checked until a DGPS reply, shown by ShowReplyValues, checks another button.
    RadioBothDisable->SetChecked(true);
    auto* rtcmLabel = Make<TLabel>(grpDgps, "LabelRtcmBaud", "RTCM Baudrate :", 4, 38, 96, 14);
    CmbRTCMBaud = Make<TComboBox>(grpDgps, "CmbRTCMBaud", 100, 34, 70, 22, TComboBox::csDropDown);
    CmbRTCMBaud->SetLabel(rtcmLabel);
    CmbRTCMBaud->SetItems(kBaudItems);
    CmbRTCMBaud->SetItemIndex(kBaud9600);
    BtnDGPSSet = Make<TButton>(grpDgps, "BtnDGPSSet", "Set", 174, 34, 54, 22);
    BtnDGPSQuery = Make<TButton>(grpDgps, "BtnDGPSQuery", "Query", 232, 34, 60, 22);
    auto* grpDatum = Make<TGroupBox>(TabSheet2, "GroupBoxDatum", "Datum", 2, 348, 292, 44);
    CmbDatum = Make<TComboBox>(grpDatum, "CmbDatum", 4, 16, 186, 22);
    int widest = 0;
    // Each datum name is measured as it is added, so the dropped list can be widened to the
    // longest.
    for (const char* item : rx::kDatumItems) {
        CmbDatum->AddItem(item);
        widest = std::max(widest, TextWidth(CmbDatum->Handle(), item));
    }
    // The names are long: the dropped list is as wide as the longest (and its scroll bar).
    CmbDatum->SetDroppedWidth(widest + kListChrome);
    CmbDatum->SetItemIndex(0);
    BtnDatumQuery = Make<TButton>(grpDatum, "BtnDatumQuery", "Query", 194, 16, 46, 22);
    BtnDatumSet = Make<TButton>(grpDatum, "BtnDatumSet", "Set", 244, 16, 44, 22);

    // Channel page.
    StringGrid1 = Make<TStringGrid>(TabSheet3, "StringGrid1", 2, 2, 4, 33, std::vector<int>{50, 50, 50, 122}, 15);
    // As high as the page allows; the rest of the 32 channels scroll.
    StringGrid1->SetBounds(2, 2, StringGrid1->Width(), 15 * 25 + 2);

    // Test page.
    auto* grpCurrent = Make<TGroupBox>(TabSheet4, "GroupBoxCurrent", "Current", 1, 2, 296, 60);
    Make<TLabel>(grpCurrent, "LabelCurrentCaption", "Status：", 4, 16, 52, 14);
    // The caption's full-width colon comes from a taller face, which lowers its line: the value sits as low.
    LabelCurrent = Make<TLabel>(grpCurrent, "LabelCurrent", "", 58, 18, 80, 14);
    ChkBoxPower = Make<TCheckBox>(grpCurrent, "ChkBoxPower", "Test Mode (rapidly drop current while fix)", 4, 36,
                                  280, 18);
    auto* grpOutput = Make<TGroupBox>(TabSheet4, "GroupBoxOutput", "NMEA output", 1, 64, 296, 96);
    const char* outputTexts[] = {"Output NMEA sentences when you click the button.",
                                 "The function is designed for GPS mouse, avoid PC", "misunderstanding it as a mouse.",
                                 "(The feature also needs firmware support !)"};
    for (int i = 0; i < 4; ++i)
        Make<TLabel>(grpOutput, "LabelOutput" + std::to_string(i + 1), outputTexts[i], 4, 14 + i * 14, 289, 14);
    BtnWakeUp = Make<TButton>(grpOutput, "BtnWakeUp", "Wake Up", 4, 70, 70, 22);
    auto* grpSbas = Make<TGroupBox>(TabSheet4, "GroupBoxSBAS", "SBAS", 1, 162, 296, 132);
    const char* sbasTexts[] = {"Some WAAS, EGNOS and MSAS satellites are",
                               "still experimental. In Integrity mode the",
                               "receiver uses only the satellites whose",
                               "corrections are stable; in Test mode it",
                               "also uses the experimental ones."};
    for (int i = 0; i < 5; ++i)
        Make<TLabel>(grpSbas, "LabelSbas" + std::to_string(i + 1), sbasTexts[i], 4, 14 + i * 14, 289, 14);
    RadioTest = Make<TRadioButton>(grpSbas, "RadioTest", "Test", 4, 86, 60, 16);
    RadioIntegrity = Make<TRadioButton>(grpSbas, "RadioIntegrity", "Integrity", 70, 86, 80, 16);
    RadioIntegrity->SetChecked(true);
    BtnIntegrity = Make<TButton>(grpSbas, "BtnIntegrity", "Set", 4, 104, 60, 22);
    BtnQIntegrity = Make<TButton>(grpSbas, "BtnQIntegrity", "Query", 70, 104, 60, 22);
    // The caption with a count of two or more digits takes two lines: the group's contents start below them.
    GroupBox15 = Make<TGroupBox>(TabSheet4, "GroupBox15", rx::FlashRemainCaption(0), 1, 296, 296, 78);
    Make<TLabel>(GroupBox15, "LabelFlashNote", "Depend on [All Settings]  in  Setup page.", 4, 30, 280, 14);
    ChkFlashProtect = Make<TCheckBox>(GroupBox15, "ChkFlashProtect", "Setting write protection", 4, 50, 162, 18);
    BtnFlashSet = Make<TButton>(GroupBox15, "BtnFlashSet", "Set", 168, 48, 56, 22);
    BtnQFlash = Make<TButton>(GroupBox15, "BtnQFlash", "Query", 228, 48, 60, 22);

    // Test bench page (never shown).
    CreateBenchPage();

    // About page.
    Make<TLabel>(TabSheet6, "LabelProduct", "Orvex", 8, 120, 280, 20, TLabel::taCenter);
    Make<TLabel>(TabSheet6, "LabelRelease", "Version 1.5.2   2007-Dec.", 8, 144, 280, 16, TLabel::taCenter);
    LabelVersion = Make<TLabel>(TabSheet6, "LabelVersion", "", 8, 172, 200, 16);
    BtnQuery = Make<TButton>(TabSheet6, "BtnQuery", "Query", 216, 168, 70, 22);
    GroupBox6 = Make<TGroupBox>(TabSheet6, "GroupBox6", "TCXO", 8, 200, 280, 48);
    LabelTCXO = Make<TLabel>(GroupBox6, "LabelTCXO", "", 4, 20, 180, 16);
    BtnTCXO = Make<TButton>(GroupBox6, "BtnTCXO", "Query", 200, 16, 70, 22);
    GroupBox6->Hide();

    // Timer1 drives Timer1Timer: every second normally, every 100 ms while a restart's time to the
    // first fix is counted.
    Timer1 = std::make_unique<TTimer>(this, "Timer1", 1000);
    Timer2 = std::make_unique<TTimer>(this, "Timer2", 1000);
    SaveDialog1.Name = "SaveDialog1";
    SaveDialog1.FileName = "Orvex.nma";
    SaveDialog1.Filter = "NMEA Files|*.nma|Text Files|*.txt|All Files|*.*";

    // Pages other than Status and About start hidden; the test bench page is never shown.
    for (TTabSheet* t : {TabSheet2, TabSheet3, TabSheet4, TabSheet5}) t->SetTabVisible(false);
    PageControl1->SetActivePage(TabSheet1);

    // Events.
    BtnOpen->OnClick = [this](TObject* s) { BtnOpenClick(s); };
    BtnClose->OnClick = [this](TObject* s) { BtnCloseClick(s); };
    BtnConnect->OnClick = [this](TObject* s) { BtnConnectClick(s); };
    BtnDisconnect->OnClick = [this](TObject* s) { BtnDisconnectClick(s); };
    BtnLog->OnClick = [this](TObject* s) { BtnLogClick(s); };
    BtnLogging->OnClick = [this](TObject* s) { BtnLoggingClick(s); };
    BtnQueryFixRate->OnClick = [this](TObject* s) { BtnQueryFixRateClick(s); };
    BtnNMEAQuery->OnClick = [this](TObject* s) { BtnNMEAQueryClick(s); };
    BtnQIntegrity->OnClick = [this](TObject* s) { BtnQIntegrityClick(s); };
    BtnDatumQuery->OnClick = [this](TObject* s) { BtnDatumQueryClick(s); };
    BtnQFlash->OnClick = [this](TObject* s) { BtnQFlashClick(s); };
    BtnTCXO->OnClick = [this](TObject* s) { BtnTCXOClick(s); };
    BtnDGPSQuery->OnClick = [this](TObject* s) { BtnDGPSQueryClick(s); };
    BtnQuery->OnClick = [this](TObject*) { QueryVersion(); };
    BtnHot->OnClick = [this](TObject* s) { BtnHotClick(s); };
    BtnDefault->OnClick = [this](TObject* s) { BtnDefaultClick(s); };
    BtnConfirm->OnClick = [this](TObject* s) { BtnConfirmClick(s); };
    BtnSetFixRate->OnClick = [this](TObject* s) { BtnSetFixRateClick(s); };
    BtnSetBaud->OnClick = [this](TObject* s) { BtnSetBaudClick(s); };
    BtnDGPSSet->OnClick = [this](TObject* s) { BtnDGPSSetClick(s); };
    BtnDatumSet->OnClick = [this](TObject* s) { BtnDatumSetClick(s); };
    BtnIntegrity->OnClick = [this](TObject* s) { BtnIntegrityClick(s); };
    BtnWakeUp->OnClick = [this](TObject* s) { BtnWakeUpClick(s); };
    BtnFlashSet->OnClick = [this](TObject* s) { BtnFlashSetClick(s); };
    BtnWarm->OnClick = [this](TObject* s) { BtnWarmClick(s); };
    BtnCold->OnClick = [this](TObject* s) { BtnColdClick(s); };
    BtnFactory->OnClick = [this](TObject* s) { BtnFactoryClick(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
    ChartSNR->OnClick = [this](TObject* s) { ChartSNRClick(s); };
    ChartSNR->OnDblClick = [this](TObject* s) { ChartSNRDblClick(s); };
    // Any change of a rate box, the set-baud box or the connection baud box recomputes the
    // estimate.
    for (TComboBox* c : {CmbGLL, CmbRMC, CmbVTG, CmbGSA, CmbGSV, CmbGGA, CmbZDA, CmbMCHN, CmbSetBaud, CmbBaud})
        c->OnChange = [this](TObject*) { UpdateBandwidth(); };
    // The fix rate box updates the Hz label before the estimate, which reads the box's text
    // itself.
    CmbFixRate->OnChange = [this](TObject*) {
        LabelHz->SetCaption(CmbFixRate->Text());
        UpdateBandwidth();
    };

    // The hidden keyboard actions.
    ActionList.Add("ShowTab", {'S', true, true, false}, [this](TObject* s) { ShowTabExecute(s); });
    ActionList.Add("FactoryReset", {'F', true, true, false}, [this](TObject* s) { FactoryResetExecute(s); });
    ActionList.Add("SockConnection", {'W', true, true, false}, [this](TObject* s) { SockConnectionExecute(s); });
    ActionList.Add("ShowTCXO", {'T', true, true, false}, [this](TObject* s) { ShowTCXOExecute(s); });
    ActionList.Add("ShowVersion", {'V', true, true, false}, [this](TObject* s) { ShowVersionExecute(s); });

    // Controls that need a live link. EnableControls and DisableControls switch this whole list
    // together when a link opens or closes.
    m_commandControls = {BtnHot,        BtnWarm,      BtnCold,         BtnFactory,    BtnLog,
                         BtnDGPSSet,    BtnDGPSQuery, BtnDatumQuery,   BtnDatumSet,   BtnConfirm,
                         BtnDefault,    BtnNMEAQuery, BtnQuery,        BtnTCXO,       BtnWakeUp,
                         BtnSetFixRate, BtnQueryFixRate, BtnSetBaud,   ChkBoxPower,   BtnIntegrity,
                         BtnQIntegrity, BtnFlashSet,  ChkFlashProtect, BtnQFlash,     Cmb101Com,
                         Cmb101Baud,    Cmb101SV,     CmbDegrade,      Btn101Open};
}

void TMainForm::FormCreate() {
    // Until the first data the chart shows 32 blue placeholder bars.
    Series1->Clear();
    // Thirty-two blue bars of height 55, labelled 1 to 32, stand in for the data.
    for (int i = 1; i <= 32; ++i) Series1->AddXY(i, kPlaceholderBar, std::to_string(i), clBlue);
    // Everything needing a link starts disabled. The grid stays disabled until ShowState enables
    // it with channel data, and ClearChannelGrid relies on that flag.
    DisableControls();
    DisableTestControls();
    UpdateBandwidth();
    StringGrid1->SetEnabled(false);
    const char* head[] = {"Channel", "SVid", "SNR", "Status"};
    // Row 0 holds the headings; rows 1 to 32 are the channels that ShowState fills.
    for (int c = 0; c < 4; ++c) StringGrid1->SetCell(c, 0, head[c]);
}

void TMainForm::DisableControls() {
    for (TControl* c : m_commandControls) c->SetEnabled(false);
}

void TMainForm::EnableControls() {
    for (TControl* c : m_commandControls) c->SetEnabled(true);
}

// ---------------- sending ----------------

bool TMainForm::Write(std::string_view text) {
    // The socket carries the command when FUseSocket is set; otherwise the serial port does.
    if (FUseSocket) return ClientSocket1.Write(text);
    return FComHandle.Write(text);
}

void TMainForm::SendCommand(const std::string& command, uint32_t pauseMs) { rx::SendCommand(*this, command, pauseMs); }

void TMainForm::QueryVersion() { SendCommand(rx::kCmdQueryVersion); }
void TMainForm::BtnQueryFixRateClick(TObject*) { SendCommand(rx::kCmdQueryFixRate); }
void TMainForm::BtnNMEAQueryClick(TObject*) { SendCommand(rx::kCmdQueryNmeaRates); }
void TMainForm::BtnQIntegrityClick(TObject*) { SendCommand(rx::kCmdQuerySbasMode); }
void TMainForm::BtnDatumQueryClick(TObject*) { SendCommand(rx::kCmdQueryDatum); }
void TMainForm::BtnQFlashClick(TObject*) { SendCommand(rx::kCmdQueryFlash); }
void TMainForm::BtnTCXOClick(TObject*) { SendCommand(rx::kCmdQueryTcxo); }
// The DGPS query asks for two things, the RTCM port setting and the correction source; each reply
// is shown on its own.
void TMainForm::BtnDGPSQueryClick(TObject*) {
    SendCommand(rx::kCmdQueryRtcmPort);
    SendCommand(rx::kCmdQueryCorrection);
}

// ---------------- reader ----------------

void TMainForm::StartReader() {
    // At most one reader runs; a call while one is running does nothing.
    if (FThread) return;
    // The link is chosen by FUseSocket, so callers set it first: BtnOpenClick clears it and
    // ClientSocket1Connect sets it before calling here.
    orvex::ReceiverLink& link = FUseSocket ? static_cast<orvex::ReceiverLink&>(ClientSocket1)
                                           : static_cast<orvex::ReceiverLink&>(FComHandle);
    // Clearing FPowerTestAcked makes Timer1Timer resend the current test command every second
    // until the receiver acknowledges it again.
    FPowerTestAcked = 0;
    // The reader gets the link to read, this form for its callbacks, and the log it appends to.
    FThread = std::make_unique<orvex::TNMEAThread>(link, *this, &FLogFile);
}

// Stops the reader and waits for it (serving the interface meanwhile), before its link may close. The reader leaves
// the form first: a handler served meanwhile (a lost link's report, a timer tick) sees no reader to stop again.
// What it read and had not shown yet (a reply to a query sent just before a restart) is shown then.
void TMainForm::StopReader(bool showKept) {
    if (!FThread) return;
    // Moving the pointer out first leaves FThread null for the whole wait, so OnLinkLost or
    // Timer1Timer, served meanwhile, find no reader and return.
    std::unique_ptr<orvex::TNMEAThread> reader = std::move(FThread);
    reader->Terminate();
    orvex::TNMEAThread* r = reader.get();
    // WaitServing keeps handling window messages until the reader reports Finished; ReaderFinished
    // posts WM_NULL so the wait wakes up to check. Only then does WaitFor join the thread.
    WaitServing([r] { return r->Finished(); });
    reader->WaitFor();
    // The reader object lives until this function returns, so its kept lines and replies are read
    // after its thread has finished writing them.
    if (showKept) ShowKept(*reader);
}

void TMainForm::ShowKept(orvex::TNMEAThread& reader) {
    // TakeKept empties the reader's store; any is false when nothing was held back.
    orvex::TNMEAThread::Kept kept = reader.TakeKept();
    if (!kept.any) return;
    if (!kept.lines.empty()) AppendToNmeaView(kept.lines);
    // Replies are replayed in the order the reader recorded their display steps; the position
    // state follows once.
    for (rx::DisplayStep step : kept.steps) ShowReplyValues(step, reader.Replies(), reader.State());
    ShowState(reader.State());
}

void TMainForm::Synchronize(orvex::TNMEAThread& reader, const std::function<void()>& call) {
    // The call runs on the window's thread. The reader's Terminated check goes with it as the
    // second argument of SynchronizeCall.
    SynchronizeCall(call, [&reader] { return reader.Terminated(); });
}

void TMainForm::Acknowledged(int32_t command, int32_t result) {
    // Only results 3 and 2 are recorded: 3 stores the command number in FAckOk, 2 in FAckFail, and
    // Timer1Timer reads and clears both. A newer acknowledgement overwrites one not yet shown.
    if (result == 3) FAckOk = command;
    else if (result == 2) FAckFail = command;
}

// Called by the reader. Posting moves the work to the window's thread, where HandleMessage calls
// OnLinkLost.
void TMainForm::LinkLost() { PostMessage(Handle(), WM_LINK_LOST, 0, 0); }

// An empty message, sent only to wake a waiting WaitServing so it sees that the reader has
// finished.
void TMainForm::ReaderFinished() { PostMessage(Handle(), WM_NULL, 0, 0); }

bool TMainForm::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    // Both private messages are handled here with a result of 0. Any other message returns false
    // to the caller.
    if (msg == WM_LINK_LOST) {
        *result = 0;
        OnLinkLost();
        return true;
    }
    if (msg == WM_LOG_FAILED) {
        *result = 0;
        OnLogFailed();
        return true;
    }
    return false;
}

void TMainForm::OnLogFailed() {
    // A log the user has closed (or replaced by a new one) meanwhile is not this failure's any more.
    if (!FLogFile.Failed()) return;
    // The code is taken before the log closes. The Logging button is hidden so the window no
    // longer shows a running log.
    int err = FLogFile.ErrorCode();
    FLogFile.Close();
    BtnLogging->Hide();
    ShowMessage(std::string(kTextLogWriteFailed) + " " + LogWriteFailureReason(err));
}

void TMainForm::OnLinkLost() {
    // A reader that has since been replaced or stopped is not this link's loss any more.
    if (!FThread || !FThread->Lost()) return;
    // A socket link disconnects fully, and an open serial port closes as the Close button would.
    // If neither is open, the user already closed the link and no box appears.
    if (FUseSocket) {
        ClientSocket1Disconnect();
    } else if (FComHandle.IsOpen()) {
        BtnCloseClick(this);
    } else {
        return;
    }
    ShowMessage(kTextLinkLost);
}

void TMainForm::AppendToNmeaView(const std::vector<std::string>& lines) {
    MemoNMEA->AddLines(lines);
}

std::vector<TComboBox*> TMainForm::RateBoxes() const {
    return {CmbGLL, CmbRMC, CmbVTG, CmbGGA, CmbGSA, CmbGSV, CmbZDA, CmbMCHN};
}

// Reads the running reader's replies, so a reader must be in FThread.
void TMainForm::ShowReply(rx::DisplayStep step) { ShowReplyValues(step, FThread->Replies(), FThread->State()); }

void TMainForm::ShowReplyValues(rx::DisplayStep step, const rx::TReplyValues& v, const rx::TSentenceState& st) {
    switch (step) {
    case rx::DisplayStep::FixRate:
        // The box lists 1 to 5, so N Hz is index N - 1: 5 Hz selects index 4.
        CmbFixRate->SetItemIndex(v.FFixRateHz - 1);
        LabelHz->SetCaption(std::to_string(v.FFixRateHz));
        UpdateBandwidth();
        break;
    case rx::DisplayStep::DgpsSbas: RadioWAASEnable->SetChecked(true); break;
    case rx::DisplayStep::DgpsRtcm: RadioRTCMEnable->SetChecked(true); break;
    case rx::DisplayStep::DgpsNone: RadioBothDisable->SetChecked(true); break;
    case rx::DisplayStep::NmeaRates: {
        // RateBoxIndices turns m_lastRates into indices in RateBoxes order; kKeep leaves a box as
        // it is.
        std::array<int, 8> idx = rx::RateBoxIndices(m_lastRates);
        std::vector<TComboBox*> boxes = RateBoxes();
        for (size_t i = 0; i < 8; ++i)
            if (idx[i] != rx::kKeep) boxes[i]->SetItemIndex(idx[i]);
        UpdateBandwidth();
        break;
    }
    case rx::DisplayStep::SbasIntegrity: RadioIntegrity->SetChecked(true); break;
    case rx::DisplayStep::SbasTest: RadioTest->SetChecked(true); break;
    case rx::DisplayStep::Datum: CmbDatum->SetItemIndex(v.FDatum); break;
    // The TCXO text depends on the current fix type as well as the reported ppm.
    case rx::DisplayStep::Tcxo: LabelTCXO->SetCaption(rx::TcxoText(st.FPosition.FixType, v.FTcxoPpm)); break;
    case rx::DisplayStep::FlashRemain: GroupBox15->SetCaption(rx::FlashRemainCaption(v.FFlashRemain)); break;
    case rx::DisplayStep::RtcmBaud: CmbRTCMBaud->SetItemIndex(rx::RtcmBaudIndex(v.FRtcmBaud)); break;
    case rx::DisplayStep::Firmware:
        LabelVersion->SetCaption(rx::VersionLabel(v));
        // A firmware reply also retitles the window and fills the second status bar, which is
        // hidden unless revealed.
        SetCaption(rx::FirmwareCaption(v));
        StatusBar2->SetPanelText(0, "Model / SDK");
        StatusBar2->SetPanelText(1, rx::ModelSdkText(v));
        break;
    case rx::DisplayStep::None: break;
    }
}

TSkyMark SkyPlotMark(const rx::TSatInfo& sat) {
    // The receiver's numbers as they came: in double, and the elevation kept to the angles there are (-90 to 90),
    // so no value overflows and every mark lands near the plot.
    double angle = static_cast<double>(sat.Azimuth) * (1.0 / 180.0) * 3.14;
    double distance = (90.0 - std::clamp(static_cast<double>(sat.Elevation), -90.0, 90.0)) * 0.8;
    TSkyMark m;
    m.x = static_cast<int>(90 + std::sin(angle) * distance);
    m.y = static_cast<int>(90 - std::cos(angle) * distance);
    m.prn = sat.Prn;
    // Blue when the satellite is heard (SNR above 0), otherwise light blue.
    m.colour = sat.Snr > 0 ? RGB(0, 0, 255) : RGB(166, 202, 240);
    return m;
}

void TMainForm::DrawSkyPlot(rx::TSentenceState& st) {
    std::vector<TSkyMark> marks;
    // Marks are made only for slots with a PRN, up to the count the position info reports.
    for (int i = 0; i < rx::SatCount(st.FPosition); ++i)
        if (st.FSats[i].Prn > 0) marks.push_back(SkyPlotMark(st.FSats[i]));
    // The picture already shows these marks (satellites move slowly): drawing them again would change no pixel.
    if (marks == SkyMarks) return;
    // Each redraw starts from the clean background, so marks of satellites no longer listed
    // disappear.
    ImgSV->AssignPicture(*ImgSVOrig);
    TCanvas* canvas = ImgSV->Canvas();
    canvas->Font.Color = clYellow;
    canvas->Brush.Clear = false;
    canvas->Pen.Color = clBlack;
    for (const TSkyMark& m : marks) {
        canvas->Brush.Color = m.colour;
        // Each mark is a 24-pixel circle filled with its colour, with the PRN in yellow on it.
        canvas->Ellipse(m.x - 12, m.y - 12, m.x + 12, m.y + 12);
        canvas->TextOut(m.x - 6, m.y - 6, std::to_string(m.prn));
    }
    // The drawn marks are kept for the next call's comparison.
    SkyMarks = std::move(marks);
}

// The sky plot's background: the horizon and the 30 and 60 degree rings, the north-south and east-west lines and
// the four directions, grey on white.
void TMainForm::DrawSkyBackground() {
    TCanvas* canvas = ImgSVOrig->Canvas();
    canvas->Brush.Clear = false;
    canvas->Brush.Color = clWhite;
    canvas->FillRect(RECT{0, 0, kSkyImageSize, kSkyImageSize});
    canvas->Pen.Color = kSkyRing;
    canvas->Brush.Clear = true;
    for (int elevation : {0, 30, 60}) {
        // The ring radii match SkyPlotMark: elevations 0, 30 and 60 give 72, 48 and 24 pixels. The
        // +1 covers the ellipse's excluded right and bottom edge.
        int r = static_cast<int>((90 - elevation) * 0.8);
        canvas->Ellipse(90 - r, 90 - r, 90 + r + 1, 90 + r + 1);
    }
    // The axes run 72 pixels each way from the centre, from the horizon's top at 18 to its bottom
    // at 162; LineTo's end point is one past that.
    canvas->MoveTo(90, 18);
    canvas->LineTo(90, 163);
    canvas->MoveTo(18, 90);
    canvas->LineTo(163, 90);
    canvas->Font.Color = kSkyRing;
    canvas->TextOut(87, 3, "N");
    canvas->TextOut(166, 83, "E");
    canvas->TextOut(87, 163, "S");
    canvas->TextOut(5, 83, "W");
    // Brush.Clear was set true only for the hollow rings; it is reset so later drawing on this
    // canvas fills again.
    canvas->Brush.Clear = false;
}

void TMainForm::ChartSNRClick(TObject*) {
    // On page 1 a click moves forward; on any other page it moves back, so clicks alternate
    // between the two pages of 16.
    if (ChartSNR->Page() == 1) ChartSNR->NextPage();
    else ChartSNR->PreviousPage();
}

void TMainForm::ChartSNRDblClick(TObject*) {
    // A double click swaps the chart between channel bars (red title) and satellite bars (blue
    // title). The series is emptied and the next ShowState refills it.
    Series1->Clear();
    if (FChartByChannel == 1) {
        FChartByChannel = 0;
        ChartSNR->SetTitleColor(clBlue);
    } else {
        FChartByChannel = 1;
        ChartSNR->SetTitleColor(clRed);
    }
}

void TMainForm::ClearSkyAndChart() {
    // Clearing SkyMarks makes the next DrawSkyPlot redraw even when the satellites have not
    // changed.
    ImgSV->AssignPicture(*ImgSVOrig);
    SkyMarks.clear();
    Series1->Clear();
}

void TMainForm::UpdateDisplay() { ShowState(FThread->State()); }

void TMainForm::ShowState(rx::TSentenceState& st) {
    const rx::TPositionInfo& p = st.FPosition;
    // FGsvDone and FChannelsReady mark a complete satellite or channel report; this method clears
    // them once drawn. Sorting by PRN keeps the mark order stable, so DrawSkyPlot's comparison
    // sees an unchanged sky as equal.
    if (st.FGsvDone == 1) {
        int n = rx::SatCount(p);
        std::sort(st.FSats, st.FSats + n, [](const rx::TSatInfo& a, const rx::TSatInfo& b) { return a.Prn < b.Prn; });
        DrawSkyPlot(st);
    }
    LabelDate->SetCaption(std::to_string(p.Year) + "/" + std::to_string(p.Month) + "/" + std::to_string(p.Day));
    LabelTime->SetCaption(std::to_string(p.Hour) + ":" + std::to_string(p.Minute) + ":" + rx::FormatFixed(p.Second, 3));
    // The sign gives the hemisphere letter and the magnitude keeps five decimals: a latitude of
    // -33.5 shows the letter S before 33.50000.
    LabelLat->SetCaption((p.Latitude > 0 ? "N   " : "S   ") + rx::FormatFixed(std::fabs(p.Latitude), 5));
    LabelLon->SetCaption((p.Longitude > 0 ? "E " : "W ") + rx::FormatFixed(std::fabs(p.Longitude), 5));
    LabelAlt->SetCaption(rx::FormatFixed(p.Altitude, 1));
    // Fix types 0, 1 and 2 give NoFix, 2D and 3D. A fix then adds its quality: 1 SPS, 2 DGPS, 6
    // Est, and nothing for any other value. NoFix shows in red.
    std::string fix = p.FixType == 0 ? "NoFix " : p.FixType == 1 ? "2D " : p.FixType == 2 ? "3D " : "";
    if (p.FixType != 0) {
        if (p.Quality == 1) fix += "SPS";
        else if (p.Quality == 2) fix += "DGPS";
        else if (p.Quality == 6) fix += "Est";
    }
    LabelFix->SetFontColor(p.FixType == 0 ? RGB(255, 0, 0) : RGB(0, 0, 0));
    LabelFix->SetCaption(fix);
    LabelSpeed->SetCaption(rx::FormatFixed(p.Speed, 1));
    LabelTrack->SetCaption(rx::FormatFixed(p.Course, 1));
    LabelPDOP->SetCaption(rx::FormatFixed(p.PDOP, 1));
    LabelHDOP->SetCaption(rx::FormatFixed(p.HDOP, 1));
    LabelVDOP->SetCaption(rx::FormatFixed(p.VDOP, 1));
    if (st.FChannelsReady == 1) {
        // Status values 0 to 2 index these names; any higher value leaves the cell empty.
        static const char* kStatus[] = {"Idle", "Searching", "Tracking"};
        StringGrid1->SetEnabled(true);
        for (int i = 0; i < rx::kChannelSlots; ++i) {
            const rx::TChannelInfo& c = st.FChannels[i];
            StringGrid1->SetCell(0, i + 1, std::to_string(i + 1));
            StringGrid1->SetCell(1, i + 1, std::to_string(c.Prn));
            StringGrid1->SetCell(2, i + 1, std::to_string(c.Snr));
            StringGrid1->SetCell(3, i + 1, c.Status <= 2 ? kStatus[c.Status] : "");
        }
    }
    if (FChartByChannel == 1) {
        // One bar per receiver channel: white idle, purple searching, red tracking.
        if (st.FChannelsReady == 1) {
            std::vector<TBarSeries::TBar> bars;
            for (int i = 0; i < rx::kChannelSlots; ++i) {
                const rx::TChannelInfo& c = st.FChannels[i];
                COLORREF colour = c.Status == 2 ? clRed : c.Status == 1 ? clPurple : clWhite;
                bars.push_back({static_cast<double>(i), static_cast<double>(c.Snr), std::to_string(c.Prn), colour});
            }
            ShowBars(bars);
            // In channel mode the channel flag clears only after drawing, and a pending satellite
            // report is dropped because its bars are not used here. In satellite mode
            // FChannelsReady stays set, so the grid above is refilled on every call.
            st.FChannelsReady = 0;
        }
        if (st.FGsvDone == 1) st.FGsvDone = 0;
    } else if (st.FGsvDone == 1) {
        // One bar per satellite heard: blue when used in the fix, else white.
        std::vector<TBarSeries::TBar> bars;
        for (int i = 0; i < rx::SatCount(p); ++i) {
            const rx::TSatInfo& sat = st.FSats[i];
            // Only heard satellites with a PRN get a bar. x counts the bars so far, so they stand
            // side by side without gaps for skipped slots.
            if (sat.Prn > 0 && sat.Snr > 0)
                bars.push_back({static_cast<double>(bars.size()), static_cast<double>(sat.Snr), std::to_string(sat.Prn),
                                sat.Used == 1 ? clBlue : clWhite});
        }
        ShowBars(bars);
        st.FGsvDone = 0;
    }
}

void TMainForm::ShowBars(const std::vector<TBarSeries::TBar>& bars) {
    // The chart already shows these bars: filling it again would only repaint it.
    bool same = Series1->Count() == static_cast<int>(bars.size());
    for (int i = 0; same && i < Series1->Count(); ++i) {
        const TBarSeries::TBar& b = Series1->Bar(i);
        const TBarSeries::TBar& n = bars[static_cast<size_t>(i)];
        same = b.x == n.x && b.y == n.y && b.label == n.label && b.color == n.color;
    }
    if (same) return;
    Series1->Clear();
    for (const TBarSeries::TBar& b : bars) Series1->AddXY(b.x, b.y, b.label, b.color);
}

void TMainForm::ResetDisplay() {
    // Clears what the last link showed: the window title returns to the product name, and the
    // version, position labels, both status bars, sky plot and chart are emptied.
    SetCaption("Orvex");
    LabelVersion->SetCaption("");
    for (TLabel* l : {LabelDate, LabelTime, LabelLat, LabelLon, LabelAlt, LabelFix, LabelSpeed, LabelTrack, LabelPDOP,
                      LabelHDOP, LabelVDOP})
        l->SetCaption("");
    for (int i = 0; i < 2; ++i) {
        StatusBar1->SetPanelText(i, "");
        StatusBar2->SetPanelText(i, "");
    }
    ClearSkyAndChart();
}

void TMainForm::ClearChannelGrid() {
    // A disabled grid has nothing shown, or was already cleared, so it is left alone. Clearing
    // disables it until ShowState has channel data again.
    if (!StringGrid1->Enabled()) return;
    for (int r = 1; r <= 32; ++r)
        for (int c = 0; c < 4; ++c) StringGrid1->SetCell(c, r, "");
    StringGrid1->SetEnabled(false);
}

// ---------------- bandwidth ----------------

void TMainForm::UpdateBandwidth() {
    // With the defaults (GLL, RMC, VTG, GGA, GSA and GSV at 1; ZDA and MCHN at 0), the sum is 60 +
    // 75 + 41 + 76 + 65 + 258 = 575 characters per fix.
    std::vector<TComboBox*> boxes = RateBoxes();
    int sum = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        int r = boxes[i]->ItemIndex();
        // r is the box's list index, which equals its rate because the list runs from 0. A box
        // whose index is 0 or below adds nothing.
        if (r > 0) sum += (r + kRateWeights[i]) / r;
    }
    int32_t baud = 0, hz = 0;
    // Boxes the user typed into may hold no number; the estimate then waits for a valid one.
    if (!rx::StrToIntStrict(CmbSetBaud->Text(), &baud) || !rx::StrToIntStrict(CmbFixRate->Text(), &hz)) return;
    // A rate or baud below one character a second can carry nothing: over the limit, never a division by zero.
    if (baud < 10 || hz < 1) {
        LabelPercent->SetFontColor(RGB(255, 0, 0));
        BtnConfirm->SetEnabled(false);
        return;
    }
    // A character takes 10 bits, so 38400 baud carries 3840 characters a second. At 1 Hz the
    // example gives 575 / 3840 * 100, about 15.0%; at 5 Hz, about 74.9%.
    float percent = static_cast<float>(sum / (static_cast<double>(baud) / 10.0) * 100.0 * hz);
    bool over = percent > 100.0f;
    LabelPercent->SetFontColor(over ? RGB(255, 0, 0) : RGB(0, 0, 0));
    // Confirm is allowed only under 100% and only while the serial port is open.
    BtnConfirm->SetEnabled(!over && FComHandle.IsOpen());
    LabelPercent->SetCaption(rx::FormatFixed(percent, 1) + "%");
}

// ---------------- serial link ----------------

void TMainForm::BtnOpenClick(TObject*) {
    // The rate is read before anything happens: a text that is no number opens nothing.
    int baud = StrToInt(CmbBaud->Text());
    MemoNMEA->Clear();
    ResetDisplay();
    // FAckOk starts at 0 for the new link, dropping any acknowledgement or problem state left from
    // the last one.
    FAckOk = 0;
    std::string error;
    // On failure the display is already reset, but no reader starts and the controls stay as they
    // were; only the error text is shown.
    if (!FComHandle.Open(CmbCom->Text(), baud, &error)) {
        ShowMessage(error);
        return;
    }
    // Cleared before StartReader, which picks its link by this flag.
    FUseSocket = 0;
    StartReader();
    BtnClose->Show();
    Timer1->SetInterval(1000);
    Timer1->SetEnabled(true);
    CmbCom->SetEnabled(false);
    CmbBaud->SetEnabled(false);
    ClearSkyAndChart();
    // EnableControls turns Confirm on unconditionally; the UpdateBandwidth after it turns Confirm
    // off again when the estimate exceeds 100%.
    EnableControls();
    UpdateBandwidth();
    ClearChannelGrid();
    LabelCurrent->SetCaption("Disable");
    // CmbSetBaud follows the rate just opened, so the estimate and a later Set start from it.
    CmbSetBaud->SetItemIndex(CmbBaud->ItemIndex());
    // The reader is already running, so it reads the replies to these queries.
    rx::SendStartupQueries(*this);
    // Connect is blocked while the serial port is open; closing the port enables it again.
    BtnConnect->SetEnabled(false);
}

void TMainForm::BtnCloseClick(TObject*) {
    // The timers stop first, so no tick runs while StopReader serves messages.
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    // The reader stops first, so what it read last shows before the display is cleared.
    if (FComHandle.IsOpen()) StopReader();
    ResetDisplay();
    CloseInstrument();
    // The controls change only if the port was open. A call without an open port still resets the
    // display and closes the log.
    if (FComHandle.IsOpen()) {
        FComHandle.Close();
        BtnClose->Hide();
        CmbCom->SetEnabled(true);
        CmbBaud->SetEnabled(true);
        DisableControls();
        LabelVersion->SetCaption("");
        LabelTCXO->SetCaption("");
        BtnConnect->SetEnabled(true);
    }
    BtnLogging->Hide();
    FLogFile.Close();
}

// ---------------- TCP link ----------------

void TMainForm::BtnConnectClick(TObject*) {
    // WaitServing below handles clicks, so a second click during a pending connect returns here
    // instead of starting another.
    if (ClientSocket1.IsOpen() || m_connecting) return;
    int port = StrToInt(EditSocket->Text());
    std::string host = EditIP->Text();
    // The connect waits at most 5 s on a helper thread; the form keeps being served meanwhile.
    std::atomic<bool> done{false};
    bool ok = false;
    int code = 0;
    std::string why;
    HWND form = Handle();
    m_connecting = true;
    // The thread captures locals by reference; the join before the function goes on keeps them
    // alive for the thread's whole run.
    std::thread connecter([&] {
        ok = ClientSocket1.Connect(host, port, &code, &why);
        done = true;
        // The post wakes WaitServing so it sees done.
        PostMessage(form, WM_NULL, 0, 0);
    });
    WaitServing([&] { return done.load(); });
    connecter.join();
    m_connecting = false;
    if (ok) {
        ClientSocket1Connect();
        return;
    }
    // The box gives only the code; the standard error stream says why, as for a port that will not open.
    std::fprintf(stderr, "%s\n", why.c_str());
    ClientSocket1Error(code);
}

void TMainForm::ClientSocket1Connect() {
    MemoNMEA->Clear();
    for (int i = 0; i < 2; ++i) {
        StatusBar1->SetPanelText(i, "");
        StatusBar2->SetPanelText(i, "");
    }
    FAckOk = 0;
    EditIP->SetEnabled(false);
    EditSocket->SetEnabled(false);
    BtnDisconnect->Show();
    BtnOpen->SetEnabled(false);
    Timer1->SetInterval(1000);
    Timer1->SetEnabled(true);
    ClearSkyAndChart();
    EnableControls();
    UpdateBandwidth();
    ClearChannelGrid();
    LabelCurrent->SetCaption("Disable");
    // Set before StartReader so the reader takes the socket; the startup queries go out on the
    // socket just before the reader starts.
    FUseSocket = 1;
    rx::SendStartupQueries(*this);
    StartReader();
}

void TMainForm::BtnDisconnectClick(TObject*) { ClientSocket1Disconnect(); }

void TMainForm::ClientSocket1Disconnect() {
    // The reader stops before anything it uses is closed; the socket itself closes last.
    StopReader();
    EditIP->SetEnabled(true);
    EditSocket->SetEnabled(true);
    BtnDisconnect->Hide();
    BtnOpen->SetEnabled(true);
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    ResetDisplay();
    BtnLogging->Hide();
    FLogFile.Close();
    LabelVersion->SetCaption("");
    LabelTCXO->SetCaption("");
    DisableControls();
    ClientSocket1.Close();
    FUseSocket = 0;
}

void TMainForm::ClientSocket1Error(int errorCode) {
    // The numeric error code is appended to the connection error text.
    ShowMessage(orvex::kTextConnectionError + std::to_string(errorCode));
}

// ---------------- log ----------------

void TMainForm::BtnLogClick(TObject*) {
    // A log needs a live link on either transport.
    if (!LinkOpen()) {
        ShowMessage("Please Open Com port First");
        return;
    }
    // Cancelling the dialog leaves any running log untouched.
    if (!SaveDialog1.Execute(Handle())) return;
    // A second log replaces the first one, which is closed whole.
    if (!FLogFile.Open(SaveDialog1.FileName)) {
        // The earlier log is already closed at this point, so the Logging button is hidden as
        // well.
        BtnLogging->Hide();
        ShowMessage(kTextLogNotCreated);
        return;
    }
    BtnLogging->Show();
}

void TMainForm::BtnLoggingClick(TObject*) {
    // Clicking the shown Logging button stops the log.
    FLogFile.Close();
    BtnLogging->Hide();
}

// ---------------- hidden actions ----------------

void TMainForm::ShowTabExecute(TObject*) {
    // All three tabs follow the Setup tab's current state, so one key shows or hides them
    // together; the bench page stays hidden.
    bool show = !TabSheet2->TabVisible();
    for (TTabSheet* t : {TabSheet2, TabSheet3, TabSheet4}) t->SetTabVisible(show);
}

void TMainForm::FactoryResetExecute(TObject*) { BtnFactory->SetVisible(!BtnFactory->Visible()); }

void TMainForm::SockConnectionExecute(TObject*) {
    // The serial group's visibility is inverted and the socket group takes its old value, so the
    // two swap.
    bool comport = GrpComport->Visible();
    GrpComport->SetVisible(!comport);
    GrpSocket->SetVisible(comport);
}

void TMainForm::ShowTCXOExecute(TObject*) { GroupBox6->SetVisible(!GroupBox6->Visible()); }

void TMainForm::ShowVersionExecute(TObject*) {
    // m_statusBar2Tag records whether the second bar is revealed. The client area grows or shrinks
    // by the bar's height.
    int h = StatusBar2->Height();
    if (m_statusBar2Tag == 0) {
        m_statusBar2Tag = 1;
        SetClientSize(ClientWidth(), ClientHeight() + h);
    } else {
        m_statusBar2Tag = 0;
        SetClientSize(ClientWidth(), ClientHeight() - h);
    }
}

// ---------------- restarts and the status timer ----------------

void TMainForm::StartClick(rx::StartKind kind, uint8_t mode) {
    // A restart needs a link. The reader is stopped and the display emptied before the start
    // command goes out.
    if (!FUseSocket && !FComHandle.IsOpen()) return;
    StopReader();
    ResetDisplay();
    // Timed on the monotonic clock (a start that spans midnight still counts up), from the command going out: the
    // receiver restarts then, so the pause after the send is part of its time to the first fix.
    const uint64_t sentAt = zs::sys::CurrentClock().NowMs();
    // SendStart is handed the work that follows the send. It records the send time, restarts the
    // reader and the mode, and shortens Timer1 to 100 ms so the elapsed time counts in tenths of a
    // second.
    rx::SendStart(*this, kind, [this, mode, sentAt] {
        FStartTime = sentAt;
        StartReader();
        FStartMode = mode;
        Timer1->SetInterval(100);
    });
}

// The modes 1 to 4 index the start names that Timer1Timer shows in the first panel.
void TMainForm::BtnHotClick(TObject*) { StartClick(rx::StartKind::Hot, 1); }
void TMainForm::BtnWarmClick(TObject*) { StartClick(rx::StartKind::Warm, 2); }
void TMainForm::BtnColdClick(TObject*) { StartClick(rx::StartKind::Cold, 3); }
void TMainForm::BtnFactoryClick(TObject*) { StartClick(rx::StartKind::Factory, 4); }

void TMainForm::Timer1Timer(TObject*) {
    // No reader (a reopen that failed leaves none): nothing to show or time.
    if (!FThread) return;
    const uint32_t interval = Timer1->Interval();
    // 1. The memo is cleared about every 10 s.
    uint32_t t = m_tickCount++;
    if (static_cast<uint64_t>(interval) * t >= 9000) {
        m_tickCount = 0;
        MemoNMEA->Clear();
    }
    // 2. The port reopens at the new rate about 3 s after a baud change or a flash write.
    if (FReopenPending == 1) {
        // At 1 s the reopen happens on the fourth tick after the request: the count goes 0, 1, 2,
        // then 3 * 1000 = 3000. At 100 ms it takes 30 counts.
        if (static_cast<uint64_t>(interval) * m_reopenCount >= 3000) {
            m_reopenCount = 0;
            FReopenPending = 0;
            // The requested rate becomes the connection rate before the port closes and reopens,
            // with a 500 ms pause in between.
            CmbBaud->SetItemIndex(CmbSetBaud->ItemIndex());
            BtnCloseClick(this);
            zs::sys::CurrentClock().SleepMs(500);
            BtnOpenClick(this);
            if (!FThread) return;   // the reopen failed: there is no reader to time
        } else {
            ++m_reopenCount;
        }
    } else {
        m_reopenCount = 0;
    }
    // 3. Start timing.
    if (FAckOk != -1) {
        static const char* kModes[] = {"", "Hot Start", "Warm Start", "Cold Start", "Factory Reset"};
        if (FStartMode >= 1 && FStartMode <= 4) StatusBar1->SetPanelText(0, kModes[FStartMode]);
        if (FStartMode != 0) {
            uint8_t fixType;
            {
                // The fix type is read under the reader's lock, since the reader thread updates
                // that state.
                std::lock_guard<std::mutex> lock(FThread->Lock());
                fixType = FThread->State().FPosition.FixType;
            }
            if (fixType != 0) {
                // A fix ends the timing: the interval returns to 1 s and the mode clears, while
                // the last elapsed text stays in the panel.
                Timer1->SetInterval(1000);
                FStartMode = 0;
            } else {
                double elapsed = static_cast<double>(zs::sys::CurrentClock().NowMs() - FStartTime) / 1000.0;
                // Elapsed time is counted from the send: 12345 ms shows as 12.3 sec(s). At 1000 s
                // the timing gives up and shows the timeout.
                if (elapsed >= 1000) {
                    StatusBar1->SetPanelText(1, "TimeOut 1000 sec(s)");
                    Timer1->SetInterval(1000);
                    FStartMode = 0;
                } else {
                    StatusBar1->SetPanelText(1, rx::FormatFixed(elapsed, 1) + " sec(s)");
                }
            }
        }
    }
    // 4. Acknowledged commands.
    int32_t ok = FAckOk;
    // FAckOk is cleared before the box opens, so a later tick does not show the same
    // acknowledgement again.
    auto show = [this](const char* text) {
        FAckOk = 0;
        ShowMessage(text);
    };
    switch (ok) {
    // FAckOk is cleared, so the report lasts only while the reader keeps storing -1. The text
    // shows unless m_tickCount % 3 is 1, which blanks both panels. The start buttons stay disabled
    // until EnableControls runs.
    case -1:
        FAckOk = 0;
        if (m_tickCount % 3 == 1) {
            StatusBar1->SetPanelText(0, "");
            StatusBar1->SetPanelText(1, "");
        } else {
            StatusBar1->SetPanelText(0, "Problem   IC");
            StatusBar1->SetPanelText(1, "Please   Contact   QZR");
        }
        for (TButton* b : {BtnHot, BtnWarm, BtnCold, BtnFactory}) b->SetEnabled(false);
        break;
    // 160 acknowledges the current test: the repeats in step 6 stop and the status reads Enable.
    case 160:
        FAckOk = 0;
        FPowerTestAcked = 1;
        LabelCurrent->SetCaption("Enable");
        break;
    // 188 is consumed without a message.
    case 188: FAckOk = 0; break;
    case 220: show("Fix Update Rate Change!!"); break;
    // The message follows the radio buttons as they stand now, not as they stood when the command
    // was sent.
    case 301:
        show(RadioWAASEnable->Checked()   ? "WAAS Enable!!"
             : RadioRTCMEnable->Checked() ? "RTCM Enable!!"
                                          : "Disable All DGPS Correction!!");
        break;
    case 314: show("NMEA Setting OK!!"); break;
    case 319: show(RadioIntegrity->Checked() ? "WAAS Integrity Mode Enable!!" : "WAAS Test Mode Enable!!"); break;
    case 330: show("Datum Change!!"); break;
    case 390: show("Write Settings into Flash OK!!"); break;
    default: break;
    }
    // 5. Failed commands.
    int32_t fail = FAckFail.exchange(0);
    if (fail != 0) {
        switch (fail) {
        case 220: ShowMessage("Change Fix Update Rate Fail!!"); break;
        // A refused baud change or flash write also cancels the pending port reopen.
        case 251:
            FReopenPending = 0;
            ShowMessage("Change Baudrate Fail!!");
            break;
        case 314: ShowMessage("NMEA Setting Fail!!"); break;
        case 390:
            FReopenPending = 0;
            ShowMessage("Write Settings into Flash Fail!!");
            break;
        default: ShowMessage("Unknown Cmd!!"); break;
        }
    }
    // 6. The current test repeats its command once a second until the receiver acknowledges it.
    if (FPowerTestAcked == 0 && Timer1->Interval() >= 1000 && ChkBoxPower->Checked()) SendCommand(rx::kCmdCurrentTest);
}

// ---------------- setup and test pages ----------------

namespace {

// A box's text as a whole decimal number, blanks around it ignored; the conversion error otherwise.
int BoxNumber(const std::string& text) {
    // Blanks are spaces and tabs. An all-blank text passes an empty string to StrToInt, and
    // callers catch and show its EConvertError.
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    // For "  12 ", b = 2 and e = 3, so substr(2, 2) gives "12".
    return StrToInt(b == std::string::npos ? std::string() : text.substr(b, e - b + 1));
}

constexpr char kTextRateAbove255[] = "Warning!! The value of NMEA frequency doesn't allow more than 255.";

}  // namespace

bool TMainForm::ReadRates(rx::NmeaRates* rates) {
    // Order of the command: GLL, RMC, VTG, GGA, GSA, GSV, ZDA, MCHN.
    int32_t* fields[] = {&rates->gll, &rates->rmc, &rates->vtg, &rates->gga,
                         &rates->gsa, &rates->gsv, &rates->zda, &rates->mchn};
    // RateBoxes uses the same order, so box i fills field i.
    std::vector<TComboBox*> boxes = RateBoxes();
    try {
        for (size_t i = 0; i < boxes.size(); ++i) {
            int v = BoxNumber(boxes[i]->Text());
            // Each value must lie in 0 to kMaxRate. The first value out of range, or not a number,
            // stops the reading with a box; earlier fields stay set and the result is false.
            if (v < 0 || v > rx::kMaxRate) {
                ShowMessage(kTextRateAbove255);
                return false;
            }
            *fields[i] = v;
        }
    } catch (const EConvertError& e) {
        ShowMessage(e.what());
        return false;
    }
    return true;
}

void TMainForm::RestartReader() {
    if (!LinkOpen()) return;
    StopReader();
    if (LinkOpen()) StartReader();   // not when the link was closed while the reader stopped
}

void TMainForm::ClearStatusValues() {
    // Unlike ResetDisplay, this keeps the window title, the version label and both status bars.
    ClearSkyAndChart();
    for (TLabel* l : {LabelDate, LabelTime, LabelLat, LabelLon, LabelAlt, LabelFix, LabelSpeed, LabelTrack, LabelPDOP,
                      LabelHDOP, LabelVDOP})
        l->SetCaption("");
    ClearChannelGrid();
}

void TMainForm::BtnDefaultClick(TObject*) {
    std::vector<TComboBox*> boxes = RateBoxes();
    // In RateBoxes order, i < 6 sets GLL, RMC, VTG, GGA, GSA and GSV to 1 and ZDA and MCHN to 0.
    for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->SetItemIndex(i < 6 ? 1 : 0);
    UpdateBandwidth();
}

void TMainForm::BtnConfirmClick(TObject*) {
    rx::NmeaRates rates;
    if (!ReadRates(&rates)) return;
    std::string command = rx::BuildOutputRatesCommand(rates);
    // Without a link nothing is sent, but the status values are still cleared below.
    if (LinkOpen()) {
        rx::SendOutputRates(*this, command);
        RestartReader();
    }
    ClearStatusValues();
}

void TMainForm::BtnSetFixRateClick(TObject*) {
    int hz;
    try {
        hz = BoxNumber(CmbFixRate->Text());
    } catch (const EConvertError& e) {
        ShowMessage(e.what());
        return;
    }
    std::string command = rx::BuildFixRateCommand(hz);
    if (command.empty()) return;   // no interval for a rate below 1
    SendCommand(command);
}

void TMainForm::BtnSetBaudClick(TObject*) {
    int baud;
    try {
        baud = BoxNumber(CmbSetBaud->Text());
    } catch (const EConvertError& e) {
        ShowMessage(e.what());
        return;
    }
    // Only a serial link is reconfigured. FReopenPending makes Timer1Timer reopen the port at this
    // rate about 3 s later; the command goes out directly through Write.
    if (FComHandle.IsOpen() && !FUseSocket) {
        FReopenPending = 1;
        Write(rx::BuildBaudRateCommand(baud));
    }
    // The pause follows in every case, even when nothing was sent.
    zs::sys::CurrentClock().SleepMs(rx::kCommandPauseMs);
}

void TMainForm::BtnDGPSSetClick(TObject*) {
    // SBAS and Disable each send two commands with a reader restart between them. RTCM sends its
    // port rate, then the correction source, without a restart.
    if (RadioWAASEnable->Checked()) {
        SendCommand(rx::kCmdSbasSearchOn);
        RestartReader();
        SendCommand(rx::kCmdCorrectionSbas);
    } else if (RadioRTCMEnable->Checked()) {
        int baud;
        try {
            baud = BoxNumber(CmbRTCMBaud->Text());
        } catch (const EConvertError& e) {
            ShowMessage(e.what());
            return;
        }
        SendCommand(rx::BuildRtcmPortCommand(baud));
        SendCommand(rx::kCmdCorrectionRtcm);
    } else {
        SendCommand(rx::kCmdSbasSearchOff);
        RestartReader();
        SendCommand(rx::kCmdCorrectionNone);
    }
}

// With no datum selected the index -1 goes out as it is; the receiver refuses it and the refusal is shown.
void TMainForm::BtnDatumSetClick(TObject*) { SendCommand(rx::BuildDatumCommand(CmbDatum->ItemIndex())); }

void TMainForm::BtnIntegrityClick(TObject*) {
    SendCommand(RadioIntegrity->Checked() ? rx::kCmdSbasIntegrity : rx::kCmdSbasTest);
}

void TMainForm::BtnWakeUpClick(TObject*) {
    SendCommand(rx::kCmdWakeUp);
    RestartReader();
}

void TMainForm::BtnFlashSetClick(TObject*) {
    rx::FlashSettings f;
    // Rates are read first: a bad rate box stops here with its own message, and a bad number in
    // the other three boxes stops with the conversion error.
    if (!ReadRates(&f.rates)) return;
    try {
        f.fixRateHz = BoxNumber(CmbFixRate->Text());
        f.baud = BoxNumber(CmbSetBaud->Text());
        f.rtcmBaud = BoxNumber(CmbRTCMBaud->Text());
    } catch (const EConvertError& e) {
        ShowMessage(e.what());
        return;
    }
    f.writeProtect = ChkFlashProtect->Checked();
    // The datum index goes as it is, which is -1 when no datum is selected.
    f.datum = CmbDatum->ItemIndex();
    // Correction source: 2 for SBAS, 1 for RTCM, 0 for none, following the DGPS radio buttons.
    f.correction = RadioWAASEnable->Checked() ? 2 : RadioRTCMEnable->Checked() ? 1 : 0;
    std::string command = rx::BuildFlashCommand(f);
    // Over a socket the write is all. On a serial port the port also reopens about 3 s later, as
    // after a baud change, since the settings carry a baud rate.
    if (FUseSocket) {
        Write(command);
    } else if (FComHandle.IsOpen()) {
        FReopenPending = 1;
        Write(command);
    }
}

// The one form of the receiver tool: the pages, the link to the receiver (serial port or TCP), the reader
// thread, the NMEA log and the hidden keyboard actions.
#pragma once
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/outputfile.h"
#include "platform/vcl/vcl.h"
#include "receiver/desktop/NMEAThread.h"
#include "receiver/desktop/ReceiverLink.h"
#include "receiver/nmea/ReceiverCommands.h"

// The raw NMEA log: every piece appended exactly as read, in binary; the file's own lock keeps a write and
// the closing from meeting. A write that fails (a full disk) stops the log: what was written stays, nothing more
// is added, and OnWriteFailed is called once, on the reader thread, for the form to close it and say why.
class TNmeaLog : public orvex::PieceLog {
public:
    bool Open(const std::string& path);
    void Close() { m_file.Close(); }
    bool IsOpen() const { return m_file.IsOpen(); }
    void Append(const char* bytes, size_t count) override;
    // The open log's write failed; ErrorCode is the system's error number.
    bool Failed() const { return m_file.IsOpen() && m_file.Failed(); }
    int ErrorCode() const { return m_file.ErrorCode(); }
    const std::string& Path() const { return m_file.Path(); }
    std::function<void()> OnWriteFailed;

private:
    zs::sys::OutputFile m_file;
    std::atomic<bool> m_reported{false};
};

// Why a log could not be written, in words, for a system error number.
std::string LogWriteFailureReason(int err);

// A satellite of the sky plot: the centre of its circle on the 177 x 177 image, its number and its fill.
struct TSkyMark {
    int x = 0, y = 0;
    int32_t prn = 0;
    COLORREF colour = 0;
    bool operator==(const TSkyMark& o) const { return x == o.x && y == o.y && prn == o.prn && colour == o.colour; }
};
// North up, east right, the zenith at (90, 90), the horizon 72 pixels out (pi taken as 3.14, truncated).
TSkyMark SkyPlotMark(const rx::TSatInfo& sat);

class TMainForm : public TForm, public orvex::ReaderView, public rx::CommandLink {
public:
    TMainForm();
    ~TMainForm() override;

    // ---- members of the form ----
    std::unique_ptr<orvex::TNMEAThread> FThread;
    uint8_t FStartMode = 0;
    uint8_t FTestKind = 0;
    uint64_t FStartTime = 0;   // monotonic milliseconds of the clock seam when the start was sent
    int32_t FRfLevel = -85;
    int32_t FTestTick = 0;
    uint8_t FReopenPending = 0;
    orvex::SerialLink FComHandle;       // the receiver's serial port (open or not)
    TNmeaLog FLogFile;
    std::atomic<int32_t> FAckOk{0};
    std::atomic<int32_t> FAckFail{0};
    std::atomic<uint8_t> FPowerTestAcked{0};
    uint8_t FChartByChannel = 0;
    HANDLE FInstrumentHandle = nullptr;   // the signal generator's serial port (nullptr: closed)
    std::vector<TSkyMark> SkyMarks;   // what the sky plot shows now
    uint8_t FUseSocket = 0;
    orvex::SocketLink ClientSocket1;

    // ---- components ----
    TPageControl* PageControl1;
    TTabSheet *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5, *TabSheet6;
    TStatusBar *StatusBar1, *StatusBar2;
    TPanel* Panel1;
    TImage *ImgSV, *ImgSVOrig;   // the sky plot, and its background of horizon rings (hidden)
    TChart* ChartSNR;
    TBarSeries* Series1;
    TLabel *LabelDate, *LabelTime, *LabelLat, *LabelLon, *LabelAlt, *LabelFix, *LabelSpeed, *LabelTrack, *LabelPDOP,
        *LabelHDOP, *LabelVDOP;
    TButton *BtnHot, *BtnWarm, *BtnCold, *BtnFactory;
    TGroupBox *GrpComport, *GrpSocket;
    TComboBox *CmbCom, *CmbBaud;
    TButton *BtnOpen, *BtnClose;
    TEdit *EditIP, *EditSocket;
    TButton *BtnConnect, *BtnDisconnect;
    TComboBox *CmbGLL, *CmbRMC, *CmbVTG, *CmbGSA, *CmbGSV, *CmbGGA, *CmbZDA, *CmbMCHN;
    TButton *BtnDefault, *BtnConfirm, *BtnNMEAQuery;
    TLabel *LabelPercent, *LabelHz;
    TComboBox* CmbSetBaud;
    TButton* BtnSetBaud;
    TComboBox* CmbFixRate;
    TButton *BtnSetFixRate, *BtnQueryFixRate;
    TMemo* MemoNMEA;
    TButton *BtnLog, *BtnLogging;
    TRadioButton *RadioWAASEnable, *RadioRTCMEnable, *RadioBothDisable;
    TComboBox* CmbRTCMBaud;
    TButton *BtnDGPSSet, *BtnDGPSQuery;
    TComboBox* CmbDatum;
    TButton *BtnDatumQuery, *BtnDatumSet;
    TStringGrid* StringGrid1;
    TLabel* LabelCurrent;
    TCheckBox* ChkBoxPower;
    TButton* BtnWakeUp;
    TRadioButton *RadioTest, *RadioIntegrity;
    TButton *BtnIntegrity, *BtnQIntegrity;
    TGroupBox* GroupBox15;
    TCheckBox* ChkFlashProtect;
    TButton *BtnFlashSet, *BtnQFlash;
    // Sensitivity test bench (the signal generator's page).
    TComboBox *Cmb101Com, *Cmb101Baud, *Cmb101SV, *CmbDegrade;
    TButton *Btn101Open, *Btn101Close;
    TComboBox *CmbAcqTime, *CmbAcqCNR, *CmbTrackCNR, *CmbTrackDur;
    TLabel *LabelAcqResult, *LabelTrackResult;
    TEdit *EditAcqIteration, *EditTrackIteration;
    TButton *BtnAcqExport, *BtnTrackExport;
    TButton *BtnTestAcq, *BtnTestTrack, *BtnTestAll, *BtnTestStop;
    TLabel* LabelVersion;
    TButton* BtnQuery;
    TGroupBox* GroupBox6;
    TLabel* LabelTCXO;
    TButton* BtnTCXO;
    std::unique_ptr<TTimer> Timer1, Timer2;
    TSaveDialog SaveDialog1;

    // ---- handlers ----
    void FormCreate();
    void BtnOpenClick(TObject* sender);
    void BtnCloseClick(TObject* sender);
    void BtnConnectClick(TObject* sender);
    void BtnDisconnectClick(TObject* sender);
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();
    void ClientSocket1Error(int errorCode);
    void BtnLogClick(TObject* sender);
    void BtnLoggingClick(TObject* sender);
    void ShowTabExecute(TObject* sender);
    void FactoryResetExecute(TObject* sender);
    void SockConnectionExecute(TObject* sender);
    void ShowTCXOExecute(TObject* sender);
    void ShowVersionExecute(TObject* sender);
    void BtnQueryFixRateClick(TObject* sender);
    void BtnNMEAQueryClick(TObject* sender);
    void BtnQIntegrityClick(TObject* sender);
    void BtnDatumQueryClick(TObject* sender);
    void BtnQFlashClick(TObject* sender);
    void BtnTCXOClick(TObject* sender);
    void BtnDGPSQueryClick(TObject* sender);
    void QueryVersion();
    void DisableControls();
    void EnableControls();
    void ResetDisplay();
    void DrawSkyPlot(rx::TSentenceState& st);
    // What the Status page shows of a receiver state and of reply values (the reader's, or any other parse of a
    // stream): labels, sky plot, signal chart and channel grid; a reply's control.
    void ShowState(rx::TSentenceState& st);
    void ShowReplyValues(rx::DisplayStep step, const rx::TReplyValues& v, const rx::TSentenceState& st);
    void SetLastRates(const rx::ProprietaryReply& reply) { m_lastRates = reply; }
    void ChartSNRClick(TObject* sender);
    void ChartSNRDblClick(TObject* sender);
    void UpdateBandwidth();
    void Timer1Timer(TObject* sender);
    void BtnHotClick(TObject* sender);
    void BtnWarmClick(TObject* sender);
    void BtnColdClick(TObject* sender);
    void BtnFactoryClick(TObject* sender);
    void BtnDefaultClick(TObject* sender);
    void BtnConfirmClick(TObject* sender);
    void BtnSetFixRateClick(TObject* sender);
    void BtnSetBaudClick(TObject* sender);
    void BtnDGPSSetClick(TObject* sender);
    void BtnDatumSetClick(TObject* sender);
    void BtnIntegrityClick(TObject* sender);
    void BtnWakeUpClick(TObject* sender);
    void BtnFlashSetClick(TObject* sender);
    // Sensitivity test bench.
    void Btn101OpenClick(TObject* sender);
    void Btn101CloseClick(TObject* sender);
    bool SetRfLevel(int32_t level);
    void DisableTestControls();
    void EnableTestControls();
    void BtnTestAcqClick(TObject* sender);
    void BtnTestTrackClick(TObject* sender);
    void BtnTestAllClick(TObject* sender);
    void BtnTestStopClick(TObject* sender);
    void Timer2Timer(TObject* sender);

    // A link is open when the socket is in use or the serial port is open.
    bool LinkOpen() const { return FUseSocket || FComHandle.IsOpen(); }
    // Sends a command over the open link, then pauses; nothing without a link.
    void SendCommand(const std::string& command, uint32_t pauseMs = rx::kCommandPauseMs);

    // Texts of the form's own faults mended.
    static const char kTextLinkLost[];
    static const char kTextLogNotCreated[];
    static const char kTextLogWriteFailed[];   // followed by a blank and the reason

    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // ReaderView
    void Synchronize(orvex::TNMEAThread& reader, const std::function<void()>& call) override;
    void AppendToNmeaView(const std::vector<std::string>& lines) override;
    void ShowReply(rx::DisplayStep step) override;
    void RatesReply(const rx::ProprietaryReply& reply) override { m_lastRates = reply; }
    void UpdateDisplay() override;
    void Acknowledged(int32_t command, int32_t result) override;
    void LinkLost() override;
    void ReaderFinished() override;
    // CommandLink
    bool IsOpen() const override { return LinkOpen(); }
    bool IsSocket() const override { return FUseSocket != 0; }
    bool Write(std::string_view text) override;

    void CreateComponents();
    void StartReader();
    void StopReader(bool showKept = true);
    void ShowKept(orvex::TNMEAThread& reader);
    void ClearChannelGrid();
    void OnLinkLost();
    // A write of the log failed: the log is closed, "Logging ..." hidden and the reason shown.
    void OnLogFailed();
    std::vector<TComboBox*> RateBoxes() const;   // GLL, RMC, VTG, GGA, GSA, GSV, ZDA, MCHN
    std::vector<TControl*> m_commandControls;
    std::vector<std::unique_ptr<TControl>> m_owned;
    template <typename T, typename... A>
    T* Make(A&&... args) {
        auto* c = new T(std::forward<A>(args)...);
        m_owned.emplace_back(c);
        return c;
    }
    int m_statusBar2Tag = 0;
    void StartClick(rx::StartKind kind, uint8_t mode);
    // The rate boxes' texts as rates 0-255; false (with the message shown) for any other text.
    bool ReadRates(rx::NmeaRates* rates);
    void RestartReader();
    void ClearStatusValues();
    void ClearSkyAndChart();
    void DrawSkyBackground();
    // The signal chart's bars, filled only when they differ from those it shows.
    void ShowBars(const std::vector<TBarSeries::TBar>& bars);
    // Counters of the status timer: ticks (memo clearing, blinking of the problem report) and reopen ticks.
    uint32_t m_tickCount = 0;
    uint32_t m_reopenCount = 0;
    bool m_connecting = false;   // a connect is under way (the form is served meanwhile)
    rx::ProprietaryReply m_lastRates;   // the newest 514 reply, every field of it
    // Sensitivity test bench.
    void CreateBenchPage();
    void CloseInstrument();
    void WriteInstrument(const std::string& command);
    void StartBenchTest(uint8_t kind);
    bool BenchSatellite(int32_t* snr);
    void StepDown(int32_t threshold, int32_t snr);
    void ShowBenchResult(TLabel* label);
    void FinishTracking();
    uint8_t m_sightings = 0;   // consecutive ticks with the generator's satellite seen (acquisition)
    bool m_benchTickBusy = false;
};

extern TMainForm* MainForm;

// The private message a reader posts when its link is lost.
constexpr UINT WM_LINK_LOST = WM_USER + 1;
// The private message a reader posts when a write of the NMEA log failed.
constexpr UINT WM_LOG_FAILED = WM_USER + 2;

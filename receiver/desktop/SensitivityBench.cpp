// The sensitivity test bench: the signal generator on a second serial port, and the acquisition and tracking
// tests that Timer2 steps once a second while the reader watches the generator's satellite.
#include <string>
#include <vector>

#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "receiver/desktop/MainForm.h"
#include "receiver/nmea/NmeaText.h"

namespace {

constexpr int32_t kStartLevel = -85;     // dBm, where every test starts
constexpr int32_t kLowestLevel = -145;   // dBm, the generator is never set below this
constexpr uint32_t kOpenPauseMs = 500;
constexpr uint32_t kInstrumentPauseMs = 400;   // the generator has set its output before the receiver is looked at
constexpr uint32_t kColdStartPauseMs = 800;
constexpr int32_t kAcqGraceTicks = 10;   // ticks beyond the time-out before acquisition gives up
constexpr uint8_t kSightingsNeeded = 10; // more than this many sightings in a row: acquired
constexpr DWORD kInQueue = 4096;
constexpr DWORD kOutQueue = 32;

const char kTextCantOpen[] = "Can't Open ComPort!!";
const char kTextSettingError[] = "ComPort Setting Error!!";
const char kTextAcqFinish[] = "Acquisition Sensitivity Test Finish!";
const char kTextTrackFinish[] = "Tracking Sensitivity Test Finish!";

std::vector<std::string> Numbers(int from, int to, int step = 1) {
    std::vector<std::string> v;
    for (int i = from; i <= to; i += step) v.push_back(std::to_string(i));
    return v;
}

// The number a list box shows; its items are all numbers, so 0 only for an empty box.
int32_t BoxValue(const TComboBox* box) {
    int32_t v = 0;
    return rx::StrToIntStrict(box->Text(), &v) ? v : 0;
}

}  // namespace

void TMainForm::CreateBenchPage() {
    auto* setting = Make<TGroupBox>(TabSheet5, "GroupBoxSetting", "Setting", 2, 2, 292, 78);
    Cmb101Com = Make<TComboBox>(setting, "Cmb101Com", 8, 18, 80, 22, TComboBox::csDropDown);
    {
        std::vector<std::string> ports;
        for (int i = 1; i <= 100; ++i) ports.push_back("COM" + std::to_string(i));
        Cmb101Com->SetItems(ports);
        Cmb101Com->SetText("COM1");
    }
    Cmb101Baud = Make<TComboBox>(setting, "Cmb101Baud", 96, 18, 80, 22, TComboBox::csDropDown);
    Cmb101Baud->SetItems({"4800", "9600", "14400", "19200", "38400", "57600", "115200"});
    Cmb101Baud->SetItemIndex(3);   // 19200
    Btn101Open = Make<TButton>(setting, "Btn101Open", "Open", 200, 17, 80, 24);
    Btn101Close = Make<TButton>(setting, "Btn101Close", "Close", 200, 17, 80, 24);
    Btn101Close->Hide();
    auto* svLabel = Make<TLabel>(setting, "LabelSV", "SVid：", 8, 51, 36, 14);
    Cmb101SV = Make<TComboBox>(setting, "Cmb101SV", 44, 48, 44, 22);
    Cmb101SV->SetLabel(svLabel);
    Cmb101SV->SetItems(Numbers(1, 37));
    Cmb101SV->SetItemIndex(13);   // 14
    auto* degradeLabel = Make<TLabel>(setting, "LabelDegrade", "Degrade Signal (dB)：", 96, 51, 140, 14);
    CmbDegrade = Make<TComboBox>(setting, "CmbDegrade", 236, 48, 48, 22);   // "100" whole
    CmbDegrade->SetLabel(degradeLabel);
    CmbDegrade->SetItems(Numbers(0, 100));
    CmbDegrade->SetItemIndex(40);

    auto* acq = Make<TGroupBox>(TabSheet5, "GroupBoxAcq", "Acquisition (Cold Start)", 2, 84, 292, 100);
    auto* acqTimeLabel = Make<TLabel>(acq, "LabelAcqTime", "Time-out (sec)：", 8, 21, 96, 14);
    CmbAcqTime = Make<TComboBox>(acq, "CmbAcqTime", 108, 18, 58, 22);
    CmbAcqTime->SetLabel(acqTimeLabel);
    CmbAcqTime->SetItems(Numbers(10, 180, 10));
    CmbAcqTime->SetItemIndex(5);   // 60
    auto* acqBelow = Make<TLabel>(acq, "LabelAcqBelow", "Below", 8, 49, 40, 14);
    CmbAcqCNR = Make<TComboBox>(acq, "CmbAcqCNR", 50, 46, 50, 22);
    CmbAcqCNR->SetLabel(acqBelow);
    CmbAcqCNR->SetItems(Numbers(10, 60));
    CmbAcqCNR->SetItemIndex(10);   // 20
    Make<TLabel>(acq, "LabelAcqMeasure", "CNR        to measure", 106, 49, 130, 14);
    Make<TLabel>(acq, "LabelAcqSens", "Sensitivity：", 8, 77, 80, 14);
    LabelAcqResult = Make<TLabel>(acq, "LabelAcqResult", "?", 90, 77, 50, 14, TLabel::taRightJustify);
    Make<TLabel>(acq, "LabelAcqUnit", "dBm", 144, 77, 30, 14);
    EditAcqIteration = Make<TEdit>(acq, "EditAcqIteration", "1", 184, 18, 40, 22);
    EditAcqIteration->Hide();
    BtnAcqExport = Make<TButton>(acq, "BtnAcqExport", "Export", 210, 72, 70, 22);
    BtnAcqExport->Hide();

    auto* track = Make<TGroupBox>(TabSheet5, "GroupBoxTrack", "Tracking", 2, 188, 292, 100);
    auto* trackBelow = Make<TLabel>(track, "LabelTrackBelow", "Below", 8, 21, 40, 14);
    CmbTrackCNR = Make<TComboBox>(track, "CmbTrackCNR", 50, 18, 50, 22);
    CmbTrackCNR->SetLabel(trackBelow);
    CmbTrackCNR->SetItems(Numbers(10, 60));
    CmbTrackCNR->SetItemIndex(5);   // 15
    Make<TLabel>(track, "LabelTrackMeasure", "CNR        to measure", 106, 21, 130, 14);
    auto* durLabel = Make<TLabel>(track, "LabelTrackDur", "Duration (sec)：", 8, 49, 96, 14);
    CmbTrackDur = Make<TComboBox>(track, "CmbTrackDur", 108, 46, 58, 22);
    CmbTrackDur->SetLabel(durLabel);
    CmbTrackDur->SetItems(Numbers(10, 180, 10));
    CmbTrackDur->SetItemIndex(2);   // 30
    Make<TLabel>(track, "LabelTrackSens", "Sensitivity：", 8, 77, 80, 14);
    LabelTrackResult = Make<TLabel>(track, "LabelTrackResult", "?", 90, 77, 50, 14, TLabel::taRightJustify);
    Make<TLabel>(track, "LabelTrackUnit", "dBm", 144, 77, 30, 14);
    EditTrackIteration = Make<TEdit>(track, "EditTrackIteration", "1", 184, 46, 40, 22);
    EditTrackIteration->Hide();
    BtnTrackExport = Make<TButton>(track, "BtnTrackExport", "Export", 210, 72, 70, 22);
    BtnTrackExport->Hide();

    BtnTestAcq = Make<TButton>(TabSheet5, "BtnTestAcq", "Acq Only", 4, 296, 70, 24);
    BtnTestTrack = Make<TButton>(TabSheet5, "BtnTestTrack", "Track Only", 78, 296, 70, 24);
    BtnTestAll = Make<TButton>(TabSheet5, "BtnTestAll", "Test All", 152, 296, 70, 24);
    BtnTestAll->SetHint("Tracking test first, and then Acq test");
    BtnTestStop = Make<TButton>(TabSheet5, "BtnTestStop", "Stop !", 226, 296, 66, 24);
    BtnTestStop->SetEnabled(false);

    Btn101Open->OnClick = [this](TObject* s) { Btn101OpenClick(s); };
    Btn101Close->OnClick = [this](TObject* s) { Btn101CloseClick(s); };
    BtnTestAcq->OnClick = [this](TObject* s) { BtnTestAcqClick(s); };
    BtnTestTrack->OnClick = [this](TObject* s) { BtnTestTrackClick(s); };
    BtnTestAll->OnClick = [this](TObject* s) { BtnTestAllClick(s); };
    BtnTestStop->OnClick = [this](TObject* s) { BtnTestStopClick(s); };
}

// ---------------- the generator's port ----------------

void TMainForm::Btn101OpenClick(TObject*) {
    std::string name = "\\\\.\\" + Cmb101Com->Text();
    HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        orvex::ReportOpenFailure(Cmb101Com->Text(), GetLastError());
        ShowMessage(kTextCantOpen);
        return;
    }
    FInstrumentHandle = h;
    DCB dcb{};
    std::string mode = Cmb101Baud->Text() + ",n,8,1";
    if (!BuildCommDCB(mode.c_str(), &dcb) || !SetCommState(h, &dcb)) {
        CloseHandle(h);
        FInstrumentHandle = nullptr;
        ShowMessage(kTextSettingError);
        return;
    }
    COMMTIMEOUTS t{0, 0, orvex::kReadTimeoutMs, 0, 100};
    SetCommTimeouts(h, &t);
    SetupComm(h, kInQueue, kOutQueue);
    Sleep(kOpenPauseMs);
    Btn101Close->Show();
    for (TControl* c : std::vector<TControl*>{Cmb101Com, Cmb101Baud, Cmb101SV, CmbDegrade}) c->SetEnabled(false);
    EnableTestControls();
    WriteInstrument("MAIN:TEST 1");
    Sleep(kInstrumentPauseMs);
    WriteInstrument("MAIN:SV " + Cmb101SV->Text());
    Sleep(kInstrumentPauseMs);
}

void TMainForm::Btn101CloseClick(TObject*) {
    Timer2->SetEnabled(false);
    if (!FInstrumentHandle) return;
    CloseInstrument();
    for (TControl* c : std::vector<TControl*>{Cmb101Com, Cmb101Baud, Cmb101SV, CmbDegrade}) c->SetEnabled(true);
}

// Closes the generator's port and puts its page back to closed (the receiver port's Close does this too).
void TMainForm::CloseInstrument() {
    if (!FInstrumentHandle) return;
    CloseHandle(FInstrumentHandle);
    FInstrumentHandle = nullptr;
    Btn101Close->Hide();
    DisableTestControls();
    BtnTestStop->SetEnabled(false);
}

void TMainForm::WriteInstrument(const std::string& command) {
    std::string line = command + "\r\n";
    DWORD written = 0;
    WriteFile(FInstrumentHandle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool TMainForm::SetRfLevel(int32_t level) {
    if (!FInstrumentHandle) return false;
    WriteInstrument("MAIN:RFLVL " + std::to_string(level));
    Sleep(kInstrumentPauseMs);
    return true;
}

void TMainForm::DisableTestControls() {
    for (TControl* c : std::vector<TControl*>{CmbAcqCNR, CmbAcqTime, EditAcqIteration, BtnAcqExport, CmbTrackCNR,
                                              CmbTrackDur, EditTrackIteration, BtnTrackExport, BtnTestAcq,
                                              BtnTestTrack, BtnTestAll})
        c->SetEnabled(false);
}

void TMainForm::EnableTestControls() {
    for (TControl* c : std::vector<TControl*>{CmbAcqCNR, CmbAcqTime, EditAcqIteration, BtnAcqExport, CmbTrackCNR,
                                              CmbTrackDur, EditTrackIteration, BtnTrackExport, BtnTestAcq,
                                              BtnTestTrack, BtnTestAll})
        c->SetEnabled(true);
}

// ---------------- starting and stopping a test ----------------

void TMainForm::StartBenchTest(uint8_t kind) {
    if (!SetRfLevel(kStartLevel)) return;
    DisableTestControls();
    FTestKind = kind;
    FRfLevel = kStartLevel;
    (kind == 1 ? LabelAcqResult : LabelTrackResult)->SetCaption("?");
    FTestTick = 0;
    Timer2->SetEnabled(true);
    BtnTestStop->SetEnabled(true);
}

void TMainForm::BtnTestAcqClick(TObject*) { StartBenchTest(1); }
void TMainForm::BtnTestTrackClick(TObject*) { StartBenchTest(2); }
void TMainForm::BtnTestAllClick(TObject*) { StartBenchTest(3); }

void TMainForm::BtnTestStopClick(TObject*) {
    Timer2->SetEnabled(false);
    EnableTestControls();
    BtnTestStop->SetEnabled(false);
}

// ---------------- the test timer ----------------

// Whether the reader sees the generator's satellite with a signal, and its SNR. Without a reader (the link closed
// under a running test) nothing is seen.
bool TMainForm::BenchSatellite(int32_t* snr) {
    if (!FThread) return false;
    int32_t sv = BoxValue(Cmb101SV);
    std::lock_guard<std::mutex> lock(FThread->Lock());
    const rx::TSentenceState& st = FThread->State();
    for (int i = 0; i < rx::kSatSlots; ++i) {
        if (st.FSats[i].Prn == sv && st.FSats[i].Snr > 0) {
            *snr = st.FSats[i].Snr;
            return true;
        }
    }
    return false;
}

// Half the margin over the threshold at a time while there is more than 1 dB of it, else 1 dB.
void TMainForm::StepDown(int32_t threshold, int32_t snr) {
    int32_t margin = snr - threshold;
    FRfLevel -= margin > 1 ? static_cast<int32_t>(margin * 0.5) : 1;
    if (FRfLevel < kLowestLevel) FRfLevel = kLowestLevel;
    SetRfLevel(FRfLevel);
}

void TMainForm::ShowBenchResult(TLabel* label) { label->SetCaption(std::to_string(FRfLevel - BoxValue(CmbDegrade))); }

void TMainForm::FinishTracking() {
    if (FTestKind == 3) {
        // "Test All" goes on with the acquisition test, from the start level, without a cold start first.
        if (SetRfLevel(kStartLevel)) {
            FRfLevel = kStartLevel;
            LabelAcqResult->SetCaption("?");
            FTestKind = 1;
            FTestTick = 0;
        }
        return;
    }
    Timer2->SetEnabled(false);
    EnableTestControls();
    ShowMessage(kTextTrackFinish);
}

void TMainForm::Timer2Timer(TObject*) {
    // The cold start serves the interface while the old reader stops; a tick arriving meanwhile is dropped.
    if (m_benchTickBusy) return;
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_benchTickBusy);
    int32_t snr = 0;
    if (FTestKind == 1) {
        if (FTestTick == 0) {
            // A cold start over the serial link, with a fresh reader for the fresh receiver.
            if (FComHandle.IsOpen()) {
                StopReader();
                if (!FComHandle.IsOpen()) return;   // closed while the reader stopped: the test is over
                FComHandle.Write(rx::kCmdColdStart);
                Sleep(kColdStartPauseMs);
                StartReader();
            }
            ++FTestTick;
            return;
        }
        if (FTestTick > BoxValue(CmbAcqTime) + kAcqGraceTicks) {
            // Not acquired in time: the level before this one was the lowest acquired.
            Timer2->SetEnabled(false);
            ShowBenchResult(LabelAcqResult);
            EnableTestControls();
            ShowMessage(kTextAcqFinish);
            return;
        }
        if (FTestTick == 1) m_sightings = 0;
        if (BenchSatellite(&snr)) {
            if (++m_sightings > kSightingsNeeded) {
                m_sightings = 0;
                if (FRfLevel <= kLowestLevel) {
                    Timer2->SetEnabled(false);
                    ShowBenchResult(LabelAcqResult);
                    EnableTestControls();
                    ShowMessage(kTextAcqFinish);
                } else {
                    FTestTick = -1;   // the next tick cold-starts at the lower level
                    StepDown(BoxValue(CmbAcqCNR), snr);
                }
            }
        } else {
            m_sightings = 0;
        }
        ++FTestTick;
    } else if (FTestKind == 2 || FTestKind == 3) {
        bool found = BenchSatellite(&snr);
        if (FTestTick > BoxValue(CmbTrackDur) && found) {
            // Tracked for the whole duration: lower the level, or end at the lowest.
            FTestTick = 0;
            if (FRfLevel <= kLowestLevel) {
                ShowBenchResult(LabelTrackResult);
                FinishTracking();
            } else {
                StepDown(BoxValue(CmbTrackCNR), snr);
            }
        } else if (!found) {
            ShowBenchResult(LabelTrackResult);
            FinishTracking();
        }
        ++FTestTick;
    }
}

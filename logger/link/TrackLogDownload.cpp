#include "logger/link/TrackLogDownload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include "logger/tracks/TrackWriters.h"
#include "logger/tracks/FileErrorTexts.h"
#include "logger/link/AppSettings.h"
#include "logger/link/DataReply.h"
#include "logger/link/LoggerProtocol.h"
#include "platform/mfc/CString.h"
#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "platform/sys/filewrite.h"

std::atomic<int> g_ReaderEnabled{0};

namespace {

constexpr UINT kIdsAppTitle = 300;
constexpr UINT kIdsStatusIdle = 338;        // "Upload/Clear Status Message"
constexpr UINT kIdsStartUploading = 339;    // "Start Uploading..."
constexpr UINT kIdsUploadSucceed = 340;     // "Upload Succeed!"
constexpr UINT kIdsCreateFileOk = 383;      // "Create File OK"
constexpr UINT kIdsInterrupt = 392;         // "Transmission interrupt !"
constexpr UINT kIdsFilesNotWritten = 420;   // "Upload Failed! Some files were not written."
constexpr UINT kIdsFolderNotWritten = 421;  // "Some track log files could not be written into the folder:\n%s"
constexpr UINT kMbIconExclamation = 0x00000030;
constexpr char kNoDevice[] = "Upload Failed! No Device Connected! ";
constexpr char kTimerFailure[] = "Unable to obtain timer";
constexpr char kTimerCaption[] = "IDT_TIMER_0";
constexpr UINT kMbSystemModal = 0x00001000;
constexpr char kLogHead[] = "$PQZR182";
constexpr size_t kLogHeadLength = 8;
constexpr size_t kRepliesPerSectorBytes = TrackLogDownload::kChunksPerSector * data_reply::kLength;

uint64_t Now() { return zs::sys::CurrentClock().NowMs(); }

// Bytes of one sentence head may sit at the end of what has arrived.
const char* FindHead(const char* from, const char* end) {
    if (end - from < static_cast<ptrdiff_t>(kLogHeadLength)) return nullptr;
    const void* p = memmem(from, static_cast<size_t>(end - from), kLogHead, kLogHeadLength);
    return static_cast<const char*>(p);
}

}  // namespace

TrackLogDownload::TrackLogDownload(LoggerPort* port, DownloadView* view)
    : LoggerSender(port),
      m_view(view),
      m_records(new MemoryRecords),
      m_sector(new BYTE[kSectorSize]),
      m_collected(new TrackRecord[MemoryRecords::kSlotsPerSector]) {}

TrackLogDownload::~TrackLogDownload() { StopDownload(); }

std::string TrackLogDownload::Text(UINT id) const {
    CString s;
    s.LoadString(id);
    return s.str();
}

bool TrackLogDownload::PortIsOpen() const {
    return g_PortOpen && m_port && m_port->m_hPort && m_port->m_hPort != INVALID_HANDLE_VALUE && m_pReplyBuffer;
}

DWORD TrackLogDownload::LineBaud() const {
    if (theSettings.m_highSpeed) return kHighBaud;
    return m_port && m_port->m_baudRate > 0 ? static_cast<DWORD>(m_port->m_baudRate) : kNormalBaud;
}

DWORD TrackLogDownload::DownloadAmount(DWORD writeAddress, bool wrapped) {
    if (wrapped || writeAddress == 0) return kMemorySize;
    return std::min(writeAddress, kMemorySize);
}

int TrackLogDownload::ProgressPercent(DWORD sector, DWORD chunk, DWORD amount) {
    return static_cast<int>((static_cast<uint64_t>(sector) + chunk) * 100 / (amount | 0xFFFF));
}

// ---- Start and stop (user-interface thread) ----

void TrackLogDownload::OnUpload() {
    if (m_downloadRunning) return;
    if (m_downloadThread.joinable()) m_downloadThread.join();
    m_view->SetProgress(0);
    m_view->SetStatusLine(Text(kIdsStartUploading));
    // The status dialog exists before the thread that writes into it.
    m_view->PrepareUpload();
    m_stopRequested = false;
    m_downloadRunning = true;
    m_downloadThread = std::thread([this] {
        DownloadLog();
        std::lock_guard<std::mutex> lock(m_doneLock);
        m_downloadRunning = false;
        m_done.notify_all();
    });
}

void TrackLogDownload::RequestStop() {
    m_stopRequested = true;
    m_abort = 1;
    m_readerStop = true;
    std::lock_guard<std::mutex> lock(m_bufferLock);
    m_bufferChanged.notify_all();
}

bool TrackLogDownload::JoinDownload(DWORD milliseconds) {
    {
        std::unique_lock<std::mutex> lock(m_doneLock);
        if (!m_done.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !m_downloadRunning; }))
            return false;
    }
    if (m_downloadThread.joinable()) m_downloadThread.join();
    return true;
}

void TrackLogDownload::StopDownload() {
    RequestStop();
    // Every wait of the download has a bound and looks at the stop flag, so the join ends.
    if (m_downloadThread.joinable()) m_downloadThread.join();
    if (m_readerThread.joinable()) m_readerThread.join();
}

// ---- The download (download thread) ----

void TrackLogDownload::DownloadLog() {
    m_view->LockInterface();
    m_onBridge = m_port && m_port->IsUsbBridgePort();
    m_speedRestored = false;
    Outcome outcome = Outcome::Completed;
    bool transferred = false;
    if (!PortIsOpen()) {
        m_view->SetStatusLine(kNoDevice);
    } else if (!m_view->RunTransformDialog(&m_options)) {
        m_view->SetStatusLine(Text(kIdsStatusIdle));
    } else if (Stopping()) {
        outcome = Outcome::EarlyEnd;
    } else {
        outcome = RunTransfer();
        transferred = true;
    }
    if (outcome == Outcome::EarlyEnd) return FinishEarly();
    if (transferred && outcome == Outcome::Completed) FinishCompleted();
    if (transferred && outcome == Outcome::Aborted) FinishAborted();
    g_ReaderEnabled = 0;
    FinishDownload();
}

TrackLogDownload::Outcome TrackLogDownload::RunTransfer() {
    m_view->EnableKeepAlive(0);
    Sleep(kKeepAliveStopMs);
    m_amount = DownloadAmount(theSettings.m_writeAddress, theSettings.m_memoryWrapped != 0);
    ResetRecordBuffers();
    theSettings.m_commandSent = 1;
    ClearReplyBuffer();
    StartReader();
    if (m_onBridge) SwitchToHighSpeed();
    Outcome outcome = ReadSectors();
    StopReader();
    return outcome;
}

void TrackLogDownload::SwitchToHighSpeed() {
    theSettings.m_highSpeed = 1;
    SendLogCommand(14, kHighBaud, 0);
    Sleep(kSpeedSwitchMs);
    m_port->SetHighSpeed();
}

// Logger first, then the port: the command must reach the logger at the speed it is listening at.
void TrackLogDownload::RestoreSpeed() {
    theSettings.m_highSpeed = 1;   // the command goes out in pieces, as every command on a bridge
    SendLogCommand(14, kNormalBaud, 0);
    Sleep(kSpeedSwitchMs);
    m_port->RestoreBaudRate();
    theSettings.m_highSpeed = 0;
    m_speedRestored = true;
}

TrackLogDownload::Outcome TrackLogDownload::ReadSectors() {
    for (DWORD sector = 0; sector < m_amount; sector += kSectorSize) {
        Outcome outcome = ReadSector(sector);
        if (outcome != Outcome::Completed) return outcome;
    }
    return Outcome::Completed;
}

TrackLogDownload::Outcome TrackLogDownload::ReadSector(DWORD sector) {
    std::memset(m_sector.get(), 0, kSectorSize);
    m_chunksHeld = 0;
    m_highestChunk = 0;
    m_resume = false;
    m_passCut = false;
    m_resumesWithoutProgress = 0;
    for (;;) {
        // Only a pass cut short can leave replies on the line; a pass whose every reply came ended with the last.
        if (m_resume && m_passCut) DrainBeforeResume();
        else if (m_resume) DisableReader();
        if (Stopping() || !PortIsOpen()) return Outcome::EarlyEnd;
        SendZarvoCommand(6, "");   // keep-alive; its reply is not used
        if (m_onBridge && !m_watchdogRunning) StartWatchdog(kWatchdogMs, kWatchdogTimerId);
        // A resumed pass asks from the first missing chunk to the last missing one: the good chunks that came
        // after a damaged reply are kept, so one damaged reply costs one chunk again, not the rest of the sector.
        DWORD first = 0, end = kSectorSize;
        if (m_resume) {
            while (HaveChunk(first)) first += kChunkSize;
            while (HaveChunk(end - kChunkSize)) end -= kChunkSize;
        }
        if (!RequestChunks(sector + first, end - first)) return Stopping() ? Outcome::EarlyEnd : Outcome::Aborted;
        m_resume = false;
        EnableReader();
        PassResult result = ReceiveChunks(sector, first, end);
        if (result == PassResult::Resume) {
            m_resume = true;
            ++m_resumedPasses;
            if (++m_resumesWithoutProgress > kMaxResumes) {
                DisableReader();
                return Outcome::Aborted;
            }
            continue;   // the reader stays on while a line cut short drains
        }
        DisableReader();
        if (result == PassResult::EarlyEnd) return Outcome::EarlyEnd;
        if (result == PassResult::Aborted) return Outcome::Aborted;
        size_t collected = CollectSectorRecords(m_sector.get(), m_collected.get());
        (void)collected;   // the raw dump that used them is not offered by the options dialog
        ParseSectorRecords(m_sector.get());
        return Outcome::Completed;
    }
}

// A request that cannot be written is tried again a few times; it is never taken for an empty sector.
bool TrackLogDownload::RequestChunks(DWORD address, DWORD size) {
    for (int attempt = 0; attempt <= kRequestRetries; ++attempt) {
        if (Stopping() || !PortIsOpen()) return false;
        if (attempt > 0) Sleep(kRequestRetryMs);
        if (SendReadCommand(7, static_cast<int>(address), static_cast<int>(size))) return true;
    }
    return false;
}

TrackLogDownload::PassResult TrackLogDownload::ReceiveChunks(DWORD sector, DWORD first, DWORD end) {
    size_t search = 0;
    m_passCut = false;
    for (DWORD chunk = first; chunk < end; chunk += kChunkSize) {
        const char* data = WaitDataReply(&search, sector + chunk, chunk > first);
        if (Stopping() || !PortIsOpen()) return PassResult::EarlyEnd;
        if (m_abort) return PassResult::Aborted;
        if (data) {
            StoreChunk(sector, chunk, data);
            continue;
        }
        if (m_replyChecksumGood) return PortIsOpen() ? PassResult::Aborted : PassResult::EarlyEnd;
        // A damaged reply: the replies after it are still coming and are taken; the chunk is asked for again.
        if (m_replyDamaged) continue;
        m_passCut = true;   // stopped short, or the buffer ran full
        break;
    }
    return m_chunksHeld == ~uint32_t{0} ? PassResult::Complete : PassResult::Resume;
}

void TrackLogDownload::StoreChunk(DWORD sector, DWORD chunk, const char* data) {
    for (int i = 0; i < kTimerStopTries && m_watchdogRunning; ++i) StopWatchdog(kWatchdogTimerId);
    if (HaveChunk(chunk)) return;   // asked for again only as part of a span; the data is the same
    HexToBytes(data, m_sector.get() + chunk, static_cast<int>(kChunkSize));
    m_chunksHeld |= 1u << (chunk / kChunkSize);
    m_highestChunk = std::max(m_highestChunk, chunk);
    // The bar does not step back when a chunk asked for again comes after later ones.
    if (!m_abort) m_view->SetProgress(ProgressPercent(sector, m_highestChunk, m_amount));
    m_resumesWithoutProgress = 0;
}

// Before a resumed request the logger may still be sending the rest of the interrupted one: wait until
// the line is quiet (bounded by a whole sector's replies at the line speed), then start clean.
void TrackLogDownload::DrainBeforeResume() {
    const uint64_t start = Now();
    const uint64_t limit = kRepliesPerSectorBytes * 10 * 1000 * 3 / 2 / LineBaud() + 1000;
    std::unique_lock<std::mutex> lock(m_bufferLock);
    m_lastWaitingMs = 0;
    for (;;) {
        m_replyFill = 0;   // what comes now is stale
        m_bufferFull = false;
        uint64_t now = Now();
        if (Stopping() || m_abort) break;
        if (LineQuietFor(kResumeQuietMs) || now - start >= limit) break;
        m_bufferChanged.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs / 2));
    }
    g_ReaderEnabled = 0;
    m_replyFill = 0;
    lock.unlock();
    if (PortIsOpen()) m_port->PurgePort();
}

// ---- Reply wait (download thread) ----

int TrackLogDownload::CheckDataReply(const char* reply, int* result) {
    *result = data_reply::CheckDataReply(reply, data_reply::kLength);
    return *result;
}

// Quiet at the line, not only for the reader: bytes a slow reader has not fetched yet are still arriving.
bool TrackLogDownload::LineQuietFor(uint64_t ms) {
    const uint64_t now = Now();
    COMSTAT stat;
    if (m_port && m_port->m_hPort && ClearCommError(m_port->m_hPort, nullptr, &stat) && stat.cbInQue > 0)
        m_lastWaitingMs = now;
    return now - std::max(m_lastByteMs, m_lastWaitingMs) >= ms;
}

const char* TrackLogDownload::WaitDataReply(size_t* search, DWORD expected, bool repliesBegan) {
    using data_reply::Verdict;
    m_replyChecksumGood = 1;
    m_replyDamaged = false;
    std::unique_lock<std::mutex> lock(m_bufferLock);
    m_lastWaitingMs = 0;
    size_t consumed = *search;   // everything before this was a whole sentence
    for (;;) {
        if (Stopping() || m_abort || !PortIsOpen()) return nullptr;
        const char* begin = m_pReplyBuffer;
        const char* end = begin + m_replyFill;
        if (m_bufferFull) {
            m_replyChecksumGood = 0;   // a full buffer repeats the pass
            return nullptr;
        }
        const char* head = FindHead(begin + std::min(*search, m_replyFill), end);
        bool waitMore = true;
        if (head) {
            *search = static_cast<size_t>(head - begin);
            data_reply::Examined e = data_reply::ExamineDataReply(head, static_cast<size_t>(end - head), expected);
            switch (e.verdict) {
            case Verdict::Expected:
                *search += e.length;
                return head + data_reply::kDataOffset;
            case Verdict::NotData:
            case Verdict::Stale:
                *search += e.length;
                consumed = *search;
                waitMore = false;
                break;
            case Verdict::Bad:
                // The next search starts after this sentence's "$" (it is damaged), or at it (it is the whole
                // reply of a later chunk, the expected one being lost).
                if (!e.later) *search += 1;
                m_replyChecksumGood = 0;
                m_replyDamaged = true;
                return nullptr;
            case Verdict::Incomplete:
                break;
            }
        } else if (m_replyFill > kLogHeadLength) {
            *search = std::max(*search, m_replyFill - kLogHeadLength);   // a head may be half there
        }
        if (!waitMore) continue;
        // Bytes of something that never became the expected reply, then quiet at the line (not only for a reader
        // that is slow to run while the rest waits at the port): the reply was damaged.
        if (m_replyFill > consumed && LineQuietFor(kStalledReplyMs)) {
            m_replyChecksumGood = 0;
            return nullptr;
        }
        // The pass's replies stopped short (its last reply lost, or the logger fell silent mid-sector): ask again
        // from the first missing chunk rather than wait for the silence limit, which ends the whole download.
        if (repliesBegan && LineQuietFor(kStalledReplyMs)) {
            m_replyChecksumGood = 0;
            return nullptr;
        }
        m_bufferChanged.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
    }
}

// ---- Reader thread ----

void TrackLogDownload::StartReader() {
    {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        m_replyFill = 0;
        m_bufferFull = false;
        m_lastByteMs = Now();
    }
    g_ReaderEnabled = 0;
    m_readerStop = m_stopRequested.load();
    if (m_port && m_port->m_hPort) SetCommMask(m_port->m_hPort, EV_RXCHAR);
    m_readerThread = std::thread([this] { ReadSerialLoop(); });
}

void TrackLogDownload::StopReader() {
    m_readerStop = true;
    {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        g_ReaderEnabled = 0;
        m_bufferChanged.notify_all();
    }
    if (m_readerThread.joinable()) m_readerThread.join();
}

// A fill begins: the buffer is cleared and the silence is counted from now.
void TrackLogDownload::EnableReader() {
    std::lock_guard<std::mutex> lock(m_bufferLock);
    m_replyFill = 0;
    if (m_pReplyBuffer) m_pReplyBuffer[0] = '\0';
    m_bufferFull = false;
    m_lastByteMs = Now();
    g_ReaderEnabled = 1;
    m_bufferChanged.notify_all();
}

void TrackLogDownload::DisableReader() {
    std::lock_guard<std::mutex> lock(m_bufferLock);
    g_ReaderEnabled = 0;
}

// The comm layer offers no wait for readable data on a handle; a short pause through the clock keeps
// the reader from spinning while it costs at most a few hundred bytes of latency at 921600 baud.
void TrackLogDownload::WaitForPortData() { Sleep(kReaderPollMs); }

void TrackLogDownload::AbortFromReader() {
    std::lock_guard<std::mutex> lock(m_bufferLock);
    g_ReaderEnabled = 0;
    m_readerStop = true;
    m_abort = 1;
    m_bufferChanged.notify_all();
}

void TrackLogDownload::ReadSerialLoop() {
    while (!m_readerStop) {
        DWORD got = 0;
        bool failed = false;
        bool enabled;
        {
            std::unique_lock<std::mutex> lock(m_bufferLock);
            enabled = g_ReaderEnabled && !m_abort && PortIsOpen();
            if (!enabled) {
                m_lastByteMs = Now();   // silence counts only while a fill runs
                m_bufferChanged.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
                continue;
            }
            size_t space = kReplyBufferSize - m_replyFill;
            if (space == 0) {
                // Never past the buffer: the waiting pass sees it full and asks again.
                m_bufferFull = true;
                m_lastByteMs = Now();
                m_bufferChanged.notify_all();
            } else {
                char* at = m_pReplyBuffer + m_replyFill;
                // A read fails only when the line is gone (hang-up, device removed); an empty read succeeds.
                failed = !m_port->ReadPort(at, static_cast<DWORD>(std::min<size_t>(space, kReaderReadSize)), &got) &&
                         got == 0 && PortIsOpen();
                for (DWORD i = 0; i < got; ++i)
                    if (at[i] == '\0') at[i] = '?';   // a zero byte has no place in a sentence
                m_replyFill += got;
                m_pReplyBuffer[m_replyFill] = '\0';
                if (got) {
                    m_lastByteMs = Now();
                    m_bufferChanged.notify_all();
                }
            }
        }
        if (failed) return AbortFromReader();
        if (got) continue;
        uint64_t quiet;
        {
            std::lock_guard<std::mutex> lock(m_bufferLock);
            quiet = Now() - m_lastByteMs;
        }
        if (quiet >= kSilenceLimitMs) return AbortFromReader();
        WaitForPortData();
    }
}

// ---- Records ----

size_t TrackLogDownload::CollectSectorRecords(const BYTE* sector, TrackRecord* out) {
    return MemoryRecords::CollectSectorRecords(sector, out, MemoryRecords::kSlotsPerSector);
}

void TrackLogDownload::ParseSectorRecords(const BYTE* sector) { m_records->ParseSectorRecords(sector); }

void TrackLogDownload::ResetRecordBuffers() {
    m_records->Reset();
    m_names.Clear();
    m_resume = false;
    m_chunksHeld = 0;
    m_highestChunk = 0;
    m_replyChecksumGood = 1;
    m_resumesWithoutProgress = 0;
    m_resumedPasses = 0;
    m_abort = 0;
}

// ---- Watchdog ----

BOOL TrackLogDownload::StartWatchdog(UINT milliseconds, UINT id) {
    if (!m_view->SetWatchdogTimer(id, milliseconds)) {
        m_view->ShowMessage(kTimerFailure, kTimerCaption, kMbSystemModal);
        return 0;
    }
    m_watchdogRunning = true;
    return 1;
}

BOOL TrackLogDownload::StopWatchdog(UINT id) {
    if (!m_view->KillWatchdogTimer(id)) return 0;
    m_watchdogRunning = false;
    return 1;
}

void TrackLogDownload::OnTimer(UINT id) {
    for (int i = 0; i < kTimerStopTries && !m_view->KillWatchdogTimer(id); ++i) {
    }
    m_watchdogRunning = false;
    std::lock_guard<std::mutex> lock(m_bufferLock);
    m_abort = 1;
    g_ReaderEnabled = 0;
    m_readerStop = true;
    m_bufferChanged.notify_all();
}

// ---- Endings ----

void TrackLogDownload::FinishCompleted() {
    bool allWritten = WriteTrackFiles(m_options.trackLogFolder + "\\",
                    TrackFileInput{m_records->Ordered(), m_records->OrderedWaypointFlags(), m_records->WaypointMarkers(),
                                   m_options.writeTotal, theSettings.GetUserName().str()},
                    m_view->FileStatus(), &m_names);
    if (theSettings.m_keepAliveEnded == 1) m_view->EnableKeepAlive(1);
    bool converted;
    size_t copiesFailed = 0;
    if (m_options.combinePhotos) {
        m_options.combinePhotos = false;
        converted = ConvertTrackFilesWithPhotos(&copiesFailed);
    } else {
        converted = ConvertTrackFiles();
    }
    m_view->SetProgress(100);
    if (allWritten && converted) {
        // The track files are all there; GPS copies that are not must not hide behind plain success.
        m_view->SetStatusLine(copiesFailed ? zs::photos::CopiesFailedText(copiesFailed) : Text(kIdsUploadSucceed));
        return;
    }
    // Success would send the user on to "Clear", which erases the only copy: say what went wrong, and where.
    m_view->SetStatusLine(Text(kIdsFilesNotWritten));
    std::string text = Text(kIdsFolderNotWritten);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, m_options.trackLogFolder);
    m_view->ShowMessage(text, Text(kIdsAppTitle), kMbIconExclamation);
}

void TrackLogDownload::FinishAborted() {
    for (int i = 0; i < kTimerStopTries && m_watchdogRunning; ++i) StopWatchdog(kWatchdogTimerId);
    // The logger goes back to its normal speed while the port is still open.
    if (m_onBridge) RestoreSpeed();
    m_view->ShowMessage(Text(kIdsInterrupt), Text(kIdsAppTitle), 0);
    m_view->DisconnectQuiet();
    m_view->ShowConnectionPage();
    m_abort = 0;
}

void TrackLogDownload::FinishDownload() {
    if (m_onBridge && !m_speedRestored) {
        m_view->EnableKeepAlive(0);
        Sleep(kKeepAliveStopMs);
        RestoreSpeed();
        Sleep(kAfterRestoreMs);
    }
    if (theSettings.m_keepAliveEnded == 1) m_view->EnableKeepAlive(1);
    m_view->UnlockInterface();
    m_view->EnableFileStatusOk();
}

// The program is closing: nothing more on the interface.
void TrackLogDownload::FinishEarly() {
    StopReader();
    g_ReaderEnabled = 0;
    if (!Stopping()) Sleep(kEarlyEndMs);
}

// ---- Conversions ----

bool TrackLogDownload::ConvertOne(const std::string& base) {
    if (base.empty()) return true;
    const std::string output = MakeOutputName(base + ".trl", 1);
    ConversionFailure failure;
    if (ConvertTrackFile(base + ".trl", output, TrackFormat::Kml, zs::sys::FileMode::Text, &failure)) {
        m_view->FileStatus().AddLine(Text(kIdsCreateFileOk) + " " + output);
        return true;
    }
    m_view->FileStatus().AddLine(FileFailureLine(failure.created, output, failure.error));
    return false;
}

bool TrackLogDownload::ConvertTrackFiles() {
    bool all = true;
    for (const std::string& base : m_names.tracks) all = ConvertOne(base) && all;
    all = ConvertOne(m_names.total) && all;
    all = ConvertOne(m_names.waypoints) && all;
    return all;
}

// A photo KML beside every track file; at high speed the logger is kept awake while the photos are read.
// Every GPS copy that was not written is told below its KML's line, with its reason: each track's linking
// starts the photo page's list afresh, so the status dialog is the one list that keeps them all.
bool TrackLogDownload::ConvertTrackFilesWithPhotos(size_t* copiesFailed) {
    const bool highSpeed = theSettings.m_highSpeed != 0;
    if (highSpeed) m_view->EnableKeepAlive(1);
    zs::photos::PhotoFolderCache cache;
    bool all = true;
    std::set<std::string> copiesMissing;   // the total file links the tracks' photos again
    auto linkOne = [&](const std::string& base) {
        if (base.empty()) return;
        const std::string output = MakeOutputName(base + ".trl", 1);
        std::vector<std::string> failedCopies;
        const zs::photos::PhotoLinkOutcome outcome =
            m_view->CombineTrackWithPhotos(base + ".trl", output, m_options.photoFolder, &cache, &failedCopies);
        if (outcome == zs::photos::PhotoLinkOutcome::Done) {
            m_view->FileStatus().AddLine(Text(kIdsCreateFileOk) + " " + output);
        } else {
            // A KML that could not be written tells why through the last error, as a file call does.
            const bool kmlFailed = outcome != zs::photos::PhotoLinkOutcome::TrackUnreadable;
            const int error = kmlFailed ? zs::sys::ErrnoOfWin32FileError(GetLastError()) : 0;
            m_view->FileStatus().AddLine(
                FileFailureLine(outcome == zs::photos::PhotoLinkOutcome::KmlUnfinished, output, error));
            all = false;
        }
        for (const std::string& line : failedCopies) m_view->FileStatus().AddLine(line);
        copiesMissing.insert(failedCopies.begin(), failedCopies.end());
    };
    for (const std::string& base : m_names.tracks) linkOne(base);
    linkOne(m_names.total);
    linkOne(m_names.waypoints);
    if (highSpeed) m_view->EnableKeepAlive(0);
    *copiesFailed = copiesMissing.size();
    return all;
}

// Without a photo page: the shared settings, nothing listed.
zs::photos::PhotoLinkOutcome DownloadView::CombineTrackWithPhotos(const std::string& trackPath,
                                                                  const std::string& kmlPath,
                                                                  const std::string& photoFolder,
                                                                  zs::photos::PhotoFolderCache* cache,
                                                                  std::vector<std::string>* failedCopies) {
    struct Silent : zs::photos::PhotoLinkReport {
        void ClearList() override {}
        void AddListLine(const std::string&) override {}
        std::string CountsText() override { return std::string(); }
        void SetCountsText(const std::string&) override {}
    } silent;
    int days = 0, hours = 0, minutes = 0, seconds = 0;
    theSettings.GetCalibration(&days, &hours, &minutes, &seconds);
    zs::photos::PhotoLinkRequest request;
    request.trackPath = trackPath;
    request.photoFolder = photoFolder;
    request.kmlPath = kmlPath;
    request.settings = {theSettings.m_timeZone,
                        int64_t{seconds} + 60 * int64_t{minutes} + 3600 * int64_t{hours} + 86400 * int64_t{days},
                        theSettings.m_writeGpsToPhoto == 1};
    request.fromDownload = true;
    request.cache = cache;
    return zs::photos::LinkPhotos(request, silent, failedCopies);
}

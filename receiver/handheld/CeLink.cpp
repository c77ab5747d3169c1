#include "receiver/handheld/CeLink.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "receiver/handheld/NmeaViewText.h"
#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/NmeaText.h"
#include "receiver/nmea/SentenceDispatch.h"

namespace orvexce {

const char kTextOpenComFail[] = "Open COM Fail!";
const char kTextComPortNoOpen[] = "Com Port No Open!";
const char kTextCommandSendFail[] = "Command Send Fail!";
const char kTextCreateThreadFail[] = "Create RS232 Thread Fail!";

namespace {
constexpr size_t kReleaseChars = 29;   // 30-byte texts of the firmware reply
constexpr size_t kRateReplyChars = 74; // 75-byte text of the rate reply

std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }
}  // namespace

bool ParseBaudText(std::string_view text, int32_t* baud) {
    int32_t v = 0;
    if (!rx::StrToIntStrict(text, &v) || v <= 0) return false;
    *baud = v;
    return true;
}

CeLink::CeLink(LinkView& view) : m_view(view) {}

CeLink::~CeLink() { Close(); }

void CeLink::ResetReceiverState() {
    std::lock_guard<std::mutex> g(m_stateLock);
    m_assembler.Clear();
    m_state = rx::TSentenceState{};
    m_replies = ReplyValues{};
    m_kept = DisplayFrame{};
    m_hasKept = false;
}

bool CeLink::OpenComPort(const std::string& port, const std::string& baud) {
    // The name with its colon, as the device is known ("COM3:").
    std::string name = port + ":";
    int32_t rate = 0;
    HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        zs::serial::ReportOpenFailure(port, GetLastError());
        m_view.ShowMessage(kTextOpenComFail);
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // A baud text that is no rate would leave a port reported open that cannot talk: refuse it.
    if (!ParseBaudText(baud, &rate)) {
        CloseHandle(h);
        std::fprintf(stderr, "Cannot open %s: \"%s\" is no line speed\n", port.c_str(), baud.c_str());
        m_view.ShowMessage(kTextOpenComFail);
        return false;
    }
    // A port that takes no line settings says why: no serial device, a device gone, a speed its driver refuses.
    if (!GetCommState(h, &dcb) || (dcb.BaudRate = static_cast<DWORD>(rate), !SetCommState(h, &dcb))) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        zs::serial::ReportLineFailure(port, static_cast<unsigned long>(rate), error);
        m_view.ShowMessage(kTextOpenComFail);
        return false;
    }
    // Reads return after a bounded wait, so the reader comes back to its hold and stop flags.
    COMMTIMEOUTS t{0, 0, kReadPollMs, 0, kWriteTimeoutMs};
    SetCommTimeouts(h, &t);
    PurgeComm(h, PURGE_TXCLEAR | PURGE_RXCLEAR);
    m_port = h;
    return true;
}

void CeLink::StartReaderThread() {
    if (m_thread.joinable() || !m_port) return;
    {
        std::lock_guard<std::mutex> g(m_control);
        m_stop = false;
        m_held = false;
    }
    m_lost = false;
    try {
        m_thread = std::thread([this] { ReaderThreadProc(); });
    } catch (const std::system_error&) {
        m_view.ShowMessage(kTextCreateThreadFail);
        m_view.QuitProgram();
    }
}

void CeLink::StopReaderThread() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> g(m_control);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    std::lock_guard<std::mutex> g(m_control);
    m_stop = false;
    m_held = false;
}

void CeLink::Close() {
    StopReaderThread();
    if (m_port) {
        CloseHandle(m_port);
        m_port = nullptr;
    }
    CloseNmeaLog();
}

bool CeLink::HoldReader() {
    // A reader that ended on a lost port holds nothing any more.
    if (!m_thread.joinable() || m_lost) return true;
    std::unique_lock<std::mutex> g(m_control);
    m_holdRequested = true;
    m_wake.notify_all();
    // The reader reaches its hold at the top of its loop, within one read time-out plus the piece it handles.
    for (int tries = 0; tries <= kBusyTries; ++tries) {
        if (m_held) return true;
        m_wake.wait_for(g, std::chrono::milliseconds(kBusyPollMs));
    }
    return m_held;
}

void CeLink::ReleaseReader() {
    {
        std::lock_guard<std::mutex> g(m_control);
        m_holdRequested = false;
    }
    m_wake.notify_all();
}

bool CeLink::ReaderHeld() {
    std::lock_guard<std::mutex> g(m_control);
    return m_held;
}

bool CeLink::SendCommand(std::string_view text) {
    if (!m_port) {
        m_view.ShowMessage(kTextComPortNoOpen);
        return false;
    }
    // A reader still busy after the bound stays asked to hold and holds at its next turn; the command goes
    // out either way.
    HoldReader();
    DWORD written = 0;
    BOOL ok = WriteFile(m_port, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    bool sent = ok && written == text.size();
    if (!sent) m_view.ShowMessage(kTextCommandSendFail);
    Sleep(kSendPauseMs);
    ReleaseReader();
    return sent;
}

bool CeLink::OpenNmeaLog(const std::string& path) {
    std::lock_guard<std::mutex> g(m_logLock);
    if (m_log) return true;
    m_log = std::fopen(path.c_str(), "ab");
    return m_log != nullptr;
}

void CeLink::CloseNmeaLog() {
    std::lock_guard<std::mutex> g(m_logLock);
    if (m_log) std::fclose(m_log);
    m_log = nullptr;
}

bool CeLink::NmeaLogOpen() {
    std::lock_guard<std::mutex> g(m_logLock);
    return m_log != nullptr;
}

rx::TSentenceState CeLink::State() {
    std::lock_guard<std::mutex> g(m_stateLock);
    return m_state;
}

ReplyValues CeLink::Replies() {
    std::lock_guard<std::mutex> g(m_stateLock);
    return m_replies;
}

void CeLink::ClearAcks() {
    std::lock_guard<std::mutex> g(m_stateLock);
    m_replies.ackDone = 0;
    m_replies.ackFailed = 0;
}

int32_t CeLink::TakeAckDone() {
    std::lock_guard<std::mutex> g(m_stateLock);
    return std::exchange(m_replies.ackDone, 0);
}

int32_t CeLink::TakeAckFailed() {
    std::lock_guard<std::mutex> g(m_stateLock);
    return std::exchange(m_replies.ackFailed, 0);
}

void CeLink::SetRtcmBaud(int32_t baud) {
    std::lock_guard<std::mutex> g(m_stateLock);
    m_replies.rtcmBaud = baud;
}

void FoldFrame(DisplayFrame& older, DisplayFrame&& newer) {
    rx::TSentenceState& was = older.state;
    rx::TSentenceState& now = newer.state;
    // A cycle completed before and not again since: its table is the one to draw (a newer cycle may have begun).
    if (was.FGsvDone && !now.FGsvDone) {
        std::copy(std::begin(was.FSats), std::end(was.FSats), std::begin(now.FSats));
        now.FPosition.InView = was.FPosition.InView;
        now.FGsvDone = 1;
    }
    if (was.FChannelsReady && !now.FChannelsReady) {
        std::copy(std::begin(was.FChannels), std::end(was.FChannels), std::begin(now.FChannels));
        now.FChannelsReady = 1;
    }
    was = now;
    auto& lines = older.nmeaLines;
    for (std::string& line : newer.nmeaLines) lines.push_back(std::move(line));
    if (lines.size() > kNmeaViewLines)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kNmeaViewLines));
    auto& replies = older.replies;
    for (rx::ProprietaryReply& r : newer.replies) {
        replies.erase(std::remove_if(replies.begin(), replies.end(),
                                     [&](const rx::ProprietaryReply& old) { return old.kind == r.kind; }),
                      replies.end());
        replies.push_back(std::move(r));
    }
}

void CeLink::ReaderThreadProc() {
    pthread_setname_np(pthread_self(), "RS232Thread");
    char piece[128];
    for (;;) {
        {
            // The only place the reader stops or holds: it holds nothing the interface thread needs here. What it
            // kept goes to the view first, so a command's caller and a closing page see every piece read.
            std::unique_lock<std::mutex> g(m_control);
            while ((m_stop || m_holdRequested) && m_hasKept) {
                g.unlock();
                HandOver();
                g.lock();
            }
            if (m_stop) return;
            if (m_holdRequested) {
                m_held = true;
                m_wake.notify_all();
                m_wake.wait(g, [&] { return !m_holdRequested || m_stop; });
                m_held = false;
                if (m_stop) return;
            }
        }
        // A read asks for a whole piece with only the total as its bound: holding the start of a burst, the serial
        // read sleeps until the rest can have come or the total ran out, so the reader does not gather a line itself
        // (the assembly joins pieces cut anywhere). The viewer reads what waits and rests in a line on its own.
        DWORD got = 0;
        if (!ReadFile(m_port, piece, static_cast<DWORD>(kReadPiece), &got, nullptr)) {
            // A failed read is a device that went or hung up: it fails at once, for ever. The reader ends and
            // the interface closes the link, after showing what came before.
            HandOver();
            {
                std::lock_guard<std::mutex> g(m_control);
                if (m_stop) return;
            }
            m_lost = true;
            m_view.LinkLost();
            return;
        }
        if (got == 0) {
            HandOver();
            continue;
        }
        KeepPiece(piece, got);
        // A short read waited out its time: the burst is over. A reply shows at once; a line that never pauses
        // shows at the screen's pace.
        if (got < kReadPiece || !m_kept.replies.empty() ||
            std::chrono::steady_clock::now() - m_keptSince >= std::chrono::milliseconds(kHandOverMs))
            HandOver();
    }
}

void CeLink::HandlePiece(const char* piece, size_t count) {
    KeepPiece(piece, count);
    HandOver();
}

void CeLink::HandOver() {
    if (!m_hasKept) return;
    DisplayFrame frame = std::move(m_kept);
    m_kept = DisplayFrame{};
    m_hasKept = false;
    ++m_handedOver;
    m_view.QueueFrame(std::move(frame));
}

void CeLink::KeepPiece(const char* piece, size_t count) {
    {
        std::lock_guard<std::mutex> g(m_logLock);
        // Flushed piece by piece: whatever ends the program, every byte read is in the file.
        if (m_log) {
            std::fwrite(piece, 1, count, m_log);
            std::fflush(m_log);
        }
    }
    // The parsers see the piece as text: up to its first zero byte.
    size_t textLength = strnlen(piece, count);
    DisplayFrame frame;
    {
        std::lock_guard<std::mutex> g(m_stateLock);
        m_assembler.AssembleBuffer(std::string_view(piece, textLength));
        for (std::string& line : rx::NmeaViewLines(m_assembler.Work())) frame.nmeaLines.push_back(line + "\r\n");
        rx::DispatchSentences(m_assembler.Work(), m_state, [&](const rx::ProprietaryReply& r) {
            switch (r.kind) {
            case rx::ReplyKind::Ack:
                if (r.result == 3) m_replies.ackDone = r.value;
                else if (r.result == 2) m_replies.ackFailed = r.value;
                break;
            case rx::ReplyKind::RtcmPort:
                m_replies.rtcmBaud = r.rtcmFixedFields ? r.value : 0;
                break;
            case rx::ReplyKind::Firmware:
                m_replies.firmwareRelease = Cut(r.release, kReleaseChars);
                m_replies.firmwareBuild = Cut(r.build, kReleaseChars);
                break;
            case rx::ReplyKind::NmeaRates:
                m_replies.rateReply = Cut(r.text, kRateReplyChars);
                break;
            default:
                break;
            }
            frame.replies.push_back(r);
        });
        rx::MarkUsedSatellites(m_state);
        frame.state = m_state;
        // The display consumes a completed cycle and a channel sentence: the next frames carry them only when the
        // receiver completes them again.
        m_state.FGsvDone = 0;
        m_state.FChannelsReady = 0;
    }
    ++m_pieces;
    if (m_hasKept) {
        FoldFrame(m_kept, std::move(frame));
    } else {
        m_kept = std::move(frame);
        m_hasKept = true;
        m_keptSince = std::chrono::steady_clock::now();
    }
}

}  // namespace orvexce

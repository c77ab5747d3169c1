/*
 * Carries out the older loggers' block transfer over an OldTransferLink and reports through an
 * OldTransferView. Upload and Send each reset the counters, run WakeUp to find a port that
 * answers, and then hand over to TransferLog or TransferFile; both of those finish in SendEnd.
 * Every wait polls the link through ReadByte, WaitAnswer, ReadExact or Pause against the process
 * clock and checks m_stop, so RequestStop from another thread ends the transfer at its next wait.
 * m_total, m_accepted and m_lastPercent are shared by the phases and feed ShowProgress, while the
 * static protocol pieces hold no state.
 */
#include "logger/link/OldBlockTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logger/link/AppSettings.h"
#include "logger/link/LoggerPort.h"
#include "logger/link/LoggerProtocol.h"
#include "platform/mfc/CString.h"
#include "platform/sys/clock.h"

// ---- the connection page's port as a link ----

bool LoggerPortLink::IsUsbBridgePort() { return m_port.IsUsbBridgePort() != FALSE; }

// Accepts only "COM" followed by a decimal number in 1..256 with nothing after it, and returns it
// zero-based: "COM3" gives 2, while "COM0", "COM257", "COM3x" or "LPT1" give -1.
int LoggerPortLink::PortNumber() {
    const char* name = m_port.m_portName.c_str();
    if (std::strncmp(name, "COM", 3) != 0) return -1;
    char* end = nullptr;
    long n = std::strtol(name + 3, &end, 10);
    if (end == name + 3 || *end != '\0' || n < 1 || n > 256) return -1;
    return static_cast<int>(n) - 1;
}

void LoggerPortLink::SetPortNumber(int n) { m_port.SetPortNumber(n); }

void LoggerPortLink::ResetPortName() { m_port.m_portName = "COM1"; }

bool LoggerPortLink::EnsurePortOpen() { return m_port.EnsurePortOpen() != FALSE; }

void LoggerPortLink::PurgePort() { m_port.PurgePort(); }

// A failed read is reported as 0 bytes, the same as nothing having arrived.
DWORD LoggerPortLink::Read(void* buffer, DWORD count) {
    DWORD got = 0;
    if (!m_port.ReadPort(buffer, count, &got)) return 0;
    return got;
}

// A short write counts as a failure even when WritePort itself succeeds.
bool LoggerPortLink::Write(const void* buffer, DWORD count) {
    DWORD written = 0;
    return m_port.WritePort(buffer, count, &written) && written == count;
}

// ---- protocol pieces ----

BYTE OldBlockTransfer::Checksum7(const BYTE* data, size_t size) {
    // The sum wraps modulo 256 and only its low 7 bits are kept, so the check is 0..127; for
    // example 0x7F + 0x02 = 0x81 gives 0x01.
    BYTE sum = 0;
    for (size_t i = 0; i < size; ++i) sum = static_cast<BYTE>(sum + data[i]);
    return static_cast<BYTE>(sum & 0x7F);
}

std::string OldBlockTransfer::WakeCommand(int type) { return BuildShortLogSentence(type, 0, 0); }

// Rounds up to whole 512-byte blocks: 1 gives 512, 512 stays 512, 513 gives 1024, and 0 stays 0.
uint64_t OldBlockTransfer::PaddedLength(uint64_t length) {
    return (length + kBlockData - 1) / kBlockData * kBlockData;
}

uint64_t OldBlockTransfer::TotalFromLengthRecord(const BYTE record[4]) {
    // Only the first three bytes form the block count, low byte first; record[3] is ignored. For
    // example {2, 1, 0, x} is 258 blocks, or 132096 bytes.
    uint64_t blocks = record[0] | (static_cast<uint64_t>(record[1]) << 8) | (static_cast<uint64_t>(record[2]) << 16);
    return blocks * kBlockData;
}

std::string OldBlockTransfer::TransferHeader(const char* type, uint32_t total) {
    // The result is the first four characters of type, then total as four little-endian bytes,
    // then CR LF; a total of 1024 gives the bytes 00 04 00 00.
    std::string header(type, 4);
    for (int i = 0; i < 4; ++i) header += static_cast<char>((total >> (8 * i)) & 0xFF);
    header += "\r\n";
    return header;
}

std::vector<BYTE> OldBlockTransfer::BuildFrame(const std::vector<BYTE>& file, uint64_t position, uint64_t total,
                                               uint64_t* consumed) {
    // Byte 1 only holds the checksum's place until the payload is complete.
    std::vector<BYTE> frame{0x01, 0x00};
    uint64_t at = position;
    while (at < total && frame.size() - 2 < kMaxFrameData) {
        // Past the file's end the frame carries 0xFF up to the announced length.
        BYTE b = at < file.size() ? file[static_cast<size_t>(at)] : 0xFF;
        frame.push_back(b);
        ++at;
        size_t n = frame.size();
        // n >= 4 makes sure that both CR and LF are payload bytes. For example, the file
        // "AB\r\nCD" gives a first frame with payload "AB\r" and consumed 3, and the next frame
        // starts at the LF.
        if (n >= 4 && frame[n - 2] == '\r' && frame[n - 1] == '\n') {
            // A line ends the frame; its LF opens the next one.
            frame.pop_back();
            --at;
            break;
        }
    }
    *consumed = at - position;
    // The check covers only the payload. It is written before the closing CR LF is appended.
    frame[1] = Checksum7(frame.data() + 2, frame.size() - 2);
    frame.push_back('\r');
    frame.push_back('\n');
    return frame;
}

int OldBlockTransfer::ProgressPercent(uint64_t accepted, uint64_t total) {
    if (total == 0) return 100;
    // accepted is clamped to total: 1536 of 2048 gives 75, and an empty total counts as 100.
    return static_cast<int>(std::min<uint64_t>(accepted, total) * 100 / total);
}

// ---- the transfer ----

OldBlockTransfer::OldBlockTransfer(OldTransferLink& link, OldTransferView& view) : m_link(link), m_view(view) {}

std::string OldBlockTransfer::Text(UINT id) const { return LoadText(id).str(); }

bool OldBlockTransfer::Pause(DWORD ms) {
    // Slices, so that a stop request ends the wait early.
    uint64_t end = zs::sys::CurrentClock().NowMs() + ms;
    for (;;) {
        if (m_stop) return false;
        uint64_t now = zs::sys::CurrentClock().NowMs();
        if (now >= end) return true;
        Sleep(static_cast<DWORD>(std::min<uint64_t>(end - now, kPollMs)));
    }
}

bool OldBlockTransfer::WriteText(const std::string& text) {
    return m_link.Write(text.data(), static_cast<DWORD>(text.size()));
}

int OldBlockTransfer::ReadByte() {
    BYTE b = 0;
    // A received zero byte looks the same as silence, since both return 0.
    return m_link.Read(&b, 1) == 1 ? b : 0;
}

// Bytes that are not in answers are dropped. The deadline is fixed at the start, so unrecognised
// bytes never extend it. The two negative results (kTimeout, kStop) are what callers test with <
// 0. It sleeps only when nothing arrived, so a burst of other bytes is drained without delay.
int OldBlockTransfer::WaitAnswer(const char* answers) {
    uint64_t deadline = zs::sys::CurrentClock().NowMs() + kSilenceMs;
    for (;;) {
        if (m_stop) return kStop;
        int b = ReadByte();
        if (b && std::strchr(answers, b)) return b;
        if (zs::sys::CurrentClock().NowMs() >= deadline) return kTimeout;
        if (!b) Sleep(kPollMs);
    }
}

// Unlike WaitAnswer, the silence timer restarts with every byte that arrives, so a slow but steady
// stream never times out.
bool OldBlockTransfer::ReadExact(BYTE* buffer, DWORD count) {
    DWORD fill = 0;
    uint64_t lastByte = zs::sys::CurrentClock().NowMs();
    while (fill < count) {
        if (m_stop) return false;
        DWORD got = m_link.Read(buffer + fill, count - fill);
        uint64_t now = zs::sys::CurrentClock().NowMs();
        if (got) {
            fill += got;
            lastByte = now;
            continue;
        }
        if (now - lastByte >= kSilenceMs) return false;
        Sleep(kPollMs);
    }
    return true;
}

void OldBlockTransfer::ShowProgress() {
    int percent = ProgressPercent(m_accepted, m_total);
    // The view is updated only when the percentage changes. While it is still 0, every call is
    // passed on, so the bar shows 0 at the start.
    if (percent != m_lastPercent || m_lastPercent == 0) {
        m_view.SetTransferProgress(percent);
        m_lastPercent = percent;
    }
}

OldTransferResult OldBlockTransfer::Fail(UINT messageId, bool error) {
    m_view.ShowTransferMessage(Text(messageId), error);
    return OldTransferResult::Failed;
}

// A wait that ended without its answer: a stop ends quietly, a silent device with message 104.
OldTransferResult OldBlockTransfer::Lost() {
    if (m_stop) return OldTransferResult::Stopped;
    return Fail(104);
}

OldTransferResult OldBlockTransfer::WakeUp(bool upload, int wakeType, bool startFlag) {
    bool bridge = m_link.IsUsbBridgePort();
    // Attempts per port: upload 300, or 10 on a bridge port; send 30, or 80 on a bridge port. A
    // bridge port keeps its own number, with -1 clamped to 0, while any other port starts the scan
    // at COM1.
    int attempts = upload ? (bridge ? kUploadBridgeAttempts : kUploadAttempts)
                          : (bridge ? kSendBridgeAttempts : kSendAttempts);
    int port = bridge ? std::max(m_link.PortNumber(), 0) : 0;
    if (!bridge) m_link.SetPortNumber(0);
    int changes = 0;
    int restarts = 0;
    int attempt = 0;
    m_firstAttempt = true;
    bool newPort = true;
    // Each switch counts against kMaxPortChanges, resets the port's attempts, and marks the port
    // as new so that the send side pauses before using it. It returns false once 9 changes are
    // used.
    auto nextPort = [&](int number) {
        if (changes >= kMaxPortChanges) return false;
        ++changes;
        port = number;
        m_link.SetPortNumber(port);
        attempt = 0;
        newPort = true;
        return true;
    };
    for (;;) {
        if (m_stop) return OldTransferResult::Stopped;
        if (attempt >= attempts) {
            // The upload side never moves to another port: it reports no response, closes the main
            // dialog, and returns NoAnswer.
            if (upload || restarts >= kMaxWakeRestarts) {
                m_view.ShowTransferMessage(kNoResponseText, false);
                if (upload) m_view.CloseMainDialog();
                return OldTransferResult::NoAnswer;
            }
            // The send side goes on to the next port; after a bridge port the scan restarts at COM1.
            int next = bridge ? 0 : port + 1;
            // Ports after a bridge port get the ordinary send attempt count.
            if (bridge) attempts = kSendAttempts;
            bridge = false;
            if (!nextPort(next)) {
                m_link.ResetPortName();
                return Fail(104);
            }
        }
        if (!upload && newPort && !Pause(kSendPortPauseMs)) return OldTransferResult::Stopped;
        newPort = false;
        // The port is opened before anything is sent on it.
        if (!m_link.EnsurePortOpen()) {
            if (!nextPort(port + 1)) {
                m_link.ResetPortName();
                return Fail(104);
            }
            continue;
        }
        // The upload's wake command goes out only on a port's first attempt and only while
        // m_commandSent is set. The send side writes the fixed wake sentence under the same flag,
        // but writes its start sentence on every attempt.
        if (upload) {
            if (attempt == 0 && theSettings.m_commandSent) WriteText(WakeCommand(wakeType));
        } else {
            if (theSettings.m_commandSent) WriteText(kFixedWake);
            WriteText(startFlag ? "$BEG\r\n" : "$STA\r\n");
        }
        if (!Pause(kAttemptWaitMs + (m_firstAttempt ? kFirstAttemptExtraMs : 0))) return OldTransferResult::Stopped;
        m_firstAttempt = false;
        // Cleared after every attempt's wait, so any later attempts in this call send no wake
        // sentence.
        theSettings.m_commandSent = 0;
        int answer = ReadByte();
        // On the upload side an answer in a port's last attempt is too late.
        bool counts = !upload || attempt < attempts - 1;
        if (counts && answer == '!') return OldTransferResult::Completed;
        if (counts && answer == '$') return Fail(103);
        // A '?' on the upload side starts the same port's attempts over, at most kMaxWakeRestarts
        // times.
        if (counts && upload && answer == '?' && restarts < kMaxWakeRestarts) {
            ++restarts;
            attempt = 0;
            continue;
        }
        ++attempt;
    }
}

OldTransferResult OldBlockTransfer::Upload(int wakeType, const BlockSink& sink) {
    // Reset before WakeUp, so a failed wake-up leaves Total and Accepted at 0.
    m_total = m_accepted = 0;
    m_lastPercent = 0;
    OldTransferResult woken = WakeUp(true, wakeType, true);
    if (woken != OldTransferResult::Completed) return woken;
    return TransferLog(sink);
}

OldTransferResult OldBlockTransfer::TransferLog(const BlockSink& sink) {
    m_total = m_accepted = 0;
    m_lastPercent = 0;
    // Drops any bytes left over from the wake-up before the type sentence is written.
    m_link.PurgePort();
    m_view.SetTransferStatus("Uploading...");
    WriteText("$TLG\r\n");
    if (!Pause(kAfterTypeMs)) return OldTransferResult::Stopped;
    int answer = WaitAnswer("!?");
    if (answer == '?') return Fail(109);
    if (answer != '!') return Lost();
    if (!Pause(kBeforeLengthMs)) return OldTransferResult::Stopped;

    BYTE record[4];
    BYTE words[8];   // two header words the PC does not use
    if (!ReadExact(record, sizeof record) || !ReadExact(words, sizeof words)) return Lost();
    // Always a multiple of 512, so the loop below ends exactly at the total.
    m_total = TotalFromLengthRecord(record);

    std::vector<BYTE> block(kBlockSize);
    while (m_accepted < m_total) {
        if (!ReadExact(block.data(), kBlockSize)) return Lost();
        // Byte 0 is not checked. On a match the sink gets the data with the offset already
        // accepted (0, 512, 1024, ...), and only then does m_accepted grow.
        if (block[1] == Checksum7(block.data() + 2, kBlockData)) {
            if (sink) sink(block.data() + 2, kBlockData, m_accepted);
            WriteText("!\r\n");
            m_accepted += kBlockData;
            ShowProgress();
        } else {
            // Never stored: the device sends the block again.
            WriteText("@\r\n");
        }
        // Either '&' or '?' lets the loop go on to the next block, while '^' aborts with message
        // 107.
        answer = WaitAnswer("&?^");
        if (answer == '^') return Fail(107);
        if (answer < 0) return Lost();
    }
    return SendEnd(false);
}

OldTransferResult OldBlockTransfer::Send(const std::vector<BYTE>& file, bool startFlag) {
    m_total = m_accepted = 0;
    m_lastPercent = 0;
    OldTransferResult woken = WakeUp(false, 0, startFlag);
    if (woken != OldTransferResult::Completed) return woken;
    return TransferFile(file);
}

OldTransferResult OldBlockTransfer::TransferFile(const std::vector<BYTE>& file) {
    m_accepted = 0;
    m_lastPercent = 0;
    // A 1000-byte file announces 1024, and BuildFrame fills the last 24 bytes with 0xFF.
    m_total = PaddedLength(file.size());
    if (m_total > 0xFFFFFFFFull) return Fail(106, true);   // more than the header can announce
    m_link.PurgePort();
    m_view.SetTransferStatus("Downloading...");
    WriteText(TransferHeader("$WRT", static_cast<uint32_t>(m_total)));
    if (!Pause(kAfterHeaderMs)) return OldTransferResult::Stopped;
    int answer = WaitAnswer("!?#");
    if (answer == '?') return Fail(105);
    if (answer == '#') return Fail(106, true);
    if (answer != '!') return Lost();

    int verdict = 0;
    while (m_accepted < m_total) {
        uint64_t consumed = 0;
        std::vector<BYTE> frame = BuildFrame(file, m_accepted, m_total, &consumed);
        // After a '?' verdict the rebuilt frame is not written; the loop only waits for the
        // device's next answers.
        if (verdict != '?') m_link.Write(frame.data(), static_cast<DWORD>(frame.size()));
        if (!Pause(kAfterFrameMs)) return OldTransferResult::Stopped;
        verdict = WaitAnswer("!?@");
        if (verdict < 0) return Lost();
        // Only '!' advances the position. After '?' or '@' the same frame is built again from the
        // unchanged m_accepted.
        if (verdict == '!') {
            m_accepted += consumed;
            ShowProgress();
        }
        answer = WaitAnswer("&^");
        if (answer == '^') return Fail(107);
        if (answer < 0) return Lost();
    }
    return SendEnd(true);
}

// Writes "$END" until '%' arrives. A '?' writes it once at once and once more when the loop
// restarts, and resets the read count. The deadline is set once for the whole phase. When all data
// is counted, 100 reads without '%' (polls of about 10 ms each) also count as success.
OldTransferResult OldBlockTransfer::SendEnd(bool sendSide) {
    m_view.SetTransferStatus("Waiting for Finishing...");
    if (sendSide && !Pause(kBeforeEndMs)) return OldTransferResult::Stopped;
    uint64_t deadline = zs::sys::CurrentClock().NowMs() + kSilenceMs;
    bool complete = m_accepted >= m_total;
    for (;;) {
        WriteText("$END\r\n");
        int reads = 0;
        for (;;) {
            if (m_stop) return OldTransferResult::Stopped;
            int b = ReadByte();
            if (b == '%') return OldTransferResult::Completed;
            if (b == '?') {
                WriteText("$END\r\n");
                break;
            }
            ++reads;
            if (reads >= kEndReads && complete) return OldTransferResult::Completed;
            if (zs::sys::CurrentClock().NowMs() >= deadline) return Lost();
            if (!b) Sleep(kPollMs);
        }
    }
}

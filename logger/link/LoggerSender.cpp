#include "logger/link/LoggerSender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logger/link/AppSettings.h"
#include "logger/link/LoggerProtocol.h"
#include "platform/sys/clock.h"

std::recursive_mutex& LinkSession::Lock() {
    static std::recursive_mutex lock;
    return lock;
}

LinkSession::LinkSession() { Lock().lock(); }
LinkSession::~LinkSession() { Lock().unlock(); }

bool LoggerSender::SendKeepAlive() {
    std::unique_lock<std::recursive_mutex> held(LinkSession::Lock(), std::try_to_lock);
    if (!held.owns_lock()) return false;
    SendZarvoCommand(6, "");
    return true;
}

LoggerSender::LoggerSender(LoggerPort* port) : m_pReplyBuffer(nullptr), m_port(port) {}

LoggerSender::~LoggerSender() { FreeReplyBuffer(); }

void LoggerSender::Pause(DWORD ms) { Sleep(ms); }

bool LoggerSender::AllocReplyBuffer() {
    if (!m_pReplyBuffer) m_pReplyBuffer = new (std::nothrow) char[kReplyBufferSize + 1];
    ClearReplyBuffer();
    return m_pReplyBuffer != nullptr;
}

void LoggerSender::FreeReplyBuffer() {
    delete[] m_pReplyBuffer;
    m_pReplyBuffer = nullptr;
    m_fill = 0;
}

void LoggerSender::ClearReplyBuffer() {
    m_fill = 0;
    if (m_pReplyBuffer) std::memset(m_pReplyBuffer, 0, kReplyBufferSize + 1);
}

// No port: purge and release whatever handle the connection page still holds.
bool LoggerSender::PortMissing() {
    if (g_PortOpen && m_port && m_pReplyBuffer) return false;
    if (m_port && m_port->m_hPort) {
        m_port->PurgePort();
        m_port->ReleasePort();
    }
    return true;
}

void LoggerSender::WriteSentence(const std::string& sentence, DWORD piecePauseMs) {
    m_sent = sentence;
    DWORD written = 0;
    if (!theSettings.m_highSpeed) {
        m_port->WritePort(sentence.data(), static_cast<DWORD>(sentence.size()), &written);
        return;
    }
    // At high speed the logger takes a command in 16-byte pieces with pauses between them.
    for (size_t at = 0; at < sentence.size(); at += kPieceSize) {
        size_t n = std::min(kPieceSize, sentence.size() - at);
        m_port->WritePort(sentence.data() + at, static_cast<DWORD>(n), &written);
        Pause(piecePauseMs);
    }
}

// One poll's read appended behind what came before; false when the port fails.
bool LoggerSender::ReadMore() {
    if (m_fill + kReadChunk > kReplyBufferSize) ClearReplyBuffer();
    DWORD got = 0;
    BOOL ok = m_port->ReadPort(m_pReplyBuffer + m_fill, kReadChunk, &got);
    // A zero byte from the line would end the text early; it has no place in a sentence.
    for (DWORD i = 0; i < got; ++i)
        if (m_pReplyBuffer[m_fill + i] == '\0') m_pReplyBuffer[m_fill + i] = '?';
    m_fill += got;
    m_pReplyBuffer[m_fill] = '\0';
    // The port's echo of the sentence just sent is no reply: drop each whole copy of it.
    if (!m_sent.empty()) {
        for (char* p; (p = std::strstr(m_pReplyBuffer, m_sent.c_str())) != nullptr;) {
            size_t tail = m_fill - static_cast<size_t>(p - m_pReplyBuffer) - m_sent.size();
            std::memmove(p, p + m_sent.size(), tail + 1);
            m_fill -= m_sent.size();
        }
    }
    return ok;
}

// The first occurrence of head that is not our own echo (and is whole, if asked), moved to the
// buffer's start; null when there is none yet.
char* LoggerSender::FindReply(const std::string& head, bool needComplete) {
    for (char* p = m_pReplyBuffer; (p = std::strstr(p, head.c_str())) != nullptr; ++p) {
        size_t rest = m_fill - static_cast<size_t>(p - m_pReplyBuffer);
        if (std::strncmp(p, m_sent.c_str(), std::min(rest, m_sent.size())) == 0) continue;
        if (needComplete && !IsReplyComplete(p, kReplySearchLength * 4)) continue;
        if (p != m_pReplyBuffer) {
            std::memmove(m_pReplyBuffer, p, rest + 1);
            m_fill = rest;
        }
        return m_pReplyBuffer;
    }
    return nullptr;
}

char* LoggerSender::SendZarvoCommand(int n, const char* text) {
    theSettings.m_commandSent = 1;
    ClearReplyBuffer();
    if (PortMissing()) return const_cast<char*>(kNotConnected);
    WriteSentence(BuildZarvoSentence(n, text), kPiecePauseMs);
    std::string head = ZarvoReplyHead(n);
    char* partial = nullptr;
    for (int i = 0; i < kZarvoPolls; ++i) {
        Pause(kPollMs);
        ReadMore();
        if (char* r = FindReply(head, true)) return r;
        partial = FindReply(head, false);
    }
    // The reply's head came but not its end: the caller's completeness test turns it down.
    return partial;
}

char* LoggerSender::SendLogCommand(int type, int first, int second) {
    theSettings.m_commandSent = 1;
    ClearReplyBuffer();
    if (PortMissing()) return const_cast<char*>(kNotConnected);
    std::string sentence = BuildLogSentence(type, first, second);
    WriteSentence(sentence, kPiecePauseMs);
    // A query's value may only come from the whole reply that names the item asked for.
    bool query = type == 2 && first != 0 && first != 1;
    std::string head = query ? LogQueryReplyHead(first) : (type == 2 || type == 7) ? "$PQZR182" : "$PQZR001";
    int limit = type == 6 ? kErasePolls : kLogPolls;
    char* partial = nullptr;
    for (int i = 0; i < limit; ++i) {
        Pause(kPollMs);
        ReadMore();
        char* r = FindReply(head, query);
        if (type == 7) {
            FindReply("$PQZR182,8,", false);   // move a data reply past any echo to the start
            return m_pReplyBuffer;
        }
        // An acknowledgement caught before its result field is judged only once its line has ended, within
        // the same bound of polls.
        if (r && !IsReplyComplete(r, kReplySearchLength * 4)) {
            partial = r;
            continue;
        }
        if (r) return r;
    }
    return partial;
}

char* LoggerSender::SendLogCommandRetry(int type, int first, int second) {
    auto answered = [type](const char* r) {
        if (type == 2 || type == 7) return FindLogReply(r, kReplySearchLength) != nullptr;
        return r != nullptr;
    };
    for (int round = 0; round < kEraseRounds; ++round) {
        char* result = SendLogCommand(type, first, type == 2 ? 0 : second);
        bool done = (type == 2 || type == 7) ? answered(result) : false;
        if (type == 6) done = true;   // the erase waits long enough on its own
        for (int sendings = 0; !done;) {
            result = SendLogCommand(type, first, second);
            done = answered(result);
            if (!done && ++sendings >= kRetrySendings) {
                theSettings.m_linkFailed = 1;
                return const_cast<char*>(kNotConnected);
            }
        }
        if (result) return result;
    }
    return const_cast<char*>(kNotConnected);
}

BOOL LoggerSender::SendReadCommand(int type, int first, int second) {
    theSettings.m_commandSent = 1;
    ClearReplyBuffer();
    if (PortMissing()) return FALSE;
    std::string sentence = BuildLogSentence(type, first, second);
    m_sent = sentence;
    DWORD written = 0;
    if (!theSettings.m_highSpeed) return m_port->WritePort(sentence.data(), static_cast<DWORD>(sentence.size()), &written);
    BOOL ok = TRUE;
    for (size_t at = 0; at < sentence.size(); at += kPieceSize) {
        size_t n = std::min(kPieceSize, sentence.size() - at);
        ok = m_port->WritePort(sentence.data() + at, static_cast<DWORD>(n), &written) && ok;
        Sleep(kReadPiecePauseMs);
    }
    return ok;
}

char* LoggerSender::CutLogReply(char* text, int skip, int keep) {
    return CutReply(text, skip, keep, [](char* t, int n) { return FindLogReply(t, n); });
}

char* LoggerSender::CutZarvoReply(char* text, int skip, int keep) {
    return CutReply(text, skip, keep, [](char* t, int n) { return FindZarvoReply(t, n); });
}

int LoggerSender::ParseReplyValue(char* reply, int hex) {
    char* value = CutLogReply(reply, 13, 10);
    if (!value) return 0;
    if (*value == ',') ++value;
    if (char* star = std::strchr(value, '*')) *star = '\0';
    return hex ? static_cast<int>(HexToInt(value)) : std::atoi(value);
}

int LoggerSender::ValueToIndex(int kind, int value) { return ::ValueToIndex(kind, value); }

LogFieldFormat LoggerSender::ArgumentRadix(int type, int first) { return ::ArgumentRadix(type, first); }

int LoggerSender::ProbeMemoryWrap() {
    char head[32];
    std::snprintf(head, sizeof head, "$PQZR182,8,%08X,", kWrapProbeAddress);
    constexpr int kDataOffset = 20;
    constexpr int kDataBytes = 16;
    for (int round = 0; round < kWrapProbeRounds; ++round) {
        char* r = SendLogCommandRetry(7, kWrapProbeAddress, kDataBytes);
        if (!r || IsNotConnected(r)) break;
        // The sender returns after its first read; the rest of an arriving reply is read here, within bounds.
        char* reply = nullptr;
        for (int i = 0; i <= kLogPolls && !reply; ++i) {
            reply = FindReply(head, true);
            if (!reply && i < kLogPolls) {
                Pause(kPollMs);
                ReadMore();
            }
        }
        if (!reply || !IsReplyComplete(reply, 96)) continue;
        const char* data = reply + kDataOffset;
        if (std::strspn(data, "0123456789ABCDEFabcdef") < static_cast<size_t>(2 * kDataBytes)) continue;
        BYTE bytes[kDataBytes];
        HexToBytes(data, bytes, kDataBytes);
        return std::all_of(bytes, bytes + kDataBytes, [](BYTE b) { return b == 0xFF; }) ? 0 : 1;
    }
    return 1;   // no clear answer: read the whole memory rather than lose its older part
}

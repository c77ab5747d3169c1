#include "logger/link/LoggerPort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "logger/link/AppSettings.h"
#include "logger/link/LoggerProtocol.h"
#include "logger/link/PortDiscovery.h"
#include "platform/serial/comm.h"
#include "platform/serial/portmap.h"
#include "platform/sys/clock.h"

namespace {

constexpr DWORD kPollMs = 38;
constexpr int kShortReads = 10;
constexpr const char* kCp210xName = "CP210x USB to UART Bridge Controller";
constexpr const char* kProlificName = "Prolific USB-to-Serial";

// A discovery error means no bridge can be named: the callers treat it as "none found".
bool ListPortsQuietly(std::vector<PortInfo>& ports) {
    try {
        ListSerialPorts(ports, 0);
        return true;
    } catch (const CString&) {
        ports.clear();
        return false;
    }
}

}  // namespace

LoggerPort::LoggerPort() : m_portName("COM1"), m_hPort(nullptr), m_baudRate(38400), m_shortReply{} {}

void LoggerPort::Pause(DWORD ms) { Sleep(ms); }

LoggerPort::~LoggerPort() {
    if (m_hPort && m_hPort != INVALID_HANDLE_VALUE) ClosePort();
}

void LoggerPort::ApplyLineSettings(int baud) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(m_hPort, &dcb);
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.Flags = (dcb.Flags & kFlagMask) | kFlagSet;
    SetCommState(m_hPort, &dcb);
    SetupComm(m_hPort, kInQueue, kOutQueue);
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;   // reads return at once with what is there
    SetCommTimeouts(m_hPort, &t);
}

BOOL LoggerPort::OpenPort() {
    HANDLE h = CreateFile(m_portName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // The window only says the connection failed: the reason goes to the standard error stream.
        std::fprintf(stderr, "%s\n", zs::serial::DescribeOpenFailure(m_portName.c_str(), GetLastError()).c_str());
        m_hPort = nullptr;
        return FALSE;
    }
    m_hPort = h;
    ApplyLineSettings(m_baudRate);
    return TRUE;
}

BOOL LoggerPort::ClosePort() {
    if (m_hPort == INVALID_HANDLE_VALUE) return FALSE;
    PurgeComm(m_hPort, PURGE_TXCLEAR | PURGE_RXCLEAR);
    if (!CloseHandle(m_hPort)) return FALSE;
    m_hPort = INVALID_HANDLE_VALUE;
    m_portName = "COM1";
    g_PortOpen = 0;   // no sender may go on believing the port is there
    return TRUE;
}

void LoggerPort::ReleasePort() {
    ClosePort();
    m_hPort = nullptr;
}

void LoggerPort::PurgePort() { PurgeComm(m_hPort, PURGE_TXCLEAR | PURGE_RXCLEAR); }

BOOL LoggerPort::ReadPort(void* buffer, DWORD count, DWORD* read) { return ReadFile(m_hPort, buffer, count, read, nullptr); }

BOOL LoggerPort::WritePort(const void* buffer, DWORD count, DWORD* written) {
    return WriteFile(m_hPort, buffer, count, written, nullptr);
}

BOOL LoggerPort::EnsurePortOpen() {
    if (m_hPort && m_hPort != INVALID_HANDLE_VALUE) return TRUE;
    return OpenPort();
}

void LoggerPort::SetPortNumber(int n) {
    // The port held so far is closed, not dropped: a scan over many ports must not keep them all.
    if (m_hPort && m_hPort != INVALID_HANDLE_VALUE) {
        PurgeComm(m_hPort, PURGE_TXCLEAR | PURGE_RXCLEAR);
        CloseHandle(m_hPort);
    }
    m_hPort = nullptr;
    m_portName.Format("COM%d", static_cast<int>(static_cast<int8_t>(n)) + 1);
}

void LoggerPort::SetHighSpeed() {
    if (m_hPort && m_hPort != INVALID_HANDLE_VALUE) ApplyLineSettings(kHighSpeed);
}

void LoggerPort::RestoreBaudRate() {
    if (m_hPort && m_hPort != INVALID_HANDLE_VALUE) ApplyLineSettings(m_baudRate);
}

BOOL LoggerPort::IsUsbBridgePort() {
    std::vector<PortInfo> ports;
    ListPortsQuietly(ports);
    SetupComm(m_hPort, kInQueue, kOutQueue);
    for (const auto& p : ports) {
        if (p.friendlyName.Find(kCp210xName) < 0 && p.friendlyName.Find(kProlificName) < 0) continue;
        CString name = PortNameOfFriendlyName(p.friendlyName);
        if (m_portName.IsEmpty() || m_portName == name || m_portName == CString("//.//") + name) {
            m_portName = name;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL LoggerPort::SelectBridgePort(CString& name) {
    std::vector<PortInfo> ports;
    ListPortsQuietly(ports);
    for (const auto& p : ports) {
        if (p.friendlyName.Find(kCp210xName) < 0) continue;
        name = PortNameOfFriendlyName(p.friendlyName);
        return TRUE;
    }
    return FALSE;
}

char* LoggerPort::CutLogReply(char* text, int skip, int keep) {
    return CutReply(text, skip, keep, [](char* t, int) { return FindLogReplyStart(t); });
}

char* LoggerPort::SendLogCommand(int type, int first, int second) {
    theSettings.m_commandSent = 1;
    std::memset(m_shortReply, 0, sizeof m_shortReply);
    if (!g_PortOpen) return const_cast<char*>(kNotConnected);
    std::string sentence = BuildShortLogSentence(type, first, second);
    DWORD written = 0;
    WritePort(sentence.data(), static_cast<DWORD>(sentence.size()), &written);
    Pause(kPollMs);
    // Queries are answered by the sentence naming the item asked for, and only a whole one counts.
    bool query = type == 2 && first != 0 && first != 1;
    std::string head = query ? LogQueryReplyHead(first) : (type == 2 || type == 7) ? "$PQZR182" : "$PQZR001";
    int fill = 0;
    for (int i = 0; i < kShortReads; ++i) {
        if (fill >= kShortReplySize - 1) {
            // Full without a reply: keep only the last sentence start, which may still be arriving.
            char* last = std::strrchr(m_shortReply, '$');
            int keep = last && last != m_shortReply ? static_cast<int>(std::strlen(last)) : 0;
            if (keep) std::memmove(m_shortReply, last, static_cast<size_t>(keep));
            fill = keep;
            std::memset(m_shortReply + fill, 0, sizeof m_shortReply - static_cast<size_t>(fill));
        }
        DWORD got = 0;
        ReadPort(m_shortReply + fill, static_cast<DWORD>(kShortReplySize - 1 - fill), &got);
        // A zero byte from the line would end the text early and hide a reply behind it.
        for (DWORD k = 0; k < got; ++k)
            if (m_shortReply[fill + static_cast<int>(k)] == '\0') m_shortReply[fill + static_cast<int>(k)] = '?';
        fill += static_cast<int>(got);
        m_shortReply[fill] = '\0';
        for (char* p = m_shortReply; (p = std::strstr(p, head.c_str())) != nullptr; ++p) {
            size_t rest = std::strlen(p);
            // The port's echo of our own sentence is no reply.
            if (std::strncmp(p, sentence.c_str(), std::min(rest, sentence.size())) == 0) continue;
            if (query && !IsReplyComplete(p, kShortReplySize)) continue;
            std::memmove(m_shortReply, p, rest + 1);
            return m_shortReply;
        }
    }
    return nullptr;
}

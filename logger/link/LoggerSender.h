// The track-log page's command senders over the connection page's port, with the 3 MB receive buffer
// that every sender and the download share. The track-log page inherits this class.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include "logger/link/LoggerPort.h"
#include "logger/link/LoggerProtocol.h"
#include "platform/win/windef.h"

// One exchange with the logger at a time. A flow of the interface (connect, apply, clear, ...) holds the link for
// its whole sequence, so that the keep-alive, which only sends while nobody holds it, never clears the reply
// buffer or reads the port under the flow's feet.
class LinkSession {
public:
    LinkSession();
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;
    static std::recursive_mutex& Lock();
};

class LoggerSender {
public:
    static constexpr size_t kReplyBufferSize = 0x300000;
    static constexpr DWORD kPollMs = 38;
    static constexpr DWORD kReadChunk = 80;
    static constexpr int kZarvoPolls = 60;
    static constexpr int kLogPolls = 10;
    static constexpr int kErasePolls = 1000;
    static constexpr int kRetrySendings = 50;
    static constexpr int kEraseRounds = 1000;
    static constexpr size_t kPieceSize = 16;
    static constexpr DWORD kPiecePauseMs = 100;
    static constexpr DWORD kReadPiecePauseMs = 50;
    static constexpr int kWrapProbeRounds = 3;
    static constexpr DWORD kWrapProbeAddress = 0x1F0000;

    explicit LoggerSender(LoggerPort* port = nullptr);
    virtual ~LoggerSender();

    void SetPort(LoggerPort* port) { m_port = port; }
    // The receive buffer exists while a logger is connected.
    bool AllocReplyBuffer();
    void FreeReplyBuffer();
    void ClearReplyBuffer();

    char* SendZarvoCommand(int n, const char* text);
    // The keep-alive's sending: skipped (false) while a flow holds the link.
    bool SendKeepAlive();
    char* SendLogCommand(int type, int first, int second);
    char* SendLogCommandRetry(int type, int first, int second);
    // Writes a memory-read (or other) command without waiting; non-zero when written.
    BOOL SendReadCommand(int type, int first, int second);

    char* CutLogReply(char* text, int skip, int keep);
    char* CutZarvoReply(char* text, int skip, int keep);
    int ParseReplyValue(char* reply, int hex);
    static int ValueToIndex(int kind, int value);
    static LogFieldFormat ArgumentRadix(int type, int first);

    // 1 when the memory's last sector holds data (or no clear answer came), 0 when it is still empty.
    int ProbeMemoryWrap();

    char* m_pReplyBuffer;

protected:
    // Every pause of an exchange (between polls, between a command's pieces). A sender that lives in a window
    // serves that window's messages here while the pause lasts.
    virtual void Pause(DWORD ms);

    LoggerPort* m_port;

private:
    bool PortMissing();
    void WriteSentence(const std::string& sentence, DWORD piecePauseMs);
    bool ReadMore();
    char* FindReply(const std::string& head, bool needComplete);

    size_t m_fill = 0;
    std::string m_sent;   // the sentence last written, to recognise the port's echo
};

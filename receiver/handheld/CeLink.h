// The handheld tool's one link to the receiver: the port opened by name and baud text, the reader thread
// that reads pieces of at most 100 bytes, logs them, joins and parses them, and the command sender every
// page uses. Plain C++: message boxes and the display go through LinkView; the reader never draws, it
// folds the pieces of a burst into one display frame and queues it for the interface thread, in order.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/win/windef.h"
#include "receiver/nmea/ProprietaryReplies.h"
#include "receiver/nmea/ReceiverState.h"
#include "receiver/nmea/SentenceAssembly.h"

namespace orvexce {

constexpr size_t kReadPiece = 100;          // bytes per read
constexpr uint32_t kReadPollMs = 50;        // read time-out: the reader looks at hold and stop this often
constexpr uint32_t kWriteTimeoutMs = 2000;  // a command write that takes longer counts as short
constexpr int kBusyTries = 1000;            // tries of 2 ms for the reader to come out of its read
constexpr uint32_t kBusyPollMs = 2;
constexpr uint32_t kSendPauseMs = 500;      // the reader stays held this long after a command
constexpr uint32_t kHandOverMs = 100;       // on a line that never pauses the reader hands over this often

extern const char kTextOpenComFail[];       // "Open COM Fail!"
extern const char kTextComPortNoOpen[];     // "Com Port No Open!"
extern const char kTextCommandSendFail[];   // "Command Send Fail!"
extern const char kTextCreateThreadFail[];  // "Create RS232 Thread Fail!"

// The reply values the reader keeps for the pages (texts cut to their fixed sizes: 29 and 74 characters).
struct ReplyValues {
    int32_t ackDone = 0;     // command number of the last "done" acknowledgement; the test page sets it back to 0
    int32_t ackFailed = 0;   // the same for "failed"
    int32_t rtcmBaud = 0;
    std::string firmwareRelease, firmwareBuild;
    std::string rateReply;   // the 514 reply after its first ","
};

// What one piece (or a run of pieces folded together) left for the display: the receiver state after it, the
// "$GP" lines it completed (oldest first, each with CR LF) and the replies it carried, in order. The state's
// FGsvDone and FChannelsReady say that a satellite cycle or a channel sentence was completed by these pieces.
struct DisplayFrame {
    rx::TSentenceState state{};
    std::vector<std::string> nmeaLines;
    std::vector<rx::ProprietaryReply> replies;
};

// Folds a newer frame into an older one that was not shown yet: the state shown is the newest, except that a
// completed satellite cycle (or channel sentence) the newer pieces did not complete again stays with its table;
// the NMEA text keeps the lines it can show, and each kind of reply keeps its newest (the pages show only the
// last value of each).
void FoldFrame(DisplayFrame& older, DisplayFrame&& newer);

class LinkView {
public:
    virtual ~LinkView() = default;
    // On the interface thread (the link's callers).
    virtual void ShowMessage(const std::string& text) = 0;
    // On the reader thread: the frame is to be shown on the interface thread, after every frame before it.
    virtual void QueueFrame(DisplayFrame frame) = 0;
    // The reader could not be started: the program is to quit.
    virtual void QuitProgram() {}
    // On the reader thread, which then ends: the port failed under it (the device went or hung up).
    virtual void LinkLost() {}
};

// A baud text the pages accept: a positive decimal integer, nothing else (blanks around it allowed).
bool ParseBaudText(std::string_view text, int32_t* baud);

class CeLink {
public:
    explicit CeLink(LinkView& view);
    ~CeLink();
    CeLink(const CeLink&) = delete;
    CeLink& operator=(const CeLink&) = delete;

    // Clears the receiver state, the reply values and the assembly (the link must be closed).
    void ResetReceiverState();
    // Opens port + ":" at the baud text's rate. "Open COM Fail!" and false when the port does not open or
    // the baud text is not a positive integer the port takes.
    bool OpenComPort(const std::string& port, const std::string& baud);
    void StartReaderThread();
    // Ends the reader at the top of its loop (within one read time-out) and waits for it.
    void StopReaderThread();
    bool ReaderRunning() const { return m_thread.joinable(); }
    // The reader ended because the port failed under it (reset when a reader starts).
    bool Lost() const { return m_lost; }
    // Writes the text unchanged with the reader held, then pauses 500 ms before letting it go on.
    // "Com Port No Open!" and false without a port; "Command Send Fail!" and false on a short write.
    bool SendCommand(std::string_view text);
    // Stops the reader, closes the port and the NMEA log.
    void Close();
    bool IsOpen() const { return m_port != nullptr; }
    HANDLE Port() const { return m_port; }

    // The NMEA log: every piece read is appended raw while it is open. Opening and closing share the lock
    // of the append, so a log is never closed under the reader.
    bool OpenNmeaLog(const std::string& path);
    void CloseNmeaLog();
    bool NmeaLogOpen();

    // Copies of what the reader keeps, taken under its lock.
    rx::TSentenceState State();
    ReplyValues Replies();
    void ClearAcks();
    // The acknowledgement numbers, each set back to 0 as it is taken.
    int32_t TakeAckDone();
    int32_t TakeAckFailed();
    void SetRtcmBaud(int32_t baud);

    // For tests: pieces handled so far, frames handed to the view, and whether the reader sits held at the top of
    // its loop.
    uint64_t PiecesHandled() const { return m_pieces; }
    uint64_t FramesHandedOver() const { return m_handedOver; }
    bool ReaderHeld();
    // What the reader does with one piece it read, handed to the view at once (the replay harness feeds pieces
    // here).
    void HandlePiece(const char* piece, size_t count);

private:
    void ReaderThreadProc();
    // Logs and parses one piece and folds what it left for the display into the kept frame (reader thread).
    void KeepPiece(const char* piece, size_t count);
    // Queues the kept frame for the view, if there is one (reader thread). The reader hands over at the end of a
    // burst (a read that waited out its time), when a reply arrived, at least every kHandOverMs, and before it
    // holds, stops or ends on a lost port: nothing it read stays unshown.
    void HandOver();
    // True when the reader has reached its hold (or there is none) within the bound.
    bool HoldReader();
    void ReleaseReader();

    LinkView& m_view;
    HANDLE m_port = nullptr;
    std::thread m_thread;

    std::mutex m_control;              // hold and stop
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_holdRequested = false;
    bool m_held = false;

    std::mutex m_logLock;
    FILE* m_log = nullptr;

    std::mutex m_stateLock;
    rx::SentenceAssembler m_assembler{rx::kHandheldLimits};
    rx::TSentenceState m_state{};
    ReplyValues m_replies;
    std::atomic<uint64_t> m_pieces{0};
    std::atomic<uint64_t> m_handedOver{0};
    // Only the reader thread (or HandlePiece's caller) touches the kept frame.
    DisplayFrame m_kept;
    bool m_hasKept = false;
    std::chrono::steady_clock::time_point m_keptSince;
    std::atomic<bool> m_lost{false};
};

}  // namespace orvexce

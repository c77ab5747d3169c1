// The reader of the desktop tool: one thread that reads the open link in pieces of at most 100 bytes, logs
// each piece, joins the pieces into sentences, parses them into the receiver state and lets the form redraw
// through synchronised calls on the interface thread, once for the pieces of a burst. Plain C++: the form is
// reached through ReaderView.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "receiver/desktop/ReceiverLink.h"
#include "receiver/nmea/ProprietaryReplies.h"
#include "receiver/nmea/ReceiverState.h"
#include "receiver/nmea/SentenceAssembly.h"

namespace orvex {

class TNMEAThread;

// The longest a piece waits before the form shows it while the line stays busy. A receiver sends its sentences
// in a burst each fix; the form redraws once for what came together instead of once a piece.
constexpr uint32_t kShowAfterMs = 100;

// What the reader asks of the form. Synchronize runs a call on the interface thread while the reader waits,
// and skips it once the reader has been told to stop (so a form that is closing never waits for a reader
// that waits for the form).
class ReaderView {
public:
    virtual ~ReaderView() = default;
    virtual void Synchronize(TNMEAThread& reader, const std::function<void()>& call) = 0;
    // On the interface thread, inside Synchronize:
    virtual void AppendToNmeaView(const std::vector<std::string>& lines) = 0;
    virtual void ShowReply(rx::DisplayStep step) = 0;
    // On the reader thread: the whole 514 reply, whose fields may be more than its stored text holds.
    virtual void RatesReply(const rx::ProprietaryReply& reply) {}
    virtual void UpdateDisplay() = 0;
    // On the reader thread: an acknowledgement (result 3 done, 2 failed) for the status timer.
    virtual void Acknowledged(int32_t command, int32_t result) = 0;
    // On the reader thread, once, when the device vanished or the peer closed; the form closes the link.
    virtual void LinkLost() = 0;
    // On the reader thread as its last step, so that an interface thread waiting for it wakes.
    virtual void ReaderFinished() {}
};

// Where the raw pieces go while a log is open (exactly the bytes read).
class PieceLog {
public:
    virtual ~PieceLog() = default;
    virtual void Append(const char* bytes, size_t count) = 0;
};

class TNMEAThread {
public:
    // Starts reading at once. The link and the log outlive the reader: the form joins it before closing them.
    TNMEAThread(ReceiverLink& link, ReaderView& view, PieceLog* log = nullptr);
    ~TNMEAThread();
    TNMEAThread(const TNMEAThread&) = delete;
    TNMEAThread& operator=(const TNMEAThread&) = delete;

    // Tells the loop to stop; it ends within one read's bound.
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    // Waits for the loop to end (Terminate first). An interface thread waits until Finished() while serving
    // synchronised calls, then calls this.
    void WaitFor();
    bool Finished() const { return m_finished; }
    // The link was lost under this reader (set before the view hears of it).
    bool Lost() const { return m_lost; }

    // Receiver state. The reader changes it under Lock(); the form's timers read it under the same lock, and the
    // synchronised calls read it while the reader waits.
    std::mutex& Lock() { return m_lock; }
    rx::TSentenceState& State() { return m_state; }
    rx::TReplyValues& Replies() { return m_replies; }
    // Passes of the read loop so far (the loop waits in its read, so silence costs tens a second).
    uint64_t Wakeups() const { return m_wakeups; }
    // Synchronised calls so far that showed what was read (about one a burst).
    uint64_t Showings() const { return m_showings; }

    // What a stopped reader read and the form has not shown yet: its last burst's lines and replies, and the
    // complete sentences it still held back. The form takes them once the reader has finished (after WaitFor).
    struct Kept {
        std::vector<std::string> lines;
        std::vector<rx::DisplayStep> steps;
        bool any = false;   // something was read since the last showing (the state changed)
    };
    Kept TakeKept();

private:
    void Execute();
    void ReadLoop();
    // Logs and parses a piece and keeps what the form is to show of it; true when it completed a satellite table,
    // which the next burst's first GSV would clear before the form drew it.
    bool HandlePiece(const char* piece, size_t count);
    // Keeps the lines of a work text for the memo and parses it (under the lock).
    void ParseWork(const std::string& work);
    // A stopped reader has no later read to let its last sentence through: the held-back sentences that are
    // complete (their CR LF read) are parsed now, so a reply read just before the stop is not lost.
    void ParseHeldBack();
    // One synchronised call for every piece kept since the last one: their lines in order, their replies, and
    // the state as it is now. A call skipped because the reader was told to stop leaves them kept.
    void ShowKept();

    ReceiverLink& m_link;
    ReaderView& m_view;
    PieceLog* m_log;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_lost{false};
    std::atomic<uint64_t> m_wakeups{0};
    std::atomic<uint64_t> m_showings{0};
    std::mutex m_lock;
    rx::SentenceAssembler m_assembler{rx::kDesktopLimits};
    rx::TSentenceState m_state{};
    rx::TReplyValues m_replies;
    // What the form has not shown yet (reader thread only).
    std::vector<std::string> m_keptLines;
    std::vector<rx::DisplayStep> m_keptSteps;
    bool m_kept = false;
    std::chrono::steady_clock::time_point m_keptSince;
    std::thread m_thread;
};

}  // namespace orvex

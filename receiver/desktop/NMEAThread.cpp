/*
 * Runs the reader thread of the desktop tool. Execute loops on the link: each piece read is
 * logged, assembled and parsed under the lock into the state and reply values, and what the form
 * must show is kept. ShowKept hands everything kept to the form in one synchronised call after a
 * read that brings nothing, after a completed satellite table, or once the oldest kept piece is
 * kShowAfterMs old. After Terminate, complete held-back sentences are still parsed, and the form
 * collects anything unshown through TakeKept once the thread has finished.
 */
#include "receiver/desktop/NMEAThread.h"

#include <pthread.h>

#include <iterator>

#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/SentenceDispatch.h"

namespace orvex {

TNMEAThread::TNMEAThread(ReceiverLink& link, ReaderView& view, PieceLog* log)
    : m_link(link), m_view(view), m_log(log) {
    m_thread = std::thread([this] { Execute(); });
}

// Terminate must come first: the loop checks only m_terminated, so the join would otherwise wait
// for ever.
TNMEAThread::~TNMEAThread() {
    Terminate();
    WaitFor();
}

void TNMEAThread::WaitFor() {
    if (m_thread.joinable()) m_thread.join();
}

void TNMEAThread::Execute() {
    pthread_setname_np(pthread_self(), "NMEAThread");
    ReadLoop();
    // A lost link skips this; only a requested stop parses the complete sentences still held back.
    if (m_terminated) ParseHeldBack();
    m_finished = true;
    // m_finished is set before this call, so an interface thread woken here sees Finished() true.
    m_view.ReaderFinished();
}

void TNMEAThread::ReadLoop() {
    char piece[128];
    while (!m_terminated) {
        ++m_wakeups;
        size_t got = 0;
        ReadResult r = m_link.Read(piece, kReadPiece, &got);
        if (r == ReadResult::Lost) {
            // A vanished device reads "nothing" at once, for ever: stop and let the form close the link.
            if (!m_terminated) {
                ShowKept();   // what came before the loss still shows
                m_lost = true;
                m_view.LinkLost();
            }
            return;
        }
        // A read that waited its whole bound for nothing: the burst is over, the form shows it now.
        if (r == ReadResult::Nothing || got == 0) {
            ShowKept();
            continue;
        }
        bool skyDone = HandlePiece(piece, got);
        // For example, with pieces arriving every 30 ms and the first kept at 0 ms, the piece at
        // 120 ms triggers the showing.
        if (skyDone || std::chrono::steady_clock::now() - m_keptSince >= std::chrono::milliseconds(kShowAfterMs))
            ShowKept();
    }
}

bool TNMEAThread::HandlePiece(const char* piece, size_t count) {
    if (m_log) m_log->Append(piece, count);
    std::lock_guard<std::mutex> hold(m_lock);
    m_assembler.AssembleBuffer(std::string_view(piece, count));
    ParseWork(m_assembler.Work());
    return m_state.FGsvDone == 1;
}

void TNMEAThread::ParseWork(const std::string& work) {
    if (!m_kept) {
        m_kept = true;
        m_keptSince = std::chrono::steady_clock::now();
    }
    std::vector<std::string> lines = rx::NmeaViewLines(work);
    m_keptLines.insert(m_keptLines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    // Acknowledgements go to the view at once on this thread and are never kept for the display.
    rx::DispatchSentences(work, m_state, [&](const rx::ProprietaryReply& reply) {
        if (reply.kind == rx::ReplyKind::Ack) {
            m_view.Acknowledged(reply.value, reply.result);
            return;
        }
        if (reply.kind == rx::ReplyKind::NmeaRates) m_view.RatesReply(reply);
        rx::DisplayStep step = rx::StoreReply(reply, m_replies);
        if (step != rx::DisplayStep::None) m_keptSteps.push_back(step);
    });
    rx::MarkUsedSatellites(m_state);
}

void TNMEAThread::ParseHeldBack() {
    std::lock_guard<std::mutex> hold(m_lock);
    const std::string& held = m_assembler.Pending();
    // With pending "…*5C\r\n$GPRM", the text up to the '\n' is parsed and Clear drops the partial
    // tail.
    size_t end = held.rfind('\n');
    if (end == std::string::npos) return;
    std::string complete = held.substr(0, end + 1);
    m_assembler.Clear();
    ParseWork(complete);
}

void TNMEAThread::ShowKept() {
    if (!m_kept) return;
    bool shown = false;
    m_view.Synchronize(*this, [&] {
        shown = true;
        if (!m_keptLines.empty()) m_view.AppendToNmeaView(m_keptLines);
        for (rx::DisplayStep step : m_keptSteps) m_view.ShowReply(step);
        m_view.UpdateDisplay();
    });
    // A skipped call leaves everything kept, and TakeKept returns it after the join.
    if (!shown) return;   // the reader is stopping: the form takes them after the join
    ++m_showings;
    m_keptLines.clear();
    m_keptSteps.clear();
    m_kept = false;
}

TNMEAThread::Kept TNMEAThread::TakeKept() {
    Kept kept;
    // Until the thread has finished it still owns these members, so an empty Kept is returned.
    if (!m_finished) return kept;
    kept.lines = std::move(m_keptLines);
    kept.steps = std::move(m_keptSteps);
    kept.any = m_kept;
    m_keptLines.clear();
    m_keptSteps.clear();
    m_kept = false;
    return kept;
}

}  // namespace orvex

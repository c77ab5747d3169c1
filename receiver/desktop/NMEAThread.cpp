#include "receiver/desktop/NMEAThread.h"

#include <pthread.h>

#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/SentenceDispatch.h"

namespace orvex {

TNMEAThread::TNMEAThread(ReceiverLink& link, ReaderView& view, PieceLog* log)
    : m_link(link), m_view(view), m_log(log) {
    m_thread = std::thread([this] { Execute(); });
}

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
    m_finished = true;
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
                m_lost = true;
                m_view.LinkLost();
            }
            return;
        }
        if (r == ReadResult::Nothing || got == 0) continue;
        HandlePiece(piece, got);
    }
}

void TNMEAThread::HandlePiece(const char* piece, size_t count) {
    if (m_log) m_log->Append(piece, count);
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_assembler.AssembleBuffer(std::string_view(piece, count));
        lines = rx::NmeaViewLines(m_assembler.Work());
    }
    std::vector<rx::DisplayStep> steps;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        rx::DispatchSentences(m_assembler.Work(), m_state, [&](const rx::ProprietaryReply& reply) {
            if (reply.kind == rx::ReplyKind::Ack) {
                m_view.Acknowledged(reply.value, reply.result);
                return;
            }
            if (reply.kind == rx::ReplyKind::NmeaRates) m_view.RatesReply(reply);
            rx::DisplayStep step = rx::StoreReply(reply, m_replies);
            if (step != rx::DisplayStep::None) steps.push_back(step);
        });
        rx::MarkUsedSatellites(m_state);
    }
    // One hand-over to the interface thread a piece: each wakes it and lets it repaint, the lines, the replies
    // and the state of one piece show together.
    m_view.Synchronize(*this, [&] {
        if (!lines.empty()) m_view.AppendToNmeaView(lines);
        for (rx::DisplayStep step : steps) m_view.ShowReply(step);
        m_view.UpdateDisplay();
    });
}

}  // namespace orvex

/*
 * Joins pieces read from the link into whole sentences: AssembleBuffer puts the carried text in
 * front of each new piece, cuts at the last sentence start, and keeps that tail as the carried
 * text for the next call. The work text before the cut is what callers read and parse, and the
 * next AssembleBuffer overwrites it. NmeaViewLines and SplitLines read such a work text
 * afterwards.
 */
#include "receiver/nmea/SentenceAssembly.h"

#include <cstring>

namespace rx {

// Both strings reserve the full capacity, since each is filled to at most capacity - 1 bytes.
SentenceAssembler::SentenceAssembler(AssemblyLimits limits) : m_limits(limits) {
    m_pending.reserve(limits.capacity);
    m_work.reserve(limits.capacity);
}

void SentenceAssembler::Clear() {
    m_pending.clear();
    m_work.clear();
}

void SentenceAssembler::AssembleBuffer(std::string_view piece) {
    // A carried text that never met another sentence start is garbage by now.
    if (m_pending.size() > m_limits.carryLimit) m_pending.clear();
    size_t zero = piece.find('\0');
    if (zero != std::string_view::npos) piece = piece.substr(0, zero);
    m_work = m_pending;
    // The carried text is at most carryLimit bytes after the check, so room is never negative;
    // with desktop limits and 100 carried bytes it is 4899, and any bytes of the piece past that
    // are lost.
    size_t room = m_limits.capacity - 1 - m_work.size();
    m_work.append(piece.substr(0, std::min(room, piece.size())));

    size_t lastGp = m_work.rfind("$GP");
    size_t from = lastGp == std::string::npos ? 0 : lastGp + 1;
    size_t lastReply = m_work.rfind("$PQZR");
    // A reply start counts only when it lies after the last "$GP"; otherwise the cut falls on that
    // "$GP".
    if (lastReply != std::string::npos && lastReply < from) lastReply = std::string::npos;
    size_t cut = lastReply != std::string::npos ? lastReply : lastGp;
    // A carried text always begins with a start, so reaching this point means nothing was carried
    // and the whole text stays in the work text.
    if (cut == std::string::npos) return;
    m_pending.assign(m_work, cut, std::string::npos);
    m_work.resize(cut);
}

// A sentence without its CR LF ends the scan, and any text before the first "$GP" is skipped.
std::vector<std::string> NmeaViewLines(std::string_view work) {
    std::vector<std::string> lines;
    size_t start = work.find("$GP");
    while (start != std::string_view::npos) {
        size_t end = work.find("\r\n", start);
        if (end == std::string_view::npos) break;
        lines.emplace_back(work.substr(start, std::min(end - start, kViewLineLength)));
        start = work.find("$GP", end);
    }
    return lines;
}

// "A\r\n\r\nB" gives "A" and "B": no empty line is produced, and each view points into work, which
// must outlive the result.
std::vector<std::string_view> SplitLines(std::string_view work) {
    std::vector<std::string_view> lines;
    size_t i = 0;
    while (i < work.size()) {
        size_t end = work.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = work.size();
        if (end > i) lines.push_back(work.substr(i, end - i));
        i = work.find_first_not_of("\r\n", end);
        if (i == std::string_view::npos) break;
    }
    return lines;
}

}  // namespace rx

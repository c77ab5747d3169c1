/*
 * Keeps the NMEA page's lines newest first under one mutex, which the reader's Append and the
 * interface thread's calls share. Lines enter only while the page flag is set, and clearing the
 * flag drops them.
 */
#include "receiver/handheld/NmeaViewText.h"

namespace orvexce {

void NmeaViewText::SetPageExists(bool exists) {
    std::lock_guard<std::mutex> g(m_lock);
    m_pageExists = exists;
    if (!exists) m_lines.clear();
}

bool NmeaViewText::PageExists() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_pageExists;
}

void NmeaViewText::Append(const std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_pageExists) return;
    for (const std::string& line : lines) {
        // Putting each line in front turns a piece A, B, C into C, B, A. Once 200 lines are held,
        // each push drops the oldest line from the back.
        m_lines.push_front(line);
        if (m_lines.size() > kNmeaViewLines) m_lines.pop_back();
    }
}

void NmeaViewText::Clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_lines.clear();
}

std::string NmeaViewText::Text() const {
    std::lock_guard<std::mutex> g(m_lock);
    std::string text;
    for (const std::string& line : m_lines) text += line;
    return text;
}

size_t NmeaViewText::LineCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_lines.size();
}

}  // namespace orvexce

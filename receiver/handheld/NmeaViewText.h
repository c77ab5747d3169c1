// The text of the NMEA page: the received "$GP" lines, newest first. Lines are kept only while the page
// exists, and only the newest 200, so a long run never grows it without bound.
#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace orvexce {

constexpr size_t kNmeaViewLines = 200;

class NmeaViewText {
public:
    // The page sets this when its window is created and clears it when the window goes (the text with it).
    void SetPageExists(bool exists);
    bool PageExists() const;
    // Puts the lines of one piece in front (they come oldest first, each with its CR LF); nothing happens
    // while the page does not exist. The oldest lines beyond the cap are dropped.
    void Append(const std::vector<std::string>& lines);
    void Clear();
    // The whole text, newest line first.
    std::string Text() const;
    size_t LineCount() const;

private:
    mutable std::mutex m_lock;
    bool m_pageExists = false;
    std::deque<std::string> m_lines;   // newest first
};

}  // namespace orvexce

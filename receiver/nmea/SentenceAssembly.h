// Joins the pieces read from the link into whole sentences. The last sentence start of every read is held
// back until a later read has begun another sentence, so a sentence is only parsed once it is surely complete.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rx {

struct AssemblyLimits {
    size_t capacity;   // bytes of the carried and work texts
    size_t carryLimit; // a carried text longer than this is dropped at the next read
};
constexpr AssemblyLimits kDesktopLimits{5000, 3750};
constexpr AssemblyLimits kHandheldLimits{500, 375};

// Characters of one line of the NMEA view.
constexpr size_t kViewLineLength = 255;

class SentenceAssembler {
public:
    explicit SentenceAssembler(AssemblyLimits limits = kDesktopLimits);

    // Adds a piece (as text: up to its first zero byte) and leaves in Work() what can be parsed now.
    void AssembleBuffer(std::string_view piece);
    const std::string& Work() const { return m_work; }
    const std::string& Pending() const { return m_pending; }
    void Clear();

private:
    AssemblyLimits m_limits;
    std::string m_pending;
    std::string m_work;
};

// The "$GP" sentences of a work text that have their CR LF, each cut to kViewLineLength characters,
// in order (replies are not shown).
std::vector<std::string> NmeaViewLines(std::string_view work);

// The lines of a work text, split at every run of CR and LF.
std::vector<std::string_view> SplitLines(std::string_view work);

}  // namespace rx

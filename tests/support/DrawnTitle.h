// The title the device's task bar drew last, read from the drawing calls a GdiRecording kept of it: the text of
// the last DrawText (what the user sees there now).
#pragma once
#include <string>
#include <vector>

namespace zs::test {

inline std::string LastDrawnTitle(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string& l = *it;
        if (l.rfind("DrawText", 0) != 0) continue;
        const size_t open = l.find('"');
        const size_t close = l.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos) return l.substr(open + 1, close - open - 1);
    }
    return "<not drawn>";
}

}  // namespace zs::test

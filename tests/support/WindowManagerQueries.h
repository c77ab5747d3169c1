// What a real window manager (openbox on the private X server of with_wm.sh) made of a test's windows, read back from
// the server with xprop, and the user's clicks and keys made with xdotool. The window manager works in its own
// process: what it does arrives some time later, so each wait has a bound far beyond what a loaded machine needs.
#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zs::test::wm {

inline std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

inline std::string Hex(unsigned long long id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", id);
    return buf;
}

inline std::string Property(unsigned long long window, const std::string& name) {
    return Shell("xprop -id " + std::to_string(window) + " " + name);
}

// The window manager's stacking order, bottom to top, as the ids of the client windows.
inline std::vector<std::string> Stacking() {
    std::string line = Shell("xprop -root _NET_CLIENT_LIST_STACKING");
    std::vector<std::string> ids;
    size_t at = line.find('#');
    if (at == std::string::npos) return ids;
    std::stringstream in(line.substr(at + 1));
    std::string id;
    while (std::getline(in, id, ',')) {
        id.erase(0, id.find_first_not_of(' '));
        id.erase(id.find_last_not_of(" \n") + 1);
        if (!id.empty()) ids.push_back(id);
    }
    return ids;
}

inline bool WaitFor(const std::function<bool()>& pred, int tries = 600) {
    for (int i = 0; i < tries; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

inline bool Managed(unsigned long long window) { return Property(window, "WM_STATE").find("Normal") != std::string::npos; }

// The window the window manager has made active (_NET_ACTIVE_WINDOW), 0 for none.
inline unsigned long long ActiveWindow() {
    std::string line = Shell("xprop -root _NET_ACTIVE_WINDOW");
    auto at = line.find('#');
    if (at == std::string::npos) return 0;
    try {
        return std::stoull(line.substr(at + 1), nullptr, 16);
    } catch (...) {
        return 0;
    }
}

// Waits until the window manager's focus has come to `window` and stayed there a while (at most `tries` looks).
inline bool SettlesOn(unsigned long long window, int tries = 100) {
    for (int i = 0; i < tries; ++i) {
        unsigned long long before = ActiveWindow();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (before == window && ActiveWindow() == window) return true;
    }
    return false;
}

// The client window the window manager lists whose title holds `title`, 0 for none.
inline unsigned long long ClientTitled(const std::string& title) {
    for (auto& id : Stacking())
        if (Property(std::stoull(id, nullptr, 16), "WM_NAME").find(title) != std::string::npos) return std::stoull(id, nullptr, 16);
    return 0;
}

}  // namespace zs::test::wm

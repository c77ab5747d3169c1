// Windows of the user's other running programs of ours: each process publishes its top-level windows as small
// files in a per-user folder below $XDG_RUNTIME_DIR and holds a lock file while it runs; a window whose process
// no longer holds its lock is gone (and its files are cleaned up). A request to bring a window to the front
// travels as a datagram to the owning process's socket in the same folder. A handheld program's windows are on
// another device than a desktop program's: each finds only the windows of its own screen profile.
#include "platform/win/foreign.h"
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>
#include "platform/sys/profile.h"
#include "platform/win/wincore.h"

namespace zs::win {
namespace {

// Handles for other processes' windows are this base plus four times the window's index in
// g_proxies. Index 2, for example, gives 0x40000008. The two low bits are masked off when a handle
// is decoded.
const uintptr_t kProxyBase = 0x40000000;

// Every process of the same user computes the same folder, so publishers and finders meet there.
// It is $XDG_RUNTIME_DIR/zs-windows when that variable is set and non-empty, else
// /tmp/zs-windows-<uid>.
std::string Folder() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = run && *run ? std::string(run) + "/zs-windows" : "/tmp/zs-windows-" + std::to_string(getuid());
    return dir;
}

// Written as the third line of each entry and compared in FindForeignWindow, so the two profiles
// never see each other's windows.
const char* ProfileName() { return zs::sys::IsHandheld() ? "handheld" : "desktop"; }

// Casting through unsigned char keeps std::tolower defined for bytes above 127; class and title
// matching is case-insensitive through this.
std::string Lower(const std::string& s) {
    std::string r = s;
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// This process's side: the lock held while it runs, its published windows and the listener for front requests.
class Publisher {
public:
    // The function-local instance is destroyed at exit, so entries are removed even without
    // StopPublishing; Stop returns at once when not started.
    ~Publisher() { Stop(); }

    // Starts the lock, socket and listener lazily on the first publish. The entry is written to a
    // .tmp file and then renamed, so a reader never sees half of it. Publishing the same handle
    // again replaces its class and title.
    void Publish(HWND hwnd, const std::string& cls, const std::string& title) {
        std::lock_guard<std::mutex> g(m_lock);
        if (!StartLocked()) return;
        std::string path = EntryPath(hwnd);
        std::string tmp = path + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            if (!f) return;
            f << cls << '\n' << title << '\n' << ProfileName() << '\n';
            if (!f) return;
        }
        if (std::rename(tmp.c_str(), path.c_str()) != 0) std::remove(tmp.c_str());
        m_windows[hwnd] = true;
    }

    // Only handles recorded by Publish have a file to remove; others are ignored.
    void Unpublish(HWND hwnd) {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_windows.erase(hwnd)) return;
        std::remove(EntryPath(hwnd).c_str());
    }

    // Under the lock it clears the state and wakes the listener, then joins outside the lock,
    // because Listen takes m_lock and joining inside would deadlock. Closing the lock descriptor
    // last releases the flock. Afterwards m_started and m_failed are false, so a later Publish
    // starts again.
    void Stop() {
        std::thread t;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_started) return;
            m_started = false;
            for (auto& [h, unused] : m_windows) std::remove(EntryPath(h).c_str());
            m_windows.clear();
            if (m_wake[1] >= 0) (void)!write(m_wake[1], "x", 1);
            t = std::move(m_listener);
        }
        if (t.joinable()) t.join();
        std::string base = m_dir + "/" + std::to_string(getpid());
        std::remove((base + ".sock").c_str());
        std::remove((base + ".lock").c_str());
        for (int* fd : {&m_socket, &m_lockFd, &m_wake[0], &m_wake[1]})
            if (*fd >= 0) close(*fd), *fd = -1;
    }

private:
    // Name pattern "<pid>.<hex handle>.win", e.g. pid 4321 and handle 0x1a2b give
    // "/4321.1a2b.win"; FindForeignWindow parses it back with the same layout.
    std::string EntryPath(HWND hwnd) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "/%d.%llx.win", static_cast<int>(getpid()),
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
        return m_dir + buf;
    }

    // Caller holds m_lock. m_failed is set first, so any early return leaves it set and later
    // calls give up without retrying; it is cleared only once everything is running.
    bool StartLocked() {
        if (m_started) return true;
        if (m_failed) return false;
        m_failed = true;
        m_dir = Folder();
        mkdir(m_dir.c_str(), 0700);
        struct stat st;
        // The folder must be ours and private: another user's files never decide what we find.
        if (lstat(m_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
        std::string base = m_dir + "/" + std::to_string(getpid());
        m_lockFd = open((base + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        // The exclusive lock is kept for the process's lifetime; Alive in other processes tests
        // it. O_NOFOLLOW refuses a symlink planted under that name.
        if (m_lockFd < 0 || flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) return false;
        m_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string sock = base + ".sock";
        // sun_path must hold the path and its terminator.
        if (m_socket < 0 || sock.size() >= sizeof addr.sun_path) return false;
        std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
        // A socket file left by an earlier process with the same pid would make bind fail.
        std::remove(sock.c_str());
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
        if (pipe2(m_wake, O_CLOEXEC) != 0) return false;
        m_listener = std::thread([this] { Listen(); });
        m_started = true;
        m_failed = false;
        return true;
    }

    // Front requests: "front <handle>"; the window's own thread brings it forward.
    void Listen() {
        for (;;) {
            // Blocks until a datagram or the wake byte from Stop arrives; EINTR is retried, any
            // other poll error ends the thread.
            pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            char buf[128];
            // One byte is kept for the terminator; longer datagrams are cut to 127 bytes.
            ssize_t n = recv(m_socket, buf, sizeof buf - 1, 0);
            if (n <= 0) continue;
            buf[n] = 0;
            unsigned long long h = 0;
            if (std::sscanf(buf, "front %llx", &h) != 1) continue;
            HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
            {
                std::lock_guard<std::mutex> g(m_lock);
                // Handles from another process are posted only if this process published them; the
                // guard is released before PostMessage.
                if (!m_windows.count(hwnd)) continue;   // only windows this process published
            }
            PostMessage(hwnd, kForegroundRequest, 0, 0);
        }
    }

    std::mutex m_lock;
    std::string m_dir;
    bool m_started = false, m_failed = false;
    int m_lockFd = -1, m_socket = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_listener;
    std::map<HWND, bool> m_windows;
};

Publisher& ThePublisher() {
    static Publisher p;
    return p;
}

// One slot per foreign window (owner pid and its handle value); slots are never removed, so a
// handle stays valid for the whole run.
struct Proxy {
    int pid;
    uintptr_t handle;
};
std::mutex g_proxyLock;
std::vector<Proxy> g_proxies;

// Whether the process still runs: it holds its lock file. A dead one's files are removed.
bool Alive(const std::string& dir, int pid) {
    std::string base = dir + "/" + std::to_string(pid);
    int fd = open((base + ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held) {
        // Nobody holds it: the process ended without cleaning up.
        DIR* d = opendir(dir.c_str());
        if (d) {
            std::string prefix = std::to_string(pid) + ".";
            // Removes every "<pid>.*" file except "<pid>.lock", which is removed last, below.
            while (dirent* e = readdir(d))
                if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && std::strcmp(e->d_name + prefix.size(), "lock"))
                    std::remove((dir + "/" + e->d_name).c_str());
            closedir(d);
        }
        std::remove((base + ".lock").c_str());
    }
    close(fd);
    return held;
}

}  // namespace

void PublishWindow(HWND hwnd, const std::string& className, const std::string& title) {
    ThePublisher().Publish(hwnd, className, title);
}

void UnpublishWindow(HWND hwnd) { ThePublisher().Unpublish(hwnd); }

void StopPublishing() { ThePublisher().Stop(); }

// Names are sorted, so with several matches the first in string order wins (e.g. "12.…" before
// "3.…"). Liveness is checked once per pid per call. A known pid/handle pair reuses its slot, so
// repeated finds give the same handle.
HWND FindForeignWindow(const char* className, const char* title) {
    std::string dir = Folder();
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return nullptr;
    DIR* d = opendir(dir.c_str());
    if (!d) return nullptr;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    std::map<int, bool> alive;
    for (const std::string& name : names) {
        int pid = 0;
        unsigned long long h = 0;
        char tail[8] = "";
        // "%7s" fits tail[8] and rejects temporaries: "4321.1a2b.win.tmp" reads tail "win.tmp".
        // Lock and socket files fail the hex field.
        if (std::sscanf(name.c_str(), "%d.%llx.%7s", &pid, &h, tail) != 3 || std::strcmp(tail, "win") != 0) continue;
        if (pid == getpid()) continue;
        std::ifstream f(dir + "/" + name);
        std::string cls, text, profile;
        if (!std::getline(f, cls) || !std::getline(f, text)) continue;
        // An entry without a profile line counts as desktop.
        if (!std::getline(f, profile)) profile = "desktop";
        if (profile != ProfileName()) continue;
        if (className && Lower(cls) != Lower(className)) continue;
        if (title && Lower(text) != Lower(title)) continue;
        if (!alive.count(pid)) alive[pid] = Alive(dir, pid);
        if (!alive[pid]) continue;
        std::lock_guard<std::mutex> g(g_proxyLock);
        for (size_t i = 0; i < g_proxies.size(); ++i)
            if (g_proxies[i].pid == pid && g_proxies[i].handle == h)
                return reinterpret_cast<HWND>(kProxyBase + 4 * i);
        g_proxies.push_back({pid, static_cast<uintptr_t>(h)});
        return reinterpret_cast<HWND>(kProxyBase + 4 * (g_proxies.size() - 1));
    }
    return nullptr;
}

// Any of the four values sharing a slot maps to it; the >= test keeps the subtraction from
// wrapping.
bool IsForeignHandle(HWND hwnd) {
    uintptr_t v = reinterpret_cast<uintptr_t>(hwnd) & ~static_cast<uintptr_t>(3);
    std::lock_guard<std::mutex> g(g_proxyLock);
    return v >= kProxyBase && (v - kProxyBase) / 4 < g_proxies.size();
}

// The slot is copied under the lock and the lock released before the liveness check and send. True
// means the whole "front <hex>" datagram was queued without blocking, not that the window came
// forward.
bool BringForeignToFront(HWND hwnd) {
    uintptr_t v = reinterpret_cast<uintptr_t>(hwnd) & ~static_cast<uintptr_t>(3);
    Proxy p;
    {
        std::lock_guard<std::mutex> g(g_proxyLock);
        if (v < kProxyBase || (v - kProxyBase) / 4 >= g_proxies.size()) return false;
        p = g_proxies[(v - kProxyBase) / 4];
    }
    std::string dir = Folder();
    if (!Alive(dir, p.pid)) return false;
    int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock = dir + "/" + std::to_string(p.pid) + ".sock";
    bool ok = false;
    if (sock.size() < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
        char msg[64];
        int n = std::snprintf(msg, sizeof msg, "front %llx", static_cast<unsigned long long>(p.handle));
        ok = sendto(s, msg, static_cast<size_t>(n), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == n;
    }
    close(s);
    return ok;
}

}  // namespace zs::win

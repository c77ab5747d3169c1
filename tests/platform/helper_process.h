// The second program of the cross-process window tests (window_helper.cpp), started with pipes on its standard
// input and output, and a private runtime folder for the windows published during one test.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace zs::test {

// The helper program with pipes on its standard input and output.
class Helper {
public:
    // `mode`: "desktop", "handheld" (its window on the device screen) or "menu" (a desktop window with a menu bar).
    Helper(const std::string& cls, const std::string& title, const std::string& mode = "desktop") {
        // Close-on-exec, so that a second helper does not hold this one's input open (it would never see its end).
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::string path = ZS_WINDOW_HELPER;
        char* argv[] = {path.data(), const_cast<char*>(cls.c_str()), const_cast<char*>(title.c_str()),
                        const_cast<char*>(mode.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &fa, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Helper() {
        if (m_in >= 0) close(m_in);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    // The next line the helper writes, waiting at most `ms` (a loaded machine starts a GUI program slowly).
    std::string ReadLine(int ms = 30000) {
        std::string line;
        while (true) {
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return "<timeout>";
            char c;
            if (read(m_out, &c, 1) != 1) return "<eof>";
            if (c == '\n') return line;
            line.push_back(c);
        }
    }
    // Closes its standard input: it closes its window and ends; its exit status. One that has not ended within
    // `ms` is killed (its status then says so), so that no test waits on it for ever.
    int End(int ms = 30000) {
        close(m_in);
        m_in = -1;
        int status = 0;
        for (int waited = 0;; waited += 10) {
            pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid || r < 0) break;
            if (waited >= ms) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            poll(nullptr, 0, 10);
        }
        m_pid = -1;
        return status;
    }
    void Kill() {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t m_pid = -1;

private:
    int m_in = -1, m_out = -1;
};

// A private runtime folder for the windows published during one test.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) m_old = old;
        m_had = old != nullptr;
        char tmpl[] = "/tmp/zs_findwindow_XXXXXX";
        m_dir = mkdtemp(tmpl);
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    ~PrivateRuntimeDir() {
        if (m_had) setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;

private:
    std::string m_old;
    bool m_had = false;
};

}  // namespace zs::test

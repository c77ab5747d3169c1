// FindWindow across processes: a second program's window is found by class and title, brought to the front on
// request, and is gone once that program ends (also when it is killed without cleaning up).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "platform/sys/profile.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"

extern char** environ;

namespace {

// The helper program with pipes on its standard input and output.
class Helper {
public:
    Helper(const std::string& cls, const std::string& title, const std::string& profile = "desktop") {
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
                        const_cast<char*>(profile.c_str()), nullptr};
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

}  // namespace

TEST(FindWindow, ASecondProgramFindsTheFirstOnesWindowUntilItEnds) {
    PrivateRuntimeDir dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Helper first("GpsViewerClass", "Orvex viewer");
    ASSERT_GT(first.m_pid, 0);
    ASSERT_EQ(first.ReadLine(), "ready");
    HWND found = FindWindow("GpsViewerClass", "Orvex viewer");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindWindow("gpsviewerclass", nullptr), found);   // by class alone, without regard to case
    EXPECT_EQ(FindWindow(nullptr, "ORVEX VIEWER"), found);
    EXPECT_EQ(FindWindow("GpsViewerClass", "Another title"), nullptr);
    EXPECT_EQ(FindWindow("OtherClass", "Orvex viewer"), nullptr);
    EXPECT_EQ(FindWindow("HHTaskBar", nullptr), nullptr);      // no handheld shell on the desktop
    // Bringing it forward (its handle with the lowest bit set, for its owned windows too) reaches that program.
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1)));
    EXPECT_EQ(first.ReadLine(), "front");
    int status = first.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FindWindow("GpsViewerClass", "Orvex viewer"), nullptr);
    EXPECT_FALSE(SetForegroundWindow(found));
}

TEST(FindWindow, AProgramKilledWithoutCleaningUpLeavesNothingToFind) {
    PrivateRuntimeDir dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Helper first("GPSViewerClass", "Orvex Viewer_PPC");
    ASSERT_GT(first.m_pid, 0);
    ASSERT_EQ(first.ReadLine(), "ready");
    ASSERT_NE(FindWindow("GPSViewerClass", "Orvex Viewer_PPC"), nullptr);
    pid_t pid = first.m_pid;
    first.Kill();
    EXPECT_EQ(FindWindow("GPSViewerClass", "Orvex Viewer_PPC"), nullptr);
    // Its files are cleaned up by the search that found it gone.
    int left = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.m_dir + "/zs-windows"))
        left += e.path().filename().string().rfind(std::to_string(pid), 0) == 0;
    EXPECT_EQ(left, 0);
}

// This test program's screen profile for a while, without the handheld shell's windows.
class ProfileFor {
public:
    explicit ProfileFor(zs::sys::ScreenProfile p) : m_old(zs::sys::CurrentScreenProfile()) { zs::sys::SetScreenProfile(p); }
    ~ProfileFor() { zs::sys::SetScreenProfile(m_old); }
private:
    zs::sys::ScreenProfile m_old;
};

// A handheld program is on another device: a desktop program does not find its windows, whatever the case of the
// class name, nor does a handheld program find a desktop program's; within one profile case still does not matter.
TEST(FindWindow, TheHandheldAndTheDesktopDoNotSeeEachOthersWindows) {
    PrivateRuntimeDir dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Helper handheld("GPSViewerClass", "Orvex Viewer_PPC", "handheld");
    ASSERT_GT(handheld.m_pid, 0);
    ASSERT_EQ(handheld.ReadLine(), "ready");
    Helper desktop("DesktopOnlyClass", "Desktop one");
    ASSERT_GT(desktop.m_pid, 0);
    ASSERT_EQ(desktop.ReadLine(), "ready");
    EXPECT_EQ(FindWindow("GpsViewerClass", nullptr), nullptr);
    EXPECT_EQ(FindWindow("GPSViewerClass", "Orvex Viewer_PPC"), nullptr);
    EXPECT_EQ(FindWindow(nullptr, "Orvex Viewer_PPC"), nullptr);
    EXPECT_NE(FindWindow("desktoponlyclass", nullptr), nullptr);
    {
        ProfileFor device(zs::sys::ScreenProfile::kHandheld);
        EXPECT_NE(FindWindow("gpsviewerclass", nullptr), nullptr);
        EXPECT_NE(FindWindow("GPSViewerClass", "Orvex Viewer_PPC"), nullptr);
        EXPECT_EQ(FindWindow("DesktopOnlyClass", nullptr), nullptr);
        EXPECT_EQ(FindWindow(nullptr, "Desktop one"), nullptr);
    }
    EXPECT_EQ(FindWindow("GPSViewerClass", nullptr), nullptr);
    int status = handheld.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    status = desktop.End();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FindWindow, ThisProgramsOwnWindowsComeFirst) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "FindWindowLocal";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "FindWindowLocal", "Local one", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FindWindow("FindWindowLocal", "Local one"), w);
    SetWindowText(w, "Renamed");
    EXPECT_EQ(FindWindow("FindWindowLocal", "Local one"), nullptr);
    EXPECT_EQ(FindWindow("FindWindowLocal", "Renamed"), w);
    EXPECT_TRUE(SetForegroundWindow(w));
    EXPECT_EQ(GetForegroundWindow(), w);
    DestroyWindow(w);
    EXPECT_EQ(FindWindow("FindWindowLocal", nullptr), nullptr);
}

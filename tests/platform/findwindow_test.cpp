// FindWindow across processes: a second program's window is found by class and title, brought to the front on
// request, and is gone once that program ends (also when it is killed without cleaning up).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "platform/sys/profile.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"
#include "tests/platform/helper_process.h"

using zs::test::Helper;
using zs::test::PrivateRuntimeDir;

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

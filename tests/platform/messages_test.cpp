// Message delivery between threads, destroyed handles and modal loops.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include "platform/mfc/afxdlgs.h"
#include "platform/win/dialogs.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

const UINT kAsk = WM_APP + 1;     // to the GUI window: sends kReply to the worker's window, returns its result + 1
const UINT kReply = WM_APP + 2;   // to the worker's window: returns 40
const UINT kWhere = WM_APP + 3;   // returns the thread id the procedure runs on

HWND g_workerWindow = nullptr;

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kAsk: return SendMessage(g_workerWindow, kReply, 0, 0) + 1;
    case kReply: return 40;
    case kWhere: return static_cast<LRESULT>(GetCurrentThreadId());
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterTestClass() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS wc;
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "ZsTestWindow";
    ASSERT_NE(RegisterClass(&wc), 0);
}

HWND NewWindow() {
    RegisterTestClass();
    return CreateWindow("ZsTestWindow", "test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST(Messages, SendFromAnotherThreadRunsOnTheOwnerThread) {
    HWND w = NewWindow();
    ASSERT_NE(w, nullptr);
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    DWORD gui = GetCurrentThreadId();
    std::thread t([&] {
        result = SendMessage(w, kWhere, 0, 0);
        done = true;
    });
    EXPECT_TRUE(zs::test::WaitUntil([&] { return done.load(); }));
    t.join();
    EXPECT_EQ(static_cast<DWORD>(result.load()), gui);
    DestroyWindow(w);
}

TEST(Messages, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    HWND gui = NewWindow();
    std::atomic<LRESULT> result{0};
    std::atomic<bool> ready{false}, done{false};
    std::thread t([&] {
        g_workerWindow = CreateWindow("ZsTestWindow", "worker", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ready = true;
        // While this send waits, the GUI thread's handler sends back to this thread's window.
        result = SendMessage(gui, kAsk, 0, 0);
        DestroyWindow(g_workerWindow);
        done = true;
    });
    EXPECT_TRUE(zs::test::WaitUntil([&] { return done.load(); }));
    t.join();
    EXPECT_EQ(result.load(), 41);
    DestroyWindow(gui);
}

TEST(Messages, CallsOnADestroyedWindowDoNothing) {
    HWND w = NewWindow();
    ASSERT_TRUE(IsWindow(w));
    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(SendMessage(w, kWhere, 0, 0), 0);
    EXPECT_FALSE(PostMessage(w, kWhere, 0, 0));
    char buf[8] = "x";
    EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 0);
    EXPECT_FALSE(SetWindowText(w, "y"));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(GetParent(w), nullptr);
    EXPECT_EQ(GetDlgItem(w, 1), nullptr);
    // From another thread too.
    std::atomic<LRESULT> r{-1};
    std::thread t([&] { r = SendMessage(w, kWhere, 0, 0); });
    t.join();
    EXPECT_EQ(r.load(), 0);
}

// A dialog whose procedure ends the modal loop when the message its timer posts arrives (once the worker's
// send has been served).
std::vector<UINT> g_seen;
INT_PTR PostedDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_APP + 7) {
        g_seen.push_back(static_cast<UINT>(wParam));
        if (wParam == 2) EndDialog(dlg, 77);
        return TRUE;
    }
    if (msg == WM_TIMER && wParam == 5) {
        // The worker's send may come after the first tick on a loaded machine: the loop keeps serving until it has.
        if (std::find(g_seen.begin(), g_seen.end(), 9u) == g_seen.end()) return TRUE;
        KillTimer(dlg, 5);
        g_seen.push_back(100);
        PostMessage(dlg, WM_APP + 7, 2, 0);
        return TRUE;
    }
    return FALSE;
}

TEST(Messages, ModalLoopServesPostsTimersAndSendsFromWorkers) {
    g_seen.clear();
    std::thread worker;
    zs::test::OnNextModalLoop([&](HWND dlg) {
        PostMessage(dlg, WM_APP + 7, 1, 0);
        // A worker's send reaches the dialog while its modal loop runs.
        worker = std::thread([dlg] { SendMessage(dlg, WM_APP + 7, 9, 0); });
        SetTimer(dlg, 5, 10, nullptr);
    });
    INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(200), nullptr, PostedDlgProc, 0);
    worker.join();
    EXPECT_EQ(r, 77);
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen.back(), 2u);  // the timer's post comes last; the dialog ended on it
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), 9u), g_seen.end());
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), 100u), g_seen.end());
}

// A message box opened from a tick, as a user meets it (the toolkit's own box, no script): its modal loop goes on
// delivering the ticks of every timer of the thread, those of the timer whose handler opened it included, as the
// modal loops of Windows do. Another window's timer closes the box once enough ticks came (or after a bound).
struct BoxTicks {
    int ticks = 0, ticksWhileOpen = 0, othersWhileOpen = 0;
    bool open = false, closedByBound = false;
    std::string shown;
    DWORD openedAt = 0;
} g_box;

// The page's first tick opens the box; its timer (id 1) ends once the box has been answered.
void OpenBoxFromTheFirstTick(HWND page) {
    g_box.open = true;
    g_box.openedAt = GetTickCount();
    MessageBox(page, "Unknown Cmd!!", "", MB_OK);
    g_box.open = false;
    KillTimer(page, 1);
}

TEST(Messages, TicksGoOnWhileAMessageBoxOpenedFromATickIsOpen) {
    g_box = BoxTicks{};
    HWND page = NewWindow();
    HWND other = NewWindow();
    SetTimer(page, 1, 20, [](HWND h, UINT, UINT_PTR, DWORD) {
        ++g_box.ticks;
        if (g_box.open) {
            ++g_box.ticksWhileOpen;
            return;
        }
        if (g_box.ticks == 1) OpenBoxFromTheFirstTick(h);
    });
    SetTimer(other, 2, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        if (!g_box.open) return;
        ++g_box.othersWhileOpen;
        if (g_box.shown.empty()) g_box.shown = zs::test::OpenMessageBoxText();
        bool enough = g_box.ticksWhileOpen >= 5 && g_box.othersWhileOpen >= 5;
        g_box.closedByBound = !enough && GetTickCount() - g_box.openedAt > 60000;
        if (enough || g_box.closedByBound) zs::test::PressMessageBoxButton();
    });
    ASSERT_TRUE(zs::test::WaitUntil([] { return g_box.ticks > 0 && !g_box.open && zs::test::OpenMessageBoxText().empty(); }));
    KillTimer(other, 2);
    EXPECT_EQ(g_box.shown, "Unknown Cmd!!");
    EXPECT_FALSE(g_box.closedByBound);
    EXPECT_GE(g_box.ticksWhileOpen, 5);
    EXPECT_GE(g_box.othersWhileOpen, 5);
    DestroyWindow(page);
    DestroyWindow(other);
}

// On the handheld the box is the device's own, drawn on its screen: its loop is as much the thread's loop as any, so
// the ticks go on and another thread's send is served while it is open.
std::atomic<bool> g_deviceSendDone{false};
std::atomic<DWORD> g_deviceSendThread{0};
std::thread g_deviceSender;

TEST(Messages, TheDeviceMessageBoxServesTicksAndAnotherThreadsSend) {
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
    struct Desktop {
        ~Desktop() { zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop); }
    } restore;
    g_box = BoxTicks{};
    g_deviceSendDone = false;
    HWND page = NewWindow();
    SetTimer(page, 1, 20, [](HWND h, UINT, UINT_PTR, DWORD) {
        ++g_box.ticks;
        if (g_box.open) {
            if (++g_box.ticksWhileOpen == 1) {
                g_box.shown = zs::test::OpenMessageBoxText();
                g_deviceSender = std::thread([h] {
                    g_deviceSendThread = static_cast<DWORD>(SendMessage(h, kWhere, 0, 0));
                    g_deviceSendDone = true;
                });
            }
            bool enough = g_box.ticksWhileOpen >= 5 && g_deviceSendDone;
            g_box.closedByBound = !enough && GetTickCount() - g_box.openedAt > 60000;
            if (enough || g_box.closedByBound) zs::test::PressMessageBoxButton();
            return;
        }
        if (g_box.ticks == 1) OpenBoxFromTheFirstTick(h);
    });
    ASSERT_TRUE(zs::test::WaitUntil([] { return g_box.ticks > 0 && !g_box.open && zs::test::OpenMessageBoxText().empty(); }));
    if (g_deviceSender.joinable()) g_deviceSender.join();
    EXPECT_EQ(g_box.shown, "Unknown Cmd!!");
    EXPECT_FALSE(g_box.closedByBound);
    EXPECT_GE(g_box.ticksWhileOpen, 5);
    EXPECT_TRUE(g_deviceSendDone);
    EXPECT_EQ(g_deviceSendThread.load(), GetCurrentThreadId());
    DestroyWindow(page);
}

// A timer killed while its tick waits in the queue delivers nothing more, as KillTimer removes a pending WM_TIMER.
TEST(Messages, AKilledTimerDeliversNoQueuedTick) {
    static int ticks = 0;
    ticks = 0;
    HWND w = NewWindow();
    SetTimer(w, 3, 1, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
    ASSERT_TRUE(zs::test::WaitUntil([] { return ticks > 0; }));
    KillTimer(w, 3);
    int after = ticks;
    for (int i = 0; i < 5; ++i) zs::test::ProcessEvents();
    EXPECT_EQ(ticks, after);
    DestroyWindow(w);
}

TEST(Messages, MessageBoxFromAWorkerRunsOnTheGuiThreadAndIsRecorded) {
    zs::win::ScriptedDialogs script;
    script.Answer(IDNO);
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread t([&] {
        answer = MessageBox(nullptr, "Erase all?", "Logger", MB_YESNO | MB_ICONQUESTION);
        done = true;
    });
    EXPECT_TRUE(zs::test::WaitUntil([&] { return done.load(); }));
    t.join();
    EXPECT_EQ(answer.load(), IDNO);
    auto reqs = script.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].text, "Erase all?");
    EXPECT_EQ(reqs[0].caption, "Logger");
    EXPECT_STREQ(zs::win::MessageBoxIconName(reqs[0].type), "question");
    EXPECT_NE(reqs[0].threadId, GetCurrentThreadId());
}

TEST(Messages, OpenFileAndFolderChoicesComeFromTheScript) {
    zs::win::ScriptedDialogs script;
    script.AnswerPath("/tmp/tracks/a.trl");
    char file[MAX_PATH] = "";
    OPENFILENAME ofn;
    ofn.lpstrFilter = "Track Files (*.trl)\0*.trl\0All Files (*.*)\0*.*\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file, "/tmp/tracks/a.trl");
    EXPECT_STREQ(file + ofn.nFileOffset, "a.trl");
    script.AnswerPath("/tmp/out");
    BROWSEINFO bi;
    bi.lpszTitle = "Choose a folder";
    LPITEMIDLIST list = SHBrowseForFolder(&bi);
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(list, path));
    CoTaskMemFree(list);
    EXPECT_STREQ(path, "/tmp/out");
    script.Cancel();
    file[0] = 0;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    auto reqs = script.Requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].filter, "Track Files (*.trl)|*.trl|All Files (*.*)|*.*");
    EXPECT_EQ(reqs[1].kind, zs::win::DialogRequest::kFolder);
    EXPECT_EQ(reqs[1].text, "Choose a folder");
}

// Chosen paths longer than the old 260-byte buffers come back whole, in every chooser; the fixed-size call refuses a
// path it cannot hold rather than cutting it (a cut path names another folder).
TEST(Messages, LongChosenPathsComeBackWhole) {
    std::string chinese;
    for (int i = 0; i < 90; ++i) chinese += "\xE8\xB7\xAF";   // 路: 3 bytes each
    const std::string paths[] = {"/tmp/" + std::string(300, 'x'), "/tmp/" + chinese + "/" + chinese,
                                 "/tmp/" + std::string(254, 'y')};
    for (const auto& want : paths) {
        zs::win::ScriptedDialogs script;
        script.AnswerPath(want);
        CString folder;
        ASSERT_TRUE(AfxBrowseForFolder(nullptr, "Choose", &folder));
        EXPECT_EQ(folder.str(), want);

        script.AnswerPath(want + "/a.trl");
        CFileDialog open(TRUE, "trl", nullptr, 0, "Track Files (*.trl)|*.trl||");
        ASSERT_EQ(open.DoModal(), IDOK);
        EXPECT_EQ(open.GetPathName().str(), want + "/a.trl");
        EXPECT_EQ(open.GetFolderPath().str(), want);

        script.AnswerPath(want);
        BROWSEINFO bi;
        LPITEMIDLIST list = SHBrowseForFolder(&bi);
        ASSERT_NE(list, nullptr);
        char path[MAX_PATH];
        EXPECT_EQ(SHGetPathFromIDList(list, path) != 0, want.size() < MAX_PATH);
        if (want.size() < MAX_PATH) EXPECT_EQ(path, want);
        else EXPECT_STREQ(path, "");
        CoTaskMemFree(list);
    }
}

// A modal dialog ended by EndDialog (here by the window manager's close) is destroyed through its own
// DestroyWindow before DoModal returns, so what a dialog shuts down there is down when the program goes on.
class ShutdownDialog : public CDialog {
public:
    ShutdownDialog() : CDialog(220) {}
    BOOL DestroyWindow() override {
        ++shutdowns;
        windowAtShutdown = IsWindow(m_hWnd);
        return CDialog::DestroyWindow();
    }
    int shutdowns = 0;
    bool windowAtShutdown = false;
};

TEST(Messages, ModalDialogEndsThroughItsOwnDestroyWindow) {
    for (UINT close : {static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_COMMAND)}) {
        ShutdownDialog dlg;
        HWND seen = nullptr;
        zs::test::OnNextModalLoop([&](HWND h) {
            seen = h;
            if (close == WM_CLOSE) PostMessage(h, WM_CLOSE, 0, 0);
            else PostMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        EXPECT_EQ(dlg.DoModal(), close == WM_CLOSE ? IDCANCEL : IDOK);
        EXPECT_EQ(dlg.shutdowns, 1);
        EXPECT_TRUE(dlg.windowAtShutdown);
        EXPECT_FALSE(IsWindow(seen));
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
}

}  // namespace

// Scroll bars of list boxes and multi-line edits as the user sees them: a program's change that leaves a bar's range,
// page and position as they were repaints nothing of the bar; a change shows in the bar alone. What the screen holds
// is compared with the control drawn anew, so a part that changed and was not repainted shows too.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

constexpr int kLines = 40;
// As wide as the box's horizontal scroll bar needs, all alike: the widest line stays the same when one rolls.
const char* const kLine = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

// The area of `r` in the shown pixels against the same area drawn anew: equal when nothing there is stale.
bool SameIn(const zs::test::Pixels& a, const zs::test::Pixels& b, const RECT& r) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}

RECT Whole(const zs::test::Pixels& p) { return RECT{0, 0, p.width, p.height}; }

// Threads of the toolkit's pool in this process (named by the toolkit; the pool starts them on first use and keeps
// them a while): each test runs in a process of its own.
int PooledThreads() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.find("pooled") != std::string::npos;
    }
    return n;
}

// A few rounds of the real loop: posted layouts, then the paints they ask for.
void Settle() {
    for (int i = 0; i < 4; ++i) zs::test::ProcessEvents();
}

int g_framePaints = 0;

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) ++g_framePaints;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ScrollBars : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "ScrollBarTestFrame";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClass(&wc);
        frame = CreateWindowEx(0, "ScrollBarTestFrame", "Scroll bars", WS_OVERLAPPEDWINDOW, 0, 0, 320, 260, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame, SW_SHOW);
    }
    void TearDown() override { DestroyWindow(frame); }

    // The viewer's log: a bordered list box with both bars, scrolled to its newest line.
    HWND MakeLog() {
        HWND list = CreateWindowEx(0, "listbox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL,
                                   10, 10, 220, 100, frame, reinterpret_cast<HMENU>(100), nullptr, nullptr);
        for (int i = 0; i < kLines; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLine));
        SendMessage(list, LB_SETTOPINDEX, kLines - 1, 0);
        Settle();
        return list;
    }

    // One line in, the oldest out, redrawing off meanwhile, then the newest line brought into view: what a log at
    // its line cap does at every update.
    static void RollOneLine(HWND list, const char* text) {
        SendMessage(list, WM_SETREDRAW, FALSE, 0);
        SendMessage(list, LB_DELETESTRING, 0, 0);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessage(list, WM_SETREDRAW, TRUE, 0);
        const LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
        SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(n - 1), 0);
    }

    HWND frame = nullptr;
};

TEST_F(ScrollBars, ALogRollingAtItsCapPaintsNeitherBar) {
    HWND list = MakeLog();
    zs::test::ScrollBarPaints horizontal(list, zs::test::Bar::Horizontal), vertical(list, zs::test::Bar::Vertical);
    ASSERT_GT(horizontal.Rect().right, 0) << "the lines are wider than the box: its horizontal bar shows";
    ASSERT_GT(vertical.Rect().bottom, 0);
    const zs::test::Pixels before = zs::test::GrabShown(list);
    for (int i = 0; i < 10; ++i) {
        RollOneLine(list, kLine);
        Settle();
    }
    EXPECT_EQ(horizontal.Count(), 0);
    EXPECT_EQ(vertical.Count(), 0);
    // Nothing the user sees changed: the same lines in the same places, the bars as they were.
    const zs::test::Pixels after = zs::test::GrabShown(list);
    EXPECT_TRUE(SameIn(before, after, Whole(after)));
    EXPECT_TRUE(SameIn(after, zs::test::Grab(list), Whole(after)));
}

TEST_F(ScrollBars, ANewPositionShowsInItsBarAlone) {
    HWND list = MakeLog();
    zs::test::ScrollBarPaints horizontal(list, zs::test::Bar::Horizontal), vertical(list, zs::test::Bar::Vertical);
    const RECT bar = vertical.Rect();
    const zs::test::Pixels before = zs::test::GrabShown(list);
    g_framePaints = 0;
    SendMessage(list, LB_SETTOPINDEX, 0, 0);
    Settle();
    EXPECT_GE(vertical.Count(), 1);
    EXPECT_EQ(horizontal.Count(), 0);
    EXPECT_EQ(g_framePaints, 0) << "the window beneath the list is not painted again";
    const zs::test::Pixels after = zs::test::GrabShown(list);
    EXPECT_FALSE(SameIn(before, after, bar)) << "the thumb moved to the top";
    EXPECT_TRUE(SameIn(after, zs::test::Grab(list), Whole(after)));
}

TEST_F(ScrollBars, ABarThatComesOrGoesIsDrawnWhole) {
    HWND list = CreateWindowEx(0, "listbox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL,
                               10, 10, 220, 100, frame, reinterpret_cast<HMENU>(100), nullptr, nullptr);
    for (int i = 0; i < kLines; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("short"));
    Settle();
    zs::test::ScrollBarPaints horizontal(list, zs::test::Bar::Horizontal);
    EXPECT_EQ(horizontal.Rect().right, 0) << "short lines need no horizontal bar";
    RollOneLine(list, kLine);
    Settle();
    EXPECT_GT(horizontal.Rect().right, 0) << "a line wider than the box brings the horizontal bar";
    EXPECT_GE(horizontal.Count(), 1);
    EXPECT_TRUE(SameIn(zs::test::GrabShown(list), zs::test::Grab(list), Whole(zs::test::Grab(list))));
    SendMessage(list, LB_DELETESTRING, kLines - 1, 0);
    Settle();
    EXPECT_EQ(horizontal.Rect().right, 0);
    EXPECT_TRUE(SameIn(zs::test::GrabShown(list), zs::test::Grab(list), Whole(zs::test::Grab(list))));
}

TEST_F(ScrollBars, ATallBarIsDrawnOnTheGuiThreadAloneWithTheSamePixels) {
    HWND list = CreateWindowEx(0, "listbox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOSEL, 10, 10,
                               220, 220, frame, reinterpret_cast<HMENU>(100), nullptr, nullptr);
    for (int i = 0; i < kLines * 3; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("$GPGSV"));
    Settle();
    zs::test::ScrollBarPaints vertical(list, zs::test::Bar::Vertical);
    ASSERT_GE(vertical.Rect().bottom - vertical.Rect().top, 96) << "a bar as tall as the toolkit shares out";
    for (int top = 0; top < kLines * 3; top += 7) {
        SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        Settle();
    }
    EXPECT_GE(vertical.Count(), 5);
    EXPECT_EQ(PooledThreads(), 0) << "a shaded fill was handed to other threads";
    const zs::test::Pixels shown = zs::test::GrabShown(list);
    EXPECT_TRUE(SameIn(shown, zs::test::Grab(list), Whole(shown)));
}

TEST_F(ScrollBars, AnEditsBarsRepaintOnlyWhenTheTextMovesThem) {
    HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, "edit", "",
                               WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL, 10, 10, 220,
                               100, frame, reinterpret_cast<HMENU>(101), nullptr, nullptr);
    std::string text;
    for (int i = 0; i < kLines; ++i) text += std::string(kLine) + "\r\n";
    SetWindowText(edit, text.c_str());
    Settle();
    zs::test::ScrollBarPaints horizontal(edit, zs::test::Bar::Horizontal), vertical(edit, zs::test::Bar::Vertical);
    ASSERT_GT(horizontal.Rect().right, 0);
    ASSERT_GT(vertical.Rect().bottom, 0);
    // The selection it already has, and the caret brought into view where it is: nothing moves.
    SendMessage(edit, EM_SETSEL, 0, 0);
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    Settle();
    const int horizontalBefore = horizontal.Count(), verticalBefore = vertical.Count();
    const zs::test::Pixels before = zs::test::GrabShown(edit);
    SendMessage(edit, EM_SETSEL, 0, 0);
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    Settle();
    EXPECT_EQ(horizontal.Count(), horizontalBefore);
    EXPECT_EQ(vertical.Count(), verticalBefore);
    EXPECT_TRUE(SameIn(before, zs::test::GrabShown(edit), Whole(before)));
    // The caret at the end scrolls the text: the vertical bar shows its new place.
    const RECT bar = vertical.Rect();
    const int end = GetWindowTextLength(edit);
    SendMessage(edit, EM_SETSEL, end, end);
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    Settle();
    EXPECT_GT(vertical.Count(), verticalBefore);
    const zs::test::Pixels after = zs::test::GrabShown(edit);
    EXPECT_FALSE(SameIn(before, after, bar));
    EXPECT_TRUE(SameIn(after, zs::test::Grab(edit), Whole(after)));
}

}  // namespace

// The status bar (parts along the parent's bottom) and the list view in report view, directly and through the
// class library's wrappers.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/mfc/afxcmn.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

// These hold copies of the item-change and click notifications the host receives. Tests clear them
// before the action they check.
std::vector<NMLISTVIEW> g_changes;
std::vector<NMITEMACTIVATE> g_clicks;

// Keeps each WM_NOTIFY of the two watched kinds and answers 0. All other messages go to default
// handling.
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm->code == LVN_ITEMCHANGED) g_changes.push_back(*reinterpret_cast<NMLISTVIEW*>(lParam));
        if (nm->code == NM_CLICK) g_clicks.push_back(*reinterpret_cast<NMITEMACTIVATE*>(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The class is registered once per process. Each call creates and shows a new 300x200 top-level
// window.
HWND MakeHost() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "BarsTestHost";
        RegisterClass(&wc);
        registered = true;
    }
    HWND h = CreateWindowEx(0, "BarsTestHost", "Bars", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(h, SW_SHOW);
    return h;
}

// Maps the child's client rectangle, as its two corner points, into the parent's coordinates.
RECT InParent(HWND child) {
    RECT r;
    GetClientRect(child, &r);
    MapWindowPoints(child, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads a part's text into a 128-byte buffer.
std::string PartText(HWND bar, int part) {
    char buf[128] = "";
    SendMessage(bar, SB_GETTEXT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(buf));
    return buf;
}

}  // namespace

TEST(StatusBar, SitsAlongTheParentsBottomWithItsPartsAndTexts) {
    HWND host = MakeHost();
    // The requested 10,10 50x50 placement is ignored: the bar spans the parent's full width at its
    // bottom with a height of 20.
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 50, 50, host,
                              reinterpret_cast<HMENU>(201), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    RECT r = InParent(bar);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(r.bottom - r.top, 20);
    // The second right edge of -1 lets that part run to the bar's right edge.
    int rights[2] = {120, -1};
    EXPECT_TRUE(SendMessage(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights)));
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("Hot Start")));
    // The high word of SB_GETTEXTLENGTH returns the SBT_NOBORDERS type. The low word is the 12
    // characters of "12.345sec(s)".
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXT, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("12.345sec(s)")));
    // Part 2 does not exist when there are two parts, so setting it fails.
    EXPECT_FALSE(SendMessage(bar, SB_SETTEXT, 2, reinterpret_cast<LPARAM>("no such part")));
    EXPECT_EQ(PartText(bar, 0), "Hot Start");
    EXPECT_EQ(PartText(bar, 1), "12.345sec(s)");
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTH, 1, 0), MAKELONG(12, SBT_NOBORDERS));
    int back[4] = {};
    // With room for four edges the call returns the count actually set, 2.
    EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(back)), 2);
    EXPECT_EQ(back[0], 120);
    EXPECT_EQ(back[1], -1);
    RECT part;
    ASSERT_TRUE(SendMessage(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
    EXPECT_EQ(part.right, 300);   // -1 reaches the right edge
    EXPECT_EQ(zs::test::AccessibleRole(bar), "status bar");
    // The accessible name joins the part texts with " | ".
    EXPECT_EQ(zs::test::AccessibleName(bar), "Hot Start | 12.345sec(s)");
    // The text is drawn inside its part.
    zs::test::Pixels px = zs::test::Grab(bar);
    // Counts pure black pixels within the second part's columns. More than five means the text was
    // drawn there.
    int dark = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = part.left; x < part.right && x < px.width; ++x) dark += px.At(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 5);
    // A program's move holds; the parent passing its size on puts the bar back along the bottom.
    MoveWindow(bar, 0, 40, 300, 20, TRUE);
    EXPECT_EQ(InParent(bar).top, 40);
    // After WM_SIZE the bar is back at the bottom: 200 - 20 = 180.
    SendMessage(bar, WM_SIZE, 0, 0);
    EXPECT_EQ(InParent(bar).top, 180);
    DestroyWindow(host);
}

TEST(StatusBar, TheClassLibraryWrapperKeepsAPositionWithoutParentAlignment) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(300, nullptr));
    CStatusBarCtrl bar;
    // CCS_NOPARENTALIGN keeps the given left, top and right. The height is the bar's own 20, not
    // the 10 that was asked for.
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN, CRect(0, 30, 150, 40), &dlg, 201));
    RECT r = InParent(bar.m_hWnd);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom - r.top, 20);   // the bar's own height
    // The edges may lie beyond the 150-pixel bar, and setting the parts still succeeds.
    int rights[2] = {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CXSCREEN) - 1};
    EXPECT_TRUE(bar.SetParts(2, rights));
    EXPECT_TRUE(bar.SetText("Start type", 0, 0));
    EXPECT_TRUE(bar.SetText("Time", 1, 0));
    EXPECT_EQ(std::string(bar.GetText(0)), "Start type");
    EXPECT_EQ(std::string(bar.GetText(1)), "Time");
    EXPECT_EQ(bar.GetTextLength(1), 4);
    dlg.DestroyWindow();
}

TEST(ListView, ReportViewHoldsColumnsItemsAndSubItems) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(300, nullptr));
    dlg.ShowWindow(SW_SHOW);
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(0, 0, 200, 150), &dlg, 1059));
    RECT r;
    list.GetWindowRect(&r);
    int w = r.right - r.left;
    ASSERT_EQ(w, 200);
    // With w = 200 the widths are 200/5 + 10 = 50, then 40, 40 and 200.
    EXPECT_EQ(list.InsertColumn(0, "Channel", LVCFMT_LEFT, w / 5 + 10), 0);
    EXPECT_EQ(list.InsertColumn(1, "SVid", LVCFMT_LEFT, w / 5), 1);
    EXPECT_EQ(list.InsertColumn(2, "SNR", LVCFMT_LEFT, w / 5), 2);
    EXPECT_EQ(list.InsertColumn(3, "Status", LVCFMT_LEFT, w), 3);
    std::vector<int> widths;
    for (int c = 0; c < 4; ++c) widths.push_back(list.GetColumnWidth(c));
    EXPECT_EQ(widths, (std::vector<int>{50, 40, 40, 200}));
    // SetExtendedStyle returns the previous extended style, which is none.
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
    EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_FULLROWSELECT));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(list.InsertItem(i, std::to_string(i + 1).c_str()), i);
    EXPECT_EQ(list.GetItemCount(), 32);
    EXPECT_EQ(std::string(list.GetItemText(31, 0)), "32");
    EXPECT_EQ(std::string(list.GetItemText(0, 2)), "");
    EXPECT_TRUE(list.SetItemText(0, 2, "45"));
    EXPECT_EQ(std::string(list.GetItemText(0, 2)), "45");
    // Column 4 and item 40 do not exist, so both sets fail.
    EXPECT_FALSE(list.SetItemText(0, 4, "no such column"));
    EXPECT_FALSE(list.SetItemText(40, 1, "no such item"));
    // An item inserted past the end is appended; a column inserted before others moves their sub-items along.
    EXPECT_EQ(list.InsertItem(100, "33"), 32);
    LVCOLUMN c;
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<char*>("Extra");
    c.cx = 30;
    // Inserting at column 1 moves the "45" from sub-item 2 to 3. Deleting that column moves it
    // back.
    EXPECT_EQ(SendMessage(list.m_hWnd, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&c)), 1);
    EXPECT_EQ(std::string(list.GetItemText(0, 3)), "45");
    EXPECT_EQ(std::string(list.GetItemText(0, 0)), "1");
    EXPECT_TRUE(list.DeleteColumn(1));
    EXPECT_EQ(std::string(list.GetItemText(0, 2)), "45");
    // Item 32 is the "33" appended above, so the count returns to 32.
    EXPECT_TRUE(list.DeleteItem(32));
    EXPECT_EQ(list.GetItemCount(), 32);
    EXPECT_EQ(zs::test::AccessibleRole(list.m_hWnd), "list view");
    dlg.DestroyWindow();
}

TEST(ListView, SelectionChangesNotifyTheParent) {
    HWND host = MakeHost();
    HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 280, 180,
                               host, reinterpret_cast<HMENU>(1059), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    LVCOLUMN c;
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<char*>("Channel");
    c.cx = 100;
    SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&c));
    for (int i = 0; i < 5; ++i) {
        LVITEM it;
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        std::string t = std::to_string(i + 1);
        it.pszText = t.data();
        // The lParam values 100 + i let a notification be tied to its item: the fourth row carries
        // 103.
        it.lParam = 100 + i;
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
    }
    // Pending events are processed before the lists are cleared, so notifications from the setup
    // are not counted.
    zs::test::ProcessEvents();
    g_changes.clear();
    g_clicks.clear();
    // The user's click on the fourth row.
    RECT row;
    ASSERT_TRUE(SendMessage(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row)));
    // The click lands 10 pixels in from the row's left, at its vertical middle.
    zs::test::ClickAt(list, row.left + 10, (row.top + row.bottom) / 2);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)), 3);
    ASSERT_FALSE(g_changes.empty());
    bool selected3 = false;
    for (auto& n : g_changes)
        if (n.iItem == 3 && (n.uNewState & LVIS_SELECTED) && !(n.uOldState & LVIS_SELECTED)) selected3 = n.lParam == 103;
    EXPECT_TRUE(selected3);
    ASSERT_EQ(g_clicks.size(), 1u);
    EXPECT_EQ(g_clicks[0].iItem, 3);
    // A program's change notifies too, as Windows does.
    g_changes.clear();
    LVITEM st;
    st.state = LVIS_SELECTED;
    st.stateMask = LVIS_SELECTED;
    // With LVS_SINGLESEL, selecting item 1 takes the selection away from item 3, so the selected
    // count stays 1.
    SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&st));
    EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), LVIS_SELECTED);
    bool selected1 = false;
    for (auto& n : g_changes) selected1 |= n.iItem == 1 && (n.uNewState & LVIS_SELECTED);
    EXPECT_TRUE(selected1);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);   // single selection
    DestroyWindow(host);
}

namespace {

// Counts WM_PAINT messages reaching the painted host.
int g_hostPaints = 0;

LRESULT PaintCountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) ++g_hostPaints;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST(StatusBar, TheSameTextAgainRepaintsNothingAndANewOneShows) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintCountingProc;
    wc.lpszClassName = "BarsTestPaintedHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&wc);
    HWND host = CreateWindowEx(0, "BarsTestPaintedHost", "Bars", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    ShowWindow(host, SW_SHOW);
    // The zero size works because parent alignment places the bar along the host's bottom.
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, host,
                              reinterpret_cast<HMENU>(201), nullptr, nullptr);
    int rights[2] = {120, -1};
    SendMessage(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights));
    SendMessage(bar, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("Cold Start"));
    SendMessage(bar, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("TimeOut 1000 sec(s)"));
    // Three rounds let pending paints finish before the baseline capture.
    for (int i = 0; i < 3; ++i) zs::test::ProcessEvents();
    const zs::test::Pixels before = zs::test::GrabShown(bar);
    // A program that sets its panels at every tick: the bar sits on the window, which would be painted beneath it.
    g_hostPaints = 0;
    // Setting identical texts ten times must neither repaint the host nor change the bar's pixels.
    for (int i = 0; i < 10; ++i) {
        SendMessage(bar, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("Cold Start"));
        SendMessage(bar, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("TimeOut 1000 sec(s)"));
        zs::test::ProcessEvents();
    }
    EXPECT_EQ(g_hostPaints, 0);
    EXPECT_EQ(zs::test::GrabShown(bar).data, before.data);
    // Only part 1 gets new text. Each part is then compared on its own rectangle.
    SendMessage(bar, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("12.345sec(s)"));
    for (int i = 0; i < 3; ++i) zs::test::ProcessEvents();
    const zs::test::Pixels after = zs::test::GrabShown(bar);
    RECT first{}, second{};
    SendMessage(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessage(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&second));
    // Counts the pixels inside r, clipped to the capture's size, that differ between the two
    // captures.
    auto differ = [&](const RECT& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom && y < after.height; ++y)
            for (int x = r.left; x < r.right && x < after.width; ++x) n += after.At(x, y) != before.At(x, y);
        return n;
    };
    EXPECT_GT(differ(second), 0) << "the new text shows";
    // Part 0 kept its text, so none of its pixels may change.
    EXPECT_EQ(differ(first), 0);
    DestroyWindow(host);
}

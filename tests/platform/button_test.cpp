// Owner-drawn buttons: the parent draws the pressed, focus and disabled states on WM_DRAWITEM; the class library's
// bitmap button shows its pictures. Both keep a text that is their accessible name.
#include <gtest/gtest.h>
#include <vector>
#include "platform/mfc/afxext.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

const COLORREF kPressed = RGB(255, 0, 0), kNormal = RGB(0, 255, 0);
// Records each WM_DRAWITEM item state for control 311 in order, so a test can check the state from
// the most recent drawing with back(); each test clears it first.
std::vector<UINT> g_states;
// Holds the control id of every BN_CLICKED the dialog receives, from any control.
std::vector<int> g_clicks;

INT_PTR OwnerDrawProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Drawing for other items is left unhandled by returning FALSE.
        if (dis->CtlType != ODT_BUTTON || dis->CtlID != 311) return FALSE;
        g_states.push_back(dis->itemState);
        // The brush is made fresh for each drawing and deleted right after the fill, so no GDI
        // object is left behind.
        HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? kPressed : kNormal);
        FillRect(dis->hDC, &dis->rcItem, b);
        DeleteObject(b);
        return TRUE;
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) g_clicks.push_back(LOWORD(wParam));
    return FALSE;
}

COLORREF Middle(HWND button) {
    zs::test::Pixels px = zs::test::Grab(button);
    // A zero width means nothing was grabbed; CLR_INVALID then matches neither colour, so the
    // comparison fails instead of reading outside the pixels.
    return px.width ? px.At(px.width / 2, px.height / 2) : CLR_INVALID;
}

}  // namespace

TEST(OwnerDraw, TheButtonShowsItsPressedStateWhileTheMouseIsDown) {
    g_states.clear();
    g_clicks.clear();
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(310), nullptr, OwnerDrawProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    zs::test::ProcessEvents();
    HWND start = GetDlgItem(dlg, 311);
    EXPECT_EQ(zs::test::AccessibleName(start), "Start");
    EXPECT_EQ(zs::test::AccessibleRole(start), "button");
    EXPECT_EQ(Middle(start), kNormal);
    zs::test::MouseDown(start);
    EXPECT_EQ(Middle(start), kPressed);
    // While the mouse is held, the button itself keeps BST_PUSHED, and the click is only reported
    // on release.
    EXPECT_EQ(SendMessage(start, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_TRUE(g_clicks.empty());
    zs::test::MouseUp(start);
    EXPECT_EQ(Middle(start), kNormal);
    EXPECT_EQ(g_clicks, std::vector<int>{311});
    // Focus and disabled states reach the parent's drawing.
    g_states.clear();
    SetFocus(start);
    // The grab is taken for the WM_DRAWITEM it brings; the next line asserts one arrived.
    zs::test::Grab(start);
    ASSERT_FALSE(g_states.empty());
    // Only these three bits are compared, so focus must show alone: neither pressed nor disabled.
    EXPECT_EQ(g_states.back() & (ODS_FOCUS | ODS_SELECTED | ODS_DISABLED), static_cast<UINT>(ODS_FOCUS));
    EnableWindow(start, FALSE);
    zs::test::Grab(start);
    EXPECT_EQ(g_states.back() & ODS_DISABLED, static_cast<UINT>(ODS_DISABLED));
    DestroyWindow(dlg);
}

TEST(BitmapButton, ShowsThePressedPictureAndKeepsItsTextAsName) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(310, nullptr));
    dlg.ShowWindow(SW_SHOW);
    auto* button = new CBitmapButton;
    ASSERT_TRUE(button->Create("Install the utility", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(100, 10, 170, 40),
                               &dlg, 1000));
    ASSERT_TRUE(button->LoadBitmaps(10, 11, 10));
    // With the pressed picture missing the call reports failure, so the next call loads all three
    // pictures again before sizing.
    EXPECT_FALSE(button->LoadBitmaps(10, 4242));   // a missing picture is reported (the normal one still loads)
    ASSERT_TRUE(button->LoadBitmaps(10, 11, 10));
    // The expected 40 x 20 client area comes from the picture, not from the 70 x 30 rectangle
    // given to Create.
    button->SizeToContent();
    zs::test::ProcessEvents();
    HWND h = button->m_hWnd;
    RECT r;
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 20);
    EXPECT_EQ(zs::test::AccessibleName(h), "Install the utility");
    EXPECT_EQ(Middle(h), kNormal);
    zs::test::MouseDown(h);
    EXPECT_EQ(Middle(h), kPressed);
    zs::test::MouseUp(h);
    EXPECT_EQ(Middle(h), kNormal);
    dlg.DestroyWindow();
    // The window is destroyed with the dialog before the C++ object is deleted.
    delete button;
}

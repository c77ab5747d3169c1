/*
 * Fits each page to the screen and keeps its scroll positions. On creation the page is moved to
 * (0,1) and asks its subclass for needed and available extents. Both calls write their values even
 * when they return FALSE, and OnInitDialog ignores the result. Every child is then scaled by
 * available/needed, shrinking or enlarging it. Scroll messages update the kept bar state, and the
 * signed difference goes to ScrollContent.
 */
#include "receiver/handheld/HVScrollDlg.h"

#include <algorithm>
#include <string>

BEGIN_MESSAGE_MAP(CHVScrollDlg, CDialog)
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

ScaleFactors ComputeScale(int neededWidth, int neededHeight, int availableWidth, int availableHeight) {
    ScaleFactors f;
    // A reference control that is missing gives no extent: leave that direction as it is.
    if (neededWidth > 0) f.horz = static_cast<double>(availableWidth) / neededWidth;
    if (neededHeight > 0) f.vert = static_cast<double>(availableHeight) / neededHeight;
    return f;
}

RECT ScaleRect(const RECT& r, const ScaleFactors& f, bool keepSize) {
    RECT n;
    int width = r.right - r.left, height = r.bottom - r.top;
    // With factor 0.8, a left of 100 becomes 80 and a width of 50 becomes 40, so right becomes
    // 120. The edges are truncated, not rounded.
    n.left = static_cast<LONG>(r.left * f.horz);
    n.top = static_cast<LONG>(r.top * f.vert);
    if (keepSize) {
        n.right = n.left + width;
        n.bottom = n.top + height;
    } else {
        n.right = static_cast<LONG>(width * f.horz + n.left);
        n.bottom = static_cast<LONG>(height * f.vert + n.top);
    }
    return n;
}

int AvailableHeight(int referenceRight) {
    int h = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION);
    // 43 is taken away when the reference reaches past the screen's width (room for a horizontal
    // bar), otherwise 28.
    return h - (GetSystemMetrics(SM_CXSCREEN) < referenceRight ? 43 : 28);
}

int AvailableWidth(HWND page, int referenceBottom) {
    int w = GetSystemMetrics(SM_CXSCREEN);
    // 15 pixels are kept free for a vertical bar when the reference reaches below the screen.
    if (GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION) < referenceBottom) w -= 15;
    // The tab view places a page one pixel in and two pixels narrower than its client area: the reference control
    // is to end where the page's client area will, not at the screen's edge past it (where its right border would
    // be cut off).
    HWND parent = page ? ::GetParent(page) : nullptr;
    if (parent && (::GetWindowLongPtr(page, GWL_STYLE) & WS_CHILD)) {
        RECT client;
        ::GetClientRect(parent, &client);
        POINT origin{0, 0};
        ::ClientToScreen(parent, &origin);
        // The clamp needs a parent client area wider than 2 pixels, and it can only narrow the
        // width.
        if (client.right > 2) w = std::min(w, static_cast<int>(origin.x + client.right - 2));
    }
    return w;
}

int ScrollPosition(UINT code, int pos, int trackPos, int minPos, int maxPos) {
    // Line steps are 10 and page steps 100, clamped to the bar's range. Thumb codes return
    // trackPos unclamped.
    auto clamp = [&](int v) { return std::max(minPos, std::min(maxPos, v)); };
    switch (code) {
    case SB_LINEUP: return clamp(pos - 10);
    case SB_LINEDOWN: return clamp(pos + 10);
    case SB_PAGEUP: return clamp(pos - 100);
    case SB_PAGEDOWN: return clamp(pos + 100);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return trackPos;
    case SB_TOP: return minPos;
    case SB_BOTTOM: return maxPos;
    default: return pos;
    }
}

BOOL CHVScrollDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    RECT r;
    GetWindowRect(&r);
    ::SetWindowPos(m_hWnd, nullptr, 0, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Extents left at 0 (no reference control) keep the factor at 1 for that direction.
    int availH = 0, needH = 0, availW = 0, needW = 0;
    GetVertExtent(&availH, &needH);
    GetHorzExtent(&availW, &needW);
    ScaleChildren(needW, needH, availW, availH);
    return TRUE;
}

void CHVScrollDlg::ScaleChildren(int neededWidth, int neededHeight, int availableWidth, int availableHeight) {
    ScaleFactors f = ComputeScale(neededWidth, neededHeight, availableWidth, availableHeight);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // An id of 0 excludes nothing.
        if (m_excludeId != 0 && ::GetDlgCtrlID(child) == m_excludeId) continue;
        RECT r;
        ::GetWindowRect(child, &r);
        // MoveWindow takes coordinates in the dialog's client area, so the screen rectangle is
        // converted first.
        ScreenToClient(&r);
        char cls[32] = "";
        ::GetClassName(child, cls, sizeof cls);
        RECT n = ScaleRect(r, f, std::string(cls) == "ComboBox");
        ::MoveWindow(child, n.left, n.top, n.right - n.left, n.bottom - n.top, TRUE);
    }
}

BOOL CHVScrollDlg::ReferenceExtents(int id, bool horizontal, int* available, int* needed) {
    HWND ref = ::GetDlgItem(m_hWnd, id);
    if (!ref) return FALSE;
    RECT r;
    ::GetWindowRect(ref, &r);
    if (horizontal) {
        *needed = r.right;
        *available = AvailableWidth(m_hWnd, r.bottom);
    } else {
        *needed = r.bottom;
        *available = AvailableHeight(r.right);
    }
    return *needed > *available;
}

void CHVScrollDlg::Scroll(int bar, UINT code, UINT trackPos) {
    BarState& b = m_bars[bar];
    // trackPos changes only on thumb codes, so other codes keep the last thumb value.
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) b.trackPos = static_cast<int>(trackPos);
    int old = b.pos;
    b.pos = ScrollPosition(code, b.pos, b.trackPos, b.minPos, b.maxPos);
    // Example: pos 0, SB_LINEDOWN, maxPos 50 gives pos 10 and a delta of -10.
    ScrollContent(old - b.pos, bar);
}

void CHVScrollDlg::OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(1, code, pos); }
void CHVScrollDlg::OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(0, code, pos); }

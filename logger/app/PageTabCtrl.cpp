/*
 * Enforces a list of disabled tab indices and a hold flag on every way the selection can change.
 * Clicks are refused in OnSelchanging, while arrow keys and SelectTab go through the TCM_SETCURSEL
 * case in WindowProc, which steps past a disabled neighbour. Once the control is owner-drawn,
 * DrawItem paints disabled and held tabs grayed.
 */
#include "logger/app/PageTabCtrl.h"
#include <algorithm>
#include <cstdlib>

BEGIN_MESSAGE_MAP(CPageTabCtrl, CTabCtrl)
    ON_NOTIFY_REFLECT(TCN_SELCHANGING, &CPageTabCtrl::OnSelchanging)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPageTabCtrl::CPageTabCtrl() = default;
CPageTabCtrl::~CPageTabCtrl() = default;

void CPageTabCtrl::SetOwnerDraw() { ModifyStyle(0, TCS_OWNERDRAWFIXED); }

BOOL CPageTabCtrl::IsTabEnabled(int index, int* position) {
    if (index < 0 || index >= GetItemCount()) return FALSE;
    auto it = std::find(m_disabledTabs.begin(), m_disabledTabs.end(), static_cast<DWORD>(index));
    if (it == m_disabledTabs.end()) return TRUE;
    if (position) *position = static_cast<int>(it - m_disabledTabs.begin());
    return FALSE;
}

// Scans from start, inclusive, in the given direction, then wraps to the other side. With four
// tabs and tab 2 disabled, start 2 gives 3 forward and 1 backward; -1 means no tab is enabled.
int CPageTabCtrl::NextEnabledTab(int start, BOOL forward) {
    int count = GetItemCount();
    if (forward) {
        for (int i = start; i < count; ++i)
            if (IsTabEnabled(i)) return i;
        for (int i = 0; i < start && i < count; ++i)
            if (IsTabEnabled(i)) return i;
    } else {
        for (int i = std::min(start, count - 1); i >= 0; --i)
            if (IsTabEnabled(i)) return i;
        for (int i = count - 1; i > start; --i)
            if (IsTabEnabled(i)) return i;
    }
    return -1;
}

BOOL CPageTabCtrl::EnableTab(int index, BOOL enable) {
    int count = GetItemCount();
    if (index < 0 || index >= count) return FALSE;
    int position = -1;
    BOOL enabled = IsTabEnabled(index, &position);
    // Asking for the state the tab already has succeeds with no change.
    if ((enabled != FALSE) == (enable != FALSE)) return TRUE;
    if (enable) {
        m_disabledTabs.erase(m_disabledTabs.begin() + position);
    } else {
        // The selection first moves to the next enabled tab, wrapping; when this is the only
        // enabled tab the search finds this tab itself and disabling fails.
        if (index == GetCurSel()) {
            int next = NextEnabledTab(index + 1 < count ? index + 1 : 0, TRUE);
            if (next < 0 || next == index) return FALSE;
            SelectTab(next);
        }
        m_disabledTabs.push_back(static_cast<DWORD>(index));
    }
    CRect r;
    if (GetItemRect(index, &r)) InvalidateRect(&r, TRUE);
    return TRUE;
}

void CPageTabCtrl::HoldSelection(BOOL hold) {
    if ((m_held != FALSE) == (hold != FALSE)) return;
    m_held = hold;
    // Every tab's look depends on the hold, so the whole control is redrawn.
    if (m_hWnd) Invalidate(TRUE);
}

BOOL CPageTabCtrl::CanLeavePage(int) {
    // Only a property sheet asks its page; the utility's parent is a plain dialog.
    return TRUE;
}

void CPageTabCtrl::SelectTab(int index) {
    // TCM_SETCURSEL sends no selection notifications, so TCN_SELCHANGE is sent to the parent by
    // hand; the request still passes through WindowProc's disabled-tab handling.
    if (index < 0 || index >= GetItemCount() || !CanLeavePage(-1)) return;
    SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index));
    NMHDR nm;
    nm.hwndFrom = m_hWnd;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.code = TCN_SELCHANGE;
    ::SendMessage(::GetParent(m_hWnd), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

LRESULT CPageTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TCM_SETCURSEL) {
        int index = static_cast<int>(wParam);
        if (IsTabEnabled(index)) return CTabCtrl::WindowProc(message, wParam, lParam);
        // A request for a disabled tab next to the selection (or across the wrap) moves on in its direction.
        int current = GetCurSel();
        int d = index - current;
        int ad = std::abs(d);
        // With four tabs: current 3 and index 0 give d -3, matched because ad equals current, and
        // the search goes forward from 0. Current 0 and index 3 give d 3, matched because ad
        // equals index, and the search goes backward from 3. Returning -1 reports a refused
        // request.
        if (ad == 1 || ad == index || ad == current) {
            BOOL forward = d == 1 || d < -1;
            int next = NextEnabledTab(index, forward);
            if (next < 0) return -1;
            CTabCtrl::WindowProc(TCM_SETCURSEL, static_cast<WPARAM>(next), 0);
            return 0;
        }
        return -1;
    }
    if (message == WM_KEYDOWN) {
        // Arrow keys are swallowed while held; otherwise they become wrapping SelectTab calls, so
        // a disabled neighbour is skipped.
        if (m_held && (wParam == VK_RIGHT || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_UP)) return 0;
        int current = GetCurSel();
        int count = GetItemCount();
        switch (wParam) {
        case VK_RIGHT:
        case VK_DOWN:
            SelectTab(current + 1 < count ? current + 1 : 0);
            return 0;
        case VK_LEFT:
        case VK_UP:
            SelectTab(current <= 0 ? count - 1 : current - 1);
            return 0;
        }
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}

void CPageTabCtrl::OnSelchanging(NMHDR*, LRESULT* result) {
    // Hit-tests the point where the triggering message happened. A point on no tab, a disabled
    // tab, or any hold sets the result to 1, which cancels the change. The short casts keep
    // negative screen coordinates signed.
    DWORD pos = GetMessagePos();
    TCHITTESTINFO hit;
    hit.pt.x = static_cast<short>(LOWORD(pos));
    hit.pt.y = static_cast<short>(HIWORD(pos));
    ScreenToClient(&hit.pt);
    hit.flags = TCHT_ONITEM;
    int index = HitTest(&hit);
    if (index < 0 || !IsTabEnabled(index) || m_held) {
        *result = 1;
        return;
    }
    *result = CanLeavePage(-1) ? 0 : 1;
}

void CPageTabCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis || dis->CtlType != ODT_TAB) return;
    int item = static_cast<int>(dis->itemID);
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    // While held, only the selected tab is drawn as enabled.
    BOOL enabled = IsTabEnabled(item) && (!m_held || selected);
    char text[256] = {};
    TCITEM tci;
    tci.mask = TCIF_TEXT | TCIF_IMAGE;
    tci.pszText = text;
    tci.cchTextMax = 255;
    GetItem(item, &tci);

    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect r(dis->rcItem);
    if (selected) {
        r.left += 7;
    } else {
        r.left += 4;
        r.top += 2;
    }
    dc->SetBkMode(TRANSPARENT);

    CImageList* images = GetImageList();
    if (images && tci.iImage >= 0) {
        int cx = 0, cy = 0;
        images->GetIconSize(&cx, &cy);
        CPoint at(r.left, r.top + (selected ? 3 : 0));
        if (enabled) {
            images->Draw(dc, tci.iImage, at, ILD_TRANSPARENT);
        } else {
            // A grayed copy of the icon is drawn, then the extracted icon is destroyed.
            HICON icon = images->ExtractIcon(tci.iImage);
            dc->DrawState(at, CSize(cx, cy), icon, DSS_DISABLED);
            DestroyIcon(icon);
        }
        r.left += cx + 2;
    }

    COLORREF old = dc->GetTextColor();
    UINT format = DT_SINGLELINE | DT_VCENTER;
    if (enabled) {
        dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
        dc->DrawText(text, -1, &r, format);
    } else {
        // The text is drawn in the highlight colour one pixel down and to the right, then in gray
        // on top, which gives the embossed look.
        CRect shadow = r;
        shadow.OffsetRect(1, 1);
        dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(text, -1, &shadow, format);
        dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
        dc->DrawText(text, -1, &r, format);
    }
    dc->SetTextColor(old);
}

// The main dialog's tab control: tabs can be disabled; a disabled tab is drawn grayed and embossed and cannot be
// selected with the mouse, the arrow keys or a program's selection request.
#pragma once
#include <vector>
#include "platform/mfc/afxwin.h"

class CPageTabCtrl : public CTabCtrl {
    DECLARE_MESSAGE_MAP()
public:
    CPageTabCtrl();
    ~CPageTabCtrl() override;

    void SetOwnerDraw();
    BOOL EnableTab(int index, BOOL enable);
    BOOL IsTabEnabled(int index, int* position = nullptr);
    int NextEnabledTab(int start, BOOL forward);
    void SelectTab(int index);
    BOOL CanLeavePage(int index);
    // While held, the selected tab stays: the other tabs are drawn grayed and no click, key or selection request
    // leaves the page (a page is talking to the logger). The tabs' own enabled states are kept.
    void HoldSelection(BOOL hold);
    BOOL IsHeld() const { return m_held; }
    // Forgets every disabled tab (used when the tab set is built anew).
    void ClearDisabledTabs() { m_disabledTabs.clear(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    void OnSelchanging(NMHDR* nmhdr, LRESULT* result);

    BOOL m_held = FALSE;
    std::vector<DWORD> m_disabledTabs;  // indices of the disabled tabs, in the order they were disabled
};

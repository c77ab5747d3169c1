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
    // Forgets every disabled tab (used when the tab set is built anew).
    void ClearDisabledTabs() { m_disabledTabs.clear(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    void OnSelchanging(NMHDR* nmhdr, LRESULT* result);

    std::vector<DWORD> m_disabledTabs;  // indices of the disabled tabs, in the order they were disabled
};

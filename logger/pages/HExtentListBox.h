// A list box that widens its horizontal scroll range to the widest line added, so long paths can be scrolled into view.
#pragma once
#include "platform/mfc/afxwin.h"

class CHExtentListBox : public CListBox {
    DECLARE_MESSAGE_MAP()
public:
    CHExtentListBox();
    ~CHExtentListBox() override;
    int AddString(LPCTSTR text) override;
    void ResetContent() override;
    void UpdateExtent(LPCTSTR text);
    int GetWidestExtent() const { return m_widestExtent; }
private:
    int m_widestExtent = 0;  // pixels
};

/*
 * Keeps the list box's horizontal scroll range at the width of the widest line added since the
 * last reset, measured in the list's own font.
 */
#include "logger/pages/HExtentListBox.h"
#include <cstring>

BEGIN_MESSAGE_MAP(CHExtentListBox, CListBox)
END_MESSAGE_MAP()

CHExtentListBox::CHExtentListBox() = default;
CHExtentListBox::~CHExtentListBox() = default;

int CHExtentListBox::AddString(LPCTSTR text) {
    int result = CListBox::AddString(text);
    // A failed add (a negative result) leaves the range unchanged.
    if (result >= 0) UpdateExtent(text);
    return result;
}

void CHExtentListBox::ResetContent() {
    CListBox::ResetContent();
    m_widestExtent = 0;
    // The range follows the widest line, so an empty list scrolls no more.
    SetHorizontalExtent(0);
}

void CHExtentListBox::UpdateExtent(LPCTSTR text) {
    if (!text) return;
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    CSize size = dc.GetTextExtent(text, static_cast<int>(std::strlen(text)));
    if (old) dc.SelectObject(old);
    // A 300-pixel text with one-pixel borders gives 303; the range only ever grows until
    // ResetContent.
    int width = size.cx + 3 * GetSystemMetrics(SM_CXBORDER);
    if (width > m_widestExtent) {
        m_widestExtent = width;
        SetHorizontalExtent(width);
    }
}

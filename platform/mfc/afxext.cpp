// The bitmap button draws the picture of its state whenever its parent reflects WM_DRAWITEM to it.
#include "platform/mfc/afxext.h"

BOOL CBitmapButton::LoadBitmaps(UINT normal, UINT selected, UINT focus, UINT disabled) {
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    // All four pictures are dropped first so that none from an earlier call remains. A failing
    // normal picture returns at once, while a failing optional one leaves the others loaded and
    // only makes the result FALSE.
    if (!m_bitmap.LoadBitmap(normal)) return FALSE;
    BOOL ok = TRUE;
    if (selected && !m_bitmapSel.LoadBitmap(selected)) ok = FALSE;
    if (focus && !m_bitmapFocus.LoadBitmap(focus)) ok = FALSE;
    if (disabled && !m_bitmapDisabled.LoadBitmap(disabled)) ok = FALSE;
    return ok;
}

void CBitmapButton::SizeToContent() {
    BITMAP bm{};
    // Without a normal picture the button keeps its size.
    if (!m_bitmap.m_hObject || !m_bitmap.GetBitmap(&bm)) return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis || !m_bitmap.m_hObject) return;
    // Pressed before focused before disabled, each only when that picture exists.
    CBitmap* picture = &m_bitmap;
    UINT state = dis->itemState;
    if ((state & ODS_SELECTED) && m_bitmapSel.m_hObject) picture = &m_bitmapSel;
    else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject) picture = &m_bitmapFocus;
    else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject) picture = &m_bitmapDisabled;
    // The picture is copied unscaled from a memory DC into the item rectangle, and the old object
    // is selected back into the DC before it is deleted.
    HDC mem = ::CreateCompatibleDC(dis->hDC);
    HGDIOBJ old = ::SelectObject(mem, picture->m_hObject);
    const RECT& r = dis->rcItem;
    ::BitBlt(dis->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

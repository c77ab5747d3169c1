// Extension classes of the class library: the bitmap button.
#pragma once
#include "platform/mfc/afxwin.h"

// An owner-drawn button that shows one of up to four pictures: normal, pressed, focused and disabled. It keeps its
// window text, which is its accessible name.
class CBitmapButton : public CButton {
public:
    // Bitmap resource ids; 0 leaves that picture out (the normal one is required).
    BOOL LoadBitmaps(UINT normal, UINT selected = 0, UINT focus = 0, UINT disabled = 0);
    // Makes the button the size of its normal picture.
    void SizeToContent();
    CBitmap m_bitmap;
    CBitmap m_bitmapSel;
    CBitmap m_bitmapFocus;
    CBitmap m_bitmapDisabled;
protected:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
};

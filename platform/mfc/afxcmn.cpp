/*
 * Each out-of-line status bar and list view member builds the control's message structure or
 * buffer and passes it through SendMessage to the control window. Results are the control's own
 * replies, passed through unchanged.
 */
#include "platform/mfc/afxcmn.h"
#include <vector>

CString CStatusBarCtrl::GetText(int part, int* type) const {
    // SB_GETTEXTLENGTH packs the length into the low word and the drawing type into the high word;
    // the buffer gets one extra zero byte for the terminator.
    LRESULT r = SendMessage(SB_GETTEXTLENGTH, static_cast<WPARAM>(part));
    std::vector<char> buf(static_cast<size_t>(LOWORD(r)) + 1, 0);
    r = SendMessage(SB_GETTEXT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(buf.data()));
    if (type) *type = HIWORD(r);
    return CString(buf.data());
}

int CStatusBarCtrl::GetTextLength(int part, int* type) const {
    LRESULT r = SendMessage(SB_GETTEXTLENGTH, static_cast<WPARAM>(part));
    if (type) *type = HIWORD(r);
    return LOWORD(r);
}

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
    LVCOLUMN c;
    // The control reads only the fields named in mask, so a width or subItem of -1 leaves that
    // field out.
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.fmt = format;
    c.pszText = const_cast<LPSTR>(heading);
    if (width != -1) {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    }
    if (subItem != -1) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = subItem;
    }
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
}

int CListCtrl::InsertItem(int item, LPCTSTR text) {
    LVITEM it;
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = const_cast<LPSTR>(text);
    return InsertItem(&it);
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    LVITEM it;
    // LVM_SETITEMTEXT takes the item index from wParam and reads only iSubItem and pszText from
    // the struct.
    it.iSubItem = subItem;
    it.pszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    // Grows the buffer until the text fits.
    for (int size = 256;; size *= 4) {
        std::vector<char> buf(static_cast<size_t>(size), 0);
        LVITEM it;
        it.iSubItem = subItem;
        it.pszText = buf.data();
        it.cchTextMax = size;
        LRESULT n = SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        // The reply is the number of characters copied, and a reply of size - 1 means the text may
        // have been cut. Sizes go 256, 1024 and so on, and the loop stops at 16M characters even
        // if the text is still cut.
        if (n < size - 1 || size >= (1 << 24)) return CString(buf.data());
    }
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEM it;
    it.state = state;
    it.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEM it;
    // LVIF_PARAM limits LVM_SETITEM to the lParam field, so the item's text and state stay as they
    // are.
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = static_cast<LPARAM>(data);
    return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEM it;
    it.mask = LVIF_PARAM;
    it.iItem = item;
    SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return static_cast<DWORD_PTR>(it.lParam);
}

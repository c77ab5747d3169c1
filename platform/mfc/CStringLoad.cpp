/*
 * Fills a CString from the string tables; a missing id keeps the old text, so LoadText returns an
 * empty string.
 */
#include "platform/mfc/CString.h"
#include "platform/win/resources.h"

BOOL CString::LoadString(UINT id) {
    std::string text;
    if (!zs::win::LoadResourceString(id, &text)) return FALSE;
    m_s = text;
    return TRUE;
}

CString LoadText(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

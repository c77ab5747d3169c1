/*
 * Fills the About box with its translated captions and, when the program's own version record can
 * be read, with the four-part version number.
 */
#include "logger/app/AboutDlg.h"

#include "logger/app/ModuleVersionInfo.h"
#include "logger/res/resource.h"

void CAboutDlg::SetTexts() {
    SetWindowText(LoadText(300));
    SetDlgItemText(IDC_ABOUT_COPYRIGHT, LoadText(385));
    SetDlgItemText(IDC_ABOUT_VERSION_LABEL, LoadText(386));
    SetDlgItemText(IDOK, LoadText(301));
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTexts();
    CModuleVersionInfo version;
    if (version.ReadModule(nullptr)) {
        CString text;
        text.Format(" %d.%d.%d.%d", static_cast<int>(version.VersionPart(3)), static_cast<int>(version.VersionPart(2)),
                    static_cast<int>(version.VersionPart(1)), static_cast<int>(version.VersionPart(0)));
        SetDlgItemText(IDC_ABOUT_VERSION, text);
    }
    return TRUE;
}

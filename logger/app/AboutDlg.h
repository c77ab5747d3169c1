// The utility's About box: program name, the product version read from the program's own version
// record, the copyright line, in the user's language.
#pragma once
#include "platform/mfc/afxwin.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    explicit CAboutDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

protected:
    BOOL OnInitDialog() override;
    void SetTexts();
};

// The about page: the program's version and the receiver's firmware release, asked for with "Query".
#pragma once
#include "receiver/handheld/HVScrollDlg.h"

class CAboutView : public CHVScrollDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 131, IDD_LANDSCAPE = 101 };
    CAboutView() : CHVScrollDlg(IDD) {}
    BOOL GetHorzExtent(int* available, int* needed) override { return ReferenceExtents(1074, true, available, needed); }
    BOOL GetVertExtent(int* available, int* needed) override { return ReferenceExtents(1074, false, available, needed); }
    void OnButtonQuery();
};

extern CAboutView theAboutView;

// The NMEA page: the received sentences, newest first (the text kept in theNmeaText), and the raw log of everything received, written to
// a file whose name the user confirms in the "Save As..." dialog. The page table leaves it out.
#pragma once
#include "receiver/handheld/HVScrollDlg.h"

extern const char kTextOpenFileFail[];   // "Open file fail!"

class CLogNameDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 140 };
    explicit CLogNameDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    CString m_name;
};

class CNemaView : public CHVScrollDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 134, IDD_LANDSCAPE = 136 };
    CNemaView() : CHVScrollDlg(IDD) {}
    BOOL OnInitDialog() override;
    // The text is kept only while the page exists.
    void OnDestroy();
    BOOL GetHorzExtent(int* available, int* needed) override {
        ReferenceExtents(1058, true, available, needed);
        return FALSE;
    }
    BOOL GetVertExtent(int* available, int* needed) override {
        ReferenceExtents(1058, false, available, needed);
        return FALSE;
    }

    void OnButtonStartLog();
    void OnButtonStopLog();
    void OnButtonClearLog();
    LRESULT OnUpdateNmea(WPARAM, LPARAM);
    // The port closed under the page, and the log with it: the page returns to not logging.
    void LogClosed() { ShowLogging(false); }

private:
    void ShowLogging(bool logging);
};

extern CNemaView theNemaView;

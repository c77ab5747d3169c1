// The NMEA page: the received sentences, newest first, and the raw log of everything received, written to
// a file whose name the user confirms in the "Save As..." dialog. The page table leaves it out.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "receiver/handheld/HVScrollDlg.h"

// The page keeps this many of the newest lines; older ones fall off.
constexpr size_t kNmeaTextLines = 200;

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

    // Puts the lines (oldest first, each with its line end) in front of the text; only while the page exists.
    void AppendLines(const std::vector<std::string>& lines);
    // Empties the text; the edit shows it at the next refresh.
    void ClearText();
    // The text as the edit shows it: the newest line first.
    std::string Text() const;
    size_t LineCount() const { return m_lines.size(); }

private:
    void ShowLogging(bool logging);
    std::deque<std::string> m_lines;   // newest first
};

extern CNemaView theNemaView;

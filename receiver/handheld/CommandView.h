// The command page: a command typed by the user goes to the receiver as typed, followed by CR LF (no "$"
// and no checksum added); named commands are kept in a sorted list while the program runs.
#pragma once
#include <string>
#include <string_view>

#include "receiver/handheld/HVScrollDlg.h"

// The typed command is narrowed into a buffer of this many bytes, its terminating zero included.
constexpr size_t kTypedCommandSize = 64;

// The typed text (trailing blanks already removed) with its line end, as it goes on the wire. False when the
// text does not fit the buffer: it is refused rather than sent cut or as a bare line end.
bool FrameTypedCommand(std::string_view text, std::string* wire);

class CCommandView : public CHVScrollDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 141, IDD_LANDSCAPE = 142 };
    CCommandView() : CHVScrollDlg(IDD) {}
    void DoDataExchange(CDataExchange* dx) override;
    BOOL GetHorzExtent(int* available, int* needed) override { return ReferenceExtents(1091, true, available, needed); }
    BOOL GetVertExtent(int* available, int* needed) override { return ReferenceExtents(1091, false, available, needed); }

    void OnButtonSend();
    void OnButtonAdd();
    void OnDblclkListCommands();
    // The command of a list line "name (command)": the text between the last " (" and the last ")". False
    // when the line has none, or the parentheses hold nothing.
    static BOOL ExtractCommand(const CString& line, CString& command);

    CEdit m_editCommand;
    CEdit m_editName;
    CListBox m_list;
};

extern CCommandView theCommandView;

/*
 * Sends typed commands to the receiver through the shared link and keeps a list of named commands.
 * Add stores a line "name (command)". A double click pulls the command back out of that line into
 * the edit field, so it can be sent again.
 */
#include "receiver/handheld/CommandView.h"

#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/res/resource.h"

CCommandView theCommandView;

BEGIN_MESSAGE_MAP(CCommandView, CHVScrollDlg)
    ON_BN_CLICKED(IDC_SEND_COMMAND, &CCommandView::OnButtonSend)
    ON_BN_CLICKED(IDC_ADD_COMMAND, &CCommandView::OnButtonAdd)
    ON_LBN_DBLCLK(IDC_COMMAND_LIST, &CCommandView::OnDblclkListCommands)
END_MESSAGE_MAP()

namespace {
const char kTextCommandEmpty[] = "The Command field can not be empty!";
const char kTextNameEmpty[] = "The Command Name field can not be empty!";
const char kTextSendSuccess[] = "Send Command Sucess.";
const char kTextSendFail[] = "Send Command Fail!";

// Only trailing blanks are removed; leading blanks stay in the command sent.
CString TrimmedText(CEdit& edit) {
    CString text;
    edit.GetWindowText(text);
    text.TrimRight();
    return text;
}
}  // namespace

bool FrameTypedCommand(std::string_view text, std::string* wire) {
    // The text is narrow (UTF-8) already; with its terminating zero it must fit the buffer.
    if (text.size() + 1 > kTypedCommandSize) return false;
    *wire = std::string(text) + "\r\n";
    return true;
}

void CCommandView::DoDataExchange(CDataExchange* dx) {
    CHVScrollDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_COMMAND, m_editCommand);
    DDX_Control(dx, IDC_COMMAND_NAME, m_editName);
    DDX_Control(dx, IDC_COMMAND_LIST, m_list);
}

void CCommandView::OnButtonSend() {
    CString text = TrimmedText(m_editCommand);
    if (text.IsEmpty()) {
        AfxMessageBox(kTextCommandEmpty);
        return;
    }
    std::string wire;
    // A text that is too long is never handed to the link, and it gets the same failure message as
    // a failed write.
    bool sent = FrameTypedCommand(static_cast<LPCTSTR>(text), &wire) && theLink.SendCommand(wire);
    if (sent) AfxMessageBox(kTextSendSuccess, MB_ICONINFORMATION);
    else AfxMessageBox(kTextSendFail);
}

void CCommandView::OnButtonAdd() {
    CString command = TrimmedText(m_editCommand);
    CString name = TrimmedText(m_editName);
    // Both messages are shown when both fields are empty, and nothing is added.
    if (command.IsEmpty()) AfxMessageBox(kTextCommandEmpty);
    if (name.IsEmpty()) AfxMessageBox(kTextNameEmpty);
    if (command.IsEmpty() || name.IsEmpty()) return;
    CString line;
    line.Format("%s (%s)", static_cast<LPCTSTR>(name), static_cast<LPCTSTR>(command));
    m_list.AddString(line);
}

void CCommandView::OnDblclkListCommands() {
    int selected = m_list.GetCurSel();
    if (selected < 0) return;
    CString line, command;
    m_list.GetText(selected, line);
    // A line that does not parse leaves the edit field as it was.
    if (ExtractCommand(line, command)) m_editCommand.SetWindowText(command);
}

BOOL CCommandView::ExtractCommand(const CString& line, CString& command) {
    // The name may hold parentheses of its own: the command is the last bracketed part of the line.
    std::string_view text(static_cast<LPCTSTR>(line));
    // Example "Set (fast) (A1)": " (" is found before "A1" and ')' at the end, so the command is
    // "A1". For "Name ()" the close equals a, so FALSE.
    size_t open = text.rfind(" (");
    size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos) return FALSE;
    size_t a = open + 2;
    if (close <= a) return FALSE;
    command = CString(std::string(text.substr(a, close - a)).c_str());
    return TRUE;
}

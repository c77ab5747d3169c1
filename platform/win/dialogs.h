// The dialog service: message boxes and the file and folder choosers go through one place, so that tests can answer
// them with a script and read back what each box asked (text, caption, icon and buttons).
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/win/windows.h"

namespace zs::win {

struct DialogRequest {
    enum Kind { kMessageBox, kOpenFile, kSaveFile, kFolder };
    Kind kind = kMessageBox;
    std::string text;       // message text; for file dialogs the initial file name; for folders the title
    std::string caption;    // choosers: empty for the chooser's own title
    UINT type = 0;          // MB_* flags (buttons and icon) of a message box
    std::string filter;     // file dialogs: the filter pairs joined with '|' ("Track Files (*.trl)|*.trl")
    std::string initialDir;
    std::string defExt;
    bool multiSelect = false;
    bool overwritePrompt = true;   // save: ask before replacing a chosen file that exists
    DWORD threadId = 0;     // the thread that asked (the box itself always runs on the GUI thread)
};

struct DialogAnswer {
    int result = IDCANCEL;              // IDOK, IDYES, ...; file dialogs: IDOK or IDCANCEL
    std::vector<std::string> paths;     // chosen files (full paths) or the folder
};

using DialogScript = std::function<DialogAnswer(const DialogRequest&)>;

// Installs the answering script (nullptr: real dialogs). Runs on the GUI thread.
void SetDialogScript(DialogScript script);
// Every request made since the last call, oldest first.
std::vector<DialogRequest> TakeDialogLog();

// Runs a request: scripted when a script is set, else the toolkit's dialog. From a worker thread the request runs on
// the GUI thread while the worker waits.
DialogAnswer RunDialog(const DialogRequest& request, HWND owner);

// Icon name of MB_* flags for logs and tests: "stop", "question", "exclamation", "information" or "".
const char* MessageBoxIconName(UINT type);

// Test helper: answers requests from a queue of answers (IDOK when the queue is empty) and records them.
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    void Answer(int result);                                  // next message box answer
    void AnswerPath(const std::string& path);                 // next file or folder choice
    void AnswerPaths(const std::vector<std::string>& paths);  // multi-select
    void Cancel();                                            // next request is cancelled
    std::vector<DialogRequest> Requests() const;              // all requests answered so far
private:
    struct Impl;
    Impl* m_impl;
};

}  // namespace zs::win

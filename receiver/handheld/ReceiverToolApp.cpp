/*
 * Runs the main dialog modally and keeps an optional trace. Tracing turns on only when log.txt
 * already exists beside the program, and each line is appended and flushed.
 */
#include "receiver/handheld/ReceiverToolApp.h"

#include <filesystem>

#include "platform/sys/module.h"
#include "platform/win/screen.h"
#include "receiver/handheld/ReceiverToolDlg.h"

int g_TraceOn = 0;
FILE* g_TraceFile = nullptr;

void OpenTrace() {
    std::string path = zs::sys::ProgramFolder() + "/log.txt";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        g_TraceOn = 0;
        return;
    }
    g_TraceOn = 1;
    // Opened for appending, so lines from earlier runs stay.
    g_TraceFile = std::fopen(path.c_str(), "ab");
    if (!g_TraceFile) AfxMessageBox("Open file fail!\r\n");
    AfxMessageBox("Find Test log file!\r\n");
}

void CloseTrace() {
    if (g_TraceFile) std::fclose(g_TraceFile);
    g_TraceFile = nullptr;
}

void TraceLine(const char* text) {
    // With no file (it could not be opened) there is nowhere to write the line.
    if (!g_TraceOn || !g_TraceFile) return;
    std::fprintf(g_TraceFile, "%s\r\n", text);
    // Flushing each line puts it in the file before the next call.
    std::fflush(g_TraceFile);
}

BOOL CReceiverToolApp::InitInstance() {
    CReceiverToolDlg dlg;
    m_pMainWnd = &dlg;
    OpenTrace();
    const INT_PTR ended = dlg.DoModal();
    zs::win::TraceClose("the main dialog ended (" + std::to_string(ended) + "); OrvexCE ends");
    m_pMainWnd = nullptr;
    // Returning FALSE once the modal dialog ends makes the application exit without a further
    // message loop.
    return FALSE;
}

// The application object of OrvexCE and its start-up trace ("log.txt" beside the program).
#pragma once
#include <cstdio>

#include "platform/mfc/afxwin.h"

class CReceiverToolApp : public CWinApp {
public:
    CReceiverToolApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
};

extern int g_TraceOn;
extern FILE* g_TraceFile;
// Opens the trace when "log.txt" exists in the program's folder, with the messages the testers know.
void OpenTrace();
void CloseTrace();
// Writes one line of the trace (with CR LF) when it is on.
void TraceLine(const char* text);

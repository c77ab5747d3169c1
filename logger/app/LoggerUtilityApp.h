// The utility's application object: runs the main dialog modally for the whole life of the program.
#pragma once
#include "platform/mfc/afxwin.h"

class CLoggerUtilityApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
public:
    CLoggerUtilityApp();
    ~CLoggerUtilityApp() override;
    BOOL InitInstance() override;
};

extern CLoggerUtilityApp theLoggerApp;

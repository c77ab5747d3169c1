// What a firmware update does to the user interface. The firmware page implements it and carries every
// call to the user-interface thread; tests implement it to watch the update.
#pragma once
#include <string>
#include "platform/win/windef.h"

class FirmwareView {
public:
    virtual ~FirmwareView() = default;

    // Message box with a stop icon (user-interface thread, before the update starts).
    virtual void ShowMessage(const std::string& text, const std::string& caption, UINT type) = 0;
    // Tabs of the connection, conversion and photo pages, the page's "..." and "Download" buttons and the
    // main dialog's four buttons: disabled for the whole update, enabled again at its end.
    virtual void LockInterface() = 0;
    virtual void UnlockInterface() = 0;
    // The status line (1189), and the progress bar with its percentage label "%d%%" (1007, 1008).
    virtual void SetStatusLine(const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
};

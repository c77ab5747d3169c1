// The system's serial ports with their friendly names (device-interface method and its completion).
#pragma once
#include <vector>
#include "platform/mfc/CString.h"

struct PortInfo {
    CString devicePath;
    CString portName;
    CString friendlyName;
    int usb = 0;
    CString description;
};

// Empties `ports` and fills it. Throws a CString with the formatted error on system errors.
void ListSerialPorts(std::vector<PortInfo>& ports, int dropUnopenable);

// Port name between the first "(" and the first ")" of a friendly name; empty when there is none.
CString PortNameOfFriendlyName(const CString& friendlyName);

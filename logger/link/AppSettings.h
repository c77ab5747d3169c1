// What the utility's pages share: one global settings object and three plain globals.
// Nothing here is saved; every value starts from its built-in initial value.
#pragma once
#include <cstdint>
#include "platform/mfc/CString.h"

class CAppSettings {
public:
    CAppSettings();
    virtual ~CAppSettings();

    void SetTimeZone(int hours);
    void GetTimeZone(int* hours) const;
    void SetCalibration(int days, int hours, int minutes, int seconds);
    void GetCalibration(int* days, int* hours, int* minutes, int* seconds) const;
    void SetPort(const CString& name, int baud);
    void GetPort(CString* name, int* baud) const;
    CString GetUserName() const;

    int m_commandSent;
    int m_deviceType;            // 0 none, 1 VN-412, 2 VN-413, 3 T-580
    int m_linkFailed;
    int m_keepAliveEnded;
    int8_t m_trackLogTab, m_connectTab, m_convertTab, m_photoTab, m_firmwareTab;
    int m_trackLogUsable;
    int m_highSpeed;
    int m_logInterval;           // tenths of a second
    int m_logDistance;           // tenths of a metre
    int m_recordMethod;          // 1 overwrite, 2 stop when full
    uint32_t m_writeAddress;
    int m_memoryWrapped;
    int m_logByDistance;
    int m_logByDistanceKnown;
    int m_recordsLeft;
    char m_deviceTimeZone[4];
    int m_deviceTimeZoneKnown;
    int m_photoZonePreset;
    int m_photoSettingsReset;
    int m_distanceUnit;          // 1 feet, otherwise metres
    int m_distanceUnitKnown;
    CString m_userName;
    int m_timeZone;
    int m_calDays, m_calHours, m_calMinutes, m_calSeconds;
    int m_writeGpsToPhoto;
    CString m_portName;
    int m_baudRate;
};

extern CAppSettings theSettings;
extern int g_PageCount;
extern int g_PortOpen;
class CFirmwarePage;
extern CFirmwarePage* g_FirmwarePage;

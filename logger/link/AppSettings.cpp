/*
 * Defines the one settings object and the three globals that the pages read and write directly.
 * The object only stores and returns values.
 */
#include "logger/link/AppSettings.h"

CAppSettings theSettings;
int g_PageCount = 0;
int g_PortOpen = 0;
CFirmwarePage* g_FirmwarePage = nullptr;

// Every number starts at 0, the port name at COM1 and the user name empty.
CAppSettings::CAppSettings()
    : m_commandSent(0), m_deviceType(0), m_linkFailed(0), m_keepAliveEnded(0),
      m_trackLogTab(0), m_connectTab(0), m_convertTab(0), m_photoTab(0), m_firmwareTab(0),
      m_trackLogUsable(0), m_highSpeed(0), m_logInterval(0), m_logDistance(0), m_recordMethod(0),
      m_writeAddress(0), m_memoryWrapped(0), m_logByDistance(0), m_logByDistanceKnown(0),
      m_recordsLeft(0), m_deviceTimeZone{0, 0, 0, 0}, m_deviceTimeZoneKnown(0), m_photoZonePreset(0),
      m_photoSettingsReset(0), m_distanceUnit(0), m_distanceUnitKnown(0), m_timeZone(0),
      m_calDays(0), m_calHours(0), m_calMinutes(0), m_calSeconds(0), m_writeGpsToPhoto(0),
      m_portName("COM1"), m_baudRate(0) {}

CAppSettings::~CAppSettings() = default;

// Setters store values as given, with no range check.
void CAppSettings::SetTimeZone(int hours) { m_timeZone = hours; }
// Each getter skips any null out-parameter, so a caller can ask for only some of the values.
void CAppSettings::GetTimeZone(int* hours) const { if (hours) *hours = m_timeZone; }

void CAppSettings::SetCalibration(int days, int hours, int minutes, int seconds) {
    m_calDays = days;
    m_calHours = hours;
    m_calMinutes = minutes;
    m_calSeconds = seconds;
}

void CAppSettings::GetCalibration(int* days, int* hours, int* minutes, int* seconds) const {
    if (days) *days = m_calDays;
    if (hours) *hours = m_calHours;
    if (minutes) *minutes = m_calMinutes;
    if (seconds) *seconds = m_calSeconds;
}

void CAppSettings::SetPort(const CString& name, int baud) {
    m_portName = name;
    m_baudRate = baud;
}

void CAppSettings::GetPort(CString* name, int* baud) const {
    if (name) *name = m_portName;
    if (baud) *baud = m_baudRate;
}

CString CAppSettings::GetUserName() const { return m_userName; }

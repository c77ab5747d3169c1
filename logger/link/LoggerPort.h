// The utility's serial port to the logger: name, handle and baud rate with their operations, plus the
// connection page's own short command sender. The connection page inherits this class.
#pragma once
#include <string>
#include "platform/mfc/CString.h"
#include "platform/win/windef.h"

class LoggerPort {
public:
    static constexpr int kInQueue = 4096;
    static constexpr int kOutQueue = 256;
    static constexpr int kHighSpeed = 921600;
    static constexpr int kShortReplySize = 81;    // 80 characters and a terminator
    static constexpr DWORD kFlagMask = 0xFFFF9493u;
    static constexpr DWORD kFlagSet = 0x1011u;    // binary, DTR on, RTS on

    LoggerPort();
    virtual ~LoggerPort();

    BOOL OpenPort();
    BOOL ClosePort();
    void ReleasePort();
    void PurgePort();
    BOOL ReadPort(void* buffer, DWORD count, DWORD* read);
    BOOL WritePort(const void* buffer, DWORD count, DWORD* written);
    BOOL EnsurePortOpen();
    void SetPortNumber(int n);
    void SetHighSpeed();
    void RestoreBaudRate();
    BOOL IsUsbBridgePort();
    BOOL SelectBridgePort(CString& name);

    // The connection page's sender: its own 81-byte reply area, 10 reads after one 38 ms pause.
    char* SendLogCommand(int type, int first, int second);
    // CutReply with FindLogReplyStart.
    static char* CutLogReply(char* text, int skip, int keep);

    CString m_portName;
    HANDLE m_hPort;
    int m_baudRate;
    char m_shortReply[kShortReplySize];

protected:
    void ApplyLineSettings(int baud);
    // The short sender's pause before it reads; a page serves its window's messages here meanwhile.
    virtual void Pause(DWORD ms);
};

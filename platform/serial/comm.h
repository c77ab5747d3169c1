// The Win32 communications calls over Linux serial devices (termios), as the programs use them.
// Handles come from an internal table: never 0, never INVALID_HANDLE_VALUE, never a file descriptor.
// Port names "COMn", "COMn:", "//.//COMn" and "\\.\COMn" resolve through the port map (portmap.h);
// any other name is taken as a device path.
#pragma once
#include <string>

#include "platform/win/winbase.h"

typedef void* LPOVERLAPPED;

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_OVERLAPPED 0x40000000u

#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

#define EV_RXCHAR 0x0001u

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3

#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_56000 56000
#define CBR_57600 57600
#define CBR_115200 115200

// Device control block. The flag word is one DWORD (`Flags`) so callers can mask it as a whole;
// the DCB_F* constants name its bits in the usual order.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD Flags;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
typedef DCB* LPDCB;

#define DCB_FBINARY 0x0001u
#define DCB_FPARITY 0x0002u
#define DCB_FOUTXCTSFLOW 0x0004u
#define DCB_FOUTXDSRFLOW 0x0008u
#define DCB_FDTRCONTROL_SHIFT 4
#define DCB_FDTRCONTROL_MASK 0x0030u
#define DCB_FDSRSENSITIVITY 0x0040u
#define DCB_FTXCONTINUEONXOFF 0x0080u
#define DCB_FOUTX 0x0100u
#define DCB_FINX 0x0200u
#define DCB_FERRORCHAR 0x0400u
#define DCB_FNULL 0x0800u
#define DCB_FRTSCONTROL_SHIFT 12
#define DCB_FRTSCONTROL_MASK 0x3000u
#define DCB_FABORTONERROR 0x4000u

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
typedef COMMTIMEOUTS* LPCOMMTIMEOUTS;

// A port opens as the Windows driver hands it out, whatever its tty held: binary, no XON/XOFF or CTS flow control,
// no parity check, no translation, echo or line editing; speed and framing stay as the device had them.
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD disposition, DWORD flags, HANDLE templateFile);
// The wide-character form the handheld programs call: the UTF-16 name is read as the narrow one.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);

// Fills the block from the mode command's text: "9600,n,8,1" (older form, two-digit rates such as 96 allowed,
// a fifth field x or p for XON/XOFF or hardware flow control) or "baud=9600 parity=n data=8 stop=1" with
// to, xon, odsr, octs, dtr, rts, idsr (newer form), optionally after "COMn:". Only the named members
// change, flow control is switched off unless the text asks for it, and 110 baud takes two stop bits.
BOOL BuildCommDCB(LPCSTR definition, LPDCB dcb);

BOOL GetCommState(HANDLE h, LPDCB dcb);
BOOL SetCommState(HANDLE h, LPDCB dcb);
BOOL SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue);
BOOL GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts);
BOOL SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts);
BOOL PurgeComm(HANDLE h, DWORD flags);
BOOL SetCommMask(HANDLE h, DWORD mask);
BOOL GetCommMask(HANDLE h, LPDWORD mask);

// Bytes received and not yet read (cbInQue); the error flags are always 0 here.
struct COMSTAT {
    DWORD flags = 0;
    DWORD cbInQue = 0;
    DWORD cbOutQue = 0;
};
typedef COMSTAT* LPCOMSTAT;
BOOL ClearCommError(HANDLE h, LPDWORD errors, LPCOMSTAT stat);

namespace zs::serial {
// Says on the standard error stream, in one line, why port `name` did not open (`error`: GetLastError right
// after CreateFile): no such device, no permission (and the dialout group), in use. Every program's failed
// open calls it beside its own message box.
void ReportOpenFailure(const std::string& name, unsigned long error);
// The same for a port that opened but refused its line settings at `baud` (`error`: GetLastError right after the
// failed GetCommState or SetCommState): the real reason, not the speed's, unless the speed is what was refused.
void ReportLineFailure(const std::string& name, unsigned long baud, unsigned long error);
// Line speed currently set on the device behind a handle (0 when unknown); for tests and tools.
DWORD CurrentLineSpeed(HANDLE h);
}

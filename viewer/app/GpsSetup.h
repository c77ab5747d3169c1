// The setup window: port and baud selection, the port scan, opening and closing the receiver,
// the restart, power-saving and augmentation commands, and the log of sentences and commands.
#pragma once

#include <string>

#include "viewer/app/GpsWnd.h"
#include "viewer/gps/GpsCmdSender.h"

constexpr UINT WM_GPS_OPENED = WM_USER + 40;
constexpr UINT WM_GPS_CLOSED = WM_USER + 41;
// Posted by the sender's done callback, so the log and the next command are handled here.
constexpr UINT WM_GPS_SENT = WM_USER + 42;

#ifdef GPS_HANDHELD
enum : int {
    IDC_PORT = 10102,
    IDC_BAUD = 10103,
    IDC_SCAN = 10111,
    IDC_OPEN = 10112,
    IDC_HOT = 10113,
    IDC_COLD = 10114,
    IDC_WARM = 10115,
    IDC_FACTORY = 0,
    IDC_POWER_SAVE = 10118,
    IDC_WAAS = 10119,
    IDC_LOG = 10121,
};
#else
enum : int {
    IDC_PORT = 10119,
    IDC_BAUD = 10120,
    IDC_SCAN = 10110,
    IDC_OPEN = 10111,
    IDC_HOT = 10112,
    IDC_COLD = 10113,
    IDC_WARM = 10114,
    IDC_FACTORY = 10115,
    IDC_POWER_SAVE = 10125,
    IDC_WAAS = 10126,
    IDC_LOG = 10124,
};
#endif

class GpsSetupPanel : public GpsWndObject {
public:
    int Create(HINSTANCE instance, HWND parent, const RECT& rect);
    LRESULT MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    static const int kBaudRates[9];

private:
    int OnCreate();
    void OnDestroy();
    void OnPaint();
    void OnCommand(int id);
    void OnLost(WPARAM connection);
    // The panel after the port was closed: the button, the log line `logText`, the status panel told.
    void ShowClosed(const char* logText);
    void CreateControls();
    void UpdateControlStates();
    int OpenGps();
    void CloseGps();
    bool SendCommandFramed(const char* text) { return Send(text, true); }
    bool SendCommand(const char* text) { return Send(text, false); }
    bool Send(const char* text, bool framed);
    void Log(const char* text);
    // The received sentences waiting for the log, added at most every kLogFrameMs: a fast stream repaints the
    // list once a frame, not once a sentence.
    void OnLogWaiting();
    void DrainLog();
    void OnSent(DWORD written);
    void OnCheckBox(int id, const char* on, const char* off);
    static void SendDoneCallback(const char* buffer, DWORD written, void* user);

    GpsCmdSender sender_;
    std::string followUp_;  // the command to send once the current one is written
    HWND log_ = nullptr;
    DWORD lastDrain_ = 0;
    bool drainDue_ = false;  // the frame timer runs
};

// The port scan: probes COM1, COM2, ... with a device of its own, one port a step, and counts a
// port as found when an RMC sentence arrives within 5 seconds.
#pragma once

#include <atomic>

#include "viewer/app/GpsWnd.h"
#include "viewer/gps/GpsDevice.h"

class GpsScanDlg : public GpsWndObject {
public:
    static constexpr uint32_t kDetectWaitMs = 5000;
    static constexpr UINT kStepDelayMs = 500;
    static constexpr UINT_PTR kStepTimer = 100;
    static constexpr int kStepCommand = 10;
#ifdef GPS_HANDHELD
    static constexpr int kLastIndex = 9;  // COM10
#else
    static constexpr int kLastIndex = 8;  // COM9
#endif

    GpsScanDlg();
    ~GpsScanDlg() override;

    INT_PTR DoModal(HWND parent, int* result, DWORD baud);
    static int FixCallback(const GpsFix* fix, void* user);
    LRESULT MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    INT_PTR OnInitDialog();
    void OnCommand(int id);
    void OnPaint();
    void ScanStep();
    bool WaitForDetect();
    void AddLine(const char* text);
    void RepaintProgress();
    void NextStep();

    GpsDevice probe_;
    int* result_ = nullptr;
    DWORD baud_ = 4800;
    int current_ = -1;
    HANDLE detect_ = nullptr;
    HWND list_ = nullptr;
    bool stepRunning_ = false;
    int pendingEnd_ = 0;  // OK or Cancel pressed during a step's wait
};
